// Reading a realistic archive through the game's whole stack (file device,
// descrambler, zip module; one qxfile_LoadToMem per member) against zlib's raw
// inflate of the same members from memory (stored members: one copy), side by
// side in one run.
//
// The archive is made here: pictures (already compressed, so stored), scripts,
// tile maps, sounds (PCM; deflated when that is smaller) and music (stored).
//
//   bench_file_archive                    Google Benchmark, then an interleaved
//                                         comparison with the ratio
//   bench_file_archive --pass stack|raw   one pass only, for
//     valgrind --tool=callgrind --toggle-collect='RunStackPass*' (or RunRawPass*)
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "tools/daz/daz_archive.h"

namespace {

std::vector<uint8_t> g_plain;
std::vector<daz_Entry> g_entries;
int g_stream = 0;

uint32_t g_rng = 12345;
uint32_t rnd() {
    g_rng ^= g_rng << 13;
    g_rng ^= g_rng >> 17;
    g_rng ^= g_rng << 5;
    return g_rng;
}

std::vector<uint8_t> zcompress(const std::vector<uint8_t>& in, int level) {
    uLongf n = compressBound((uLong)in.size());
    std::vector<uint8_t> out(n);
    compress2(out.data(), &n, in.data(), (uLong)in.size(), level);
    out.resize(n);
    return out;
}

// A 320 x 240 RGBA picture (gradients, shapes, some noise), filtered rows
// deflated as a PNG holds them.
std::vector<uint8_t> Picture(int w, int h) {
    std::vector<uint8_t> raw;
    int cx = (int)(rnd() % w), cy = (int)(rnd() % h), r = 20 + (int)(rnd() % 80);
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x++) {
            bool in = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
            raw.push_back((uint8_t)(x * 255 / w + (rnd() & 7)));
            raw.push_back((uint8_t)(y * 255 / h + (rnd() & 7)));
            raw.push_back(in ? 200 : (uint8_t)((x ^ y) & 0x3f));
            raw.push_back(in ? 255 : (uint8_t)(rnd() & 0xff));
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> z = zcompress(raw, 6);
    png.insert(png.end(), z.begin(), z.end());
    return png;
}

std::vector<uint8_t> Script(size_t n) {
    static const char* words[] = {"layer.create=image ", "name=", "pos=", "160,120", "\n",
                                  "file=gfx/", "title.png", "{", "}", "eventmgr.add=", "0.5",
                                  " waveplayer.play move", "%SCORE%", "if ", "varmgr.set=", ";"};
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const char* w = words[rnd() % 16];
        v.insert(v.end(), w, w + strlen(w));
    }
    v.resize(n);
    return v;
}

// A 16-bit mono 22050 Hz WAV: a decaying tone sweep with a little noise.
std::vector<uint8_t> Sound(int samples) {
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    v.resize(44);
    double f = 200 + rnd() % 800, phase = 0;
    for (int i = 0; i < samples; i++) {
        double env = exp(-3.0 * i / samples);
        phase += 2 * M_PI * (f + 400.0 * i / samples) / 22050.0;
        int s = (int)(12000 * env * sin(phase)) + (int)(rnd() % 64) - 32;
        v.push_back((uint8_t)s);
        v.push_back((uint8_t)(s >> 8));
    }
    return v;
}

std::vector<uint8_t> Noise(size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = (uint8_t)rnd();
    return v;
}

void Setup() {
    std::vector<daz_Member> m;
    for (int i = 0; i < 24; i++) m.push_back({"gfx/pic" + std::to_string(i) + ".png", Picture(320, 240)});
    for (int i = 0; i < 80; i++)
        m.push_back({"gp2x-data/s" + std::to_string(i) + "/state.cfg", Script(1000 + rnd() % 12000)});
    for (int i = 0; i < 8; i++) m.push_back({"gfx/tiles" + std::to_string(i) + ".map", Script(3000)});
    for (int i = 0; i < 40; i++)
        m.push_back({"snd/fx" + std::to_string(i) + ".wav", Sound(5000 + (int)(rnd() % 40000))});
    for (int i = 0; i < 3; i++) m.push_back({"music/track" + std::to_string(i) + ".ogg", Noise(300000)});
    std::sort(m.begin(), m.end(), [](const daz_Member& a, const daz_Member& b) { return a.name < b.name; });
    std::string err;
    if (!daz_Build(m, g_plain, err) || !daz_ReadDirectory(g_plain, g_entries, err)) {
        fprintf(stderr, "setup: %s\n", err.c_str());
        exit(1);
    }
    std::vector<uint8_t> scrambled = g_plain;
    daz_Scramble(scrambled.data(), scrambled.size(), qxfile_archive_key);
    FILE* f = fopen("bench_archive.daz", "wb");
    fwrite(scrambled.data(), 1, scrambled.size(), f);
    fclose(f);
    g_stream = qxfile_OpenStream(qxfile_STREAM_ZIPFILE, "bench_archive.daz");
    CDecoderModule* d = new CDecoderModule();
    d->SetMagic(qxfile_archive_key);
    qxfile_PushModule(g_stream, d, STREAM_PUSH_BASE);
    qxfile_current_stream = g_stream;

    size_t total = 0, deflated = 0;
    for (const daz_Entry& e : g_entries) {
        total += e.size;
        if (e.method == 8) deflated += e.size;
    }
    fprintf(stderr, "archive: %zu members, %zu bytes unpacked (%zu deflated), %zu bytes packed\n",
            g_entries.size(), total, deflated, g_plain.size());
}

} // namespace

// One pass over every member through the stack, as the game loads its files.
__attribute__((noinline)) size_t RunStackPass() {
    size_t bytes = 0;
    for (const daz_Entry& e : g_entries) {
        int size = 0;
        char* p = qxfile_LoadToMem(("/" + e.name).c_str(), &size);
        if (!p) abort();
        bytes += (size_t)size;
        free(p);
    }
    return bytes;
}

// The same members decoded by zlib's raw inflate from the plain archive in
// memory, into one allocation each (a copy for stored members).
__attribute__((noinline)) size_t RunRawPass() {
    size_t bytes = 0;
    for (const daz_Entry& e : g_entries) {
        uint8_t* p = (uint8_t*)malloc(e.size + 1);
        const uint8_t* src = g_plain.data() + e.data;
        if (e.method == 8) {
            z_stream z;
            memset(&z, 0, sizeof z);
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = (Bytef*)src;
            z.avail_in = e.csize;
            z.next_out = p;
            z.avail_out = e.size;
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) abort();
            inflateEnd(&z);
        } else {
            memcpy(p, src, e.size);
        }
        p[e.size] = 0;
        bytes += e.size;
        free(p);
    }
    return bytes;
}

static void BM_ArchiveStack(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes += RunStackPass();
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_ArchiveStack)->Unit(benchmark::kMillisecond);

static void BM_RawInflate(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes += RunRawPass();
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond);

static double Now(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

int main(int argc, char** argv) {
    Setup();
    if (argc == 3 && !strcmp(argv[1], "--pass")) {
        size_t n = !strcmp(argv[2], "stack") ? RunStackPass() : RunRawPass();
        printf("%zu bytes\n", n);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved rounds, best of each: the ratio the stack costs over zlib.
    // Wall time and the thread's CPU time (user and system: the stack's file
    // reads are system time), so a busy machine can be told apart.
    double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}}; // [stack, raw][wall, cpu]
    for (int round = 0; round < 40; round++) {
        for (int which = 0; which < 2; which++) {
            double w0 = Now(CLOCK_MONOTONIC), c0 = Now(CLOCK_THREAD_CPUTIME_ID);
            which == 0 ? RunStackPass() : RunRawPass();
            double w1 = Now(CLOCK_MONOTONIC), c1 = Now(CLOCK_THREAD_CPUTIME_ID);
            best[which][0] = std::min(best[which][0], w1 - w0);
            best[which][1] = std::min(best[which][1], c1 - c0);
        }
    }
    printf("wall: stack %.3f ms, raw inflate %.3f ms, ratio %.3f\n", best[0][0], best[1][0],
           best[0][0] / best[1][0]);
    printf("cpu:  stack %.3f ms, raw inflate %.3f ms, ratio %.3f\n", best[0][1], best[1][1],
           best[0][1] / best[1][1]);
    benchmark::Shutdown();
    return 0;
}
