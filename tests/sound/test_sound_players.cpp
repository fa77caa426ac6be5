// The wave player's channels and messages, and the music player's messages and
// playlist.
#include "frm/qxfrm_musikplayer.h"
#include "frm/qxfrm_waveplayer.h"
#include "ogg_fixture.h"
#include "sound_fixture.h"

using namespace sndtest;

namespace {

// Drives the wave player and the music player through their text messages, then checks the sound
// library's state underneath them. A test sends a message, takes the sound ids the player holds,
// and reads status, position, volume and mixed samples for those ids. Sound moves on only when a
// test mixes, so positions are exact: one block advances a playing wave by 128 frames. Each
// fixture creates its player after the base set-up and deletes it before the base tear-down.
class WavePlayer : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        std::vector<int> a(2000, 1000), b(3000, -500);
        write_file("turn.wav", wav(1, 22050, 16, a));
        write_file("other.wav", wav(1, 22050, 16, b));
        wp = new CWavePlayer;
    }
    void TearDown() override {
        delete wp;
        SoundTest::TearDown();
    }
    // Channels are numbered from 1 here, as in the test comments, while the array starts at 0. The
    // status is 1 for playing once, -1 for looping and 0 for stopped.
    int status(sWave* w, int channel) { return qxsound_GetStatus(w->channels[channel - 1]); }
    int position(sWave* w, int channel) { return buffer_of(w->channels[channel - 1])->position; }
    CWavePlayer* wp = nullptr;
};

TEST_F(WavePlayer, BusyChannelsAreTakenOverFromTheLast) {
    EXPECT_EQ(wp->Message("waveplayer.add file=turn.wav alias=turn cnt=2"), 1);
    sWave* w = wp->FindWave("turn");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->count, 2);
    // Both channels point at the same sample data, so a further channel of a wave does not hold a
    // second copy of it.
    EXPECT_EQ(buffer_of(w->channels[0])->data, buffer_of(w->channels[1])->data);
    // With every channel idle the last one is taken, so the first play lands on channel 2 and the
    // next on channel 1.
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 2), 1);
    EXPECT_EQ(status(w, 1), 0);
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 1), 1);
    mix_block();
    wp->Message("waveplayer.play turn");  // both busy: channel 2 starts again
    EXPECT_EQ(position(w, 2), 0);
    EXPECT_EQ(position(w, 1), 128);
    // A looping channel is not cut off while one plays once.
    wp->Message("waveplayer.stop turn");
    EXPECT_EQ(status(w, 1), 0);
    EXPECT_EQ(status(w, 2), 0);
    wp->Message("waveplayer.loop turn");  // channel 2 loops
    wp->Message("waveplayer.play turn");  // channel 1 once
    mix_block();
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 2), -1);
    EXPECT_EQ(position(w, 2), 128);
    EXPECT_EQ(position(w, 1), 0);
    // With every channel looping, channel 1 is taken.
    wp->Message("waveplayer.loop turn");
    mix_block();
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 1), 1);
    EXPECT_EQ(position(w, 1), 0);
    EXPECT_EQ(position(w, 2), 256);
}

// The count is held within 1 to 8: 20 becomes 8, 0 becomes 1, and 3 stays. Without cnt a wave gets
// the full 8.
TEST_F(WavePlayer, ChannelCountIsOneToEight) {
    const char* msgs[] = {"waveplayer.add file=turn.wav alias=a cnt=20", "waveplayer.add file=turn.wav alias=b",
                          "waveplayer.add file=turn.wav alias=c cnt=3", "waveplayer.add file=turn.wav alias=d cnt=0"};
    for (const char* m : msgs) wp->Message(m);
    EXPECT_EQ(wp->FindWave("a")->count, 8);
    EXPECT_EQ(wp->FindWave("b")->count, 8);
    EXPECT_EQ(wp->FindWave("c")->count, 3);
    EXPECT_EQ(wp->FindWave("d")->count, 1);
}

TEST_F(WavePlayer, LoopThenPlayRestartsTheSameChannelOnce) {
    wp->Message("waveplayer.add file=turn.wav alias=music cnt=1 vol=0.5");
    sWave* w = wp->FindWave("music");
    // Volumes are held in steps of 1/256, so vol=0.5 gives 128.
    EXPECT_EQ(buffer_of(w->channels[0])->leftvol, 128);
    wp->Message("waveplayer.loop music");
    EXPECT_EQ(status(w, 1), -1);
    mix_frames(20);  // past the end: it loops
    EXPECT_EQ(status(w, 1), -1);
    // The only channel is looping, so play has to take it over: its status turns from -1 to 1 and
    // it starts again at frame 0.
    wp->Message("waveplayer.play music");
    EXPECT_EQ(status(w, 1), 1);
    EXPECT_EQ(position(w, 1), 0);
}

TEST_F(WavePlayer, OutputCanBeSwitchedOffAndToggledBackOn) {
    wp->Message("waveplayer.add file=turn.wav alias=turn cnt=1");
    sWave* w = wp->FindWave("turn");
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(wp->Message("waveplayer.enableOutput=false"), 1);
    EXPECT_FALSE(wp->m_output);
    EXPECT_EQ(status(w, 1), 1);  // what sounds goes on
    wp->Message("waveplayer.stop turn");
    // While output is off, stop still works but play is taken without starting anything, so the
    // channel stays at 0.
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 1), 0);
    wp->Message("waveplayer.enableOutput=toggle");
    EXPECT_TRUE(wp->m_output);
    wp->Message("waveplayer.play turn");
    EXPECT_EQ(status(w, 1), 1);
}

TEST_F(WavePlayer, ReAddingAnAliasReplacesItInPlace) {
    wp->Message("waveplayer.add file=turn.wav alias=first cnt=2");
    wp->Message("waveplayer.add file=turn.wav alias=x cnt=2");
    wp->Message("waveplayer.add file=turn.wav alias=last cnt=2");
    wp->Message("waveplayer.add file=other.wav alias=x cnt=1");
    ASSERT_EQ(wp->m_waves.Count(), 3);
    // The replaced wave keeps index 1, between first and last, rather than moving to the end.
    EXPECT_STREQ(wp->m_waves[1]->alias, "x");
    sWave* w = wp->FindWave("x");
    EXPECT_EQ(w->count, 1);
    wp->Message("waveplayer.play x");
    auto out = mix_block();
    // other.wav holds -500 throughout and turn.wav 1000, so the first mixed sample tells which
    // file is heard.
    EXPECT_EQ(out[0], -500);  // the new file
    // A failed load unregisters the alias.
    traces().clear();
    wp->Message("waveplayer.add file=missing.wav alias=x");
    EXPECT_TRUE(traced("CWavePlayer()\nError loading soundfile missing.wav"));
    EXPECT_EQ(wp->FindWave("x"), nullptr);
    EXPECT_EQ(wp->m_waves.Count(), 2);
}

// A result of 0 means the message is addressed to someone else. Anything starting with the
// player's own prefix returns 1, even when it fails, and the failure shows only in the trace. A
// null trace demands that nothing at all was traced.
TEST_F(WavePlayer, MessagesItDoesNotKnowAreTakenAndReported) {
    struct Case {
        const char* msg;
        int result;
        const char* trace;
    } cases[] = {
        {"layer.play turn", 0, nullptr},
        {"waveplayer.play nosuch", 1, "CWavePlayer()\nError wave nosuch not found"},
        {"waveplayer.stop nosuch", 1, "CWavePlayer()\nError wave nosuch not found"},
        {"waveplayer.jump", 1, "CWavePlayer\nError:\nwaveplayer.jump"},
        {"waveplayer.set volume=abc", 1, "CWavePlayer()\nError waveplayer.set volume=abc"},
        {"waveplayer.add", 1, "CWavePlayer()\nError waveplayer.add"},
        {"waveplayer.set volume=0.5", 1, nullptr},
    };
    for (auto& c : cases) {
        traces().clear();
        EXPECT_EQ(wp->Message(c.msg), c.result) << c.msg;
        if (c.trace) {
            EXPECT_TRUE(traced(c.trace)) << c.msg;
        } else {
            EXPECT_TRUE(traces().empty()) << c.msg;
        }
    }
    EXPECT_EQ(wp->m_waves.Count(), 0);
}

// A file that is there but is no WAV file is not reported as missing: the
// game's log says what it is.
TEST_F(WavePlayer, FilesThatAreNoWavFilesAreLoggedAsSuch) {
    write_file("notwav.wav", std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0});
    char saved[sizeof CDebug::m_filename];
    memcpy(saved, CDebug::m_filename, sizeof saved);
    // The log name is a static shared by the whole program, so it is pointed at a file of this
    // test's own and put back before the result is checked. An old notwav.log is removed first,
    // since its contents could satisfy the search.
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "notwav.log");
    remove("notwav.log");
    EXPECT_EQ(wp->Message("waveplayer.add file=notwav.wav alias=n"), 1);
    std::string log;
    if (FILE* f = fopen("notwav.log", "rb")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
        fclose(f);
    }
    memcpy(CDebug::m_filename, saved, sizeof saved);
    EXPECT_NE(log.find("\nnot a WAV file:\n\"" + std::string(qxfile_GetFullPath("notwav.wav")) + "\"\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(wp->FindWave("n"), nullptr);
}

class MusikPlayer : public SoundTest {
protected:
    // If an encoding fails, the fatal assertion skips the test body and leaves mp null, which the
    // delete in TearDown accepts.
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_TRUE(make_ogg("a.ogg", 22050, 2, 0.3));
        ASSERT_TRUE(make_ogg("b.ogg", 22050, 1, 0.3));
        ASSERT_TRUE(make_ogg("fast.ogg", 44100, 2, 0.2));
        write_file("c.wav", wav(1, 22050, 16, std::vector<int>(100, 3)));
        mp = new CMusikPlayer;
    }
    void TearDown() override {
        delete mp;
        SoundTest::TearDown();
    }
    CMusikPlayer* mp = nullptr;
};

TEST_F(MusikPlayer, PlayLoopsOneMusicAtATime) {
    EXPECT_EQ(mp->Message("musikplayer.play a.ogg"), 1);
    int first = mp->m_sound;
    ASSERT_GT(first, 0);
    EXPECT_EQ(qxsound_GetStatus(first), -1);
    EXPECT_STREQ(qxsound_GetName(first), "a.ogg");
    auto ref = decode_ogg("a.ogg");
    auto out = mix_frames(10);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), ref.begin()));
    // Another music silences the first at once.
    mp->Message("musikplayer.play b.ogg");
    // The first music is released, not merely stopped: its slot is free although b.ogg is loaded
    // by now, in another slot.
    EXPECT_EQ(st_static_snd[first].refcount, 0);
    EXPECT_STREQ(qxsound_GetName(mp->m_sound), "b.ogg");
    // The same file again starts from its beginning.
    mix_frames(5);
    mp->Message("musikplayer.play b.ogg");
    EXPECT_EQ(buffer_of(mp->m_sound)->position, 0);
    // Only ".play" is understood.
    int now = mp->m_sound;
    // Messages with the player's prefix return 1 even when they are not understood; sound id,
    // looping and volume stay as they were.
    EXPECT_EQ(mp->Message("musikplayer.stop"), 1);
    EXPECT_EQ(mp->Message("musikplayer.volume=0.5"), 1);
    EXPECT_EQ(mp->m_sound, now);
    EXPECT_EQ(qxsound_GetStatus(now), -1);
    EXPECT_EQ(buffer_of(now)->leftvol, 256);
    EXPECT_EQ(mp->Message("varmgr.set x=1"), 0);
}

TEST_F(MusikPlayer, UnplayableFilesLeaveNoMusic) {
    for (const char* msg : {"musikplayer.play fast.ogg", "musikplayer.play c.wav", "musikplayer.play none.ogg",
                            "musikplayer.play"}) {
        // a.ogg is started before every bad message, so the test shows that a failed play also
        // ends the music already running. The cases are a wrong sample rate, a WAV file, a missing
        // file and no name.
        mp->Message("musikplayer.play a.ogg");
        mp->Message(msg);
        EXPECT_EQ(mp->m_sound, 0) << msg;
        auto out = mix_block();
        for (short v : out) ASSERT_EQ(v, 0) << msg;
    }
}

TEST_F(MusikPlayer, VolumeIsGivenToEveryMusicStarted) {
    // Set while no music plays, the volume is kept and applied at the next start: 0.5 gives 128. A
    // later change reaches the running music at once, and 3.0 ends at the full 256.
    mp->SetVolume(0.5f);
    mp->Message("musikplayer.play a.ogg");
    EXPECT_EQ(buffer_of(mp->m_sound)->leftvol, 128);
    mp->SetVolume(3.0f);
    EXPECT_EQ(buffer_of(mp->m_sound)->leftvol, 256);
    mp->Stop();
    EXPECT_EQ(mp->m_sound, 0);
}

TEST_F(MusikPlayer, PlaylistIsSavedLastFirstAndLoadsOnlyExistingFiles) {
    FILE* f = fopen("list.txt", "w");
    // The list mixes both line endings and has a blank line and a missing file; only the two
    // existing titles may remain, without a trailing carriage return.
    fputs("a.ogg\r\nmissing.ogg\n\nb.ogg\n", f);
    fclose(f);
    EXPECT_EQ(mp->LoadPlayList("list.txt"), 1);
    ASSERT_EQ(mp->m_playlist.Count(), 2);
    EXPECT_STREQ(mp->m_playlist[0], "a.ogg");
    EXPECT_STREQ(mp->m_playlist[1], "b.ogg");
    EXPECT_EQ(mp->SavePlayList("saved.txt"), 1);
    // A successful save empties the list, so the load that follows starts from nothing and shows
    // the reversed order. The failed load and save at the end leave both titles in place.
    EXPECT_EQ(mp->m_playlist.Count(), 0);
    EXPECT_EQ(mp->LoadPlayList("saved.txt"), 1);
    ASSERT_EQ(mp->m_playlist.Count(), 2);
    EXPECT_STREQ(mp->m_playlist[0], "b.ogg");
    EXPECT_STREQ(mp->m_playlist[1], "a.ogg");
    EXPECT_EQ(mp->LoadPlayList("nosuchlist.txt"), 0);
    EXPECT_EQ(mp->SavePlayList("nosuchdir/list.txt"), 0);
    EXPECT_EQ(mp->m_playlist.Count(), 2);
}

TEST_F(MusikPlayer, RandomTitleAvoidsTheLastOne) {
    mp->PlayRandom();  // empty playlist: nothing
    EXPECT_EQ(mp->m_sound, 0);
    mp->m_playlist.PutBack(strdup("a.ogg"));
    // With a single title there is no other to choose, so the same index 0 must be accepted again
    // and its music started looping.
    for (int i = 0; i < 3; i++) {
        mp->PlayRandom();
        EXPECT_EQ(mp->m_lastindex, 0);
        EXPECT_STREQ(qxsound_GetName(mp->m_sound), "a.ogg");
        EXPECT_EQ(qxsound_GetStatus(mp->m_sound), -1);
    }
    mp->m_playlist.PutBack(strdup("b.ogg"));
    int changes = 0;
    for (int i = 0; i < 20; i++) {
        int last = mp->m_lastindex;
        mp->PlayRandom();
        // Adds 1 whenever the index differs from the previous one; 19 of 20 leaves room for one
        // repeated title.
        changes += mp->m_lastindex != last;
    }
    EXPECT_GE(changes, 19);  // only five equal draws in a row keep the title
}

}  // namespace
