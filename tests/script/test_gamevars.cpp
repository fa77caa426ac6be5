// Persistent settings: the settings file format, loading damaged files,
// typed getters with defaults, the field limits and the crash-safe save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frm/qxfrm_gamevars.h"
#include "sys/qxdebug.h"

namespace {

// Binary mode and rdbuf() keep every byte, so the comparisons see the exact line feeds and blanks.
// A file that cannot be opened gives the same empty string as an empty one, which is why absence
// is tested with exists().
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the whole file. Binary mode stores "\r\n" and zero bytes as given, and the stream
// closes on return, so a load right after the call finds the complete text.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Opening for reading follows symbolic links, so a link whose target is missing counts as not
// existing.
bool exists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// Builds the name column of a saved line: "level" has 5 characters, gets 29 blanks to fill 34
// columns, and then the tab. resize() would cut a longer name, so this helper fits only names of
// up to 34 characters.
std::string pad(const std::string& name) {
    std::string s = name;
    s.resize(34, ' ');
    return s + "\t";
}

class GamevarsTest : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        // The file is named after the running test, for example gv_FirstLineIsAlwaysSkipped.cfg,
        // so tests of this fixture that run at the same time do not touch each other's file.
        path = std::string("gv_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               ".cfg";
        // Cleared before the test as well as after it, because a run that was aborted never
        // reached its TearDown.
        remove(path.c_str());
        remove((path + ".tmp").c_str());
    }
    void TearDown() override {
        remove(path.c_str());
        remove((path + ".tmp").c_str());
    }
};

TEST_F(GamevarsTest, SaveWritesSortedPaddedLines) {
    CGamevars gv;
    // Set in the order sound, name, level and expected in the order level, name, sound: the file
    // is sorted by name, not by time of creation. An integer is written like any number, with six
    // decimals, a text in quotes and a boolean as a word.
    gv.SetVarB("sound", true);
    gv.SetVarS("name", "Bob");
    gv.SetVarI("level", 3);
    gv.SaveVars(path.c_str());
    EXPECT_EQ("##GV-ascii-1.0.0\n" + pad("level") + "3.000000\n" + pad("name") + "\"Bob\"\n" +
                  pad("sound") + "true\n",
              read_file(path));
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST_F(GamevarsTest, SavedFileReloadsWithTheSameKindsAndValues) {
    {
        // The inner block ends this instance before the second one reads the file, so the values
        // checked below can only have come from the file.
        CGamevars gv;
        gv.SetVarB("sound", true);
        gv.SetVarB("music", false);
        gv.SetVarS("name", "Bob");
        gv.SetVarF("volume", 0.75f);
        gv.SetVarI("level", 3);
        gv.SetVarS("empty", "");  // an empty text is a number on reload
        gv.SaveVars(path.c_str());
    }
    CGamevars gv(path.c_str());
    // A load must leave the instance clean. Were it dirty, the destructor would write the file
    // again after every mere reading.
    EXPECT_FALSE(gv.m_dirty);
    ASSERT_EQ(6, gv.m_vars.Count());
    // m_state tells the kind: 1 is true, 0 is false and -1 marks a setting that is not a boolean,
    // such as the texts below.
    EXPECT_EQ(1, gv.Find("sound")->m_state);
    EXPECT_EQ(0, gv.Find("music")->m_state);
    EXPECT_STREQ("Bob", gv.Find("name")->GetVarS());
    EXPECT_EQ(-1, gv.Find("name")->m_state);
    EXPECT_FLOAT_EQ(0.75f, gv.Find("volume")->GetVarF());
    EXPECT_EQ(3, gv.Find("level")->GetVarI());
    EXPECT_STREQ("", gv.Find("empty")->GetVarS());
    EXPECT_EQ(-1, gv.Find("empty")->m_state);
    EXPECT_FALSE(gv.m_dirty);
}

TEST_F(GamevarsTest, DamagedLinesAreDroppedAndTheRestLoads) {
    // Only the four good lines count. A leading minus, a bare word, an empty line, a number
    // starting with a dot and a name without a value are each dropped. good2 shows that any mix of
    // blanks and tabs may separate name and value.
    write_file(path,
               "##GV-ascii-1.0.0\n"
               "good1 true\n"
               "neg -1.000000\n"
               "word maybe\n"
               "\n"
               "good2 \t 2.500000\n"
               "dot .5\n"
               "good3 \"text\"\n"
               "good4 \"unclosed\n"
               "lonely");
    CGamevars gv(path.c_str());
    EXPECT_EQ(4, gv.m_vars.Count());
    // Find returns null for an unknown name, so the first operand guards the call in the second.
    EXPECT_TRUE(gv.Find("good1") && gv.Find("good1")->GetVarB());
    EXPECT_FLOAT_EQ(2.5f, gv.Find("good2")->GetVarF());
    EXPECT_STREQ("text", gv.Find("good3")->GetVarS());
    // A missing closing quote is forgiven here because the text holds no blank; it then runs to
    // the end of the line. With a blank in it the line is dropped, as DamagedLineCostsOnlyItself
    // shows.
    EXPECT_STREQ("unclosed", gv.Find("good4")->GetVarS());
    EXPECT_EQ(nullptr, gv.Find("neg"));
    EXPECT_EQ(nullptr, gv.Find("lonely"));
}

TEST_F(GamevarsTest, FirstLineIsAlwaysSkipped) {
    // The first line would be a valid setting, yet it is thrown away without being looked at. A
    // file written by hand therefore needs a header line, or it loses its first setting.
    write_file(path, "first 1\nsecond 2\n");
    CGamevars gv(path.c_str());
    EXPECT_EQ(nullptr, gv.Find("first"));
    EXPECT_EQ(2, gv.GetVarI("second", 0));
}

TEST_F(GamevarsTest, LoadReplacesMemoryOnlyWhenTheFileOpens) {
    CGamevars gv;
    gv.SetVarI("kept", 1);
    // The old settings may be dropped only after the file has opened; a missing file must leave
    // them as they are.
    gv.LoadVars("gv_no_such_file.cfg");
    EXPECT_EQ(1, gv.GetVarI("kept", 0));
    write_file(path, "##GV-ascii-1.0.0\nother 2.000000\n");
    gv.LoadVars(path.c_str());
    // Find is used here because GetVarI would create "kept" anew with its default and so hide
    // whether it was gone.
    EXPECT_EQ(nullptr, gv.Find("kept"));
    EXPECT_EQ(2, gv.GetVarI("other", 0));
}

TEST_F(GamevarsTest, GettersCreateMissingSettingsWithTheirDefault) {
    CGamevars gv;
    EXPECT_FALSE(gv.m_dirty);
    // The first call finds nothing, so it creates the setting with 32 and marks the instance
    // dirty. The second call finds that 32 and ignores its own default of 16.
    EXPECT_EQ(32, gv.GetVarI("Displaydepth", 32));
    EXPECT_TRUE(gv.m_dirty);
    EXPECT_EQ(32, gv.GetVarI("Displaydepth", 16));
    EXPECT_STREQ("hi", gv.GetVarS("greeting", "hi"));
    EXPECT_FLOAT_EQ(1.5f, gv.GetVarF("speed", 1.5f));
    EXPECT_FALSE(gv.GetVarB("sound", false));
    // A setting that is not a boolean reads as true.
    EXPECT_TRUE(gv.GetVarB("Displaydepth", false));
    gv.SaveVars(path.c_str());
    // A default that was only asked for reaches the file too, so a first run writes out the
    // settings the program has read.
    EXPECT_NE(std::string::npos, read_file(path).find(pad("Displaydepth") + "32.000000\n"));
}

TEST_F(GamevarsTest, SettersChangeOnlyTheirField) {
    CGamevars gv;
    gv.SetVarS("name", "Bob");
    // A setting holds a text and a number side by side, and SetVarF leaves the text alone. While
    // there is a text, the text is what gets saved, so changing a setting from text to number also
    // takes emptying its text.
    gv.SetVarF("name", 4.0f);  // stays a text in the file
    EXPECT_STREQ("Bob", gv.Find("name")->GetVarS());
    EXPECT_FLOAT_EQ(4.0f, gv.Find("name")->GetVarF());
    gv.SaveVars(path.c_str());
    EXPECT_NE(std::string::npos, read_file(path).find(pad("name") + "\"Bob\"\n"));
}

TEST_F(GamevarsTest, DestructorSavesOnlyADirtyInstanceWithAPath) {
    write_file(path, "##GV-ascii-1.0.0\n");
    {
        CGamevars gv(path.c_str());
        // Creating "a" makes the instance dirty, and the end of the block runs the destructor,
        // which saves to the path given to the constructor. No explicit SaveVars is involved.
        gv.GetVarI("a", 1);
    }
    EXPECT_NE(std::string::npos, read_file(path).find(pad("a") + "1.000000\n"));
    write_file(path, "##GV-ascii-1.0.0\n");
    { CGamevars gv(path.c_str()); }
    EXPECT_EQ("##GV-ascii-1.0.0\n", read_file(path));
}

TEST_F(GamevarsTest, LongNamesAreRefusedAndLongTextsCut) {
    CGamevars gv;
    // 63 characters is the longest name accepted. With 64 the getter hands back the caller's
    // default and the setter does nothing; neither creates a setting or marks the instance dirty.
    std::string name63(63, 'n'), name64(64, 'n');
    EXPECT_EQ(7, gv.GetVarI(name64.c_str(), 7));
    gv.SetVarI(name64.c_str(), 8);
    EXPECT_EQ(0, gv.m_vars.Count());
    EXPECT_FALSE(gv.m_dirty);
    // Texts are treated differently from names: one that is too long is cut to its first 127
    // characters and kept.
    gv.SetVarS(name63.c_str(), std::string(500, 't').c_str());
    ASSERT_EQ(1, gv.m_vars.Count());
    EXPECT_EQ(std::string(127, 't'), gv.Find(name63.c_str())->GetVarS());

    // Built directly, a CVariable cuts the name to 63 characters, so the refusal above is the work
    // of CGamevars. Without it, two long names with the same first 63 characters would meet in one
    // setting.
    CVariable v(name64.c_str(), 1);
    EXPECT_EQ(name63, v.GetName());

    // Of the three lines the one with the 64-character name is dropped and the 300-character text
    // is cut to 127, leaving two settings. "after" proves that reading goes on at the right place
    // behind both long lines.
    write_file(path, "##GV-ascii-1.0.0\n" + name64 + " 1\n" + name63 + " \"" +
                         std::string(300, 'x') + "\"\nafter 2\n");
    gv.LoadVars(path.c_str());
    EXPECT_EQ(2, gv.m_vars.Count());
    EXPECT_EQ(std::string(127, 'x'), gv.Find(name63.c_str())->GetVarS());
    EXPECT_EQ(2, gv.GetVarI("after", 0));
}

TEST_F(GamevarsTest, FailedSaveKeepsThePreviousFile) {
    write_file(path, "##GV-ascii-1.0.0\nold 1.000000\n");
    // A directory in the way of the temporary file makes the save fail.
    std::string tmp = path + ".tmp";
    ASSERT_EQ(0, system(("mkdir " + tmp).c_str()));
    CGamevars gv;
    gv.SetVarI("new", 2);
    gv.SaveVars(path.c_str());
    EXPECT_EQ("##GV-ascii-1.0.0\nold 1.000000\n", read_file(path));
    // With the obstacle gone, the same instance saves again. The failed attempt must not have lost
    // or altered the settings in memory.
    ASSERT_EQ(0, system(("rmdir " + tmp).c_str()));
    gv.SaveVars(path.c_str());
    EXPECT_EQ("##GV-ascii-1.0.0\n" + pad("new") + "2.000000\n", read_file(path));
}

// A settings file that is a symbolic link (a chain of them, a relative or an
// absolute one, or one whose target does not exist yet) stays a link: every
// save replaces the target's content, the temporary file lies beside it.
TEST_F(GamevarsTest, SaveWritesThroughASymbolicLink) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        const char* what;
        // The first link of each case is the settings path itself. A relative target counts from
        // the directory of its link, so gv_links/hop pointing to real.cfg means gv_links/real.cfg.
        std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
        const char* target;
        bool target_exists;
    } cases[] = {
        {"relative", {{path, "gv_links/real.cfg"}}, "gv_links/real.cfg", true},
        {"absolute", {{path, std::string(cwd) + "/gv_links/real.cfg"}}, "gv_links/real.cfg", true},
        {"chain", {{path, "gv_links/hop"}, {"gv_links/hop", "real.cfg"}}, "gv_links/real.cfg", true},
        {"dangling", {{path, "gv_links/new.cfg"}}, "gv_links/new.cfg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, system("rm -rf gv_links && mkdir gv_links"));
        if (c.target_exists) write_file(c.target, "##GV-ascii-1.0.0\nold 1.000000\n");
        for (const auto& l : c.links) {
            // symlink() fails when the name is already taken, so it is freed first.
            remove(l.first.c_str());
            ASSERT_EQ(0, symlink(l.second.c_str(), l.first.c_str()));
        }
        // Two saves from fresh instances: the second starts from what the first left behind. In
        // the dangling case the target exists only from the first save on.
        for (int value : {2, 3}) {
            CGamevars gv;
            gv.SetVarI("new", value);
            gv.SaveVars(path.c_str());
            struct stat st;
            // lstat() looks at the link itself. stat() would follow it and could not tell a kept
            // link from a regular file put in its place.
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ("##GV-ascii-1.0.0\n" + pad("new") + std::to_string(value) + ".000000\n", read_file(c.target));
            EXPECT_FALSE(exists(std::string(c.target) + ".tmp"));
            EXPECT_FALSE(exists(path + ".tmp"));
        }
        CGamevars back;
        back.LoadVars(path.c_str());
        EXPECT_EQ(3, back.GetVarI("new", 0));
        remove(path.c_str());
    }
    ASSERT_EQ(0, system("rm -rf gv_links"));
}

TEST_F(GamevarsTest, UnwritablePathIsSilentlyIgnored) {
    CGamevars gv;
    gv.SetVarI("x", 1);
    // The save neither throws nor creates the missing directory. The instance was built without a
    // path, so its destructor does not try again either.
    gv.SaveVars("no_such_dir/zq58.cfg");
    EXPECT_FALSE(exists("no_such_dir/zq58.cfg"));
}

}  // namespace

// Each damaged line costs only its own setting: the settings before and after
// it load, the line is named in the log with its number, and a save keeps
// every setting that was read.
TEST_F(GamevarsTest, DamagedLineCostsOnlyItself) {
    struct Case {
        const char* what;
        std::string line;
        std::string reason;  // in the log line; empty: the line loads
    };
    // The case with a zero byte passes its length of 7, since a string built from the literal
    // alone would end at that byte after "BE".
    const std::vector<Case> cases = {
        {"missing value", "BEST", "no value"},
        {"missing value, blanks after the name", "BEST   \t ", "no value"},
        {"extra words", "BEST 3 4", "extra words"},
        {"extra words after a quoted text", "NAME \"Bob\" x", "extra words"},
        {"unclosed quoted text with a blank", "NAME \"Bob Smith", "extra words"},
        {"a value of no kind", "BEST many", "no boolean, number or quoted text"},
        {"a very long line", "NAME \"" + std::string(20000, 'x') + "\"", "line too long"},
        {"binary bytes", std::string("BE\0ST 3", 7), "binary bytes"},
        {"binary bytes in a text", "NAME \"a\x01\x02\"", "binary bytes"},
        {"name of 64 characters", std::string(64, 'n') + " 1", "name too long"},
    };
    const std::string before = "##GV-ascii-1.0.0\nAAA 1.000000\nMUSIC true\n";
    const std::string after = "REACHED 3.000000\nZZZ \"last\"";  // no final line feed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, before + c.line + "\n" + after);
        std::string log = path + ".log";
        remove(log.c_str());
        // CDebug::m_filename is shared by the whole program. It points to this case's own log only
        // while the file loads and is put back before the first check, so other tests keep their
        // log.
        char saved[sizeof CDebug::m_filename];
        strcpy(saved, CDebug::m_filename);
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", log.c_str());
        CGamevars gv(path.c_str());
        strcpy(CDebug::m_filename, saved);
        // AAA, MUSIC, REACHED and ZZZ. A fifth setting would mean that part of the damaged line
        // was taken in.
        EXPECT_EQ(4, gv.m_vars.Count());
        EXPECT_EQ(1, gv.GetVarI("AAA", 0));
        EXPECT_TRUE(gv.GetVarB("MUSIC", false));
        EXPECT_EQ(3, gv.GetVarI("REACHED", 0));
        EXPECT_STREQ("last", gv.GetVarS("ZZZ", ""));
        std::string text = read_file(log);
        EXPECT_NE(text.find(path + ":4: setting skipped"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        remove(log.c_str());
        // The next save writes every setting that was read.
        gv.SaveVars(path.c_str());
        CGamevars back(path.c_str());
        EXPECT_EQ(4, back.m_vars.Count());
        EXPECT_STREQ("last", back.GetVarS("ZZZ", ""));
    }
}

// A quoted text may hold blanks: it runs to the closing quote at the end of
// its line, and saving and loading it gives it back whole.
TEST_F(GamevarsTest, QuotedTextWithBlanksLoadsWhole) {
    // The last quote of the line closes the text, so the quotes around hi belong to the value.
    // Blanks inside the quotes are kept, while blanks and the carriage return behind the closing
    // quote are ignored.
    write_file(path, "##GV-ascii-1.0.0\nNAME \"Bob  Smith\"  \r\nNEXT 2\r\nQ \"say \"hi\"\"\n");
    CGamevars gv(path.c_str());
    EXPECT_STREQ("Bob  Smith", gv.GetVarS("NAME", ""));
    EXPECT_STREQ("say \"hi\"", gv.GetVarS("Q", ""));
    EXPECT_EQ(2, gv.GetVarI("NEXT", 0));
    gv.SetVarS("OTHER", "a b c");
    gv.SaveVars(path.c_str());
    CGamevars back(path.c_str());
    // NAME, NEXT and Q from the first file plus the new OTHER.
    EXPECT_EQ(4, back.m_vars.Count());
    EXPECT_STREQ("Bob  Smith", back.GetVarS("NAME", ""));
    EXPECT_STREQ("a b c", back.GetVarS("OTHER", ""));
}
