// The debug log: a fresh file at every start, lines appended and kept across
// calls, and the trace channel that writes nothing unless a sink is set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "sys/qxdebug.h"
#include "trace_capture.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Points the log at a private temporary file for the test and back afterwards.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        strcpy(saved, CDebug::m_filename);
        char tmpl[] = "/tmp/qxdebug-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
        remove(path.c_str());
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", path.c_str());
    }
    void TearDown() override {
        remove(path.c_str());
        strcpy(CDebug::m_filename, saved);
    }
    char saved[256];
    std::string path;
};

TEST_F(DebugLog, LinesAndTextsFollowEachOther) {
    CDebug::WriteLn("a");
    CDebug::Write("b");
    EXPECT_EQ(slurp(path), "a\nb");
    CDebug::WriteLn("maxpeak memory = %d", 110);
    EXPECT_EQ(slurp(path), "a\nbmaxpeak memory = 110\n");
}

TEST_F(DebugLog, MessageBoxIsALogLineOnTheHandheld) {
    CDebug::DisplayMsgBox("%s@%d\nfile not found:\n\"%s\"\n", "frm/qxfrm_anim", 12, "/x/y.png");
    EXPECT_EQ(slurp(path), "frm/qxfrm_anim@12\nfile not found:\n\"/x/y.png\"\n\n");
}

TEST_F(DebugLog, TraceChannelWritesNothing) {
    CDebug::__nil__("trace %d", 1);
    EXPECT_FALSE(exists(path));
    {
        TraceCapture trace;
        CDebug::__nil__("trace %d", 2);
        ASSERT_EQ(trace.Lines().size(), 1u);
        EXPECT_EQ(trace.Lines()[0], "trace 2");
    }
    EXPECT_FALSE(exists(path));
}

TEST_F(DebugLog, UnwritablePathIsSilent) {
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "/nonexistent-dir-qx/debug.log");
    CDebug::WriteLn("lost");
    CDebug::Write("lost");
    CDebug::DisplayMsgBox("lost");
    EXPECT_FALSE(exists(CDebug::m_filename));
}

// Building the log object (as at every program start) fixes the path in the
// working directory and deletes what the previous run left there.
TEST(DebugLogStart, EachStartBeginsWithAnEmptyLog) {
    char saved[256];
    strcpy(saved, CDebug::m_filename);
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string expect = std::string(cwd) + "/debug.log";
    {
        std::ofstream old(expect);
        old << "first run\n";
    }
    {
        CDebug second_run;
        EXPECT_STREQ(CDebug::m_filename, expect.c_str());
        EXPECT_FALSE(exists(expect));
        CDebug::WriteLn("second run");
        EXPECT_EQ(slurp(expect), "second run\n");
    }
    remove(expect.c_str());
    strcpy(CDebug::m_filename, saved);
}

// However long the working directory's path, the log is "debug.log" in it:
// never a cut name ("debug") and never a file in the root folder.
TEST(DebugLogStart, LogStaysInTheWorkingDirectoryWhateverItsLength) {
    char saved[sizeof CDebug::m_filename];
    strcpy(saved, CDebug::m_filename);
    char home[512];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    const std::string top = "deep_log_dirs";
    for (size_t length : {(size_t)245, (size_t)246, (size_t)249, (size_t)300, (size_t)4000}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(system(("rm -rf " + top).c_str()), 0);
        // Folders of up to 200 characters down to a path of exactly `length`.
        size_t at = strlen(home) + 1 + top.size();
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        ASSERT_EQ(chdir(top.c_str()), 0);
        while (at < length) {
            size_t n = std::min<size_t>(200, length - at - 1);
            if (length - at - 1 - n == 1) n--;  // no folder of length 0 at the end
            std::string name(n, 'd');
            ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
            ASSERT_EQ(chdir(name.c_str()), 0);
            at += 1 + n;
        }
        char here[8192];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(strlen(here), length);
        {
            CDebug run;
            std::string full = std::string(here) + "/debug.log";
            if (full.size() < sizeof CDebug::m_filename)
                EXPECT_EQ(std::string(CDebug::m_filename), full);
            else
                EXPECT_STREQ(CDebug::m_filename, "debug.log");
            CDebug::WriteLn("deep");
            EXPECT_EQ(slurp("debug.log"), "deep\n");
            EXPECT_FALSE(exists("debug"));
        }
        ASSERT_EQ(chdir(home), 0);
    }
    ASSERT_EQ(system(("rm -rf " + top).c_str()), 0);
    strcpy(CDebug::m_filename, saved);
}

}  // namespace
