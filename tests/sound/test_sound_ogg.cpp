// Streamed Ogg Vorbis music through the ring of two halves: play-out and restart
// of looping music, playing once, starting at a time, the music heard exactly at
// every pace of updates, refused formats.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "ogg_fixture.h"
#include "sound/qxsound_wavestream.h"
#include "sound_fixture.h"

using namespace sndtest;

namespace {

class Ogg : public SoundTest {
protected:
    // Encodes the fixtures a test names (each test runs in a folder of its own).
    void need(std::initializer_list<const char*> names) {
        struct Fixture {
            const char* name;
            int rate, channels;
            double seconds;
        } all[] = {{"short.ogg", 22050, 2, 0.5}, {"long.ogg", 22050, 2, 12.0}, {"mono.ogg", 22050, 1, 0.7},
                   {"tiny.ogg", 22050, 2, 0.1},  {"fast.ogg", 44100, 2, 0.3},
                   {"medium.ogg", 22050, 2, 2.0}};
        for (const char* n : names)
            for (auto& f : all) {
                if (strcmp(f.name, n) != 0) continue;
                ASSERT_TRUE(make_ogg(f.name, f.rate, f.channels, f.seconds))
                    << "oggenc (vorbis-tools) is needed to build " << n;
            }
    }
    // Mixes `blocks` blocks, updating the stream after each as the main loop does.
    std::vector<short> play(int blocks) {
        std::vector<short> out;
        for (int i = 0; i < blocks; i++) {
            auto b = mix_block();
            out.insert(out.end(), b.begin(), b.end());
            qxsound_Update(0.0058f);
        }
        return out;
    }
};

qxsound_CWavestreamOGG* stream_of(int id) { return (qxsound_CWavestreamOGG*)st_static_snd[id].stream; }

// Index (in samples) of the first place at or after `from` where `what` starts.
long find(const std::vector<short>& in, const std::vector<short>& what, long from, size_t n) {
    auto it = std::search(in.begin() + from, in.end(), what.begin(), what.begin() + n);
    return it == in.end() ? -1 : it - in.begin();
}

TEST_F(Ogg, LoopingMusicPlaysToItsEndThenStartsAgain) {
    need({"short.ogg"});
    auto ref = decode_ogg("short.ogg");
    ASSERT_EQ(ref.size(), 2u * 11025);
    int id = qxsound_LoadSnd("short.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    EXPECT_NEAR(qxsound_GetSndLength(id), 0.5f, 0.001f);
    EXPECT_EQ(qxsound_Play(id, 1), 0);
    EXPECT_EQ(qxsound_GetStatus(id), -1);
    auto out = play(3 * 22050 / 128);
    // The whole music, exactly as the decoder gives it.
    ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
    // Then silence (never what the ring held before) until it starts again.
    long again = find(out, ref, 1, 256);
    ASSERT_GT(again, (long)ref.size());
    EXPECT_LT(again - (long)ref.size(), 2 * (6400 + 2 * 128));
    for (long i = ref.size(); i < again; i++) ASSERT_EQ(out[i], 0) << i;
    ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin() + again));
    EXPECT_EQ(qxsound_GetStatus(id), -1);
}

TEST_F(Ogg, PlayedOnceItStopsAtItsEndAndStaysStopped) {
    need({"short.ogg"});
    auto ref = decode_ogg("short.ogg");
    int id = qxsound_LoadSnd("short.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    qxsound_Play(id, 0);
    EXPECT_EQ(qxsound_GetStatus(id), 1);
    auto out = play(2 * 22050 / 128);
    ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
    for (size_t i = ref.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(qxsound_GetStatus(id), 0);
    EXPECT_EQ(qxsound_GetSndPlaytime(id), 0.0f);
    // Played again, it starts from the beginning.
    qxsound_Play(id, 0);
    out = play(10);
    ASSERT_TRUE(std::equal(out.begin(), out.end(), ref.begin()));
}

TEST_F(Ogg, MusicShorterThanTheRingPlaysOutAtOnce) {
    need({"tiny.ogg"});
    auto ref = decode_ogg("tiny.ogg");
    ASSERT_LT(ref.size(), 6400u);  // ends inside half A
    int id = qxsound_LoadSnd("tiny.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    qxsound_Play(id, 1);
    auto out = play(200);
    ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
    long again = find(out, ref, 1, 256);
    ASSERT_GT(again, 0);
    for (long i = ref.size(); i < again; i++) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(Ogg, MonoMusicIsAccepted) {
    need({"mono.ogg"});
    auto ref = decode_ogg("mono.ogg");
    int id = qxsound_LoadSnd("mono.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    EXPECT_EQ(buffer_of(id)->channels, 1);
    EXPECT_EQ(buffer_of(id)->length, 12800);
    qxsound_Play(id, 0);
    auto out = play(22050 / 128);
    for (size_t i = 0; i < ref.size(); i++) {
        ASSERT_EQ(out[i * 2], ref[i]) << i;
        ASSERT_EQ(out[i * 2 + 1], ref[i]) << i;
    }
}

TEST_F(Ogg, ResumeAtTenSeconds) {
    need({"long.ogg"});
    auto ref = decode_ogg("long.ogg");
    int id = qxsound_LoadSnd("long.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    EXPECT_EQ(qxsound_Resume(id, 1, 10.0f), 0);
    auto* s = stream_of(id);
    EXPECT_EQ(s->m_halvesplayed, 68);
    EXPECT_EQ(buffer_of(id)->position, 2900);
    EXPECT_FLOAT_EQ(qxsound_GetSndPlaytime(id), 10.0f);
    auto out = play(100);
    // The decoder was set to frame 217600; the ring plays from 220500 (10 s).
    for (size_t i = 0; i < out.size(); i++) ASSERT_NEAR(out[i], ref[2 * 220500 + i], 2) << i;
    EXPECT_NEAR(qxsound_GetSndPlaytime(id), 10.0f + 100 * 128 / 22050.0f, 1e-4);
}

TEST_F(Ogg, PlayTimeCountsAWrapBeforeUpdateSeesIt) {
    need({"long.ogg"});
    int id = qxsound_LoadSnd("long.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    qxsound_Play(id, 1);
    play(30);  // into half B (3200 frames per half), refilled A
    EXPECT_EQ(stream_of(id)->m_curhalf, 12800);
    int blocks = 30;
    while (buffer_of(id)->position >= 3200) {  // wrap into A without Update
        mix_block();
        blocks++;
    }
    EXPECT_EQ(stream_of(id)->m_halvesplayed, 0);
    EXPECT_NEAR(qxsound_GetSndPlaytime(id), blocks * 128 / 22050.0f, 1e-4);
    qxsound_Update(0);
    EXPECT_EQ(stream_of(id)->m_halvesplayed, 2);
    EXPECT_NEAR(qxsound_GetSndPlaytime(id), blocks * 128 / 22050.0f, 1e-4);
}

// Looping music is heard exactly as the decoder gives it, followed by silence up
// to the ring's next end (the ring plays out) until the update that restarts
// it, whatever the pace of the updates: one per block, one every few blocks,
// an irregular pace, or several per block (the load bar's during long reads).
TEST_F(Ogg, MusicIsHeardAsDecodedAtEveryPaceOfUpdates) {
    need({"medium.ogg"});
    const auto ref = decode_ogg("medium.ogg");
    const long tail = (long)ref.size();                         // samples
    const long stop = (tail * 2 / 25600 + 1) * 25600 / 2;       // the ring's next end
    struct Pace {
        const char* name;
        std::vector<int> updates;  // per block, repeated: 0 none, n updates after it
    } paces[] = {{"every block", {1}},
                 {"every third block", {0, 0, 1}},
                 {"irregular", {1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
                 {"load bar", {8}}};
    for (const Pace& pace : paces) {
        SCOPED_TRACE(pace.name);
        int id = qxsound_LoadSnd("medium.ogg", QXSOUND_STREAM);
        ASSERT_GT(id, 0);
        qxsound_Play(id, 1);
        std::vector<short> out;
        const int blocks = (int)(2 * stop / 256) + 64;
        for (int i = 0; i < blocks; i++) {
            auto b = mix_block();
            out.insert(out.end(), b.begin(), b.end());
            for (int k = 0; k < pace.updates[i % pace.updates.size()]; k++) qxsound_Update(0.0058f);
        }
        ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
        long again = stop;
        while (again < (long)out.size() && out[again] == 0) again++;
        again -= again % 256;  // a restart begins with a block
        ASSERT_GE(again, stop);
        EXPECT_LE(again - stop, 256 * ((long)pace.updates.size() + 1));
        for (long i = tail; i < again; i++) ASSERT_EQ(out[i], 0) << i;
        ASSERT_GE((long)out.size(), again + tail);
        ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin() + again));
        qxsound_ReleaseSnd(id);
    }
}

TEST_F(Ogg, StopKeepsItStoppedAndReleaseSilencesIt) {
    need({"long.ogg"});
    int id = qxsound_LoadSnd("long.ogg", QXSOUND_STREAM);
    ASSERT_GT(id, 0);
    qxsound_Play(id, 1);
    play(10);
    qxsound_Stop(id);
    auto out = play(60);
    for (short v : out) ASSERT_EQ(v, 0);
    EXPECT_EQ(qxsound_GetStatus(id), 0);
    qxsound_Play(id, 1);
    qxsound_ReleaseSnd(id);
    out = play(2);
    for (short v : out) ASSERT_EQ(v, 0);
}

TEST_F(Ogg, OnlyOggVorbisAt22050IsStreamed) {
    need({"fast.ogg", "short.ogg"});
    write_file("notogg.wav", wav(2, 22050, 16, std::vector<int>(400, 5)));
    write_file("garbage.ogg", std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5});
    const char* refused[] = {"fast.ogg", "notogg.wav", "garbage.ogg", "nosuch.ogg"};
    for (const char* name : refused) {
        traces().clear();
        EXPECT_EQ(qxsound_LoadSnd(name, QXSOUND_STREAM), 0) << name;
        EXPECT_TRUE(traced("as STREAM")) << name;
    }
    for (int i = 1; i < num_static_snd; i++) EXPECT_EQ(st_static_snd[i].refcount, 0);
    // Every stream opened for them was closed again: the first free id comes back.
    int s = qxfile_OpenStream(0, "short.ogg");
    EXPECT_EQ(s, 1);
    qxfile_CloseStream(s);
}

// A music file that failed to open is not opened again in the same run: the
// decoder library keeps memory of every failed open, so a damaged Ogg that a
// level plays at each start costs it once. The next run tries it again.
TEST_F(Ogg, MusicThatFailedToOpenIsNotOpenedAgain) {
    std::vector<uint8_t> damaged = {'O', 'g', 'g', 'S'};
    for (int i = 0; i < 300; i++) damaged.push_back((uint8_t)(i * 37));
    write_file("damaged.ogg", damaged);
    EXPECT_EQ(qxsound_LoadSnd("damaged.ogg", QXSOUND_STREAM), 0);
    EXPECT_TRUE(traced("read:"));
    EXPECT_TRUE(traced("damaged.ogg could not be opened"));
    for (int i = 0; i < 3; i++) {
        traces().clear();
        EXPECT_EQ(qxsound_LoadSnd("damaged.ogg", QXSOUND_STREAM), 0);
        EXPECT_FALSE(traced("read:"));
        EXPECT_TRUE(traced("not tried again"));
    }
    // Good music is not affected, nor is a missing file remembered.
    need({"short.ogg"});
    EXPECT_EQ(qxsound_LoadSnd("nosuch.ogg", QXSOUND_STREAM), 0);
    {
        std::ifstream in("short.ogg", std::ios::binary);
        write_file("nosuch.ogg", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    int id = qxsound_LoadSnd("nosuch.ogg", QXSOUND_STREAM);
    EXPECT_GT(id, 0);
    qxsound_ReleaseSnd(id);
    qxsound_Exit();
    ASSERT_EQ(qxsound_Init(nullptr), 0);
    traces().clear();
    EXPECT_EQ(qxsound_LoadSnd("damaged.ogg", QXSOUND_STREAM), 0);
    EXPECT_TRUE(traced("read:"));
}

TEST_F(Ogg, StreamsWithoutARingRefuseToStart) {
    qxsound_CWavestreamOGG s;
    EXPECT_EQ(s.Restart(1), 320);
    EXPECT_EQ(s.Resume(1, 1.0f), 411);
    EXPECT_EQ(s.GetStatus(), 0);
    EXPECT_EQ(s.GetPlayTime(), 0.0f);
    EXPECT_EQ(s.Clone(), nullptr);
}

}  // namespace
