// WAV files through the library: conversion to 22050 Hz 16-bit, loop points,
// refusal of damaged or unsupported files, shared samples, the sound table.
#include "sound_fixture.h"

using namespace sndtest;

namespace {

class Wav : public SoundTest {};

// Samples are interleaved, with channel c offset by c * 7 so that swapped channels show: ramp(100,
// 2, 3) has 6 and 13 in frame 2. The remainder keeps values between 0 and 29999, inside 16 bits.
// With one channel, scale 1 and fewer than 30000 frames each value equals its frame number, so the
// mixing tests can read a voice's position from the output.
std::vector<int> ramp(int n, int channels, int scale) {
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        for (int c = 0; c < channels; c++) v.push_back(((i * scale) + c * 7) % 30000);
    return v;
}

TEST_F(Wav, OneSecondAt44100StereoBecomes22050Frames) {
    auto samples = ramp(44100, 2, 1);
    write_file("s44.wav", wav(2, 44100, 16, samples));
    int id = qxsound_LoadSnd("s44.wav", 0);
    ASSERT_GT(id, 0);
    s_soundbuffer* b = buffer_of(id);
    EXPECT_EQ(b->channels, 2);
    EXPECT_EQ(b->length, 22050);
    EXPECT_FLOAT_EQ(qxsound_GetSndLength(id), 1.0f);
    // Output frame i is source frame 2i, and with two interleaved channels its left sample stands
    // at index 4i. The step of 997 spot-checks the second instead of comparing it whole.
    for (int i = 0; i < 22050; i += 997) {
        ASSERT_EQ(b->data[i * 2], samples[i * 4]) << i;          // every second source frame
        ASSERT_EQ(b->data[i * 2 + 1], samples[i * 4 + 1]) << i;
    }
    // It plays for exactly one second.
    qxsound_Play(id, 0);
    // The cap of 1000 blocks ends the loop even if the status never returns to 0; the comparison
    // below then fails instead of the test hanging.
    int blocks = 0;
    while (qxsound_GetStatus(id) != 0 && blocks < 1000) {
        mix_block();
        blocks++;
    }
    // Rounded up, because the last block is only partly filled: 22050 / 128 is 172.3, so 173
    // blocks are needed.
    EXPECT_EQ(blocks, (22050 + 127) / 128);
}

TEST_F(Wav, EightBitMonoAt11025UsesEachSampleTwiceRecentred) {
    std::vector<int> samples;
    for (int i = 0; i < 11025; i++) samples.push_back(i % 256);
    write_file("m11.wav", wav(1, 11025, 8, samples));
    int id = qxsound_LoadSnd("m11.wav", 0);
    ASSERT_GT(id, 0);
    s_soundbuffer* b = buffer_of(id);
    EXPECT_EQ(b->channels, 1);
    ASSERT_EQ(b->length, 22050);
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and
    // 255 becomes 32512. The source rate is half the mixer's, hence output frames 2k and 2k + 1
    // both take source sample k.
    for (int i = 0; i < 22050; i++) ASSERT_EQ(b->data[i], (short)((samples[i / 2] - 128) * 256)) << i;
}

// At the mixer's own rate the samples are taken one for one: 16-bit (negative
// ones too) and 8-bit recentred, mono and stereo, odd lengths.
TEST_F(Wav, At22050EverySampleIsTakenAsItIs) {
    struct Case {
        int channels, bits, frames;
    } cases[] = {{1, 16, 1}, {1, 16, 1001}, {2, 16, 777}, {1, 8, 333}, {2, 8, 5}};
    int n = 0;
    for (const Case& c : cases) {
        std::vector<int> samples;
        // The strides 7919 and 37 scatter the values over the whole range of the sample size,
        // beginning at the lowest one (-32768 or 0), so sign and recentring mistakes show up
        // early.
        for (int i = 0; i < c.frames * c.channels; i++)
            samples.push_back(c.bits == 16 ? (i * 7919) % 65536 - 32768 : (i * 37) % 256);
        // Each case needs a file name of its own: a second load of the same name shares the
        // samples of the first, and would not show the new file's content.
        std::string name = "r22_" + std::to_string(n++) + ".wav";
        write_file(name, wav(c.channels, 22050, c.bits, samples));
        int id = qxsound_LoadSnd(name.c_str(), 0);
        ASSERT_GT(id, 0) << name;
        s_soundbuffer* b = buffer_of(id);
        ASSERT_EQ(b->channels, c.channels) << name;
        ASSERT_EQ(b->length, c.frames) << name;
        for (int i = 0; i < c.frames * c.channels; i++)
            ASSERT_EQ(b->data[i], c.bits == 16 ? (short)samples[i] : (short)((samples[i] - 128) * 256))
                << name << " sample " << i;
    }
}

TEST_F(Wav, CuePointIsWhereTheLoopStartsAgain) {
    // 100 frames at 11025 Hz with a cue at frame 30: 200 frames, loop from 60.
    std::vector<int> samples;
    for (int i = 0; i < 100; i++) samples.push_back(1000 + i);
    write_file("cue.wav", riff({fmt_chunk(1, 11025, 16), cue_chunk(30), data_chunk(samples, 16)}));
    int id = qxsound_LoadSnd("cue.wav", 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(buffer_of(id)->length, 200);
    EXPECT_EQ(buffer_of(id)->loopstart, 60);
    qxsound_Play(id, 1);
    // Four blocks of 128 stereo frames, 512 in all, are enough to go past the end of the sound
    // more than once.
    auto out = mix_frames(4);
    std::vector<int> want;
    for (int i = 0; i < 200; i++) want.push_back(1000 + i / 2);
    // The first pass gives 200 frames and each later one the 140 from 60 to 199, so the list grows
    // to 340, 480 and 620 before it covers the 512 compared. Frame 200 must therefore sound like
    // frame 60, with the value 1030.
    while (want.size() < 512)
        for (int i = 60; i < 200; i++) want.push_back(1000 + i / 2);
    // The output is interleaved stereo even for a mono sound; only its left side is compared.
    for (int i = 0; i < 512; i++) ASSERT_EQ(out[i * 2], want[i]) << i;
    // A looping voice reports -1, where one that plays once reports 1.
    EXPECT_EQ(qxsound_GetStatus(id), -1);
}

TEST_F(Wav, MarkedRegionLimitsTheLengthInFrames) {
    // Stereo, cue at 10 and a marked region of 20 frames: 30 frames are used.
    auto samples = ramp(100, 2, 3);
    write_file("mark.wav", riff({fmt_chunk(2, 22050, 16), cue_chunk(10), list_mark_chunk(20),
                                 data_chunk(samples, 16)}));
    int id = qxsound_LoadSnd("mark.wav", 0);
    ASSERT_GT(id, 0);
    // Both numbers count frames, not single samples: 10 + 20 = 30, although the stereo data up to
    // there holds 60 samples.
    EXPECT_EQ(buffer_of(id)->length, 30);
    EXPECT_EQ(buffer_of(id)->loopstart, 10);
    // A region longer than the data is cut to the data.
    write_file("mark2.wav", riff({fmt_chunk(2, 22050, 16), cue_chunk(10), list_mark_chunk(5000),
                                  data_chunk(samples, 16)}));
    id = qxsound_LoadSnd("mark2.wav", 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(buffer_of(id)->length, 100);
    // A cue point past the end loops the whole sound.
    write_file("cue2.wav", riff({fmt_chunk(2, 22050, 16), cue_chunk(500), data_chunk(samples, 16)}));
    id = qxsound_LoadSnd("cue2.wav", 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(buffer_of(id)->loopstart, 0);
}

TEST_F(Wav, ChunksAreFoundWhereverTheyStand) {
    // RIFF chunks start at even offsets, so a reader has to step over 18 bytes here; stepping by
    // the stated 17 would miss the next chunk header. Junk stands before, between and after the
    // needed chunks.
    Chunk junk{"junk", std::vector<uint8_t>(17, 0xEE)};  // odd length: padded
    auto samples = ramp(64, 1, 5);
    write_file("junk.wav", riff({junk, fmt_chunk(1, 22050, 16), junk, data_chunk(samples, 16), junk}));
    int id = qxsound_LoadSnd("junk.wav", 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(buffer_of(id)->length, 64);
    EXPECT_EQ(buffer_of(id)->data[5], samples[5]);
}

TEST_F(Wav, DamagedOrUnsupportedFilesAreRefused) {
    auto samples = ramp(64, 1, 5);
    auto good_fmt = fmt_chunk(1, 22050, 16);
    auto good_data = data_chunk(samples, 16);
    // The chunk is taken by value, so good_fmt and good_data stay intact for the other cases. Only
    // the stated length changes; the payload keeps its real size.
    auto with_len = [](Chunk c, long long len) {
        c.len = len;
        return c;
    };
    auto truncated = riff({good_fmt, good_data});
    // The 64 samples take 128 bytes, so with 10 bytes gone the data chunk states more than the
    // file still holds.
    truncated.resize(truncated.size() - 10);
    auto no_wave = riff({good_fmt, good_data});
    // The form type follows the "RIFF" tag and the 4-byte length, hence offset 8.
    memcpy(&no_wave[8], "WAVX", 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"data length past the end", riff({good_fmt, with_len(good_data, 1000)})},
        {"data length with the top bit", riff({good_fmt, with_len(good_data, 0x80000010u)})},
        {"huge data length", riff({good_fmt, with_len(good_data, 0x7FFFFFF0u)})},
        {"fmt length past the end", riff({with_len(good_fmt, 5000), good_data})},
        {"short fmt", riff({with_len(good_fmt, 8), good_data})},
        {"file cut short", truncated},
        {"no WAVE", no_wave},
        {"no fmt", riff({good_data})},
        {"no data", riff({good_fmt})},
        {"empty data", riff({good_fmt, data_chunk({}, 16)})},
        {"format tag 3", riff({fmt_chunk(1, 22050, 32, 3), good_data})},
        {"zero channels", riff({fmt_chunk(0, 22050, 16), good_data})},
        {"six channels", riff({fmt_chunk(6, 22050, 16), good_data})},
        {"zero rate", riff({fmt_chunk(1, 0, 16), good_data})},
        {"absurd rate", riff({fmt_chunk(1, 0x7FFFFFFF, 16), good_data})},
        {"zero bits", riff({fmt_chunk(1, 22050, 0), good_data})},
        {"24 bits", riff({fmt_chunk(1, 22050, 24), good_data})},
        {"cue past the end", riff({good_fmt, with_len(cue_chunk(3), 900), good_data})},
        {"one sample at 44100 (no frame left)", riff({fmt_chunk(1, 44100, 16), data_chunk({5}, 16)})},
        {"four bytes", {'R', 'I', 'F', 'F'}},
    };
    int n = 0;
    for (auto& c : cases) {
        std::string name = "bad" + std::to_string(n++) + ".wav";
        write_file(name, c.file);
        // Cleared for each file, or the message of an earlier case would satisfy the check for
        // this one.
        traces().clear();
        EXPECT_EQ(qxsound_LoadSnd(name.c_str(), 0), 0) << c.what;
        // The file of four bytes must be refused too, but no particular message is asked of it.
        if (c.file.size() > 4) {
            EXPECT_TRUE(traced("drv_sound_LoadSoundBuffer : unsupported waveformat")) << c.what;
        }
    }
    traces().clear();
    write_file("empty.wav", {});
    EXPECT_EQ(qxsound_LoadSnd("empty.wav", 0), 0);
    EXPECT_EQ(qxsound_LoadSnd("missing.wav", 0), 0);
    EXPECT_TRUE(traced("qxsound_LoadSound(): OPEN Error: missing.wav"));
}

// Files whose RIFF length is wrong but whose chunks are intact load as any
// other: the chunks are found up to the end of the file.
TEST_F(Wav, WrongRiffLengthWithIntactChunksLoads) {
    auto samples = ramp(64, 1, 5);
    // Built only to learn the file's size for the second case; a correct RIFF length would be 8
    // less, as it leaves out the tag and the length field.
    auto body = riff({fmt_chunk(1, 22050, 16), data_chunk(samples, 16)});
    struct Case {
        const char* what;
        long long rifflen;
    } cases[] = {{"zero", 0}, {"the file's size", (long long)body.size()}, {"past the end", 100000},
                 {"all ones", 0xFFFFFFFFll}, {"less than its chunks", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::string("len") + std::to_string(c.rifflen) + ".wav";
        write_file(name, riff({fmt_chunk(1, 22050, 16), data_chunk(samples, 16)}, c.rifflen));
        int id = qxsound_LoadSnd(name.c_str(), 0);
        ASSERT_GT(id, 0);
        EXPECT_EQ(buffer_of(id)->length, 64);
        EXPECT_EQ(buffer_of(id)->data[5], samples[5]);
        qxsound_ReleaseSnd(id);
    }
}

// Any rate is accepted; below 1000 Hz each output frame takes the source
// frame at its exact time.
TEST_F(Wav, LowRatesAreAcceptedAndStretchedExactly) {
    for (int rate : {1, 50, 100, 999}) {
        SCOPED_TRACE(rate);
        auto samples = ramp(8, 1, 1000);
        std::string name = "low" + std::to_string(rate) + ".wav";
        write_file(name, wav(1, rate, 16, samples));
        int id = qxsound_LoadSnd(name.c_str(), 0);
        ASSERT_GT(id, 0);
        s_soundbuffer* b = buffer_of(id);
        // The length is rounded down: 8 frames at 999 Hz give 176 (from 176.6), at 1 Hz 176400.
        ASSERT_EQ(b->length, (int)(8ll * 22050 / rate));
        // The source index is rounded down as well. At 999 Hz, frame 21 falls at 0.95 and takes
        // sample 0, while frame 28 falls at 1.27 and takes sample 1.
        for (int i = 0; i < b->length; i += 7) ASSERT_EQ(b->data[i], samples[(long long)i * rate / 22050]) << i;
        // Checked on its own because steps of 7 can pass over the last frame, as they do at 1 Hz.
        EXPECT_EQ(b->data[b->length - 1], samples[7]);
        qxsound_ReleaseSnd(id);
    }
}

TEST_F(Wav, LoadingTwiceGivesTwoVoicesSharingTheSamples) {
    write_file("twice.wav", wav(1, 22050, 16, ramp(1000, 1, 1)));
    int a = qxsound_LoadSnd("twice.wav", 0);
    int b = qxsound_LoadSnd("twice.wav", 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(buffer_of(a)->data, buffer_of(b)->data);
    EXPECT_EQ(buffer_of(a)->share, 2);
    EXPECT_EQ(buffer_of(b)->share, 2);
    // The first voice starts one block ahead, so the two stand at different positions and their
    // shares of the mix can be told apart.
    qxsound_Play(a, 0);
    mix_block();
    qxsound_Play(b, 0);
    EXPECT_EQ(buffer_of(a)->position, 128);
    EXPECT_EQ(buffer_of(b)->position, 0);
    auto out = mix_block();
    // Sample values equal frame numbers here, so frame 10 of this block is 138 from the first
    // voice plus 10 from the second, 148 in all.
    EXPECT_EQ(out[2 * 10], (128 + 10) + 10);  // both voices sound at once
    // Releasing one voice frees its table entry and lowers the share count, but the samples must
    // outlive it while the other voice still uses them.
    qxsound_ReleaseSnd(a);
    EXPECT_EQ(qxsound_GetStatus(a), 0);
    EXPECT_EQ(st_static_snd[a].refcount, 0);
    EXPECT_EQ(buffer_of(b)->share, 1);
    out = mix_block();
    EXPECT_EQ(out[2 * 10], 128 + 10);  // the second plays on; its samples were kept
    EXPECT_EQ(qxsound_GetStatus(b), 1);
}

TEST_F(Wav, VolumeIsLimitedToTheUnitRange) {
    write_file("vol.wav", wav(1, 22050, 16, ramp(200, 1, 1)));
    int id = qxsound_LoadSnd("vol.wav", 0);
    ASSERT_GT(id, 0);
    // Full volume is 256, so 0.5 gives 128; values outside 0 to 1 are held at the nearer end.
    struct Case {
        float v;
        int vol;
    } cases[] = {{0.5f, 128}, {2.0f, 256}, {-1.0f, 0}, {1.0f, 256}};
    for (auto& c : cases) {
        qxsound_SetVolume(id, c.v);
        EXPECT_EQ(buffer_of(id)->leftvol, c.vol) << c.v;
        EXPECT_EQ(buffer_of(id)->rightvol, c.vol) << c.v;
    }
    // A clone takes the volume over.
    qxsound_SetVolume(id, 0.5f);
    int c = qxsound_CloneSnd(id);
    EXPECT_EQ(buffer_of(c)->leftvol, 128);
}

TEST_F(Wav, BadIdsChangeNothing) {
    // No sound is loaded in this test, so none of these ids names one. Id 0 is refused as well,
    // since the ids given out start at 1. Play, Resume and release by name each answer with their
    // own code, while status and clone answer 0.
    EXPECT_EQ(qxsound_Play(0, 0), 330);
    EXPECT_EQ(qxsound_Play(7, 0), 330);
    EXPECT_EQ(qxsound_Play(-1, 1), 330);
    EXPECT_EQ(qxsound_Resume(9, 0, 1.0f), 435);
    EXPECT_EQ(qxsound_GetStatus(3), 0);
    EXPECT_EQ(qxsound_CloneSnd(5), 0);
    EXPECT_EQ(qxsound_ReleaseSnd("nothing"), 411);
    EXPECT_EQ(qxsound_SetMasterVolume(0.1f, 0.1f), 0);
}

TEST_F(Wav, TableGrowsByTwentyAndReusesIdsOnlyWhenFull) {
    write_file("t.wav", wav(1, 22050, 16, ramp(10, 1, 1)));
    EXPECT_EQ(cnt_static_snd, 20);
    // The count starts at 1 because entry 0 is never given to a sound; 19 loads therefore fill a
    // table of 20.
    EXPECT_EQ(num_static_snd, 1);
    std::vector<int> ids;
    for (int i = 0; i < 19; i++) ids.push_back(qxsound_LoadSnd("t.wav", 0));
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 19);
    qxsound_ReleaseSnd(4);
    qxsound_ReleaseSnd(9);
    // The table is full: the first free id is reused.
    EXPECT_EQ(qxsound_LoadSnd("t.wav", 0), 4);
    EXPECT_EQ(qxsound_LoadSnd("t.wav", 0), 9);
    // Ids 4 and 9 are taken again and nothing is free, so the table grows from 20 to 40 entries
    // and the sound gets the first new one.
    EXPECT_EQ(qxsound_LoadSnd("t.wav", 0), 20);
    EXPECT_EQ(cnt_static_snd, 40);
    qxsound_ReleaseSnd(2);
    EXPECT_EQ(qxsound_LoadSnd("t.wav", 0), 21);  // not full: a new id
    // Release by name ends one sound, not all that share the name: id 1 is freed, and id 3 still
    // has its name afterwards.
    EXPECT_EQ(qxsound_ReleaseSnd("t.wav"), 0);
    EXPECT_EQ(st_static_snd[1].refcount, 0);
    EXPECT_STREQ(qxsound_GetName(3), "t.wav");
}

TEST_F(Wav, ResumeStartsAtATime) {
    write_file("res.wav", wav(1, 22050, 16, ramp(22050, 1, 1)));
    int id = qxsound_LoadSnd("res.wav", 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(qxsound_Resume(id, 0, 0.5f), 0);
    // Half a second at 22050 Hz is frame 11025.
    EXPECT_EQ(buffer_of(id)->position, 11025);
    auto out = mix_block();
    EXPECT_EQ(out[0], ramp(22050, 1, 1)[11025]);
    // The play time follows the position, which one mixed block has moved on by 128 frames: 11153
    // / 22050 is about 0.506 seconds.
    EXPECT_NEAR(qxsound_GetSndPlaytime(id), (11025 + 128) / 22050.0f, 1e-6);
}

}  // namespace
