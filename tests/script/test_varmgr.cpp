// Script variables: message forms, conditions, random expressions, the
// substitution for the root, failure reports and the buffer limits.
#include <cmath>
#include <fstream>
#include <string>

#include "script_fixture.h"

using namespace scripttest;

namespace {

// Runs a variable manager against the fixture's root. What the manager routes onward shows up in
// root.received, and its failure reports show up in traces().
class VarMgrTest : public RootFixture {
protected:
    CVarMgr vm;
    void SetUp() override {
        RootFixture::SetUp();
        // The root must be set up before the manager is attached to it. With both lines done, the
        // root can replace %x% in scripts, and a stored "varmgr." message finds its way back to
        // vm.
        root.vars = &vm;
        CRoot::AddGlobalObject(&vm);
    }
    // Expects 1 even for messages that fail: the return value says only that the message belonged
    // to the manager. Whether it succeeded is read from traces().
    void send(const std::vector<std::string>& msgs) {
        for (auto& m : msgs) EXPECT_EQ(1, vm.Message(m.c_str())) << m;
    }
    std::string text(const char* name) {
        CVarItem* v = vm.FindVariable(name);
        // The marker keeps a missing variable apart from one with an empty text.
        return v ? v->m_text : "<missing>";
    }
    float number(const char* name) {
        CVarItem* v = vm.FindVariable(name);
        // NAN compares unequal to everything, so a missing variable fails the number check.
        return v ? v->m_number : NAN;
    }
};

struct FormCase {
    std::vector<std::string> msgs;
    const char* name;
    const char* text;
    float number;
};

TEST_F(VarMgrTest, MessageFormsGiveTextAndNumber) {
    // Text and number live side by side: "12abc" has the number 12, and the quoted text given to x
    // leaves the earlier 5 in place. += writes six decimals, while ++ and -- work on whole
    // numbers: 15.000000 becomes 16, 2.9 becomes 3, and 1e20 stops at 2147483647. On texts, +=
    // appends and -= cuts out one match, so Bobby minus ob is Bby. A variable's name on the right
    // stands for its value.
    const FormCase cases[] = {
        {{"varmgr.lives=3"}, "lives", "3", 3},
        {{"varmgr.lives=3", "varmgr.lives--"}, "lives", "2", 2},
        {{"varmgr.score=5", "varmgr.score+=10"}, "score", "15.000000", 15},
        {{"varmgr.score=5", "varmgr.score+=10", "varmgr.score++"}, "score", "16", 16},
        {{"varmgr.score=10", "varmgr.score-=2.5"}, "score", "7.500000", 7.5f},
        {{"varmgr.name=Bob", "varmgr.name+=by"}, "name", "Bobby", 0},
        {{"varmgr.name=Bob", "varmgr.name+=by", "varmgr.name-=ob"}, "name", "Bby", 0},
        {{"varmgr.name=Bob", "varmgr.name-=zz"}, "name", "Bob", 0},
        {{"varmgr.x=5", "varmgr.x=\"hello world\""}, "x", "hello world", 5},
        {{"varmgr.x=\"open"}, "x", "open", 0},
        {{"varmgr.x=abc  \t"}, "x", "abc", 0},
        {{"varmgr.x=a=b"}, "x", "a=b", 0},
        {{"varmgr.x=12abc"}, "x", "12abc", 12},
        {{"varmgr.my var=1"}, "my var", "1", 1},
        {{"varmgr.a=5", "varmgr.b=7", "varmgr.a=b"}, "a", "7", 7},
        {{"varmgr.a=5", "varmgr.a=a"}, "a", "a", 5},
        {{"varmgr.a=5", "varmgr.b+=a"}, "b", "5.000000", 5},
        {{"varmgr.t=ab", "varmgr.u=cd", "varmgr.t+=u"}, "t", "abcd", 0},
        {{"varmgr.fresh++"}, "fresh", "1", 1},
        {{"varmgr.fresh--"}, "fresh", "-1", -1},
        {{"varmgr.f=2.9", "varmgr.f++"}, "f", "3", 3},
        {{"varmgr.big=1e20", "varmgr.big++"}, "big", "2147483647", 2147483647.0f},
        {{"varmgr.t=x", "varmgr.t+=\"y"}, "t", "x\"y", 0},
        {{"varmgr.t=\"ab\"", "varmgr.t-=a"}, "t", "b", 0},
    };
    for (const auto& c : cases) {
        // Variables outlive a case, so they are cleared first; a leftover named "b" would change
        // what "varmgr.a=b" means.
        vm.MessageClear("clear");
        send(c.msgs);
        SCOPED_TRACE(c.msgs.back());
        EXPECT_EQ(c.text, text(c.name));
        EXPECT_FLOAT_EQ(c.number, number(c.name));
    }
    EXPECT_TRUE(traces().empty());
}

TEST_F(VarMgrTest, CopiesAreValuesNotLinks) {
    // The value is taken when b is assigned, so the later change of a does not reach it.
    send({"varmgr.a=1", "varmgr.b=a", "varmgr.a=2"});
    EXPECT_EQ("1", text("b"));
}

TEST_F(VarMgrTest, OnlyItsOwnMessages) {
    // A result of 0 leaves the message to others. The prefix has to stand at the very start and
    // include its dot.
    EXPECT_EQ(0, vm.Message("varmgr"));
    EXPECT_EQ(0, vm.Message("var.x=1"));
    EXPECT_EQ(0, vm.Message("layer.varmgr.x=1"));
    EXPECT_EQ(0, vm.m_vars.Count());
}

TEST_F(VarMgrTest, ClearForms) {
    // "clear Stack" is accepted but leaves the variables alone. "cleared++", on the other hand,
    // empties everything, because only the start of the word is compared; a variable whose name
    // starts with "clear" cannot be counted up this way.
    send({"varmgr.a=1", "varmgr.b=2", "varmgr.clear Stack"});
    EXPECT_EQ(2, vm.m_vars.Count());
    send({"varmgr.cleared++"});
    EXPECT_EQ(0, vm.m_vars.Count());
    send({"varmgr.a=1", "varmgr.clear ALL"});
    EXPECT_EQ(0, vm.m_vars.Count());
}

TEST_F(VarMgrTest, RunDispatchesStoredMessageAtOnce) {
    // A bare name runs the text stored in that variable as a message. It reaches the root within
    // the call and is not put on the queue.
    send({"varmgr.greet=\"out.hello world\"", "varmgr.greet"});
    EXPECT_EQ(std::vector<std::string>{"out.hello world"}, root.received);
    EXPECT_TRUE(posted().empty());

    send({"varmgr.nosuch"});
    EXPECT_TRUE(traced("CVarMgr()\nVariable not found\nMessage=varmgr.nosuch"));
    EXPECT_EQ(1u, root.received.size());
}

TEST_F(VarMgrTest, RunOfAMessageThatClearsTheVariables) {
    // The stored text is routed while the variable holding it is deleted.
    send({"varmgr.wipe=varmgr.clear", "varmgr.wipe"});
    EXPECT_EQ(0, vm.m_vars.Count());
    // The same holds for a condition: the branch is routed while the variables it compared
    // disappear, and the ELSE part must still not run.
    send({"varmgr.x=1", "varmgr.IF x=1 THEN varmgr.clear ELSE out.no"});
    EXPECT_EQ(0, vm.m_vars.Count());
    EXPECT_TRUE(root.received.empty());
}

// The setup messages run first, then the condition; expect lists what the root receives, and an
// empty list means that no branch was sent.
struct IfCase {
    std::vector<std::string> setup;
    const char* condition;
    std::vector<std::string> expect;
};

TEST_F(VarMgrTest, Conditions) {
    // A single = asks whether the left text contains the right one, so 10 and 21 both match 1. ==
    // compares the whole value. An unknown name makes != true but = and < false. Words are
    // compared as texts, so bob comes before carl, and a<b compares the two variables' values. AND
    // may be left out between conditions, and ELSE works without THEN. Blanks around a branch are
    // cut off.
    const IfCase cases[] = {
        {{"varmgr.level=1"}, "varmgr.IF level=1 THEN out.a", {"out.a"}},
        {{"varmgr.level=10"}, "varmgr.IF level=1 THEN out.a", {"out.a"}},
        {{"varmgr.level=21"}, "varmgr.IF level=1 THEN out.a", {"out.a"}},
        {{"varmgr.level=2"}, "varmgr.IF level=1 THEN out.a", {}},
        {{"varmgr.level=2"}, "varmgr.IF level==2 THEN out.a", {"out.a"}},
        {{"varmgr.level=2"}, "varmgr.IF level!=1 THEN out.a", {"out.a"}},
        {{"varmgr.x=3", "varmgr.y=1"}, "varmgr.IF x>2 AND y>2 THEN out.a", {}},
        {{"varmgr.x=3", "varmgr.y=1"}, "varmgr.IF x>2 AND y>2 THEN out.a ELSE out.b", {"out.b"}},
        {{"varmgr.x=3", "varmgr.y=3"}, "varmgr.IF x>2 AND y>2 THEN out.a ELSE out.b", {"out.a"}},
        {{"varmgr.x=3", "varmgr.y=3"}, "varmgr.IF x>2 y>=3 THEN out.a", {"out.a"}},
        {{"varmgr.x=3"}, "varmgr.IF x<=3 THEN out.a", {"out.a"}},
        {{"varmgr.x=3"}, "varmgr.IF x<3 THEN out.a", {}},
        {{"varmgr.x=3"}, "varmgr.IF x>=4 THEN out.a ELSE out.b", {"out.b"}},
        {{}, "varmgr.IF nosuch!=1 THEN out.a", {"out.a"}},
        {{}, "varmgr.IF nosuch=1 THEN out.a", {}},
        {{}, "varmgr.IF nosuch<1 THEN out.a ELSE out.b", {"out.b"}},
        {{"varmgr.n=bob"}, "varmgr.IF n<carl THEN out.a", {"out.a"}},
        {{"varmgr.n=bob"}, "varmgr.IF n>carl THEN out.a", {}},
        {{"varmgr.a=5", "varmgr.b=7"}, "varmgr.IF a<b THEN out.a", {"out.a"}},
        {{"varmgr.x=3"}, "varmgr.IF x=3 THEN out.a  \t ELSE out.b", {"out.a"}},
        {{"varmgr.x=3"}, "varmgr.IF x=4 THEN out.a ELSE   out.b c", {"out.b c"}},
        {{"varmgr.x=3"}, "varmgr.IF  \tx=3 THEN out.a", {"out.a"}},
        {{"varmgr.x=3"}, "varmgr.IF x=3", {}},
        {{"varmgr.x=3"}, "varmgr.IF x=3 ELSE out.b", {"out.b"}},
    };
    for (const auto& c : cases) {
        vm.MessageClear("clear");
        // Clearing the variables does not touch the root's record, so it is emptied separately.
        root.received.clear();
        send(c.setup);
        send({c.condition});
        EXPECT_EQ(c.expect, root.received) << c.condition;
    }
    EXPECT_TRUE(traces().empty());
}

TEST_F(VarMgrTest, ConditionBranchesChangeVariables) {
    // Branches may be messages to the manager itself. With lives at 0 the first one sets "over";
    // with 2 the other counts down to 1 and "over" is never created.
    send({"varmgr.lives=0", "varmgr.IF lives<1 THEN varmgr.over=1 ELSE varmgr.lives--"});
    EXPECT_EQ("1", text("over"));
    vm.MessageClear("clear");
    send({"varmgr.lives=2", "varmgr.IF lives<1 THEN varmgr.over=1 ELSE varmgr.lives--"});
    EXPECT_EQ("1", text("lives"));
    EXPECT_EQ(nullptr, vm.FindVariable("over"));
}

TEST_F(VarMgrTest, FailuresAreTracedWithTheirText) {
    // "lives" without an operator is no condition, so neither branch runs and the variable keeps
    // its value.
    send({"varmgr.lives=3", "varmgr.IF lives THEN out.a"});
    EXPECT_TRUE(traced("CVarMgr()\nSyntax error\nMessage=varmgr.IF lives THEN out.a"));
    EXPECT_TRUE(root.received.empty());
    EXPECT_EQ("3", text("lives"));

    // Called directly, MessageIF lets the error out as a C string; through Message the same kind
    // of failure ends in a trace. EXPECT_THROW checks only the type, so the text is caught
    // separately below.
    EXPECT_THROW(vm.MessageIF("IF"), const char*);
    try {
        vm.MessageIF("IF");
    } catch (const char* e) {
        EXPECT_STREQ("syntax error", e);
    }

    send({"varmgr.r=RAND_X"});
    EXPECT_TRUE(traced("CVarMgr()\nSyntax Error\nMessage=varmgr.r=RAND_X"));
}

TEST_F(VarMgrTest, RandomExpressions) {
    char buf[256];
    for (int i = 0; i < 200; i++) {
        // TranslateVar replaces the expression in the buffer with its result, so each call needs a
        // fresh copy. The upper bound of RAND_I is excluded: 1 and 7 give 1 to 6, in either order,
        // and a single 5 gives 0 to 4. RAND_P includes both 0 and 100.
        strcpy(buf, "RAND_I 1 7");
        ASSERT_EQ(1, vm.TranslateVar(buf));
        int v = atoi(buf);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
        strcpy(buf, "RAND_I 7 1");
        vm.TranslateVar(buf);
        EXPECT_GE(atoi(buf), 1);
        EXPECT_LE(atoi(buf), 6);
        strcpy(buf, "RAND_I 5");
        vm.TranslateVar(buf);
        EXPECT_GE(atoi(buf), 0);
        EXPECT_LE(atoi(buf), 4);
        strcpy(buf, "RAND_P");
        vm.TranslateVar(buf);
        EXPECT_GE(atoi(buf), 0);
        EXPECT_LE(atoi(buf), 100);
        strcpy(buf, "RAND_B");
        vm.TranslateVar(buf);
        EXPECT_TRUE(strcmp(buf, "true") == 0 || strcmp(buf, "false") == 0) << buf;
    }
    // Equal bounds give that number, while a single bound of 0 or below gives 0. The last entry
    // spans 2147483647 + 2147483648 = 4294967295, more than an int holds; its result is random, so
    // a null text means that only the return value is checked.
    const std::pair<const char*, const char*> fixed[] = {
        {"RAND_I 4 4", "4"}, {"RAND_I 0", "0"}, {"RAND_I -3", "0"}, {"RAND_Ixyz 9 9", "9"},
        {"RAND_I -2147483648 2147483647", nullptr},
    };
    for (auto& f : fixed) {
        strcpy(buf, f.first);
        EXPECT_EQ(1, vm.TranslateVar(buf));
        if (f.second) {
            EXPECT_STREQ(f.second, buf);
        }
    }
    // Behind "RAND_" an unknown or missing letter is an error. "RANDOM" lacks the underscore, so
    // it is looked up as an ordinary name and gives 0.
    strcpy(buf, "RAND_X");
    EXPECT_THROW(vm.TranslateVar(buf), const char*);
    strcpy(buf, "RAND_");
    EXPECT_THROW(vm.TranslateVar(buf), const char*);
    strcpy(buf, "RANDOM");
    EXPECT_EQ(0, vm.TranslateVar(buf));
}

TEST_F(VarMgrTest, TranslateVarIsExactAndCaseSensitive) {
    send({"varmgr.Score=12"});
    char buf[256] = "Score";
    EXPECT_EQ(1, vm.TranslateVar(buf));
    EXPECT_STREQ("12", buf);
    // Another case or a trailing blank makes it a different name. The call then returns 0 and
    // leaves the buffer as it was.
    strcpy(buf, "score");
    EXPECT_EQ(0, vm.TranslateVar(buf));
    EXPECT_STREQ("score", buf);
    strcpy(buf, "Score ");
    EXPECT_EQ(0, vm.TranslateVar(buf));
}

TEST_F(VarMgrTest, RootSubstitutesVariablesInScripts) {
    char script[] =
        "varmgr.x=5\n"
        "out.%x%\n"
        "varmgr.IF x=5 THEN out.yes\n"
        "out.%nosuch% %x%\n"
        "out.last";
    // Each line sees the variables set by the lines before it. One unknown name leaves its whole
    // line unreplaced, the known %x% included. The last line has no line feed and is not run, so
    // "out.last" is not expected.
    root.ExecuteMemory(script, script + strlen(script), nullptr);
    std::vector<std::string> expect = {"out.5", "out.yes", "out.%nosuch% %x%"};
    EXPECT_EQ(expect, root.received);
}

TEST_F(VarMgrTest, LimitsRefuseDeterministically) {
    // 255 characters is the longest name and also the longest value in one assignment. Anything
    // longer is refused as a whole, never cut, so a variable keeps its old value.
    std::string longname(256, 'n');
    send({"varmgr." + longname + "=1"});
    EXPECT_EQ(0, vm.m_vars.Count());
    EXPECT_TRUE(traced("CVarMgr()\nutil::string too long\nMessage=varmgr." + longname + "=1"));

    std::string name255(255, 'n');
    send({"varmgr." + name255 + "=1"});
    EXPECT_EQ("1", text(name255.c_str()));

    std::string longvalue(256, 'v');
    send({"varmgr.v=old", "varmgr.v=" + longvalue});
    EXPECT_EQ("old", text("v"));
    send({"varmgr.v=" + std::string(255, 'v')});
    EXPECT_EQ(std::string(255, 'v'), text("v"));

    // Appending grows a text up to 1023 characters, never further.
    std::string piece(200, 'p');
    send({"varmgr.t=x"});
    for (int i = 0; i < 10; i++) send({"varmgr.t+=" + piece});
    // The first five pieces make 1 + 5 * 200 = 1001 characters. A sixth would make 1201, over the
    // limit, and is left out entirely instead of being added in part.
    EXPECT_EQ(1 + 5 * 200u, text("t").size());

    // Too long to be substituted into the root's 256-byte buffer.
    char buf[256] = "t";
    EXPECT_EQ(0, vm.TranslateVar(buf));
    EXPECT_STREQ("t", buf);
    // ... but it can be copied, compared and cut.
    send({"varmgr.u=t"});
    EXPECT_EQ(text("t"), text("u"));
    // A single = looks for the right text inside the left one, so the long text matches by its
    // first characters.
    send({"varmgr.IF t=xppp THEN out.yes"});
    EXPECT_EQ(std::vector<std::string>{"out.yes"}, root.received);
    // Removes one occurrence only, leaving 1 + 4 * 200 = 801 characters.
    send({"varmgr.t-=" + piece});
    EXPECT_EQ(1 + 4 * 200u, text("t").size());

    // The limit also holds for a name inside a condition; the message ends in a trace and no
    // branch is sent.
    std::string longtoken = "varmgr.IF " + std::string(300, 'x') + "=1 THEN out.no";
    send({longtoken});
    EXPECT_TRUE(traced("CVarMgr()\nutil::string too long\nMessage=" + longtoken));
}

TEST_F(VarMgrTest, SelfRunningVariablesStopAtTheNestingLimit) {
    // Running "loop" sends the message that runs "loop", each call inside the one before. The
    // nesting limit ends this with a trace before the stack runs out.
    send({"varmgr.loop=varmgr.loop", "varmgr.loop"});
    EXPECT_TRUE(traced("CVarMgr()\nmessage nesting too deep\nMessage=varmgr.loop"));
    // The same through a condition and a second variable.
    traces().clear();
    send({"varmgr.n=0", "varmgr.chain=\"varmgr.IF n>=0 THEN varmgr.again\"",
          "varmgr.again=\"varmgr.chain\"", "varmgr.chain"});
    ASSERT_FALSE(traces().empty());
    // Three different messages take turns in this circle, so the check leaves open which of them
    // meets the limit and compares only the common start.
    EXPECT_EQ(0u, traces()[0].find("CVarMgr()\nmessage nesting too deep\nMessage=varmgr."));
    // Nothing stays nested: the manager works as before.
    send({"varmgr.after=1", "varmgr.IF after=1 THEN out.ok"});
    EXPECT_EQ(std::vector<std::string>{"out.ok"}, root.received);
}


// STORE and RESTORE: script variables kept in the persistent settings, whose
// file is written at once so that the next state's reload finds them.
class PersistentVarsTest : public VarMgrTest {
protected:
    // Built without a path, so its destructor writes nothing; a file found by these tests was
    // written by STORE.
    CGamevars settings;
    std::string path = "varmgr_persistent.cfg";
    void SetUp() override {
        VarMgrTest::SetUp();
        remove(path.c_str());
        // From here on, STORE and RESTORE work on these settings, and the path tells STORE which
        // file to write.
        vm.SetPersistent(&settings, path.c_str());
    }
    void TearDown() override {
        remove(path.c_str());
        VarMgrTest::TearDown();
    }
};

TEST_F(PersistentVarsTest, StoredValuesSurviveAReloadOfTheFile) {
    // STORE copies the named variable into the settings and saves them within the same message.
    // Extra blanks around the name, as with HALF, are ignored.
    send({"varmgr.BEST=1250", "varmgr.NAME=Ada", "varmgr.STORE BEST", "varmgr.STORE NAME", "varmgr.NEG=-3",
          "varmgr.STORE NEG", "varmgr.HALF=2.5", "varmgr.STORE  HALF "});
    // A second instance that knows only the file, so a value kept merely in memory would be
    // missing here.
    CGamevars reread;
    reread.LoadVars(path.c_str());
    ASSERT_NE(nullptr, reread.Find("BEST"));
    EXPECT_EQ(1250, reread.GetVarI("BEST", 0));
    EXPECT_STREQ("Ada", reread.GetVarS("NAME", ""));
    EXPECT_STREQ("-3", reread.GetVarS("NEG", ""));  // a minus sign would not load as a number
    EXPECT_FLOAT_EQ(2.5f, reread.GetVarF("HALF", 0));

    // A fresh manager over the reloaded settings gets the same texts back.
    CVarMgr other;
    // RESTORE reads from the settings object alone, so no path is needed.
    other.SetPersistent(&reread, nullptr);
    for (const char* m : {"varmgr.RESTORE BEST", "varmgr.RESTORE NAME", "varmgr.RESTORE NEG", "varmgr.RESTORE HALF"})
        other.Message(m);
    // RESTORE sets both text and number. A whole number comes back without decimals, 2.5 comes
    // back as 2.500000, and -3, kept as a text, regains its number.
    EXPECT_STREQ("1250", other.FindVariable("BEST")->m_text);
    EXPECT_FLOAT_EQ(1250, other.FindVariable("BEST")->m_number);
    EXPECT_STREQ("Ada", other.FindVariable("NAME")->m_text);
    EXPECT_FLOAT_EQ(-3, other.FindVariable("NEG")->m_number);
    EXPECT_STREQ("2.500000", other.FindVariable("HALF")->m_text);
}

TEST_F(PersistentVarsTest, RestoreKeepsTheDefaultWithoutASetting) {
    // Without a setting, RESTORE neither changes nor creates the variable. A script can therefore
    // set its default first and restore afterwards.
    send({"varmgr.BEST=0", "varmgr.RESTORE BEST", "varmgr.RESTORE FRESH"});
    EXPECT_EQ("0", text("BEST"));
    EXPECT_EQ(nullptr, vm.FindVariable("FRESH"));
    settings.SetVarB("SOUND", true);
    send({"varmgr.RESTORE SOUND"});
    EXPECT_EQ("true", text("SOUND"));
}

TEST_F(PersistentVarsTest, AKindChangesWithTheStoredValue) {
    send({"varmgr.X=abc", "varmgr.STORE X", "varmgr.X=7", "varmgr.STORE X"});
    // Storing a number has to empty the old text. As long as a text remains, it is the text that
    // gets saved, and the 7 would never reach the file.
    EXPECT_STREQ("", settings.Find("X")->m_text);
    // X is emptied first, so the 7 can only have come from the settings.
    send({"varmgr.X=\"\"", "varmgr.RESTORE X"});
    EXPECT_EQ("7", text("X"));
}

TEST_F(PersistentVarsTest, WhatTheFileCannotHoldIsRefused) {
    // A text with a blank, an unknown variable, no name, an empty text and a name of 64
    // characters: each is turned down before the settings change, so no file is written either.
    send({"varmgr.T=\"two words\"", "varmgr.STORE T", "varmgr.STORE MISSING", "varmgr.STORE ", "varmgr.E=\"\"",
          "varmgr.STORE E", "varmgr.STORE " + std::string(64, 'n')});
    EXPECT_TRUE(traced("CVarMgr()\nnot storable\nMessage=varmgr.STORE T"));
    EXPECT_TRUE(traced("CVarMgr()\nVariable not found\nMessage=varmgr.STORE MISSING"));
    EXPECT_TRUE(traced("CVarMgr()\nnot storable\nMessage=varmgr.STORE E"));
    EXPECT_EQ(0, settings.m_vars.Count());
    EXPECT_FALSE(std::ifstream(path).good());

    // This manager has no settings and no variable T. The trace names the missing settings, so
    // that is checked before the variable is looked up.
    CVarMgr bare;
    bare.Message("varmgr.STORE T");
    EXPECT_TRUE(traced("CVarMgr()\nno persistent settings\nMessage=varmgr.STORE T"));
}

}  // namespace
