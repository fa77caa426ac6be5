// Costs of one playfield frame on the 320 x 240 x 16 display: drawing the well
// (a half-full stack of 32 x 32 blocks, the stone and the mini map through its
// 6 x 6 virtual displays) and acting (collision tests and descent). Runs on
// SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "game/layergame.h"
#include "gfx/qxgfx.h"
#include "tests/lib/display.h"

namespace {

struct Root : CRoot {
    CLayerFactory factory;
    CActor* FindActor(const char* name) override { return factory.FindLayer(name); }
};

struct Field {
    Root root;
    CLayerGame* game;
    Field() {
        qxtest::open_headless_display();
        CRoot::m_current_state = &root;
        CActor::gl_root = &root;
        game = new CLayerGame();
        for (int n = 0; n < CBlock::SHAPES; n++) {
            CBlock* b = game->m_shapes[n];
            b->m_gfx = qxgfx_CreateGfx(32, 32, nullptr);
            qxgfx_ClearGfx(b->m_gfx, 0x204080u * (unsigned)(n + 1), nullptr);
        }
        const char letters[] = "OXYTLMPZ";
        for (int r = 10; r < 20; r++)
            for (int c = 0; c < 10; c++) CBlock::m_arr[r * 10 + c] = (c + r) % 3 ? letters[(c * 7 + r) % 8] : ' ';
        qxgame::pause = true;  // the stone stays where it is
    }
    ~Field() {
        delete game;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        qxgfx_Exit();
    }
};

void BM_DrawWell(benchmark::State& st) {
    Field f;
    f.game->m_cur->m_pos.y = (float)st.range(0);
    for (auto _ : st) f.game->Draw(0);
}
BENCHMARK(BM_DrawWell)->Arg(0)->Arg(400);

void BM_ActionFrame(benchmark::State& st) {
    Field f;
    for (auto _ : st) {
        f.game->Action(0.02f);
        while (char* m = CRoot::m_msg_queue.GetFront()) free(m);
    }
}
BENCHMARK(BM_ActionFrame);

}  // namespace

BENCHMARK_MAIN();
