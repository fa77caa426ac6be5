// The mixer on blocks driven by the test: sums, clipping, volumes, loops inside a
// block, silence, and partly painted blocks.
#include "sound_fixture.h"

using namespace sndtest;

namespace {

// A driver buffer of `frames` frames filled by f(frame, channel).
template <class F>
s_soundbuffer* make_buffer(int channels, int frames, F f) {
    // The driver takes the size in bytes: 100 stereo frames are 100 * 2 * 2 = 400.
    s_soundbuffer* b = drv_sound_CreateSoundBuffer(frames * channels * 2, channels, 16, 22050);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so only
    // work in void functions.
    EXPECT_TRUE(b != nullptr);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) b->data[i * channels + c] = (short)f(i, c);
    return b;
}

// Keeps the buffers that make() hands out, so that a test can return early from a failed ASSERT
// and they are still released.
class Mixer : public SoundTest {
protected:
    void TearDown() override {
        // Released before the base class shuts the library down.
        for (auto* b : made) drv_sound_ReleaseSoundBuffer(b);
        SoundTest::TearDown();
    }
    template <class F>
    s_soundbuffer* make(int channels, int frames, F f) {
        made.push_back(make_buffer(channels, frames, f));
        return made.back();
    }
    std::vector<s_soundbuffer*> made;
};

TEST_F(Mixer, BlockWithNothingPlayingIsSilent) {
    for (int& v : paintbuffer) v = 12345;  // leftovers of an earlier block
    make(2, 1000, [](int, int) { return 1000; });  // loaded but not playing
    auto out = mix_block();
    for (short s : out) ASSERT_EQ(s, 0);
    // The clock advances by the whole block even when no sound contributes to it.
    EXPECT_EQ(paintedtime, 128);
}

TEST_F(Mixer, TwoFullVolumeSoundsClipInsteadOfWrapping) {
    auto* a = make(2, 512, [](int, int c) { return c ? -30000 : 30000; });
    auto* b = make(1, 512, [](int, int) { return 0; });
    for (int i = 0; i < 512; i++) b->data[i] = (short)(i % 2 ? 20000 : -20000);
    drv_sound_Play(a, 0);
    drv_sound_Play(b, 0);
    auto out = mix_block();
    EXPECT_EQ(out[0], 10000);    // 30000 - 20000
    EXPECT_EQ(out[1], -32768);   // -30000 - 20000
    // The sum is -50000; cut to 16 bits without clipping it would come out as 15536.
    EXPECT_EQ(out[2], 32767);    // 30000 + 20000
    EXPECT_EQ(out[3], 10000 - 20000);
}

TEST_F(Mixer, VolumeAndPanScaleInEightPointEightFixedPoint) {
    struct Case {
        float volume, pan;
        int left, right;
    } cases[] = {
        {1.0f, 0.0f, 256, 256}, {0.5f, 0.0f, 128, 128}, {0.0f, 0.0f, 0, 0},
        {1.0f, 0.5f, 128, 256}, {1.0f, -0.25f, 256, 192}, {0.5f, 1.0f, 0, 128},
        // pans beyond the sides stay at the side
        {1.0f, 3.0f, 0, 256}, {1.0f, -2.0f, 256, 0},
    };
    for (auto& c : cases) {
        s_soundbuffer* b = make(1, 256, [](int, int) { return 1000; });
        drv_sound_SetVolume(b, c.volume);
        ASSERT_EQ(drv_sound_SetPan(b, 0.0f, c.pan), 0);
        EXPECT_EQ(b->leftvol, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(b->rightvol, c.right) << c.volume << " " << c.pan;
        drv_sound_Play(b, 0);
        auto out = mix_block();
        EXPECT_EQ(out[0], (1000 * c.left) >> 8);
        EXPECT_EQ(out[1], (1000 * c.right) >> 8);
        // One block uses only 128 of the 256 frames, so without the stop this sound would be added
        // to the next case.
        drv_sound_Stop(b);
    }
}

TEST_F(Mixer, StereoKeepsItsSidesAndMonoFeedsBoth) {
    // Opposite ramps reveal swapped sides as well as a shifted frame.
    auto* s = make(2, 300, [](int i, int c) { return c ? -i : i; });
    drv_sound_Play(s, 0);
    auto out = mix_block();
    for (int i = 0; i < 128; i++) {
        ASSERT_EQ(out[i * 2], i);
        ASSERT_EQ(out[i * 2 + 1], -i);
    }
    // 172 of the 300 frames are still to play and would be mixed into the mono sound.
    drv_sound_Stop(s);
    auto* m = make(1, 300, [](int i, int) { return 3 * i; });
    drv_sound_Play(m, 0);
    out = mix_block();
    for (int i = 0; i < 128; i++) {
        ASSERT_EQ(out[i * 2], 3 * i);
        ASSERT_EQ(out[i * 2 + 1], 3 * i);
    }
}

TEST_F(Mixer, SoundEndingInsideABlockLeavesTheRestToTheOthers) {
    // The first buffer paints 40 frames and ends; the second covers the block.
    auto* shortone = make(1, 40, [](int, int) { return 100; });
    auto* longone = make(2, 1000, [](int, int c) { return c ? 7 : 5; });
    drv_sound_Play(shortone, 0);
    drv_sound_Play(longone, 0);
    auto out = mix_block();
    for (int i = 0; i < 128; i++) {
        ASSERT_EQ(out[i * 2], i < 40 ? 105 : 5) << i;
        ASSERT_EQ(out[i * 2 + 1], i < 40 ? 107 : 7) << i;
    }
    EXPECT_EQ(drv_sound_GetStatus(shortone), 0);
    // The position stops at the sound's own length, not at the end of the block.
    EXPECT_EQ(shortone->position, 40);
    EXPECT_EQ(drv_sound_GetStatus(longone), 1);
    // With only a short sound the unpainted rest of the block is silence.
    drv_sound_Stop(longone);
    // The finished sound was left at frame 40, its end, so it is set back before it plays again.
    shortone->position = 0;
    drv_sound_Play(shortone, 0);
    // Frames 40 to 127 would show this value if the mixer cleared only what it paints.
    for (int& v : paintbuffer) v = 999;
    out = mix_block();
    for (int i = 0; i < 128; i++) ASSERT_EQ(out[i * 2], i < 40 ? 100 : 0) << i;
}

TEST_F(Mixer, LoopContinuesSeamlesslyInsideTheBlock) {
    // 50 frames, looping from frame 10: 0..49, 10..49, 10..49, ...
    auto* b = make(1, 50, [](int i, int) { return i; });
    b->loopstart = 10;
    drv_sound_Play(b, 1);
    auto out = mix_frames(3);
    std::vector<int> want;
    for (int i = 0; i < 50; i++) want.push_back(i);
    // Each pass adds 40 frames to the first 50, so nine passes give 410; only the first 384 are
    // compared. The first block already wraps twice, at output frames 50 and 90.
    while (want.size() < 3 * 128)
        for (int i = 10; i < 50; i++) want.push_back(i);
    for (int i = 0; i < 3 * 128; i++) ASSERT_EQ(out[i * 2], want[i]) << i;
    // The status tells the three states apart: -1 while looping, 1 while playing once, 0 when
    // stopped.
    EXPECT_EQ(drv_sound_GetStatus(b), -1);
    // A loop of a few frames wraps several times within one block.
    auto* tiny = make(1, 3, [](int i, int) { return i + 1; });
    // A looping sound never ends by itself and would be added to the next one.
    drv_sound_Stop(b);
    drv_sound_Play(tiny, 1);
    out = mix_block();
    // 128 frames are 42 full passes and two frames more, so the block ends in the middle of the
    // loop.
    for (int i = 0; i < 128; i++) ASSERT_EQ(out[i * 2], i % 3 + 1) << i;
}

TEST_F(Mixer, PlayOnceStopsAtTheEndAndKeepsItsPosition) {
    auto* b = make(1, 200, [](int, int) { return 9; });
    drv_sound_Play(b, 0);
    auto out = mix_frames(2);
    // Frame 199 is the last of the sound and falls in the second block, at its frame 71; silence
    // has to follow from the very next frame.
    EXPECT_EQ(out[2 * 199], 9);
    EXPECT_EQ(out[2 * 200], 0);
    EXPECT_EQ(drv_sound_GetStatus(b), 0);
    EXPECT_EQ(b->position, 200);
    EXPECT_FLOAT_EQ(drv_sound_GetPlayTime(b), 200 / 22050.0f);
}

TEST_F(Mixer, InconsistentPositionNeverReadsPastTheData) {
    // The main thread writes these fields without the lock; whatever the mixer
    // sees, it stays inside the samples (the sanitizers check the reads).
    auto* b = make(2, 64, [](int, int) { return 1; });
    drv_sound_Play(b, 0);
    // Only frames 60 to 63 are left, so four frames are painted and the sound stops, whatever the
    // end time says.
    b->position = 60;  // end time still says 64 frames to go
    auto out = mix_block();
    EXPECT_EQ(out[2 * 3], 1);
    EXPECT_EQ(out[2 * 4], 0);
    EXPECT_EQ(drv_sound_GetStatus(b), 0);
    // The loop start equals the length, so a wrap would gain no frames; the mixer has to stop the
    // sound rather than wrap forever.
    b->loopstart = 64;  // nothing to loop over
    b->position = 0;
    drv_sound_Play(b, 1);
    out = mix_block();
    EXPECT_EQ(drv_sound_GetStatus(b), 0);
}

TEST_F(Mixer, LargerCallbackBlocksAreMixedInPieces) {
    auto* b = make(1, 1000, [](int i, int) { return i; });
    drv_sound_Play(b, 0);
    std::vector<short> out(300 * 2);
    // The length is in bytes, four per stereo frame. 300 frames are two blocks of 128 and a rest
    // of 44, and the clock must count 300, not a rounded-up 384.
    st_mixAudio(nullptr, (unsigned char*)out.data(), 300 * 4);
    for (int i = 0; i < 300; i++) ASSERT_EQ(out[i * 2], i);
    EXPECT_EQ(paintedtime, 300);
}

TEST_F(Mixer, SeekingByTimeAndBytesWrapsAroundTheLength) {
    auto* b = make(2, 22050, [](int, int) { return 0; });
    // The argument's type selects the unit: a float is seconds, an int is bytes. 1.5 s is frame
    // 33075, which wraps at 22050 to 11025; 400 bytes are frame 100.
    drv_sound_SetPlayBackPosition(b, 1.5f);
    EXPECT_EQ(b->position, 11025);
    drv_sound_SetPlayBackPosition(b, 400);
    EXPECT_EQ(b->position, 100);
    EXPECT_EQ(drv_sound_GetPlayPosition(b), 400);
    // The end time is on the paintedtime clock: now plus the 21950 frames still to play.
    EXPECT_EQ(b->endtime, 22050 + paintedtime - 100);
    EXPECT_FLOAT_EQ(drv_sound_GetPlayLength(b), 1.0f);
}

TEST_F(Mixer, LockGivesTheRangesToWrite) {
    auto* b = make(2, 100, [](int, int) { return 0; });  // 400 bytes
    void *p1, *p2;
    int l1, l2;
    struct Case {
        // A range running past the end is split: 200 bytes from offset 300 give 100 up to the end
        // and 100 from the start. More bytes than the buffer holds, or an offset at its end, give
        // no range at all.
        int offset, bytes, first, second;
    } cases[] = {{0, 400, 400, 0}, {100, 200, 200, 0}, {300, 200, 100, 100},
                 {0, 401, 0, 0},   {400, 1, 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(drv_sound_LockSoundBuffer(b, c.offset, c.bytes, &p1, &l1, &p2, &l2), c.first);
        EXPECT_EQ(l1, c.first);
        EXPECT_EQ(l2, c.second);
        EXPECT_EQ(p1, c.first ? (void*)((char*)b->data + c.offset) : nullptr);
        EXPECT_EQ(p2, c.second ? (void*)b->data : nullptr);
        drv_sound_UnlockSoundBuffer(b, p1, l1, p2, l2);
    }
    EXPECT_EQ(drv_sound_LockSoundBuffer(nullptr, 0, 1, &p1, &l1, &p2, &l2), 1051);
    EXPECT_EQ(drv_sound_Play(nullptr, 0), 981);
    EXPECT_EQ(drv_sound_Stop(nullptr), 991);
}

TEST_F(Mixer, CreateRefusesFormatsTheMixerCannotPlay) {
    struct Case {
        int bytes, channels, bits, rate;
        const char* trace;
    } cases[] = {
        {2, 2, 16, 22050, "unsupported buffersize: 2"},
        {400, 3, 16, 22050, "unsupported channels: 3"},
        {400, 2, 8, 22050, "unsupported bitspersample : 8"},
        {400, 2, 16, 44100, "unsupported samplefrequency : 44100"},
    };
    for (auto& c : cases) {
        // Cleared for each case, so that a trace of an earlier one cannot satisfy the check.
        traces().clear();
        EXPECT_EQ(drv_sound_CreateSoundBuffer(c.bytes, c.channels, c.bits, c.rate), nullptr);
        EXPECT_TRUE(traced(c.trace)) << c.trace;
    }
    auto* b = drv_sound_CreateSoundBuffer(25600, 2, 16, 22050);
    ASSERT_TRUE(b);
    // Length counts frames, not bytes: 25600 / 4 = 6400.
    EXPECT_EQ(b->length, 6400);
    EXPECT_EQ(b->endtime, 6400);
    EXPECT_EQ(b->share, 1);
    // Created without make(), so it is added by hand for TearDown to release.
    made.push_back(b);
}

}  // namespace
