// The two small filter modules: the archive descrambler and the read-progress
// hook. Neither allocates while reading.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"

// ---------------------------------------------------------------------------
// CDecoderModule
//
// Byte p of the archive meets key byte p mod key length. The position follows
// every read and is taken again from "FTELL" after every seek, so the zip
// module may read in any order. The key is kept repeated in a run of a few KiB,
// four times, starting at each of the four addresses modulo 4: a read is then
// combined with the copy whose bytes lie at the same alignment as the buffer's,
// a word at a time.

namespace {
const int kRunTarget = 4096;
typedef uint32_t __attribute__((may_alias)) u32a;

// p[i] ^= key[i] for i < n; p and key at the same address modulo 4.
void xor_aligned(unsigned char* p, const unsigned char* key, int n) {
    while (n > 0 && ((uintptr_t)p & 3)) {
        *p++ ^= *key++;
        n--;
    }
    u32a* pw = (u32a*)p;
    const u32a* kw = (const u32a*)key;
    for (; n >= 16; n -= 16, pw += 4, kw += 4) {
        uint32_t a = pw[0] ^ kw[0], b = pw[1] ^ kw[1], c = pw[2] ^ kw[2], d = pw[3] ^ kw[3];
        pw[0] = a;
        pw[1] = b;
        pw[2] = c;
        pw[3] = d;
    }
    for (; n >= 4; n -= 4) *pw++ ^= *kw++;
    p = (unsigned char*)pw;
    key = (const unsigned char*)kw;
    while (n-- > 0) *p++ ^= *key++;
}
}  // namespace

CDecoderModule::CDecoderModule()
    : m_position(0), m_key(nullptr), m_keylen(0), m_run(nullptr), m_runlen(0) {}

CDecoderModule::~CDecoderModule() { DropKey(); }

void CDecoderModule::DropKey() {
    free(m_key);
    free(m_run);
    m_key = nullptr;
    m_run = nullptr;
    m_keylen = 0;
    m_runlen = 0;
}

// The copy of the run that starts at an address of a modulo 4.
static unsigned char* run_copy(unsigned char* block, int runlen, int a) {
    uintptr_t base = ((uintptr_t)block + 3) & ~(uintptr_t)3;
    size_t stride = (((size_t)runlen + 3) & ~(size_t)3) + 4;
    return (unsigned char*)(base + stride * a + a);
}

void CDecoderModule::SetMagic(const char* key) {
    DropKey();
    if (!key) return;
    m_key = strdup(key);
    if (!m_key) return;
    m_keylen = (int)strlen(m_key);
    if (m_keylen == 0) return;
    // run = key repeated, long enough that any start offset below keylen still
    // leaves kRunTarget bytes.
    int reps = (kRunTarget + m_keylen - 1) / m_keylen + 1;
    m_runlen = reps * m_keylen;
    m_run = (unsigned char*)malloc(((((size_t)m_runlen + 3) & ~(size_t)3) + 4) * 4 + 3);
    if (!m_run) {
        m_runlen = 0;
        return;
    }
    unsigned char* first = run_copy(m_run, m_runlen, 0);
    for (int i = 0, j = 0; i < m_runlen; i++) {
        first[i] = (unsigned char)m_key[j];
        if (++j == m_keylen) j = 0;
    }
    for (int a = 1; a < 4; a++) memcpy(run_copy(m_run, m_runlen, a), first, (size_t)m_runlen);
}

int CDecoderModule::read(void* buf, int n) {
    int r = CStreamModule::read(buf, n);
    if (r <= 0) return r;
    if (m_keylen > 0) {
        unsigned char* p = (unsigned char*)buf;
        int k = m_position % m_keylen;
        if (k < 0) k += m_keylen; // after a failed "FTELL" below
        int left = r;
        if (m_run) {
            int span = m_runlen - m_keylen; // bytes usable from any start k < keylen
            while (left > 0) {
                int c = left < span ? left : span;
                const unsigned char* run = run_copy(m_run, m_runlen, (int)(((uintptr_t)p - (uintptr_t)k) & 3));
                xor_aligned(p, run + k, c);
                p += c;
                left -= c;
                k = (k + c) % m_keylen;
            }
        } else {
            for (int i = 0; i < left; i++) {
                p[i] ^= (unsigned char)m_key[k];
                if (++k == m_keylen) k = 0;
            }
        }
    }
    m_position += r;
    return r;
}

int CDecoderModule::ioCtl(const char* cmd, void* arg) {
    if (!cmd) return 0;
    if (!strcmp(cmd, "SEEK_SET") || !strcmp(cmd, "SEEK_CUR") || !strcmp(cmd, "SEEK_END")) {
        int r = CStreamModule::ioCtl(cmd, arg);
        m_position = CStreamModule::ioCtl("FTELL", nullptr);
        return r;
    }
    if (!strcmp(cmd, "FTELL")) {
        CStreamModule::ioCtl(cmd, arg);
        m_position = CStreamModule::ioCtl("FTELL", nullptr);
        return m_position;
    }
    if (!strcmp(cmd, "FILESIZE")) return CStreamModule::ioCtl(cmd, arg);
    if (!strcmp(cmd, "OPEN")) {
        DropKey();
        m_position = 0;
        int r = CStreamModule::ioCtl(cmd, arg);
        m_position = 0;
        return r;
    }
    if (!strcmp(cmd, "CLOSE")) {
        DropKey();
        m_position = 0;
        return 0;
    }
    return 0;
}

CStreamModule* CDecoderModule::Clone() {
    CDecoderModule* c = new CDecoderModule();
    if (m_key) c->SetMagic(m_key);
    c->m_position = m_position;
    return c;
}

// ---------------------------------------------------------------------------
// CReadHookModule

CReadHookModule::CReadHookModule(int blocksize, Callback callback, void* user)
    : m_blocksize(blocksize), m_opencount(0), m_total(0), m_callback(callback), m_user(user),
      m_name(nullptr) {}

CReadHookModule::~CReadHookModule() {
    free(m_name);
    unlink();
}

int CReadHookModule::read(void* buf, int n) {
    if (n <= 0) return n;
    // A block size of 0 or less would never advance: read in one piece.
    int block = m_blocksize > 0 ? m_blocksize : n;
    char* p = (char*)buf;
    int done = 0;
    while (done < n) {
        int c = n - done < block ? n - done : block;
        int r = CStreamModule::read(p + done, c);
        if (r < c) return r == -1 ? -1 : done;
        m_total += c;
        done += c;
        if (m_callback) {
            int percent = (int)((float)done * (1.0f / (float)n) * 100.0f);
            m_callback(m_name, m_total, m_opencount, percent, m_user);
        }
    }
    return n;
}

int CReadHookModule::ioCtl(const char* cmd, void* arg) {
    if (cmd && !strcmp(cmd, "OPEN")) {
        free(m_name);
        m_name = arg ? strdup((const char*)arg) : nullptr;
        m_opencount++;
    }
    return CStreamModule::ioCtl(cmd, arg);
}

CStreamModule* CReadHookModule::Clone() { return nullptr; }
