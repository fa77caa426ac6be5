// A font as the text layers load it: the input holds the font picture and its
// tile map ("#--#" lines between them, see fuzz/fuzz_files.h), loaded by name
// with qxgfx_LoadFont (picture file, then file + ".map"), a text drawn with it
// into a 64 x 32 buffer and measured, and the font released. Damaged pictures,
// maps cut short or naming glyphs outside the picture must be refused or
// clipped, never read or written outside their memory.
#include <cstdint>

#include "file/qxfile.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_gfx.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int canvas = fuzzgfx::canvas(64, 32);
    fuzzfiles::put_all(data, size, {"f.png", "f.png.map"});
    const std::string name = fuzzfiles::folder() + "f.png";
    qxfile_current_stream = 0;
    _font f;
    if (qxgfx_LoadFont(name.c_str(), &f) == 0) {
        qxgfx_cur_font = &f;
        qxgfx_text_wrap = 1;
        qxgfx_text_rect = _RECT{2, 2, 60, 30};
        qxgfx_text_xpos = 2;
        qxgfx_text_ypos = 2;
        static const char text[] = "Korvalin 0123456789 !?\n\tLEVEL 8\\n ~\x7f\xff";
        _RECT r;
        qxgfx_GetTextRect(&r, text);
        qxgfx_DrawText(canvas, text, 0, nullptr);
        qxgfx_cur_font = nullptr;
    }
    // The picture is shared by name: released once per successful load.
    if (f.gfx) qxgfx_ReleaseGfx(f.gfx);
    return 0;
}
