// Recorded input files: the line format, the reader's one-update-at-a-time
// view with its look-ahead for "end", the recorder, and replaying and
// recording through the host input layer (with the environment variables).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {

// The process id keeps test programs that run side by side off each other's files. Within one
// program the same tag gives the same path again, so the tests unlink what they create.
std::string temp_path(const char* tag) {
    char buf[64];
    snprintf(buf, sizeof buf, "/tmp/qxreplay_%s_%d.txt", tag, (int)getpid());
    return buf;
}

// Replaces what the file held before. The stream closes on return, so the text is complete on disk
// before a reader opens the path.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes the length from the string and not from a terminator, so zero bytes inside the text reach
// the file. The rewind is needed because writing leaves the position at the end, where a reader
// would find nothing. The tests hand the result to CInputReplay::Attach and do not close it
// themselves.
FILE* memory_file(const std::string& text) {
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

}  // namespace

// Buttons are hexadecimal with or without "0x", and at most eight digits: "1000" gives 0x1000,
// while "123456789" is refused. The three mouse values come together or not at all, with
// coordinates up to 1000000 and mouse buttons from 0 to 15. The repeat count comes last and must
// be at least 1.
TEST(ReplayLine, Format) {
    struct Case {
        const char* line;
        int kind;
        uint32_t buttons;
        bool has_mouse;
        int x, y;
        unsigned mb;
        // How many updates the line stands for, 1 when it has no "*" part.
        uint32_t count;
    } cases[] = {
        {"", HOSTLINE_EMPTY, 0, false, 0, 0, 0, 1},
        {"   \t ", HOSTLINE_EMPTY, 0, false, 0, 0, 0, 1},
        {"# comment", HOSTLINE_EMPTY, 0, false, 0, 0, 0, 1},
        {"  # indented comment", HOSTLINE_EMPTY, 0, false, 0, 0, 0, 1},
        {"end", HOSTLINE_END, 0, false, 0, 0, 0, 1},
        {"END\r", HOSTLINE_END, 0, false, 0, 0, 0, 1},
        {"end # done", HOSTLINE_END, 0, false, 0, 0, 0, 1},
        {"end now", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"endless", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"00001000", HOSTLINE_FRAME, 0x1000, false, 0, 0, 0, 1},
        {"0x1000", HOSTLINE_FRAME, 0x1000, false, 0, 0, 0, 1},
        {"c00", HOSTLINE_FRAME, 0xC00, false, 0, 0, 0, 1},
        {"FFFFFFFF", HOSTLINE_FRAME, 0xFFFFFFFF, false, 0, 0, 0, 1},
        {"00001000 *5", HOSTLINE_FRAME, 0x1000, false, 0, 0, 0, 5},
        {"1000*5", HOSTLINE_FRAME, 0x1000, false, 0, 0, 0, 5},
        {"1000 * 5 # five updates", HOSTLINE_FRAME, 0x1000, false, 0, 0, 0, 5},
        {"00000400 10 20 1", HOSTLINE_FRAME, 0x400, true, 10, 20, 1, 1},
        {"0 -5 -6 15 *2", HOSTLINE_FRAME, 0, true, -5, -6, 15, 2},
        {"0 1000000 0 0", HOSTLINE_FRAME, 0, true, 1000000, 0, 0, 1},
        {"0 1000001 0 0", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 10 20", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 1 2 3 4", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 1 2 16", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 1 2 -1", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 a 2 0", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"123456789", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0x", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"zz", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"-1", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *0", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *-2", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *5 6", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *99999999999", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"0 *1000000001", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
        {"*5", HOSTLINE_BAD, 0, false, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        drv_host_sLINE l;
        EXPECT_EQ(drv_host_ParseReplayLine(c.line, &l), c.kind);
        // The kind is both returned and stored in the line, and the two have to agree.
        EXPECT_EQ(l.kind, c.kind);
        // For the other kinds the remaining columns are fillers, because the test asks nothing of
        // the fields that such a line leaves behind.
        if (c.kind != HOSTLINE_FRAME) continue;
        EXPECT_EQ(l.frame.buttons, c.buttons);
        EXPECT_EQ(l.has_mouse, c.has_mouse);
        EXPECT_EQ(l.frame.x, c.x);
        EXPECT_EQ(l.frame.y, c.y);
        EXPECT_EQ(l.frame.mousebuttons, c.mb);
        EXPECT_EQ(l.count, c.count);
    }
}

// The keyword is read in either case and needs exactly one number from 0 to 1, both ends allowed.
// "nan" and "inf" are well-formed to the C library's number parsing, so they have rows of their
// own to show that the range check catches them too.
TEST(ReplayLine, FrameTime) {
    struct Case {
        const char* line;
        int kind;
        float seconds;
    } cases[] = {
        {"frametime 0.02", HOSTLINE_FRAMETIME, 0.02f},
        {"FrameTime 0.0166666675", HOSTLINE_FRAMETIME, 1.0f / 60.0f},
        {"frametime 0", HOSTLINE_FRAMETIME, 0.0f},
        {"frametime 1", HOSTLINE_FRAMETIME, 1.0f},
        {"frametime 1.5", HOSTLINE_BAD, 0},
        {"frametime -0.01", HOSTLINE_BAD, 0},
        {"frametime nan", HOSTLINE_BAD, 0},
        {"frametime inf", HOSTLINE_BAD, 0},
        {"frametime", HOSTLINE_BAD, 0},
        {"frametime 0.02 0.03", HOSTLINE_BAD, 0},
        {"frametime 0.02x", HOSTLINE_BAD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        drv_host_sLINE l;
        EXPECT_EQ(drv_host_ParseReplayLine(c.line, &l), c.kind);
        if (c.kind == HOSTLINE_FRAMETIME) {
            // Compared exactly, not with a tolerance: nine significant digits identify a float, so
            // "0.0166666675" has to read back as the very value of 1.0f / 60.0f.
            EXPECT_EQ(l.frametime, c.seconds);
        }
    }
    drv_host_sLINE l;
    // A null line is answered as a bad one instead of being read.
    EXPECT_EQ(drv_host_ParseReplayLine(nullptr, &l), HOSTLINE_BAD);
}

// The blank and the unreadable line use up no update, so the file gives 1 + 2 + 1 = 4 frames. The
// last of them carries the end flag, which the reader can know only by looking at the line after
// "800". The "1000" behind "end" is never delivered.
TEST(ReplayReader, FramesRepeatsAndEndInTheLastUpdate) {
    CInputReplay r;
    r.Attach(memory_file("# test\n"
                         "frametime 0.025\n"
                         "1000 5 6 1\n"
                         "\n"
                         "garbage line\n"
                         "0 *2\n"
                         "800\n"
                         "end\n"
                         "1000\n"),
             "test");
    EXPECT_TRUE(r.FrameTimeChanged());  // known before the first update
    // Taking the time also clears the changed flag, as the next check shows.
    EXPECT_EQ(r.TakeFrameTime(), 0.025f);
    EXPECT_FALSE(r.FrameTimeChanged());

    struct Expect {
        int result;
        uint32_t buttons;
        int x, y;
        unsigned mb;
        bool end;
    } expect[] = {
        {CInputReplay::FRAME, 0x1000, 5, 6, 1, false},
        {CInputReplay::FRAME, 0, 5, 6, 1, false},  // the pointer stays where it was
        {CInputReplay::FRAME, 0, 5, 6, 1, false},
        {CInputReplay::FRAME, 0x800, 5, 6, 1, true},
        {CInputReplay::END, 0, 0, 0, 0, false},
        {CInputReplay::END, 0, 0, 0, 0, false},
    };
    for (size_t i = 0; i < sizeof expect / sizeof expect[0]; i++) {
        SCOPED_TRACE(i);
        // Both outputs are fresh in each round. The 5, 6, 1 expected for lines without mouse
        // values must therefore come from the reader's own memory and cannot be left over in f.
        drv_host_sFRAME f = {};
        bool end = false;
        ASSERT_EQ(r.Next(&f, &end), expect[i].result);
        EXPECT_EQ(end, expect[i].end);
        if (expect[i].result != CInputReplay::FRAME) continue;
        EXPECT_EQ(f.buttons, expect[i].buttons);
        EXPECT_EQ(f.x, expect[i].x);
        EXPECT_EQ(f.y, expect[i].y);
        EXPECT_EQ(f.mousebuttons, expect[i].mb);
    }
}

// END means that an "end" line was reached, FINISHED that the text ran out without one. With no
// frame before "end" there is no update to carry the flag, so the first call already returns END.
// A last line without a newline still counts, as "1\n2" shows with its two frames.
TEST(ReplayReader, EdgeFiles) {
    struct Case {
        const char* text;
        std::vector<int> results;
    } cases[] = {
        {"", {CInputReplay::FINISHED, CInputReplay::FINISHED}},
        {"end", {CInputReplay::END}},
        {"frametime 0.02\nend\n", {CInputReplay::END}},
        {"1\n2", {CInputReplay::FRAME, CInputReplay::FRAME, CInputReplay::FINISHED}},
        {"1 *3\n", {CInputReplay::FRAME, CInputReplay::FRAME, CInputReplay::FRAME, CInputReplay::FINISHED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 20));
        CInputReplay r;
        r.Attach(memory_file(c.text), "edge");
        // One call for each listed result; the repeated FINISHED for the empty file shows that the
        // state holds when asked again.
        for (int expected : c.results) {
            drv_host_sFRAME f;
            bool end;
            EXPECT_EQ(r.Next(&f, &end), expected);
        }
    }
}

TEST(ReplayReader, OverlongAndZeroByteLinesAreSkipped) {
    // The explicit length 5 covers '1', the zero byte, the blank, '2' and the newline. Without it
    // the string would stop at the zero byte and the line would be a plain "1".
    std::string text = std::string(600, '1') + "\n" + std::string("1\0 2\n", 5) + "2000\n";
    CInputReplay r;
    r.Attach(memory_file(text), "skip");
    drv_host_sFRAME f;
    bool end;
    ASSERT_EQ(r.Next(&f, &end), CInputReplay::FRAME);
    // Getting 0x2000 first shows that neither a piece of the 600 digits nor the "1" before the
    // zero byte passed as a frame.
    EXPECT_EQ(f.buttons, 0x2000u);
    EXPECT_EQ(r.Next(&f, &end), CInputReplay::FINISHED);
}

TEST(ReplayReader, BadLinesAreLoggedButDoNotFloodTheLog) {
    // A log of its own: tests running side by side in this folder each
    // recreate "debug.log" when they start.
    char saved[sizeof CDebug::m_filename];
    // The log's name is a static buffer shared by the whole program, so its bytes are kept here
    // and put back before the log is examined.
    memcpy(saved, CDebug::m_filename, sizeof saved);
    std::string log_path = temp_path("log");
    unlink(log_path.c_str());
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", log_path.c_str());

    std::string text;
    for (int i = 0; i < 50; i++) text += "bad line\n";
    text += "1000\n";
    CInputReplay r;
    r.Attach(memory_file(text), "flood-check");
    drv_host_sFRAME f;
    bool end;
    // This single call has to read past all 50 bad lines to reach the frame.
    ASSERT_EQ(r.Next(&f, &end), CInputReplay::FRAME);
    EXPECT_EQ(f.buttons, 0x1000u);

    memcpy(CDebug::m_filename, saved, sizeof saved);
    std::ifstream log(log_path);
    std::string line;
    int reported = 0, summary = 0;
    while (std::getline(log, line)) {
        // The summary line starts with the same prefix and is counted here as well, so the 6
        // expected below is five reported lines plus one summary.
        if (line.find("input replay flood-check:") == 0) reported++;
        if (line == "input replay flood-check: further bad lines not reported") summary++;
    }
    EXPECT_EQ(reported, 6);
    EXPECT_EQ(summary, 1);
    unlink(log_path.c_str());
}

// A run ends as soon as the buttons or the pointer differ from the frame before. The six frames
// thus become four lines: three equal ones as "*3", then three single ones without a count, the
// last with 0x400 | 0x800 written as 00000c00.
TEST(Recorder, RunsBecomeRepeatCountsAndReplayTheSame) {
    std::string path = temp_path("rec");
    std::vector<drv_host_sFRAME> frames = {
        {0x1000, 1, 2, 0}, {0x1000, 1, 2, 0}, {0x1000, 1, 2, 0}, {0, 1, 2, 0}, {0, 3, 2, 1}, {0x400 | 0x800, 3, 2, 1},
    };
    {
        // The inner scope destroys the recorder before the file is read. The text expected below
        // includes the last run and "end", though no call here asks for either.
        CInputRecorder rec;
        ASSERT_TRUE(rec.Open(path.c_str()));
        rec.PutFrameTime(1.0f / 60.0f);
        for (const drv_host_sFRAME& f : frames) rec.Put(f);
    }
    std::string text = read_file(path);
    // Searched for and not compared as a whole, so the recorder may write other text ahead of
    // these lines.
    EXPECT_NE(text.find("frametime 0.0166666675\n00001000 1 2 0 *3\n00000000 1 2 0\n"
                        "00000000 3 2 1\n00000c00 3 2 1\nend\n"),
              std::string::npos)
        << text;

    CInputReplay r;
    ASSERT_TRUE(r.Open(path.c_str()));
    EXPECT_EQ(r.TakeFrameTime(), 1.0f / 60.0f);
    for (size_t i = 0; i < frames.size(); i++) {
        drv_host_sFRAME f;
        bool end;
        ASSERT_EQ(r.Next(&f, &end), CInputReplay::FRAME);
        EXPECT_EQ(f.buttons, frames[i].buttons);
        EXPECT_EQ(f.x, frames[i].x);
        EXPECT_EQ(f.mousebuttons, frames[i].mousebuttons);
        // The flag has to come with the last frame and with none before it, here at i = 5.
        EXPECT_EQ(end, i + 1 == frames.size());
    }
    unlink(path.c_str());
}

TEST(ReplayFiles, MissingFilesAreRefused) {
    CInputReplay r;
    EXPECT_FALSE(r.Open("/nonexistent/dir/replay.txt"));
    EXPECT_FALSE(r.Open(nullptr));
    CInputRecorder rec;
    EXPECT_FALSE(rec.Open("/nonexistent/dir/record.txt"));
}

namespace {

// Runs the whole input layer on files named by environment variables. The tests set the variables
// before qxinput_Init, since a replay and its frame time are already in force when that call
// returns.
class HostReplay : public ::testing::Test {
protected:
    void SetUp() override {
        qxgfx_displaywidth = 320;
        qxgfx_displayheight = 240;
        osmain_endgame = 0;
        // Cleared before each test too, so settings from the shell that starts the tests cannot
        // change their outcome.
        unsetenv("KORVALIN_REPLAY");
        unsetenv("KORVALIN_RECORD");
        unsetenv("KORVALIN_FRAMETIME");
        unsetenv("KORVALIN_PACE");
        replay = temp_path("in");
        record = temp_path("out");
    }
    void TearDown() override {
        // Some tests have already called this themselves, so it must bear a second call. It comes
        // before the unlinks because shutting down is what completes a recording.
        qxinput_Exit();
        // Zero stands for no fixed step, so the next test starts on the clock again.
        qxirq_SetFixedDelta(0.0f);
        unsetenv("KORVALIN_REPLAY");
        unsetenv("KORVALIN_RECORD");
        unsetenv("KORVALIN_FRAMETIME");
        unlink(replay.c_str());
        unlink(record.c_str());
        osmain_endgame = 0;
    }
    std::string replay, record;
};

}  // namespace

TEST_F(HostReplay, ReplayDrivesKeysAndEndsTheGameInItsLastUpdate) {
    write_file(replay, "frametime 0.02\n00001000 40 50 1\n00000000 *2\nend\n");
    setenv("KORVALIN_REPLAY", replay.c_str(), 1);
    qxinput_Init(nullptr);
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.02f);  // in force before the first update

    qxinput_Update();
    // Button bit 0x1000 arrives as key 65, both in the key table and as the event fetched below.
    EXPECT_EQ(qxinput_Keys[65], 1);
    EXPECT_EQ(qxinput_MouseX, 40);
    EXPECT_EQ(qxinput_MouseY, 50);
    EXPECT_EQ(qxinput_MouseBtn1, 1);
    qxinput_sEVENT* e = qxinput_GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 65);
    EXPECT_EQ(osmain_endgame, 0);

    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 0);
    EXPECT_EQ(osmain_endgame, 0);
    qxinput_Update();
    // The file holds 1 + 2 = 3 updates, and the end is asked for in the third together with its
    // frame, not in a fourth.
    EXPECT_EQ(osmain_endgame, 1);

    // Past the end the buttons stay up and the end stays asked for.
    osmain_endgame = 0;
    qxinput_Update();
    EXPECT_EQ(drv_keyboard_joystick_read(), 0u);
    EXPECT_EQ(osmain_endgame, 1);
}

// The file's 0.02 is known as soon as it is opened, yet 0.01 has to hold after start-up and still
// after an update has taken a frame from the file.
TEST_F(HostReplay, EnvironmentFrameTimeWinsOverTheFile) {
    write_file(replay, "frametime 0.02\n1000\n");
    setenv("KORVALIN_FRAMETIME", "0.01", 1);
    setenv("KORVALIN_REPLAY", replay.c_str(), 1);
    qxinput_Init(nullptr);
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.01f);
    qxinput_Update();
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.01f);
}

TEST_F(HostReplay, BadFrameTimeIsIgnored) {
    setenv("KORVALIN_FRAMETIME", "fast", 1);
    qxinput_Init(nullptr);
    qxirq_SetFixedDelta(0.0f);
    qxirq_ResetTime();
    EXPECT_LT(qxirq_GetDeltaTime(), 0.5f);  // the clock, not a fixed value
}

// Without an "end" line the game goes on: the second update finds the file used up, key 65 is
// released and no end is asked for. The replay is started by a direct call here, after
// qxinput_Init and without the environment.
TEST_F(HostReplay, FinishedReplayHandsOverToTheKeyboard) {
    write_file(replay, "1000\n");
    qxinput_Init(nullptr);
    ASSERT_TRUE(drv_host_StartReplay(replay.c_str()));
    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 1);
    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 0);  // no SDL keys held
    EXPECT_EQ(osmain_endgame, 0);
    EXPECT_FALSE(drv_host_StartReplay("/nonexistent/replay"));
}

TEST_F(HostReplay, RecordingWhileReplayingCopiesTheSession) {
    write_file(replay, "frametime 0.02\n00001000 1 2 0 *2\n00000c00 1 2 1\nend\n");
    setenv("KORVALIN_REPLAY", replay.c_str(), 1);
    setenv("KORVALIN_RECORD", record.c_str(), 1);
    qxinput_Init(nullptr);
    int updates = 0;
    // The limit of 100 keeps a lost end request from looping forever; the check below then fails
    // with the count.
    while (!osmain_endgame && updates < 100) {
        qxinput_Update();
        updates++;
    }
    EXPECT_EQ(updates, 3);
    // 0xc00 is two button bits, 0x400 and 0x800, which show up as the keys 209 and 210.
    EXPECT_EQ(qxinput_Keys[209], 1);
    EXPECT_EQ(qxinput_Keys[210], 1);
    // Completes the recording, whose last run and "end" are needed by the comparison that follows.
    qxinput_Exit();

    std::string text = read_file(record);
    // 0.0199999996 is 0.02f written with nine digits, and it reads back as the same float when the
    // copy is replayed below.
    EXPECT_NE(text.find("frametime 0.0199999996\n00001000 1 2 0 *2\n00000c00 1 2 1\nend\n"), std::string::npos)
        << text;

    // The copy replays the same session.
    osmain_endgame = 0;
    // Has to go before the second start, or the file about to be replayed would also be the one
    // named for recording.
    unsetenv("KORVALIN_RECORD");
    setenv("KORVALIN_REPLAY", record.c_str(), 1);
    qxinput_Init(nullptr);
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.02f);
    updates = 0;
    while (!osmain_endgame && updates < 100) {
        qxinput_Update();
        updates++;
    }
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(qxinput_Keys[209], 1);
}

// A recording made on the clock could not repeat its steps, so with no time given by a variable or
// a replay a fixed 1/60 is put in force and written at the top.
TEST_F(HostReplay, RecordingWithoutFrameTimeFixesOne) {
    setenv("KORVALIN_RECORD", record.c_str(), 1);
    qxinput_Init(nullptr);
    EXPECT_EQ(qxirq_GetDeltaTime(), 1.0f / 60.0f);
    qxinput_Update();
    qxinput_Exit();
    EXPECT_NE(qxirq_GetDeltaTime(), 1.0f / 60.0f);  // given back to the clock at exit
    std::string text = read_file(record);
    EXPECT_NE(text.find("frametime 0.0166666675\n00000000 0 0 0\nend\n"), std::string::npos) << text;
}
