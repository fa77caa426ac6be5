// Arbitrary bytes as a PNG picture: the decoder must refuse what it cannot read
// and never touch memory outside its buffers; a picture it accepts goes through
// the conversions every load uses (into 16- and 32-bit buffers, into textures).
// The picture is read through the stream path the game uses (a memory-file
// view over the loaded file) and, to compare, from plain memory.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "file/qxfile.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_texture.h"

static void restore_at_depth(_texture* t, int bits, int bytes) {
    qxgfx_bitspixel = bits;
    qxgfx_pixsize = bytes;
    int id = qxgfx_CreateGfx(t->width, t->height, nullptr);
    if (!id) return;
    qxgfx_CTexture* tex = new qxgfx_CTexture();
    tex->m_tx = *t;  // borrowed: handed back before the texture is deleted
    st_static_gfx[id].texture = tex;
    qxgfx_RestoreTexture(id);
    qxgfx_SetColorKeyFromTOPLEFTpixel(id);
    tex->m_tx = _texture{};
    qxgfx_CTexture* back = qxgfx_CreateTextureFromGfx(id);  // frees the attached one
    delete back;
    qxgfx_DeleteGfx(id);
}

// Mutated chunks almost never keep a valid CRC, and libpng stops at the first
// bad one; the CRCs are recomputed so the fuzzer reaches what lies behind them.
static void fix_crcs(std::vector<uint8_t>& b) {
    size_t pos = 8;
    while (pos + 12 <= b.size()) {
        uint32_t len = (b[pos] << 24) | (b[pos + 1] << 16) | (b[pos + 2] << 8) | b[pos + 3];
        if (len > b.size() - pos - 12) break;
        uint32_t crc = crc32(0, b.data() + pos + 4, len + 4);
        uint8_t* c = b.data() + pos + 8 + len;
        c[0] = crc >> 24;
        c[1] = crc >> 16;
        c[2] = crc >> 8;
        c[3] = crc;
        pos += 12 + len;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        qxgfx_ResetGfxArray();
        started = true;
    }
    // Even sizes are taken as they are, odd ones with their CRCs repaired.
    std::vector<uint8_t> bytes(data, data + size);
    if (size & 1) fix_crcs(bytes);
    // The game's path: the file as qxfile_LoadToMem gives it (its bytes and a
    // zero after them), read through a memory-file view. The plain in-memory
    // path must decide the same.
    std::vector<char> file(bytes.begin(), bytes.end());
    file.push_back(0);
    qxfile_sMAPFILE view = {file.data(), file.data() + bytes.size(), file.data()};
    _texture t;
    int rc = drv_tex_ReadTexture(&view, &t);
    _texture m;
    int mrc = drv_tex_ReadTextureMem(bytes.data(), (long)bytes.size(), &m);
    if ((rc == 0) != (mrc == 0)) abort();
    if (mrc == 0) {
        if (m.width != t.width || m.height != t.height || m.format != t.format || m.size != t.size ||
            memcmp(m.data, t.data, (size_t)t.size) != 0)
            abort();
        txFreeTexture(&m);
    }
    if (rc != 0) return 0;
    // Keep the work per input small: huge but valid pictures are only decoded.
    if ((long long)t.width * t.height <= 256 * 256) {
        const TxFormat targets[] = {TX_RGB332, TX_GREY8, TX_RGB555, TX_RGB565, TX_BGR24, TX_BGRA32};
        for (TxFormat f : targets) {
            _texture out;
            if (txAllocTexture(&out, t.width, t.height, f) == 0) txCopyTexture(&out, &t);
            txFreeTexture(&out);
        }
        restore_at_depth(&t, 16, 2);
        restore_at_depth(&t, 32, 4);
        restore_at_depth(&t, 8, 1);
    }
    txFreeTexture(&t);
    return 0;
}
