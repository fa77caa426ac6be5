// The SDL audio output: the mixed stream written by SDL's disk audio driver, and
// a game that runs silently when no output can be opened.
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound_fixture.h"

using namespace sndtest;

namespace {

// A missing file gives an empty vector, which makes the later search for the sound fail instead of
// crashing. Elements are two bytes, in the machine's byte order.
std::vector<short> read_raw(const char* name) {
    std::vector<short> v;
    FILE* f = fopen(name, "rb");
    if (!f) return v;
    short buf[1024];
    size_t n;
    while ((n = fread(buf, 2, 1024, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

// The driver and its file are chosen through the environment, which SDL reads when it opens the
// audio, so the variables have to be set before qxsound_Init.
TEST(SoundDevice, DiskOutputReceivesTheMixedSound) {
    CDebug::SetTraceSink(trace_sink);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "mixed.raw", 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    qxfile_current_stream = 0;
    ASSERT_EQ(qxsound_Init(nullptr), 0);
    EXPECT_EQ(st_Initialized, 1);
    EXPECT_EQ(st_buffer_samples, 128);
    std::vector<int> samples;
    // Left rises from 1000 to 3999 and right falls from -1000 to -3999, so no frame repeats and
    // the sound can match at one place only.
    for (int i = 0; i < 3000; i++) {
        samples.push_back(1000 + i);
        samples.push_back(-1000 - i);
    }
    write_file("disk.wav", wav(2, 22050, 16, samples));
    int id = qxsound_LoadSnd("disk.wav", 0);
    ASSERT_GT(id, 0);
    SDL_Delay(20);
    qxsound_Play(id, 0);
    // Waits at most 500 * 10 ms = 5 seconds, so a sound that never ends fails the next check
    // instead of hanging the test.
    for (int i = 0; i < 500 && qxsound_GetStatus(id) != 0; i++) SDL_Delay(10);
    EXPECT_EQ(qxsound_GetStatus(id), 0);
    // Status 0 tells that the last frame has been mixed, not that its block has reached the file.
    SDL_Delay(20);
    qxsound_Exit();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CDebug::SetTraceSink(nullptr);

    auto out = read_raw("mixed.raw");
    std::vector<short> want(samples.begin(), samples.end());
    auto at = std::search(out.begin(), out.end(), want.begin(), want.end());
    ASSERT_NE(at, out.end()) << "the sound is in the output, sample for sample";
    long start = at - out.begin();
    // `start` counts samples, two per frame; an odd value would mean that left and right had
    // changed places.
    EXPECT_EQ(start % 2, 0);
    for (long i = 0; i < start; i++) ASSERT_EQ(out[i], 0) << i;
    for (size_t i = start + want.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
}

TEST(SoundDevice, WithoutAnOutputTheGameRunsSilently) {
    traces().clear();
    CDebug::SetTraceSink(trace_sink);
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    EXPECT_NE(qxsound_Init(nullptr), 0);
    EXPECT_TRUE(traced("Couldn't open SDL audio: "));
    EXPECT_EQ(st_Initialized, 0);
    write_file("silent.wav", wav(1, 22050, 16, std::vector<int>(100, 7)));
    EXPECT_EQ(qxsound_LoadSnd("silent.wav", 0), 0);
    EXPECT_EQ(qxsound_LoadSnd("silent.ogg", QXSOUND_STREAM), 0);
    EXPECT_NE(qxsound_Play(1, 0), 0);  // a free entry: nothing to play
    EXPECT_EQ(qxsound_GetStatus(1), 0);
    EXPECT_EQ(drv_sound_CreateSoundBuffer(25600, 2, 16, 22050), nullptr);
    // These two have no result to check: the test needs them to return even though the output
    // never opened.
    qxsound_Update(0.01f);
    qxsound_Exit();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CDebug::SetTraceSink(nullptr);
}

// Loading a sound reads its file through the current stream in the same
// blocks whether the output opened or not: the start-up screen's load bar
// draws a frame and takes an input update per block, so a machine without
// sound would otherwise play another game from the same recording.
TEST(SoundDevice, LoadingReadsTheSameWithOrWithoutAnOutput) {
    std::vector<int> samples(2 * 5000, 300);
    write_file("blocks.wav", wav(2, 22050, 16, samples));
    // 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data header make 44; with the samples
    // the file has 20044 bytes.
    const int file_size = 44 + 2 * 2 * 5000;
    qxfile_current_stream = 0;
    std::vector<int> blocks;
    for (const char* driver : {"dummy", "nosuchdriver"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        // The result is ignored because the second driver is meant to fail here.
        qxsound_Init(nullptr);
        int calls = 0;
        CReadHookModule* hook = new CReadHookModule(
            2048, [](char*, int, int, int, void* n) { return ++*(int*)n, 0; }, &calls);
        ASSERT_EQ(qxfile_PushModule(0, hook, STREAM_PUSH_TOP), 0);
        int id = qxsound_LoadSnd("blocks.wav", 0);
        EXPECT_EQ(id != 0, strcmp(driver, "dummy") == 0);
        delete hook;
        qxsound_Exit();
        blocks.push_back(calls);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Rounded up, since the last block is partly filled: 20044 bytes are nine full blocks of 2048
    // and a rest of 1612, so 10 calls.
    EXPECT_EQ(blocks[0], (file_size + 2047) / 2048);
    EXPECT_EQ(blocks[1], blocks[0]);
}

// The output is not held and the test never calls the mixer, so paintedtime can advance only
// through SDL's own callbacks.
TEST(SoundDevice, DummyOutputMixesOnItsOwnThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    traces().clear();
    CDebug::SetTraceSink(trace_sink);
    ASSERT_EQ(qxsound_Init(nullptr), 0) << (traces().empty() ? "" : traces()[0]);
    CDebug::SetTraceSink(nullptr);
    int t0 = paintedtime;
    // 1024 frames are eight blocks, about 46 ms at 22050 Hz; the loop allows a second.
    for (int i = 0; i < 200 && paintedtime - t0 < 1024; i++) SDL_Delay(5);
    EXPECT_GE(paintedtime - t0, 1024);
    EXPECT_EQ(paintedtime % 128, 0);
    qxsound_Exit();
    EXPECT_EQ(st_Initialized, 0);
}

}  // namespace
