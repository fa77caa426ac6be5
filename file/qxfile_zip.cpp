// The zip module (see qxfile_zip.h). Deflated data is decoded by zlib's raw
// inflate; this unit keeps the module's own rules around it: the directory
// scan, the 32 KiB input pieces and output windows, the input limit of each
// entry and the return codes.
//
// Limits that keep a damaged archive harmless: the directory must lie inside
// the file, every entry's data must end before the directory, names are at
// most 256 bytes, a stored entry's two sizes must agree, and a deflated entry
// may not claim more than deflate can expand its compressed size to. Nothing is
// allocated from a size the archive declares.
#include "file/qxfile_zip.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "sys/qxdebug.h"

namespace {

const unsigned kCentralSig = 0x02014b50;
const unsigned kLocalSig = 0x04034b50;
const int kCentralSize = 46;
const int kLocalSize = 30;
const int kEndSize = 22;
// Deflate turns one compressed byte into at most 1032 bytes (a 258-byte
// match in about two bits); a little slack covers the block headers.
const long long kMaxRatio = 1032;

unsigned get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

} // namespace

CModZipfile::CModZipfile()
    : m_dir(nullptr), m_dirsize(0), m_entry(nullptr), m_in(nullptr), m_inpos(0), m_infill(0),
      m_taken(0), m_limit(0), m_out(nullptr), m_outpos(0), m_outfill(0), m_position(0),
      m_z(nullptr), m_ended(false), m_failed(false), m_crc(0), m_crcpos(0), m_crcdone(false),
      m_streamed(false) {}

CModZipfile::~CModZipfile() {
    Close();
    FreeDirectory();
    free(m_in);
    free(m_out);
}

CStreamModule* CModZipfile::Clone() { return new CModZipfile(); }

void CModZipfile::FreeDirectory() {
    while (m_dir) {
        sZIPENTRY* n = m_dir->next;
        free(m_dir->name);
        delete m_dir;
        m_dir = n;
    }
    m_dirsize = 0;
}

int CModZipfile::ReadDirectory() {
    if (m_dir) return 0;
    if (BuildDirectory() == 0) return 0;
    FreeDirectory();
    return -1;
}

int CModZipfile::BuildDirectory() {
    unsigned char h[kCentralSize];
    if (CStreamModule::ioCtl("SEEK_END", qxfile_SeekArg(-6)) != 0) return -1;
    int at = CStreamModule::ioCtl("FTELL", nullptr);
    if (at < 0) return -1;
    long long filesize = (long long)at + 6;
    if (CStreamModule::read(h, 4) != 4) return -1;
    unsigned dirofs = get32(h);
    if ((long long)dirofs > filesize - kEndSize || dirofs > (unsigned)INT_MAX) return -1;
    if (CStreamModule::ioCtl("SEEK_SET", qxfile_SeekArg((int)dirofs)) != 0) return -1;
    m_dirsize = (int)dirofs;

    long long counter = 0;
    for (;;) {
        if (CStreamModule::read(h, kCentralSize) != kCentralSize) break;
        if (get32(h) != kCentralSig) break;
        if (get16(h + 8) & 1) continue; // encrypted: never written for this engine
        unsigned namelen = get16(h + 28);
        if (namelen > MAX_NAME) break;
        char name[MAX_NAME + 1];
        if (namelen && CStreamModule::read(name, (int)namelen) != (int)namelen) break;
        name[namelen] = 0;
        unsigned csize = get32(h + 20), size = get32(h + 24);
        if (csize > (unsigned)INT_MAX || size > (unsigned)INT_MAX) break;
        long long end = counter + kLocalSize + namelen + csize;
        // Data back to back: an entry reaching into the directory breaks every
        // offset after it as well.
        if (end > (long long)dirofs) break;
        sZIPENTRY* e = new sZIPENTRY;
        e->name = strdup(name);
        if (!e->name) {
            delete e;
            break;
        }
        e->crc = get32(h + 16);
        e->offset = (int)counter;
        e->size = (int)size;
        e->csize = (int)csize;
        e->method = (unsigned short)get16(h + 10);
        e->datastart = 0;
        e->next = m_dir;
        m_dir = e;
        counter = end;
        if (namelen == 0) break;
    }
    return m_dir ? 0 : -1;
}

const sZIPENTRY* CModZipfile::Find(const char* name) const {
    if (*name == '/') name++;
    for (const sZIPENTRY* e = m_dir; e; e = e->next)
        if (!strcmp(e->name, name)) return e;
    return nullptr;
}

void CModZipfile::Close() {
    if (m_z) {
        inflateEnd(m_z);
        delete m_z;
        m_z = nullptr;
    }
    m_entry = nullptr;
    m_inpos = m_infill = 0;
    m_taken = m_limit = 0;
    m_outpos = m_outfill = 0;
    m_position = 0;
    m_ended = m_failed = false;
    m_crc = crc32(0L, Z_NULL, 0);
    m_crcpos = 0;
    m_crcdone = m_streamed = false;
}

int CModZipfile::Open(const char* name) {
    Close();
    if (!name) return -1;
    if (ReadDirectory() != 0) return -1;
    const sZIPENTRY* e = Find(name);
    if (!e) return -1;
    if (CStreamModule::ioCtl("SEEK_SET", qxfile_SeekArg(e->offset)) != 0) return -1;
    m_entry = const_cast<sZIPENTRY*>(e);
    // An empty member is read whole at once: its CRC is that of no bytes.
    if (e->size == 0 && !CheckCrc(nullptr, 0, 0)) {
        Close();
        return -1;
    }
    int r = InitUnzip();
    if (r != 0) Close();
    return r;
}

int CModZipfile::InitUnzip() {
    if (!m_in) m_in = (unsigned char*)malloc(INBUF_SIZE);
    if (!m_out) m_out = (unsigned char*)malloc(WINDOW);
    if (!m_in || !m_out) return qxfile_ZIP_ERR_ALLOC;

    sZIPENTRY* e = m_entry;
    long long header = (long long)kLocalSize + strlen(e->name);
    long long whole = header + e->csize;
    int want = whole < INPIECE ? (int)whole : INPIECE;
    // A large stored entry is read straight into the caller's buffer later;
    // taking only its header now saves copying its first piece.
    if (e->method == 0 && whole > INPIECE) want = (int)header;
    int got = CStreamModule::read(m_in, want);
    if (got < kLocalSize || get32(m_in) != kLocalSig) return -1;

    unsigned flags = get16(m_in + 6);
    int datastart = kLocalSize + (int)get16(m_in + 26);
    if (flags & 8) datastart += (int)get16(m_in + 28);
    if (datastart > got && datastart <= INPIECE && got == want) {
        // The local header is longer than the directory said: take the rest.
        int more = CStreamModule::read(m_in + got, datastart - got);
        if (more > 0) got += more;
    }
    if (datastart > got) return -1;
    e->datastart = datastart;
    m_limit = (long long)e->csize + datastart;
    m_taken = got;
    m_infill = got < m_limit ? got : (int)m_limit;
    m_inpos = datastart;
    m_position = 0;

    if (e->method == 0) {
        if (e->size != e->csize) return -1;
        return 0;
    }
    if (e->method != 8) return qxfile_ZIP_ERR_METHOD;
    if ((long long)e->size > (long long)e->csize * kMaxRatio + 1024) return -1;

    m_z = new z_stream_s();
    if (inflateInit2(m_z, -MAX_WBITS) != Z_OK) {
        delete m_z;
        m_z = nullptr;
        return qxfile_ZIP_ERR_ALLOC;
    }
    m_z->next_in = m_in + m_inpos;
    m_z->avail_in = (uInt)(m_infill - m_inpos);
    // The first window is decoded at once, so damage at the start of an entry
    // shows at "OPEN" already.
    if (e->size > 0) {
        int produced = 0;
        int r = Inflate(m_out, WINDOW, &produced);
        m_outpos = 0;
        m_outfill = produced;
        if (r != 0 || (produced < WINDOW && produced < e->size)) return qxfile_ZIP_ERR_DATA;
    }
    return 0;
}

// Refills the input buffer from below, never past the entry's input limit.
// Returns the bytes read: 0 at the limit, or when the module below delivers
// nothing, -1 when it fails.
int CModZipfile::Fill() {
    long long left = m_limit - m_taken;
    if (left <= 0) return 0;
    int want = left < INPIECE ? (int)left : INPIECE;
    int got = CStreamModule::read(m_in, want);
    if (got < 0) return -1;
    if (got > want) got = want;
    m_taken += got;
    m_inpos = 0;
    m_infill = got;
    return got;
}

// Decodes up to len bytes into dst. 0 when dst is full or the stream has
// ended, an error when the data is damaged or runs out first.
int CModZipfile::Inflate(unsigned char* dst, int len, int* produced) {
    *produced = 0;
    m_z->next_out = dst;
    m_z->avail_out = (uInt)len;
    while (m_z->avail_out > 0 && !m_ended) {
        bool exhausted = false;
        if (m_z->avail_in == 0) {
            int got = Fill();
            if (got < 0) return qxfile_ZIP_ERR_DATA;
            exhausted = got == 0;
            m_z->next_in = m_in;
            m_z->avail_in = (uInt)got;
        }
        int ret = inflate(m_z, Z_NO_FLUSH);
        *produced = len - (int)m_z->avail_out;
        if (ret == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        if (ret == Z_OK) continue;
        if (ret == Z_BUF_ERROR && !exhausted && m_z->avail_in == 0) continue;
        return qxfile_ZIP_ERR_DATA;
    }
    *produced = len - (int)m_z->avail_out;
    return 0;
}

int CModZipfile::ReadDeflated(unsigned char* dst, int n) {
    int done = 0;
    while (done < n) {
        if (m_outpos < m_outfill) {
            int c = m_outfill - m_outpos;
            if (c > n - done) c = n - done;
            memcpy(dst + done, m_out + m_outpos, (size_t)c);
            m_outpos += c;
            done += c;
            continue;
        }
        int need = n - done;
        int produced = 0;
        if (need >= WINDOW) {
            // Whole windows go straight into the caller's buffer: the same
            // bytes as through the window, without copying them twice.
            int len = need - need % WINDOW;
            if (Inflate(dst + done, len, &produced) != 0 || produced < len) return qxfile_ZIP_ERR_DATA;
            done += produced;
        } else {
            m_outpos = m_outfill = 0;
            if (Inflate(m_out, WINDOW, &produced) != 0 || produced == 0) return qxfile_ZIP_ERR_DATA;
            m_outfill = produced;
        }
    }
    return n;
}

int CModZipfile::ReadStored(unsigned char* dst, int n) {
    int done = 0;
    while (done < n) {
        if (m_inpos < m_infill) {
            int c = m_infill - m_inpos;
            if (c > n - done) c = n - done;
            memcpy(dst + done, m_in + m_inpos, (size_t)c);
            m_inpos += c;
            done += c;
            continue;
        }
        long long left = m_limit - m_taken;
        int need = n - done;
        if (left <= 0) return qxfile_ZIP_ERR_DATA;
        if (need >= INPIECE && left >= INPIECE) {
            // Large reads bypass the buffer.
            int want = need < left ? need : (int)left;
            int got = CStreamModule::read(dst + done, want);
            if (got != want) return qxfile_ZIP_ERR_DATA;
            m_taken += got;
            done += got;
            m_inpos = m_infill = 0;  // the buffer no longer holds the bytes before m_taken
            continue;
        }
        if (Fill() <= 0) return qxfile_ZIP_ERR_DATA;
    }
    return n;
}

int CModZipfile::read(void* buf, int n) {
    if (!m_entry) return CStreamModule::read(buf, n);
    if (n == 0) return 0;
    if (n < 0 || !buf) return -1;
    if (m_failed) return qxfile_ZIP_ERR_DATA;
    if (m_position >= m_entry->size) return 0;
    int left = m_entry->size - m_position;
    if (n > left) n = left;
    int r = m_z ? ReadDeflated((unsigned char*)buf, n) : ReadStored((unsigned char*)buf, n);
    if (r != n || !CheckCrc((const unsigned char*)buf, m_position, n)) {
        m_failed = true;
        return qxfile_ZIP_ERR_DATA;
    }
    m_position += n;
    return n;
}

bool CModZipfile::CheckCrc(const unsigned char* buf, int at, int n) {
    if (m_crcdone) return true;
    // Only bytes that continue the covered run count: a streamed reader that
    // jumps ahead adds nothing until it comes back, one that reads again what
    // is covered adds only what is new.
    if (at <= m_crcpos && at + n > m_crcpos) {
        int skip = m_crcpos - at;
        m_crc = crc32(m_crc, buf + skip, (uInt)(n - skip));
        m_crcpos = at + n;
    }
    if (m_crcpos < m_entry->size) return true;
    m_crcdone = true;
    if ((unsigned)m_crc == m_entry->crc) return true;
    ReportCrc();
    return m_streamed;
}

void CModZipfile::ReportCrc() const {
    const char* fmt = "archive member %s: CRC-32 mismatch (directory %08x, data %08x)";
    CDebug::__nil__(fmt, m_entry->name, m_entry->crc, (unsigned)m_crc);
    CDebug::WriteLn(fmt, m_entry->name, m_entry->crc, (unsigned)m_crc);
}

int CModZipfile::Seek(long long pos) {
    if (!m_entry || m_z || m_entry->method != 0) return -1;
    if (pos < 0 || pos > m_entry->size) return -1;
    // A position among the bytes the input buffer holds (a reader that goes
    // back to the start after a look at the header, or moves a little) is
    // found there: nothing is read or seeked below again. The module below
    // stays at the end of the buffered bytes, where the next piece starts.
    long long want = (long long)m_entry->datastart + pos;
    long long base = m_taken - m_infill;
    if (!m_failed && m_infill > 0 && want >= base && want <= m_taken) {
        m_inpos = (int)(want - base);
        m_position = (int)pos;
        return 0;
    }
    long long at = (long long)m_entry->offset + m_entry->datastart + pos;
    if (at > INT_MAX) return -1;
    if (CStreamModule::ioCtl("SEEK_SET", qxfile_SeekArg((int)at)) != 0) return -1;
    m_inpos = m_infill = 0;
    m_outpos = m_outfill = 0;
    m_taken = m_entry->datastart + pos;
    m_position = (int)pos;
    m_failed = false;
    return 0;
}

int CModZipfile::ioCtl(const char* cmd, void* arg) {
    if (!cmd) return -1;
    if (!strcmp(cmd, "OPEN")) return Open((const char*)arg);
    if (!strcmp(cmd, "CLOSE")) {
        Close();
        return 0;
    }
    if (!strcmp(cmd, "FILESIZE")) {
        if (!m_entry || !arg) return -1;
        *(int*)arg = m_entry->size;
        return 0;
    }
    // 0 once every byte of the selected member has been delivered and has
    // matched the directory's CRC-32: a reader may then leave out checks of
    // its own over the same bytes.
    if (!strcmp(cmd, "CRCOK")) return m_entry && m_crcdone && (unsigned)m_crc == m_entry->crc ? 0 : -1;
    bool stored = m_entry && !m_z && m_entry->method == 0;
    if (m_entry && !strncmp(cmd, "SEEK_", 5)) m_streamed = true;
    if (!strcmp(cmd, "FTELL")) return stored ? m_position : -1;
    long long off = (long long)(int)(intptr_t)arg;
    if (!strcmp(cmd, "SEEK_SET")) return Seek(off);
    if (!strcmp(cmd, "SEEK_CUR")) return stored ? Seek(m_position + off) : -1;
    if (!strcmp(cmd, "SEEK_END")) return stored ? Seek(m_entry->size + off) : -1;
    return -1;
}
