// Mixing 16 playing voices (8 mono, 8 stereo, mixed volumes) into one block of 128
// stereo frames: our st_mixAudio against the same mix done by 16 calls of SDL
// 1.2's SDL_MixAudio into a cleared block (SDL's own callback path; the mono
// voices are given to SDL already widened to stereo, outside the timed loop).
//
//   bench_sound_mixer                      Google Benchmark timings
//   bench_sound_mixer --blocks ours|sdl N  mixes N blocks, for callgrind's counts
//                                          (see callgrind_mixer.sh)
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/qxsound_drv.h"

namespace {

const int VOICES = 16;
const int FRAMES = 22050;  // one second each, looping
unsigned char out_block[DRV_SOUND_BLOCK * 4];

struct SdlVoice {
    std::vector<short> stereo;  // widened copy for SDL_MixAudio
    int volume;                 // 0..128
    int pos;
};
std::vector<SdlVoice> sdl_voices;
std::vector<s_soundbuffer*> our_voices;

void setup() {
    if (!our_voices.empty()) return;
    st_Initialized = 1;  // the mixer without a device
    const float volumes[] = {1.0f, 0.8f, 0.5f, 0.3f};
    for (int v = 0; v < VOICES; v++) {
        int channels = v % 2 ? 2 : 1;
        s_soundbuffer* b = drv_sound_CreateSoundBuffer(FRAMES * channels * 2, channels, 16, 22050);
        SdlVoice s;
        s.stereo.resize(FRAMES * 2);
        for (int i = 0; i < FRAMES; i++) {
            for (int c = 0; c < channels; c++) b->data[i * channels + c] = (short)(((i * (v + 3) + c * 99) % 8000) - 4000);
            s.stereo[i * 2] = b->data[i * channels];
            s.stereo[i * 2 + 1] = b->data[i * channels + channels - 1];
        }
        float vol = volumes[v % 4];
        drv_sound_SetVolume(b, vol);
        drv_sound_Play(b, 1);
        s.volume = (int)(vol * SDL_MIX_MAXVOLUME);
        s.pos = 0;
        our_voices.push_back(b);
        sdl_voices.push_back(s);
    }
}

}  // namespace

extern "C" __attribute__((noinline)) void bench_mix_ours(int blocks) {
    for (int i = 0; i < blocks; i++) {
        st_mixAudio(nullptr, out_block, sizeof out_block);
        benchmark::DoNotOptimize(out_block);
    }
}

extern "C" __attribute__((noinline)) void bench_mix_sdl(int blocks) {
    for (int i = 0; i < blocks; i++) {
        memset(out_block, 0, sizeof out_block);  // SDL hands its callback a silent block
        for (auto& s : sdl_voices) {
            SDL_MixAudio(out_block, (const Uint8*)(s.stereo.data() + s.pos * 2), sizeof out_block, s.volume);
            s.pos += DRV_SOUND_BLOCK;
            if (s.pos + DRV_SOUND_BLOCK > FRAMES) s.pos = 0;
        }
        benchmark::DoNotOptimize(out_block);
    }
}

static void BM_st_mixAudio_16voices(benchmark::State& state) {
    setup();
    for (auto _ : state) bench_mix_ours(1);
}
BENCHMARK(BM_st_mixAudio_16voices);

static void BM_SDL_MixAudio_16calls(benchmark::State& state) {
    setup();
    for (auto _ : state) bench_mix_sdl(1);
}
BENCHMARK(BM_SDL_MixAudio_16calls);

int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "--blocks")) {
        setup();
        int n = atoi(argv[3]);
        if (!strcmp(argv[2], "ours")) bench_mix_ours(n);
        if (!strcmp(argv[2], "sdl")) bench_mix_sdl(n);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
