// The archive tool's library (see daz_archive.h).
#include "tools/daz/daz_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "sys/qxdebug.h"

namespace {

// The put and get helpers work low byte first, so 0x04034b50 lies in the archive as the bytes 50
// 4b 03 04.
const uint32_t kCentralSig = 0x02014b50;
const uint32_t kLocalSig = 0x04034b50;
const uint32_t kEndSig = 0x06054b50;
// In bytes, not characters. Building, directory reading and daz_SafeName share this limit, and the
// error text in daz_Build repeats the number.
const size_t kMaxName = 256;
const uint16_t kDosTime = 0;      // 00:00:00
// The day is in the low 5 bits, the month in the next 4 and the years since 1980 above: 0 << 9 | 1
// << 5 | 1 = 0x21. A plain 0 would mean month 0, day 0.
const uint16_t kDosDate = 0x0021; // 1980-01-01

// Low byte first, and bits above 16 are dropped: 0x0021 goes out as 21 00.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}
uint32_t get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is cast before the shift because a value of 0x80 or more shifted by 24 would not
// fit a signed int. The caller must have checked that four bytes are there.
uint32_t get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

// Negative window bits give raw deflate data without the zlib header and trailer, which is what a
// zip member holds; inflate_raw must use the same setting.
bool deflate_raw(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflateBound needs the initialised stream, as the bound depends on its settings. With this
    // much room a single Z_FINISH call can complete, so anything but Z_STREAM_END counts as
    // failure.
    out.resize(deflateBound(&z, (uLong)in.size()) + 16);
    z.next_in = (Bytef*)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool inflate_raw(const uint8_t* in, size_t n, size_t size, std::vector<uint8_t>& out) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    // One byte to spare: an empty member still has room to finish its
    // stream, and data longer than declared shows.
    out.resize(size + 1);
    z.next_in = (Bytef*)in;
    z.avail_in = (uInt)n;
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    int r = inflate(&z, Z_FINISH);
    // Both tests are needed. With 10 bytes declared, a stream of 11 ends properly in the 11-byte
    // buffer but has the wrong total, while one of 12 runs out of room and never reaches
    // Z_STREAM_END.
    bool ok = r == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    // Drops the spare byte. This also happens on failure, so out has the declared size then too
    // and its content must not be used.
    out.resize(size);
    return ok;
}

// Appends the regular files below root/rel by recursion. root stays fixed while rel grows, so
// member names come out relative to root and "/" separated.
bool collect(const std::string& root, const std::string& rel, int depth,
             std::vector<daz_Member>& members, std::string& err) {
    // stat below follows symbolic links, so a link to a parent folder would recurse without end.
    // The starting folder has depth 0, and depth 65 is the first one refused.
    if (depth > 64) {
        err = "folders nested too deeply (a link loop?): " + root + "/" + rel;
        return false;
    }
    std::string dir = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        err = "cannot read folder " + dir + ": " + strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        names.push_back(e->d_name);
    }
    // All names are read and the folder closed before any recursion, so a deep tree does not hold
    // one open descriptor per level.
    closedir(d);
    // readdir gives no fixed order. Sorting makes the walk, and with it the error met first, the
    // same for the same tree.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string r = rel.empty() ? n : rel + "/" + n;
        std::string full = root + "/" + r;
        struct stat st;
        // Follows links: a linked file is taken in as its content, and a dangling link fails the
        // whole walk.
        if (stat(full.c_str(), &st) != 0) {
            err = "cannot read " + full + ": " + strerror(errno);
            return false;
        }
        // Folders add no member of their own, so empty ones leave no trace in the archive.
        // Whatever is neither folder nor regular file, such as a socket, is passed over.
        if (S_ISDIR(st.st_mode)) {
            if (!collect(root, r, depth + 1, members, err)) return false;
        } else if (S_ISREG(st.st_mode)) {
            daz_Member m;
            m.name = r;
            FILE* f = fopen(full.c_str(), "rb");
            if (!f) {
                err = "cannot open " + full + ": " + strerror(errno);
                return false;
            }
            m.data.resize((size_t)st.st_size);
            // The buffer was sized from stat, so a file that has shrunk since then gives a short
            // count and fails below.
            size_t got = m.data.empty() ? 0 : fread(m.data.data(), 1, m.data.size(), f);
            fclose(f);
            if (got != m.data.size()) {
                err = "cannot read " + full;
                return false;
            }
            members.push_back(std::move(m));
        }
    }
    return true;
}

} // namespace

bool daz_MustStore(const std::string& name) {
    size_t n = name.size();
    // Without this test n - 4 would wrap around and substr would throw.
    if (n < 4) return false;
    std::string ext = name.substr(n - 4);
    // The cast to unsigned char matters for bytes from 0x80 up, as tolower is undefined for
    // negative values other than EOF.
    for (char& c : ext) c = (char)tolower((unsigned char)c);
    return ext == ".ogg";
}

// Fills two buffers in step: out gets each local header with its data, central the matching
// directory entry. The directory can only follow once the last member is placed, as its offset is
// not known before. On failure out may hold part of an archive.
bool daz_Build(const std::vector<daz_Member>& members, std::vector<uint8_t>& out, std::string& err,
               daz_eMethod method) {
    out.clear();
    // The end record keeps the member count in 16-bit fields.
    if (members.size() > 0xffff) {
        err = "more than 65535 members";
        return false;
    }
    std::vector<uint8_t> central;
    for (const daz_Member& m : members) {
        if (m.name.empty() || m.name.size() > kMaxName || m.name[0] == '/' ||
            m.name.find('\0') != std::string::npos) {
            err = "name not allowed in an archive (empty, over 256 bytes or absolute): " + m.name;
            return false;
        }
        // Keeps the size within the 32-bit header fields and the uInt casts made for zlib.
        if (m.data.size() > (size_t)INT_MAX) {
            err = "member too large: " + m.name;
            return false;
        }
        // Taken over the unpacked bytes, so it does not depend on the method. An empty member
        // gives 0.
        uint32_t crc = (uint32_t)crc32(0, m.data.data(), (uInt)m.data.size());
        std::vector<uint8_t> packed;
        bool deflated = false;
        // Only daz_METHOD_BEST heeds daz_MustStore; a forced daz_METHOD_DEFLATE packs music
        // streams as well.
        if (method != daz_METHOD_STORE && !(method == daz_METHOD_BEST && daz_MustStore(m.name))) {
            if (!deflate_raw(m.data, packed)) {
                err = "deflate failed: " + m.name;
                return false;
            }
            // A tie goes to storing: 100 bytes that pack to 100 stay stored. So does an empty
            // member, whose deflate stream is longer than its data.
            deflated = method == daz_METHOD_DEFLATE || packed.size() < m.data.size();
        }
        const std::vector<uint8_t>& body = deflated ? packed : m.data;
        uint32_t offset = (uint32_t)out.size();
        // Checked before anything is appended, so out never grows past INT_MAX and the 32-bit
        // offsets stay exact. A 5-byte name with a 100-byte body takes 30 + 5 + 100 = 135 bytes.
        if (out.size() + 30 + m.name.size() + body.size() > (size_t)INT_MAX) {
            err = "archive would exceed 2 GiB";
            return false;
        }
        uint16_t meth = deflated ? 8 : 0;
        // The zip version needed to extract, times ten: 2.0 for deflate, 1.0 for stored data.
        uint16_t need = deflated ? 20 : 10;
        // The 30 fixed bytes of the local header. CRC and sizes are already known here, so flags
        // can be 0 and no data descriptor has to follow the data. daz_ReadDirectory compares most
        // of these fields with the directory entry, so both blocks must change together.
        put32(out, kLocalSig);
        put16(out, need);
        put16(out, 0); // flags
        put16(out, meth);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, (uint32_t)body.size());
        put32(out, (uint32_t)m.data.size());
        put16(out, (uint32_t)m.name.size());
        put16(out, 0); // extra
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), body.begin(), body.end());

        // The directory entry has 46 fixed bytes, with the member's offset last, at byte 42, where
        // daz_ReadDirectory picks it up.
        put32(central, kCentralSig);
        put16(central, 20); // made by
        put16(central, need);
        put16(central, 0);
        put16(central, meth);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, (uint32_t)body.size());
        put32(central, (uint32_t)m.data.size());
        put16(central, (uint32_t)m.name.size());
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central.insert(central.end(), m.name.begin(), m.name.end());
    }
    // Must be taken before the directory is appended, while out still ends with the last member's
    // data.
    uint32_t dirofs = (uint32_t)out.size();
    if (out.size() + central.size() + 22 > (size_t)INT_MAX) {
        err = "archive would exceed 2 GiB";
        return false;
    }
    out.insert(out.end(), central.begin(), central.end());
    put32(out, kEndSig);
    // Two disk numbers, then the count for this disk and for the whole archive. With a single disk
    // the counts are equal, and daz_ReadDirectory insists on it.
    put16(out, 0);
    put16(out, 0);
    put16(out, (uint32_t)members.size());
    put16(out, (uint32_t)members.size());
    put32(out, (uint32_t)central.size());
    put32(out, dirofs);
    put16(out, 0); // comment
    return true;
}

// XOR with a repeating key, which is why a second call undoes the first. Archive byte i always
// meets key[i % len], so a piece can be handled alone if its offset is given: with a 5-byte key,
// offset 12 starts at key[2].
void daz_Scramble(uint8_t* data, size_t size, const char* key, size_t offset) {
    size_t len = strlen(key);
    // An empty key leaves the data as it is; the modulo below would otherwise divide by zero.
    if (len == 0) return;
    size_t k = offset % len;
    for (size_t i = 0; i < size; i++) {
        data[i] ^= (uint8_t)key[k];
        if (++k == len) k = 0;
    }
}

bool daz_Collect(const std::string& folder, std::vector<daz_Member>& members, std::string& err) {
    members.clear();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err = "not a folder: " + folder;
        return false;
    }
    // The walk enters folder a before it reaches file a.txt, but '.' (0x2e) is lower than '/'
    // (0x2f). Sorting each folder is therefore not enough, and the full names are sorted again.
    if (!collect(folder, "", 0, members, err)) return false;
    // Names in byte order whatever the folder walk gave (a/b sorts after a.txt).
    std::sort(members.begin(), members.end(),
              [](const daz_Member& a, const daz_Member& b) { return a.name < b.name; });
    return true;
}

bool daz_Pack(const std::string& folder, const std::string& archive, std::string& err) {
    std::vector<daz_Member> members;
    if (!daz_Collect(folder, members, err)) return false;
    std::vector<uint8_t> out;
    if (!daz_Build(members, out, err)) return false;
    daz_Scramble(out.data(), out.size(), qxfile_archive_key);
    // Written under a temporary name in the same folder and then renamed, so a failed write leaves
    // an existing archive untouched.
    std::string tmp = archive + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        err = "cannot write " + tmp + ": " + strerror(errno);
        return false;
    }
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that it runs even after a short write. It also flushes buffered data,
    // so a full disk may show only here.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), archive.c_str()) != 0) {
        remove(tmp.c_str());
        err = "cannot write " + archive;
        return false;
    }
    return true;
}

bool daz_Load(const std::string& archive, std::vector<uint8_t>& plain, std::string& err) {
    FILE* f = fopen(archive.c_str(), "rb");
    if (!f) {
        err = "cannot open " + archive + ": " + strerror(errno);
        return false;
    }
    plain.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) plain.insert(plain.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    bool bad = ferror(f);
    fclose(f);
    if (bad) {
        err = "cannot read " + archive;
        return false;
    }
    // Starts at key position 0, as daz_Pack does. Nothing is checked here, so a wrong key shows
    // only when daz_ReadDirectory looks for the end record.
    daz_Scramble(plain.data(), plain.size(), qxfile_archive_key);
    return true;
}

// Finds the end record at its fixed place, then walks directory and member data side by side. On
// failure, entries keeps those accepted before the fault.
bool daz_ReadDirectory(const std::vector<uint8_t>& plain, std::vector<daz_Entry>& entries,
                       std::string& err) {
    entries.clear();
    const uint8_t* p = plain.data();
    size_t size = plain.size();
    if (size < 22 || get32(p + size - 22) != kEndSig) {
        err = "no end record in the last 22 bytes (not an archive, a wrong key, or a comment)";
        return false;
    }
    const uint8_t* end = p + size - 22;
    uint32_t count = get16(end + 10), dirsize = get32(end + 12), dirofs = get32(end + 16);
    if (get16(end + 4) || get16(end + 6) || get16(end + 8) != count || get16(end + 20)) {
        err = "end record of a split archive or with a comment";
        return false;
    }
    // Added in 64 bits so that large values cannot wrap round to a match. In a 1000-byte archive
    // with a 100-byte directory, dirofs must be 878. This also keeps both values inside the buffer
    // for the reads below.
    if ((uint64_t)dirofs + dirsize != size - 22) {
        err = "directory does not end at the end record";
        return false;
    }
    // at walks the directory entries and data the local headers; both move on by exactly one
    // member per round.
    size_t at = dirofs, data = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (at + 46 > size - 22 || get32(p + at) != kCentralSig) {
            err = "directory entry " + std::to_string(i) + " is damaged";
            return false;
        }
        const uint8_t* h = p + at;
        daz_Entry e;
        uint32_t namelen = get16(h + 28);
        if (get16(h + 30) || get16(h + 32)) {
            err = "directory entry " + std::to_string(i) + " has an extra field or a comment";
            return false;
        }
        // Bit 0 marks encryption, bit 3 a data descriptor after the data.
        if (get16(h + 8) & 0x9) {
            err = "directory entry " + std::to_string(i) + " is encrypted or uses a data descriptor";
            return false;
        }
        // Must precede the copy of the name, which would otherwise read past the directory.
        if (namelen == 0 || namelen > kMaxName || at + 46 + namelen > size - 22) {
            err = "directory entry " + std::to_string(i) + " has a bad name length";
            return false;
        }
        e.name.assign((const char*)h + 46, namelen);
        e.method = (uint16_t)get16(h + 10);
        e.crc = get32(h + 16);
        e.csize = get32(h + 20);
        e.size = get32(h + 24);
        e.offset = get32(h + 42);
        if (e.method != 0 && e.method != 8) {
            err = e.name + ": method " + std::to_string(e.method) + " (only stored and deflated)";
            return false;
        }
        // Each member has to begin where the one before it ended, the first at 0, which rules out
        // gaps and overlaps.
        if (e.offset != data) {
            err = e.name + ": data not back to back in directory order";
            return false;
        }
        // Must come before the local header is read, as it proves that header, name and data all
        // lie in front of the directory.
        if (data + 30 + namelen + (uint64_t)e.csize > dirofs) {
            err = e.name + ": data runs into the directory";
            return false;
        }
        const uint8_t* l = p + data;
        // The lengths are compared before memcmp, so the names are compared over a length valid
        // for both.
        if (get32(l) != kLocalSig || get16(l + 6) != get16(h + 8) || get16(l + 8) != e.method ||
            get32(l + 14) != e.crc || get32(l + 18) != e.csize || get32(l + 22) != e.size ||
            get16(l + 26) != namelen || get16(l + 28) != 0 || memcmp(l + 30, h + 46, namelen)) {
            err = e.name + ": local header does not match the directory";
            return false;
        }
        if (e.method == 0 && e.size != e.csize) {
            err = e.name + ": stored member with two sizes";
            return false;
        }
        if (e.name[0] == '/') {
            err = e.name + ": name with a leading /";
            return false;
        }
        e.data = (uint32_t)(data + 30 + namelen);
        data = e.data + e.csize;
        at += 46 + namelen;
        entries.push_back(e);
    }
    // Both walks must end exactly at their limits. An archive without members passes: 22 bytes,
    // with both offsets and the directory size 0.
    if (at != (size_t)dirofs + dirsize || data != dirofs) {
        err = "gaps between the members or in the directory";
        return false;
    }
    return true;
}

// Takes any entry, so the data range is checked again here. For a stored member csize alone
// decides the length; daz_ReadDirectory has made sure that size equals it.
bool daz_Unpack(const std::vector<uint8_t>& plain, const daz_Entry& e, std::vector<uint8_t>& out,
                std::string& err) {
    if ((uint64_t)e.data + e.csize > plain.size()) {
        err = e.name + ": data beyond the end";
        return false;
    }
    const uint8_t* d = plain.data() + e.data;
    if (e.method == 0) {
        out.assign(d, d + e.csize);
        return true;
    }
    // The declared size is bounded by what deflate can expand the data to.
    if ((uint64_t)e.size > (uint64_t)e.csize * 1032 + 1024) {
        // With csize 10 the limit is 10 * 1032 + 1024 = 11344 bytes. The test comes before
        // inflate_raw, which allocates the declared size up front.
        err = e.name + ": declared size impossible for its compressed size";
        return false;
    }
    if (!inflate_raw(d, e.csize, e.size, out)) {
        err = e.name + ": damaged deflate data";
        return false;
    }
    return true;
}

bool daz_SafeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name[0] == '/') return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string c = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // "a//b" and "a/" both yield an empty component and are refused, so a folder entry must
        // lose its trailing "/" before it is tested. A name like "..." passes.
        if (c.empty() || c == "." || c == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

namespace {

// Opens the folder folder/sub, making each of its folders on the way below
// folder, never following a symbolic link. -1 with a reason in err.
int open_below(const std::string& folder, const std::string& name, const std::string& sub,
               std::string& err) {
    // folder must already exist and may itself be a link; only the parts below it are opened with
    // O_NOFOLLOW. The caller has to close the descriptor returned.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        err = "cannot open folder " + folder + ": " + strerror(errno);
        return -1;
    }
    size_t start = 0;
    // For "a/b" the rounds take "a" from 0 and "b" from 2, then start is 4 and the loop ends. An
    // empty sub returns folder itself.
    while (start < sub.size()) {
        size_t slash = sub.find('/', start);
        if (slash == std::string::npos) slash = sub.size();
        std::string c = sub.substr(start, slash - start);
        // An existing entry is fine at this point; if it is not a folder, the openat below fails
        // on O_DIRECTORY.
        if (mkdirat(dir, c.c_str(), 0755) != 0 && errno != EEXIST) {
            err = name + ": cannot make folder: " + strerror(errno);
            close(dir);
            return -1;
        }
        // O_NOFOLLOW: a link planted in the target folder cannot redirect us.
        int next = openat(dir, c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) {
            err = name + ": cannot enter folder " + c + ": " + strerror(errno);
            return -1;
        }
        dir = next;
        start = slash + 1;
    }
    return dir;
}

}  // namespace

bool daz_WriteBelow(const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& data, std::string& err) {
    // Has to come first: open_below takes the components as they are and would follow "..".
    if (!daz_SafeName(name)) {
        err = name + ": name would leave the target folder; skipped";
        return false;
    }
    size_t slash = name.rfind('/');
    std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    int dir = open_below(folder, name, slash == std::string::npos ? "" : name.substr(0, slash), err);
    if (dir < 0) return false;
    // An existing file is emptied and overwritten, but a link in its place makes the open fail.
    int fd = openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    close(dir);
    if (fd < 0) {
        err = name + ": cannot write: " + strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take only part of the data, so the loop goes on from what was accepted. An
    // interrupted call is retried, while a result of 0 counts as failure and cannot loop for ever.
    while (done < data.size()) {
        ssize_t w = write(fd, data.data() + done, data.size() - done);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            err = name + ": write failed";
            close(fd);
            return false;
        }
        done += (size_t)w;
    }
    // Some file systems report a failed write only on close.
    if (close(fd) != 0) {
        err = name + ": write failed";
        return false;
    }
    return true;
}

bool daz_MakeFolderBelow(const std::string& folder, const std::string& name, std::string& err) {
    // "music/" becomes "music", which daz_SafeName accepts; a name of slashes alone becomes empty
    // and is refused.
    std::string sub = name;
    while (!sub.empty() && sub.back() == '/') sub.pop_back();
    if (!daz_SafeName(sub)) {
        err = name + ": name would leave the target folder; skipped";
        return false;
    }
    // Passes the whole path, so the last component is made too, where daz_WriteBelow passes only
    // the part before the file name. A folder that already exists counts as success.
    int dir = open_below(folder, name, sub, err);
    if (dir < 0) return false;
    close(dir);
    return true;
}

bool daz_Extract(const std::vector<uint8_t>& plain, const daz_Entry& e, const std::string& folder,
                 std::string& err) {
    std::vector<uint8_t> data;
    if (!daz_Unpack(plain, e, data, err)) return false;
    // Decoding and this check both come before anything is made on disk.
    if ((uint32_t)crc32(0, data.data(), (uInt)data.size()) != e.crc) {
        err = e.name + ": CRC-32 mismatch; not written";
        return false;
    }
    if (!e.name.empty() && e.name.back() == '/') {
        if (!data.empty()) {
            err = e.name + ": a folder entry with data; skipped";
            return false;
        }
        return daz_MakeFolderBelow(folder, e.name, err);
    }
    return daz_WriteBelow(folder, e.name, data, err);
}

namespace {
// The engine's trace while a member is read: a CRC-32 mismatch shows there.
bool engine_crc_mismatch = false;
// Matches on the message text, so it depends on the engine's wording. It only ever sets the flag;
// daz_CheckThroughEngine clears it before each load. Text beyond 511 characters is cut off and not
// searched.
void engine_trace(const char* fmt, va_list args) {
    char line[512];
    vsnprintf(line, sizeof line, fmt, args);
    if (strstr(line, "CRC-32 mismatch")) engine_crc_mismatch = true;
}
}  // namespace

bool daz_CheckThroughEngine(const std::string& archive_name, const std::vector<daz_Entry>& entries,
                            std::vector<std::string>& report) {
    // report may already hold lines from the caller, so success means that it has not grown.
    size_t before = report.size();
    int stream = qxfile_OpenStream(qxfile_STREAM_ZIPFILE, archive_name.c_str());
    if (stream <= 0) {
        report.push_back(archive_name + ": the engine cannot open the archive");
        return false;
    }
    CDecoderModule* decoder = new CDecoderModule();
    decoder->SetMagic(qxfile_archive_key);
    qxfile_PushModule(stream, decoder, STREAM_PUSH_BASE);

    std::set<std::string> seen;
    // The current stream is global to the engine. The loop skips bad members with continue and
    // never returns, so the restore and the close below are reached.
    qxfile_eSTREAM saved = qxfile_current_stream;
    qxfile_current_stream = stream;
    for (const daz_Entry& e : entries) {
        if (!seen.insert(e.name).second) {
            report.push_back(e.name + ": listed twice; the engine only reaches the last one");
            continue;
        }
        std::string path = "/" + e.name;
        // If the engine's path function changes the name, a load would look for a different one,
        // so the member is reported without trying.
        if (path != qxfile_GetRelBasePath(path.c_str())) {
            report.push_back(e.name + ": the engine cannot name this member (\".\", \"..\" or \"//\")");
            continue;
        }
        int size = -1;
        engine_crc_mismatch = false;
        // The sink is in place only during the load, so traces from elsewhere cannot set the flag.
        CDebug::SetTraceSink(engine_trace);
        char* block = qxfile_LoadToMem(path.c_str(), &size);
        CDebug::SetTraceSink(nullptr);
        if (!block) {
            // The engine refuses a member whose bytes do not match its CRC-32.
            report.push_back(e.name + (engine_crc_mismatch ? ": CRC-32 mismatch" : ": the engine cannot read it"));
            continue;
        }
        uint32_t crc = (uint32_t)crc32(0, (const Bytef*)block, (uInt)size);
        free(block);
        // Size is compared first and the CRC-32 only when it agrees, so a member adds at most one
        // line.
        if ((uint32_t)size != e.size)
            report.push_back(e.name + ": size " + std::to_string(size) + ", directory says " +
                             std::to_string(e.size));
        else if (crc != e.crc)
            report.push_back(e.name + ": CRC-32 mismatch");
    }
    qxfile_current_stream = saved;
    qxfile_CloseStream(stream);
    return report.size() == before;
}
