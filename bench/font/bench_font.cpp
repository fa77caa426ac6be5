// Text speed with the system font on the game's 320 x 240 x 16 display: a
// 40-character line drawn into the back buffer (one blit per glyph) and the
// same line measured. Counters give the time per glyph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx_font.h"
#include "tests/lib/display.h"

static const char kLine[] = "Score 012345  Lines 40  Level 7: go on!";

static void start_display() {
    static bool started = false;
    if (started) return;
    qxtest::open_headless_display();
    started = true;
}

static void BM_DrawTextLine(benchmark::State& state) {
    start_display();
    for (auto _ : state) {
        qxgfx_text_xpos = 2;
        qxgfx_text_ypos = 100;
        qxgfx_DrawText(0, kLine, (int)state.range(0), nullptr);
    }
    state.counters["ns_per_glyph"] = benchmark::Counter(
        (double)state.iterations() * strlen(kLine), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawTextLine)->Arg(0)->Arg(0x10);  // colour key; alpha from the mask

static void BM_GetTextRect(benchmark::State& state) {
    start_display();
    _RECT r;
    for (auto _ : state) {
        qxgfx_text_xpos = 2;
        qxgfx_text_ypos = 100;
        qxgfx_GetTextRect(&r, kLine);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GetTextRect);

BENCHMARK_MAIN();
