// The setup header is read as far as the residues: the codebooks (their
// dimensions are kept and their codeword lengths checked; everything else is
// stepped over), the time-domain placeholders, the floors and the residues.
// Refused: a codebook whose lengths form no prefix code, a residue whose
// classification codebook has dimension 0 (both make the decoder divide by zero
// on the first packet it decodes), a book number beyond the codebooks. Anything
// this reader cannot follow (a cut packet, an unknown floor or lookup type) is
// left to the decoder's own checks, so that no playable file is refused here.
#include "sound/qxsound_oggcheck.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Header bytes read at most before the setup header is given up on.
const int MAX_HEADER_BYTES = 1 << 20;

// Bits of a packet, least significant bit of each byte first.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : m_p(p), m_size((uint64_t)n * 8) {}
    // The next `n` (at most 32) bits; 0 and end() once the packet is used up.
    uint32_t get(int n) {
        if (m_end || (uint64_t)n > m_size - m_pos) {
            m_end = true;
            m_pos = m_size;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; i++, m_pos++) v |= (uint32_t)((m_p[m_pos >> 3] >> (m_pos & 7)) & 1) << i;
        return v;
    }
    void skip(uint64_t n) {
        if (m_end || n > m_size - m_pos) {
            m_end = true;
            m_pos = m_size;
        } else {
            m_pos += n;
        }
    }
    bool end() const { return m_end; }

private:
    const uint8_t* m_p;
    uint64_t m_size;
    uint64_t m_pos = 0;
    bool m_end = false;
};

// Bits needed to write `v`: 0 for 0, 1 for 1, 2 for 2 and 3, ...
int ilog(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) n++;
    return n;
}

// The largest r with r^dim <= entries (dim >= 1).
uint64_t lookup1_values(uint32_t entries, uint32_t dim) {
    auto fits = [&](uint64_t r) {
        uint64_t p = 1;
        for (uint32_t i = 0; i < dim; i++) {
            p *= r;
            if (p > entries) return false;
        }
        return true;
    };
    uint64_t r = (uint64_t)std::floor(std::pow((double)entries, 1.0 / dim));
    while (r > 0 && !fits(r)) r--;
    while (fits(r + 1)) r++;
    return r;
}

// Adds the codewords of `count` entries of `length` bits to a code's Kraft sum
// (in units of 2^-32); lengths beyond 32 bits make it unusable.
void add_codewords(uint64_t& kraft, uint32_t& used, uint64_t count, uint32_t length) {
    if (count == 0) return;
    used += (uint32_t)count;
    kraft += length > 32 ? (uint64_t)1 << 33 : count << (32 - length);
    if (kraft > (uint64_t)1 << 33) kraft = (uint64_t)1 << 33;  // overfull already
}

// Steps over one codebook; its dimension goes to `dim`. UNKNOWN when the book
// cannot be followed; BROKEN when its codeword lengths form no prefix code
// (over- or underfull): the decoder library fails to build such a book and
// leaves it, and every book after it, empty, yet opens the file, and its first
// decode then divides by their dimension of 0. One used entry (a code of no
// bits) and none at all are accepted.
qxsound_eSETUP skip_codebook(BitReader& b, uint32_t& dim) {
    if (b.get(24) != 0x564342) return QXSOUND_SETUP_UNKNOWN;
    dim = b.get(16);
    uint32_t entries = b.get(24);
    uint64_t kraft = 0;
    uint32_t used = 0;
    if (b.get(1)) {  // ordered: runs of entries of growing length
        uint32_t entry = 0;
        uint32_t length = b.get(5) + 1;
        while (entry < entries && !b.end()) {
            uint32_t n = b.get(ilog(entries - entry));
            if (n > entries - entry) return QXSOUND_SETUP_UNKNOWN;
            add_codewords(kraft, used, n, length++);
            entry += n;
        }
    } else {
        bool sparse = b.get(1);  // a flag before each length
        for (uint32_t i = 0; i < entries && !b.end(); i++)
            if (!sparse || b.get(1)) add_codewords(kraft, used, 1, b.get(5) + 1);
    }
    uint32_t lookup = b.get(4);
    if (lookup == 1 || lookup == 2) {
        b.skip(64);  // minimum and delta
        uint32_t bits = b.get(4) + 1;
        b.get(1);
        if (b.end()) return QXSOUND_SETUP_UNKNOWN;
        uint64_t values;
        if (lookup == 2) {
            values = (uint64_t)entries * dim;
        } else {
            if (dim == 0) return QXSOUND_SETUP_UNKNOWN;
            values = lookup1_values(entries, dim);
        }
        b.skip(values * bits);
    } else if (lookup != 0) {
        return QXSOUND_SETUP_UNKNOWN;
    }
    if (b.end()) return QXSOUND_SETUP_UNKNOWN;
    if (used > 1 && kraft != (uint64_t)1 << 32) return QXSOUND_SETUP_BROKEN;
    return QXSOUND_SETUP_SOUND;
}

// Steps over one floor; BROKEN for a book beyond `books`.
qxsound_eSETUP skip_floor(BitReader& b, uint32_t books) {
    uint32_t type = b.get(16);
    if (type == 0) {
        b.skip(8 + 16 + 16 + 6 + 8);  // order, rate, bark map size, amplitude bits and offset
        uint32_t n = b.get(4) + 1;
        for (uint32_t i = 0; i < n; i++)
            if (b.get(8) >= books && !b.end()) return QXSOUND_SETUP_BROKEN;
    } else if (type == 1) {
        uint32_t partitions = b.get(5);
        uint32_t classes[32];
        uint32_t maxclass = 0;
        for (uint32_t i = 0; i < partitions; i++) {
            classes[i] = b.get(4);
            if (classes[i] > maxclass) maxclass = classes[i];
        }
        uint32_t dims[16] = {0};
        for (uint32_t c = 0; partitions > 0 && c <= maxclass; c++) {
            dims[c] = b.get(3) + 1;
            uint32_t subclasses = b.get(2);
            if (subclasses && b.get(8) >= books && !b.end()) return QXSOUND_SETUP_BROKEN;
            for (uint32_t j = 0; j < (1u << subclasses); j++) {
                uint32_t book = b.get(8);  // book + 1, 0 for none
                if (book > books && !b.end()) return QXSOUND_SETUP_BROKEN;
            }
        }
        b.get(2);  // multiplier
        uint32_t rangebits = b.get(4);
        for (uint32_t i = 0; i < partitions; i++) b.skip((uint64_t)dims[classes[i]] * rangebits);
    } else {
        return QXSOUND_SETUP_UNKNOWN;
    }
    return b.end() ? QXSOUND_SETUP_UNKNOWN : QXSOUND_SETUP_SOUND;
}

// Reads one residue; BROKEN for a classification book of dimension 0 or a book
// beyond the codebooks.
qxsound_eSETUP read_residue(BitReader& b, const std::vector<uint32_t>& dims) {
    if (b.get(16) > 2) return QXSOUND_SETUP_UNKNOWN;
    b.skip(24 + 24 + 24);  // begin, end, partition size
    uint32_t classifications = b.get(6) + 1;
    uint32_t classbook = b.get(8);
    uint32_t cascade[64];
    for (uint32_t i = 0; i < classifications; i++) {
        uint32_t low = b.get(3);
        uint32_t high = b.get(1) ? b.get(5) : 0;
        cascade[i] = high * 8 + low;
    }
    for (uint32_t i = 0; i < classifications; i++)
        for (int j = 0; j < 8; j++)
            if ((cascade[i] >> j) & 1) {
                uint32_t book = b.get(8);
                if (book >= dims.size() && !b.end()) return QXSOUND_SETUP_BROKEN;
            }
    if (b.end()) return QXSOUND_SETUP_UNKNOWN;
    if (classbook >= dims.size() || dims[classbook] < 1) return QXSOUND_SETUP_BROKEN;
    return QXSOUND_SETUP_SOUND;
}

// The start of a stream, read as far as it is needed (at most MAX_HEADER_BYTES).
class Prefix {
public:
    explicit Prefix(qxfile_eSTREAM s) : m_s(s) {}
    // Makes the first `n` bytes available; false at the end of the stream.
    bool have(size_t n) {
        while (m_bytes.size() < n && !m_end) {
            size_t old = m_bytes.size();
            size_t want = n - old < 4096 ? 4096 : n - old;
            if (old + want > (size_t)MAX_HEADER_BYTES) want = MAX_HEADER_BYTES - old;
            if (want == 0) break;
            m_bytes.resize(old + want);
            int rc = qxfile_ReadStream(m_s, m_bytes.data() + old, (int)want);
            if (rc <= 0 || (size_t)rc > want) rc = 0;
            m_bytes.resize(old + rc);
            if (rc == 0) m_end = true;
        }
        return m_bytes.size() >= n;
    }
    const uint8_t* at(size_t pos) const { return m_bytes.data() + pos; }

private:
    qxfile_eSTREAM m_s;
    std::vector<uint8_t> m_bytes;
    bool m_end = false;
};

// Length of the whole page with a right checksum at `pos`, or 0.
size_t page_at(Prefix& in, size_t pos) {
    if (!in.have(pos + 27)) return 0;
    const uint8_t* h = in.at(pos);
    if (memcmp(h, "OggS", 4) != 0 || h[4] != 0) return 0;
    size_t len = 27 + h[26];
    if (!in.have(pos + len)) return 0;
    h = in.at(pos);
    for (int i = 0; i < h[26]; i++) len += h[27 + i];
    if (!in.have(pos + len)) return 0;
    h = in.at(pos);
    static const uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t crc = qxsound_OggCrc(h, 22);
    crc = qxsound_OggCrc(zero, 4, crc);
    crc = qxsound_OggCrc(h + 26, len - 26, crc);
    return crc == (h[22] | h[23] << 8 | h[24] << 16 | (uint32_t)h[25] << 24) ? len : 0;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Gathers the third packet of the first logical stream; false when it cannot.
// Like the decoder, it passes over bytes that are no page with a right
// checksum; a page missing from the stream leaves the headers to the decoder.
bool read_setup_packet(qxfile_eSTREAM s, std::vector<uint8_t>& setup) {
    Prefix in(s);
    size_t pos = 0;
    int packet = 0;     // index of the packet being gathered
    bool open = false;  // a packet continues on the next page
    bool first = true;
    uint32_t serial = 0, seq = 0;
    while (packet < 3) {
        size_t len = page_at(in, pos);
        if (len == 0) {
            if (!in.have(pos + 27)) return false;
            pos++;
            continue;
        }
        const uint8_t* h = in.at(pos);
        size_t page = pos;
        pos += len;
        if (first) serial = le32(h + 14);
        if (le32(h + 14) != serial) continue;
        if (!first && le32(h + 18) != seq + 1) return false;
        first = false;
        seq = le32(h + 18);
        if (((h[5] & 1) != 0) != open) return false;  // a lost or stray continuation
        size_t body = page + 27 + h[26];
        for (int i = 0; i < h[26] && packet < 3; i++) {
            int lace = h[27 + i];
            if (packet == 2) setup.insert(setup.end(), in.at(body), in.at(body) + lace);
            body += lace;
            open = lace == 255;
            if (!open) packet++;
        }
    }
    return true;
}

}  // namespace

uint32_t qxsound_OggCrc(const uint8_t* p, size_t n, uint32_t crc) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; k++) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            table[i] = r;
        }
        made = true;
    }
    for (size_t i = 0; i < n; i++) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xff];
    return crc;
}

qxsound_eSETUP qxsound_CheckVorbisSetup(const uint8_t* packet, size_t len) {
    if (len < 7 || packet[0] != 5 || memcmp(packet + 1, "vorbis", 6) != 0) return QXSOUND_SETUP_UNKNOWN;
    BitReader b(packet + 7, len - 7);
    std::vector<uint32_t> dims(b.get(8) + 1);
    for (auto& d : dims) {
        qxsound_eSETUP r = skip_codebook(b, d);
        if (r != QXSOUND_SETUP_SOUND) return r;
    }
    uint32_t times = b.get(6) + 1;
    for (uint32_t i = 0; i < times; i++)
        if (b.get(16) != 0) return QXSOUND_SETUP_UNKNOWN;
    uint32_t floors = b.get(6) + 1;
    for (uint32_t i = 0; i < floors; i++) {
        qxsound_eSETUP r = skip_floor(b, (uint32_t)dims.size());
        if (r != QXSOUND_SETUP_SOUND) return r;
    }
    uint32_t residues = b.get(6) + 1;
    for (uint32_t i = 0; i < residues; i++) {
        qxsound_eSETUP r = read_residue(b, dims);
        if (r != QXSOUND_SETUP_SOUND) return r;
    }
    return QXSOUND_SETUP_SOUND;
}

qxsound_eSETUP qxsound_CheckOggStream(qxfile_eSTREAM s) {
    std::vector<uint8_t> setup;
    qxsound_eSETUP r = QXSOUND_SETUP_UNKNOWN;
    if (read_setup_packet(s, setup)) r = qxsound_CheckVorbisSetup(setup.data(), setup.size());
    qxfile_IoCtlStream(s, "SEEK_SET", qxfile_SeekArg(0));
    return r;
}
