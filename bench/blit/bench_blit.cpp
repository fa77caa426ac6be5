// Blitter speed against SDL 1.2 and memcpy, side by side on the same 320 x 240
// RGB565 data: time per operation (Google Benchmark) and instructions per
// operation (valgrind --tool=callgrind, one run of this program per case with
// collection switched on around a single operation), then a table of ratios
// with the target of each case.
//
//   bench_blit                 time + instructions + table
//   bench_blit --no-callgrind  time + table only
//   bench_blit --count NAME    one operation under callgrind (used internally)
//
// The "scalar" column comes from bench_blit_scalar, the same blitters compiled
// without the compiler's vectorizer: the plain loops as the handheld's ARM9
// (no SIMD) runs them.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drv/drv_blit.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "tests/lib/display.h"

namespace {

constexpr int W = 320, H = 240;
constexpr uint32_t kKey = 0x00FF00FF;  // magenta
constexpr int kSprites = 1000;

struct World {
    int pic = 0;       // opaque picture, no key
    int keyed = 0;     // same pixels, key enabled
    int sprite = 0;    // 32 x 32 keyed sprite
    SDL_Surface* sdl_back = nullptr;
    SDL_Surface* sdl_pic = nullptr;
    SDL_Surface* sdl_keyed = nullptr;
    SDL_Surface* sdl_keyed_rle = nullptr;
    SDL_Surface* sdl_alpha = nullptr;   // 32-bit ARGB with the mask as alpha
    SDL_Surface* sdl_fixed = nullptr;   // 565 with surface alpha 127
    SDL_Surface* sdl_sprite = nullptr;
    SDL_Surface* sdl_solid = nullptr;   // one colour with surface alpha 140
    std::vector<uint8_t> memsrc, memdst;
    int sx[kSprites], sy[kSprites];
};
World g;

uint16_t* pixels(int id) { return (uint16_t*)st_static_gfx[id].surface->pixels; }

// Picture data: 8 x 8 checker blocks of the key colour over coloured noise,
// so keyed blits see runs as sprites have them; the mask has transparent,
// opaque and graded areas in the same blocks.
void make_data() {
    if (qxtest::open_headless_display(W, H) != 0) {
        fprintf(stderr, "no display\n");
        exit(1);
    }
    g.pic = qxgfx_CreateGfx(W, H, nullptr);
    g.keyed = qxgfx_CreateGfx(W, H, nullptr);
    g.sprite = qxgfx_CreateGfx(32, 32, nullptr);
    const uint16_t key = (uint16_t)qxgfx_ColorToPixel(kKey, 16);
    uint32_t s = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            s = s * 1664525u + 1013904223u;
            uint16_t v = (uint16_t)(s >> 16);
            if (v == key) v ^= 1;
            const int block = (x / 8 + y / 8) % 3;
            pixels(g.pic)[y * W + x] = v;
            pixels(g.keyed)[y * W + x] = block == 0 ? key : v;
            unsigned char m = block == 0 ? 0 : block == 1 ? 255 : (unsigned char)((x * 7 + y * 3) & 0xFF);
            st_static_gfx[g.pic].surface->mask[y * W + x] = m;
        }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            pixels(g.sprite)[y * 32 + x] = dx * dx + dy * dy < 196 ? pixels(g.pic)[y * W + x] : key;
        }
    qxgfx_SetColorKey(g.keyed, kKey);
    qxgfx_SetColorKey(g.sprite, kKey);
    for (int i = 0; i < kSprites; ++i) {
        g.sx[i] = (i * 37) % (W - 32);
        g.sy[i] = (i * 53) % (H - 32);
    }

    auto surf565 = [](const uint16_t* src, int w, int h) {
        SDL_Surface* sf = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x7E0, 0x1F, 0);
        for (int y = 0; y < h; ++y) memcpy((uint8_t*)sf->pixels + y * sf->pitch, src + y * w, w * 2);
        return sf;
    };
    g.sdl_back = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 16, 0xF800, 0x7E0, 0x1F, 0);
    g.sdl_pic = surf565(pixels(g.pic), W, H);
    g.sdl_keyed = surf565(pixels(g.keyed), W, H);
    SDL_SetColorKey(g.sdl_keyed, SDL_SRCCOLORKEY, key);
    g.sdl_keyed_rle = surf565(pixels(g.keyed), W, H);
    SDL_SetColorKey(g.sdl_keyed_rle, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    g.sdl_fixed = surf565(pixels(g.pic), W, H);
    SDL_SetAlpha(g.sdl_fixed, SDL_SRCALPHA, 127);  // fixalpha 0.5 gives 127
    g.sdl_sprite = surf565(pixels(g.sprite), 32, 32);
    g.sdl_solid = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 16, 0xF800, 0x7E0, 0x1F, 0);
    SDL_FillRect(g.sdl_solid, nullptr, 0x3333);
    SDL_SetAlpha(g.sdl_solid, SDL_SRCALPHA, 140);  // fixalpha 0.55 gives 140
    SDL_SetColorKey(g.sdl_sprite, SDL_SRCCOLORKEY, key);
    g.sdl_alpha = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t c = qxgfx_PixelToColor(pixels(g.pic)[y * W + x], 16);
            ((uint32_t*)((uint8_t*)g.sdl_alpha->pixels + y * g.sdl_alpha->pitch))[x] =
                c | ((uint32_t)st_static_gfx[g.pic].surface->mask[y * W + x] << 24);
        }
    SDL_SetAlpha(g.sdl_alpha, SDL_SRCALPHA, 255);
    g.memsrc.resize(W * H * 2);
    memcpy(g.memsrc.data(), pixels(g.pic), W * H * 2);
    g.memdst.resize(W * H * 2);
}

qxgfx_sBLITFX fx_half = {0, 1, 1, 0.5f, 0, 0, 0};
qxgfx_sBLITFX fx_panel = {0, 1, 1, 0.55f, 0, 0, 0};  // a dimmed panel, as the game's

struct Op {
    const char* name;
    std::function<void()> run;
};

// Every measured operation, by name. "q:" are ours, "sdl:" SDL's, "mem:" memcpy.
const std::vector<Op>& ops() {
    static const std::vector<Op> list = {
        {"q:copy", [] { qxgfx_BLIT(0, g.pic, 0, 0, nullptr, 0, nullptr); }},
        {"mem:copy", [] { memcpy(g.memdst.data(), g.memsrc.data(), W * H * 2); }},
        {"sdl:copy", [] { SDL_BlitSurface(g.sdl_pic, nullptr, g.sdl_back, nullptr); }},
        {"q:ckey", [] { qxgfx_BLIT(0, g.keyed, 0, 0, nullptr, 0, nullptr); }},
        {"sdl:ckey", [] { SDL_BlitSurface(g.sdl_keyed, nullptr, g.sdl_back, nullptr); }},
        {"sdl:ckey_rle", [] { SDL_BlitSurface(g.sdl_keyed_rle, nullptr, g.sdl_back, nullptr); }},
        {"q:fxblend", [] { qxgfx_BLIT(0, g.pic, 0, 0, nullptr, BLIT_FXBLEND, &fx_half); }},
        {"sdl:fxblend", [] { SDL_BlitSurface(g.sdl_fixed, nullptr, g.sdl_back, nullptr); }},
        {"q:srcalpha", [] { qxgfx_BLIT(0, g.pic, 0, 0, nullptr, BLIT_SRC_ALPHA, nullptr); }},
        {"sdl:srcalpha", [] { SDL_BlitSurface(g.sdl_alpha, nullptr, g.sdl_back, nullptr); }},
        {"q:fill", [] { qxgfx_BLITColor(0, 0x00336699, 0, 0, nullptr, 0, nullptr); }},
        {"sdl:fill", [] { SDL_FillRect(g.sdl_back, nullptr, 0x3333); }},
        {"q:fillblend", [] { qxgfx_BLITColor(0, 0x00336699, 0, 0, nullptr, BLIT_FXBLEND, &fx_panel); }},
        {"sdl:fillblend", [] { SDL_BlitSurface(g.sdl_solid, nullptr, g.sdl_back, nullptr); }},
        {"q:sprites",
         [] {
             for (int i = 0; i < kSprites; ++i)
                 qxgfx_BLIT(0, g.sprite, g.sx[i], g.sy[i], nullptr, 0, nullptr);
         }},
        {"sdl:sprites",
         [] {
             for (int i = 0; i < kSprites; ++i) {
                 SDL_Rect d = {(Sint16)g.sx[i], (Sint16)g.sy[i], 0, 0};
                 SDL_BlitSurface(g.sdl_sprite, nullptr, g.sdl_back, &d);
             }
         }},
    };
    return list;
}

const Op* find(const std::string& name) {
    for (auto& o : ops())
        if (name == o.name) return &o;
    return nullptr;
}

// Collects the CPU time per operation of each benchmark (steadier than wall
// time on a shared machine).
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs)
            if (r.iterations > 0)
                ns[r.benchmark_name()] = r.cpu_accumulated_time * 1e9 / (double)r.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Instructions of one operation: this program (or its scalar twin) under
// callgrind with collection on around the operation only.
long long count_ir(const char* exe, const char* op) {
    char out[] = "/tmp/qx_bench_blit_XXXXXX";
    int fd = mkstemp(out);
    if (fd < 0) return -1;
    close(fd);
    std::string cmd = std::string("valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=") +
                      out + " " + exe + " --count " + op + " >/dev/null 2>&1";
    long long ir = -1;
    if (system(cmd.c_str()) == 0) {
        FILE* f = fopen(out, "r");
        char line[512];
        while (f && fgets(line, sizeof line, f)) {
            if (!strncmp(line, "summary:", 8) || !strncmp(line, "totals:", 7)) {
                ir = atoll(strchr(line, ':') + 1);
            }
        }
        if (f) fclose(f);
    }
    unlink(out);
    return ir;
}

std::string self_dir(const char* argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, n) : std::string(argv0);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    make_data();
    if (argc >= 3 && !strcmp(argv[1], "--count")) {
        const Op* o = find(argv[2]);
        if (!o) return 2;
        // Warm the caches and SDL's blit maps; twice, because a keyed picture's
        // second copy decides once whether its runs are kept (steady state is
        // what is counted).
        o->run();
        o->run();
        CALLGRIND_TOGGLE_COLLECT;
        o->run();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    bool callgrind = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (!strcmp(argv[i], "--no-callgrind"))
            callgrind = false;
        else
            args.push_back(argv[i]);
    }
    int bargc = (int)args.size();
    for (auto& o : ops()) {
        const Op* op = &o;
        benchmark::RegisterBenchmark(o.name, [op](benchmark::State& st) {
            for (auto _ : st) {
                op->run();
                benchmark::ClobberMemory();
            }
        });
    }
    benchmark::Initialize(&bargc, args.data());
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    std::map<std::string, long long> ir, ir_scalar;
    const std::string dir = self_dir(argv[0]);
    const std::string me = dir + "/bench_blit", scalar = dir + "/bench_blit_scalar";
    if (callgrind && system("valgrind --version >/dev/null 2>&1") == 0) {
        for (auto& o : ops()) {
            ir[o.name] = count_ir(me.c_str(), o.name);
            if (!strncmp(o.name, "q:", 2) && access(scalar.c_str(), X_OK) == 0)
                ir_scalar[o.name] = count_ir(scalar.c_str(), o.name);
        }
    }

    struct Row {
        const char* what;
        const char* ours;
        const char* theirs;
        double limit;  // our time, instructions and scalar instructions over theirs
    } rows[] = {
        {"plain copy vs memcpy", "q:copy", "mem:copy", 1.25},
        {"plain copy vs SDL_BlitSurface", "q:copy", "sdl:copy", 1.0},
        {"colour-keyed copy", "q:ckey", "sdl:ckey", 1.0},
        {"  (SDL with RLE, for reference)", "q:ckey", "sdl:ckey_rle", 0.0},
        {"fixed alpha FXBLEND (127)", "q:fxblend", "sdl:fxblend", 1.0},
        {"per-pixel alpha SRC_ALPHA", "q:srcalpha", "sdl:srcalpha", 1.0},
        {"fill", "q:fill", "sdl:fill", 1.0},
        {"colour fill FXBLEND (140)", "q:fillblend", "sdl:fillblend", 1.0},
        {"1000 keyed 32x32 sprites", "q:sprites", "sdl:sprites", 1.0},
    };
    printf("\n320 x 240 RGB565; time per operation in microseconds, instructions per operation\n");
    printf("%-32s %9s %9s %6s | %10s %10s %6s | %10s %6s | %s\n", "case", "ours us", "theirs us",
           "ratio", "ours Ir", "theirs Ir", "ratio", "scalar Ir", "ratio", "target");
    for (auto& r : rows) {
        const double a = rep.ns[r.ours] / 1000.0, b = rep.ns[r.theirs] / 1000.0;
        const double tr = b > 0 ? a / b : 0;
        const long long ia = ir.count(r.ours) ? ir[r.ours] : -1;
        const long long ib = ir.count(r.theirs) ? ir[r.theirs] : -1;
        const long long is = ir_scalar.count(r.ours) ? ir_scalar[r.ours] : -1;
        const double irr = (ia > 0 && ib > 0) ? (double)ia / ib : 0;
        const double isr = (is > 0 && ib > 0) ? (double)is / ib : 0;
        char target[48];
        if (r.limit > 0)
            snprintf(target, sizeof target, "<= %.2f %s", r.limit,
                     tr <= r.limit && (ia < 0 || irr <= r.limit) && (is < 0 || isr <= r.limit)
                         ? "met"
                         : "MISSED");
        else
            snprintf(target, sizeof target, "(information)");
        printf("%-32s %9.1f %9.1f %6.2f | %10lld %10lld %6.2f | %10lld %6.2f | %s\n", r.what, a, b, tr,
               ia, ib, irr, is, isr, target);
    }
    benchmark::Shutdown();
    return 0;
}
