// Costs of the per-picture and per-frame work of the graphics core: decoding a
// full-screen PNG, turning a texture into 16-bit pixels, the flip's row copy,
// and line drawing. Runs on SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_texture.h"
#include "png_fixture.h"
#include "tests/lib/display.h"

static std::vector<uint8_t> screen_png(bool alpha) {
    std::vector<uint32_t> px(320 * 240);
    // The unsigned product wraps modulo 2^32 and scatters the bits, so neighbouring pixels differ:
    // i = 1 gives 0x9E3779B1, which the opaque case turns into 0xFF3779B1.
    for (int i = 0; i < 320 * 240; i++) px[i] = (i * 2654435761u) | (alpha ? 0 : 0xFF000000u);
    return fixture::encode(alpha ? fixture::rgba(320, 240, px) : fixture::rgb(320, 240, px));
}

// Scoped display: each run of a benchmark function opens it before its timed loop and closes it on
// return.
struct Display {
    Display() {
        // The final 0 keeps a QX_SCALE already set in the environment.
        setenv("QX_SCALE", "1", 0);
        qxtest::open_headless_display();
    }
    ~Display() { qxgfx_Exit(); }
};

static void BM_DecodePng320x240(benchmark::State& st) {
    std::vector<uint8_t> png = screen_png(st.range(0));
    for (auto _ : st) {
        _texture t;
        drv_tex_ReadTextureMem(png.data(), (long)png.size(), &t);
        benchmark::DoNotOptimize(t.data);
        // Freed on every pass, so memory stays level; the time measured includes this release.
        txFreeTexture(&t);
    }
}
BENCHMARK(BM_DecodePng320x240)->Arg(0)->Arg(1);

static void BM_RestoreTexture320x240(benchmark::State& st) {
    Display d;
    std::vector<uint8_t> png = screen_png(st.range(0));
    _texture t;
    drv_tex_ReadTextureMem(png.data(), (long)png.size(), &t);
    int id = qxgfx_CreateGfx(320, 240, nullptr);
    qxgfx_CTexture* tex = new qxgfx_CTexture();
    tex->Adopt(&t);
    st_static_gfx[id].texture = tex;
    for (auto _ : st) qxgfx_RestoreTexture(id);
}
BENCHMARK(BM_RestoreTexture320x240)->Arg(0)->Arg(1);

static void BM_FlipScreen(benchmark::State& st) {
    Display d;
    for (auto _ : st) qxgfx_FlipScreen(false);
}
BENCHMARK(BM_FlipScreen);

static void BM_DrawLines(benchmark::State& st) {
    Display d;
    int i = 0;
    for (auto _ : st) {
        // Start x runs from -20 to 19 and end x from 340 down to 291, so many lines cross the side
        // edges; i = 45 draws from -15 to 295. The pairs repeat after 200 lines.
        qxgfx_DrawLine(0, -20 + i % 40, 0, 340 - i % 50, 239, 0xFFFFFF);
        i++;
    }
}
BENCHMARK(BM_DrawLines);

BENCHMARK_MAIN();
