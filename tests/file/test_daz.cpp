// The daz program: pack, list, extract, check, deterministic output, and
// extraction that never leaves its folder.
#include <sys/stat.h>
#include <unistd.h>

#include "filetest.h"

namespace {

// Runs the daz program through the shell and returns its exit status. The text of args goes into
// the command line unquoted, so paths must hold no spaces or shell characters. Standard error is
// merged into the same pipe, so out receives listings and error messages alike.
int Daz(const std::string& args, std::string* out = nullptr) {
    std::string cmd = std::string(DAZ_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    // The loop above has drained the pipe to its end, so the child cannot hang on a full one.
    // pclose then waits for it and gives a wait status, not yet an exit code.
    int st = pclose(p);
    if (out) *out = text;
    // A program killed by a signal gives -1, which no expected status of 0, 1 or 2 can match.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A missing file and an empty one both give an empty vector; where the difference matters the
// tests use Exists or stat.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    // An int, because EOF must stay distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
    fclose(f);
    return v;
}

// lstat does not follow links, so even a link that leads nowhere counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(Daz, PackListExtractCheck) {
    std::string dir = TestDir();
    std::string src = dir + "src/";
    ASSERT_EQ(system(("mkdir -p " + src + "gp2x-data/startup " + src + "gfx").c_str()), 0);
    WriteFile(src + "gp2x-data/startup/state.cfg", TextData(30000, 1));
    // Noise does not compress, so this member has to end up stored, while the text above deflates.
    WriteFile(src + "gfx/a.png", NoiseData(40000, 2));
    WriteFile(src + "gfx/empty", {});
    WriteFile(src + "a.txt", Bytes("a"));

    ASSERT_EQ(Daz("pack " + src + " " + dir + "one.daz"), 0);
    ASSERT_EQ(Daz("pack " + src + " " + dir + "two.daz"), 0);
    EXPECT_EQ(ReadFile(dir + "one.daz"), ReadFile(dir + "two.daz")); // byte for byte

    std::string out;
    EXPECT_EQ(Daz("list " + dir + "one.daz", &out), 0);
    // Sorted names, the smaller method for each.
    size_t a = out.find(" a.txt"), e = out.find(" gfx/a.png"), s = out.find(" gp2x-data/startup/state.cfg");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, e);
    EXPECT_LT(e, s);
    // Equal sizes before and after show that the noise was kept as it is. For the text only the
    // unpacked 30000 is matched, which leaves the deflated size free.
    EXPECT_NE(out.find("     40000      40000 store"), std::string::npos) << out;
    EXPECT_NE(out.find("     30000 "), std::string::npos);
    EXPECT_NE(out.find("deflate"), std::string::npos);

    EXPECT_EQ(Daz("check " + dir + "one.daz", &out), 0) << out;
    EXPECT_EQ(Daz("extract " + dir + "one.daz " + dir + "out", &out), 0) << out;
    // diff -r ends with 0 only when both trees hold the same names and contents, so lost, extra
    // and altered files all fail here, the empty one included.
    EXPECT_EQ(system(("diff -r " + src + " " + dir + "out").c_str()), 0);

    // The plain archive is a zip file of the restricted layout.
    std::vector<uint8_t> plain;
    std::string err;
    ASSERT_TRUE(daz_Load(dir + "one.daz", plain, err)) << err;
    std::vector<daz_Entry> entries;
    EXPECT_TRUE(daz_ReadDirectory(plain, entries, err)) << err;
    // Four files were written; their folders get no entries of their own.
    EXPECT_EQ(entries.size(), 4u);

    // A command that fails ends with 1, an unknown command with 2.
    EXPECT_EQ(Daz("pack " + dir + "nowhere " + dir + "x.daz"), 1);
    EXPECT_EQ(Daz("frobnicate"), 2);
    EXPECT_EQ(Daz("list " + dir + "nothing.daz"), 1);
}

TEST(Daz, MusicIsStoredSoItCanSeek) {
    // Ogg pages repeat their "OggS" headers, so deflate saves a little; the
    // member must stay seekable all the same.
    std::vector<uint8_t> ogg;
    for (int i = 0; i < 50; i++) {
        // A different seed for each page keeps the noise from repeating, so the headers alone give
        // deflate something to save: 50 times 14 bytes.
        std::vector<uint8_t> page = NoiseData(4000, (uint32_t)i);
        const char* head = "OggS\0\2\0\0\0\0\0\0\0\0";
        // The header contains zero bytes, so its length of 14 is given by hand below; strlen would
        // stop after "OggS".
        page.insert(page.begin(), head, head + 14);
        ogg.insert(ogg.end(), page.begin(), page.end());
    }
    std::vector<uint8_t> plain = BuildPlain({{"music/a.ogg", ogg}, {"music/b.OGG", ogg}, {"x.bin", ogg}});
    std::vector<daz_Entry> entries;
    std::string err;
    ASSERT_TRUE(daz_ReadDirectory(plain, entries, err)) << err;
    // Methods 0 and 8 are the zip format's numbers for stored and deflated. The second name shows
    // that the case of the extension does not matter.
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[1].method, 0);
    EXPECT_EQ(entries[2].method, 8); // the same bytes under another name deflate
}

TEST(Daz, CheckFindsDamage) {
    std::string dir = TestDir();
    std::vector<uint8_t> plain = BuildPlain({{"a.bin", NoiseData(1000, 3)}, {"b.txt", TextData(9000, 4)}});
    std::vector<daz_Entry> entries;
    std::string err;
    ASSERT_TRUE(daz_ReadDirectory(plain, entries, err));
    // A flipped byte inside a stored member: layout fine, CRC wrong.
    std::vector<uint8_t> bad = plain;
    // data is the member's offset in the plain archive, so 500 lands in the middle of its 1000
    // bytes and leaves the directory intact.
    bad[entries[0].data + 500] ^= 1;
    WriteFile(dir + "bad.daz", Scrambled(bad));
    std::string out;
    EXPECT_EQ(Daz("check " + dir + "bad.daz", &out), 1);
    EXPECT_NE(out.find("a.bin: CRC-32 mismatch"), std::string::npos) << out;
    // Names the engine cannot reach, and duplicates.
    WriteFile(dir + "names.daz",
              Scrambled(BuildPlain({{"x/../y", Bytes("1")}, {"d", Bytes("2")}, {"d", Bytes("3")}})));
    EXPECT_EQ(Daz("check " + dir + "names.daz", &out), 1);
    EXPECT_NE(out.find("x/../y: the engine cannot name"), std::string::npos) << out;
    EXPECT_NE(out.find("d: listed twice"), std::string::npos) << out;
    // A wrong key or a truncated file.
    std::vector<uint8_t> cut = Scrambled(plain);
    cut.resize(cut.size() - 3);
    WriteFile(dir + "cut.daz", cut);
    EXPECT_EQ(Daz("check " + dir + "cut.daz"), 1);
    // Descrambling an archive that was never scrambled garbles it, just as a wrong key would.
    WriteFile(dir + "plain.daz", plain);
    EXPECT_EQ(Daz("list " + dir + "plain.daz"), 1);
}

TEST(Daz, ExtractStaysInsideItsFolder) {
    std::string dir = TestDir();
    // The outside folder must exist, or a write through the link would fail by itself and prove
    // nothing.
    ASSERT_EQ(system(("mkdir -p " + dir + "target " + dir + "outside").c_str()), 0);
    // A link planted in the target folder must not be followed either.
    ASSERT_EQ(symlink("../outside", (dir + "target/link").c_str()), 0);
    std::vector<daz_Member> evil = {
        {"../escape1", Bytes("x")},        {"a/../../escape2", Bytes("x")}, {"./dot", Bytes("x")},
        {"a//b", Bytes("x")},              {"link/escape3", Bytes("x")},    {"c\\..\\..\\escape4", Bytes("x")},
        {"..", Bytes("x")},                {"ok/fine.txt", Bytes("fine")},
    };
    // The builder accepts these names, so refusing them is left to the extraction. Its exit status
    // is 1, yet the one good member is still written.
    std::vector<uint8_t> plain = BuildPlain(evil);
    WriteFile(dir + "evil.daz", Scrambled(plain));
    std::string out;
    EXPECT_EQ(Daz("extract " + dir + "evil.daz " + dir + "target", &out), 1) << out;
    EXPECT_EQ(ReadFile(dir + "target/ok/fine.txt"), Bytes("fine"));
    for (const char* p : {"escape1", "escape2", "outside/escape3", "target/escape1", "escape4"})
        EXPECT_FALSE(Exists(dir + p)) << p;
    EXPECT_FALSE(Exists(dir + "../escape1"));
    EXPECT_FALSE(Exists(dir + "../escape2"));
    struct Case {
        const char* name;
        bool safe;
    } names[] = {{"a/b.png", true}, {"a", true},     {"", false},   {"/a", false},      {"a/", false},
                 {"a/./b", false},  {"a/..", false}, {"..a", true}, {"a\\b", true},     {"a//b", false}};
    // Empty parts and parts that are exactly "." or ".." are refused, so "..a" passes, and a
    // backslash does not separate parts.
    for (const Case& c : names) EXPECT_EQ(daz_SafeName(c.name), c.safe) << c.name;
}

// Whatever daz check accepts extracts cleanly: empty deflated members, folder
// entries ("name/") and names with a backslash (an ordinary character of a
// file name), stored or deflated.
TEST(Daz, ExtractTakesEveryArchiveCheckAccepts) {
    std::string dir = TestDir();
    std::vector<daz_Member> members = {
        {"a\\b.txt", Bytes("back")}, {"dir/", {}}, {"dir/sub/", {}}, {"empty", {}}, {"full/x.txt", TextData(5000, 5)},
    };
    int n = 0;
    for (daz_eMethod method : {daz_METHOD_DEFLATE, daz_METHOD_STORE, daz_METHOD_BEST}) {
        SCOPED_TRACE(method);
        // The counter rises only in the second initialiser, which runs after the first, so ok0.daz
        // goes with out0.
        std::string archive = dir + "ok" + std::to_string(n) + ".daz", out = dir + "out" + std::to_string(n++);
        WriteFile(archive, Scrambled(BuildPlain(members, method)));
        std::string text;
        EXPECT_EQ(Daz("check " + archive, &text), 0) << text;
        EXPECT_EQ(Daz("extract " + archive + " " + out, &text), 0) << text;
        EXPECT_EQ(ReadFile(out + "/a\\b.txt"), Bytes("back"));
        struct stat st;
        EXPECT_TRUE(stat((out + "/dir/sub").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        // stat is needed here because ReadFile could not tell an empty file from a missing one.
        EXPECT_TRUE(stat((out + "/empty").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0);
        EXPECT_EQ(ReadFile(out + "/full/x.txt"), TextData(5000, 5));
    }
}

// A damaged member is reported and not written; every other member is
// extracted all the same, and the exit status tells.
TEST(Daz, ExtractReportsEveryDamagedMember) {
    std::string dir = TestDir();
    std::vector<uint8_t> plain = BuildPlain({{"a.bin", NoiseData(1000, 3)},
                                             {"b.txt", TextData(9000, 4)},
                                             {"c.bin", NoiseData(800, 6)},
                                             {"d.txt", Bytes("fine")}});
    std::vector<daz_Entry> entries;
    std::string err;
    ASSERT_TRUE(daz_ReadDirectory(plain, entries, err)) << err;
    // The damage below relies on these methods: a stored byte changes just the content, a deflated
    // one upsets the decoding.
    ASSERT_EQ(entries[0].method, 0);
    ASSERT_EQ(entries[1].method, 8);
    plain[entries[0].data + 500] ^= 1;                     // stored: the CRC-32 tells
    plain[entries[1].data + entries[1].csize / 2] ^= 0x10;  // deflated
    plain[entries[2].data] ^= 0x80;
    WriteFile(dir + "bad.daz", Scrambled(plain));
    std::string out;
    EXPECT_EQ(Daz("extract " + dir + "bad.daz " + dir + "out", &out), 1) << out;
    EXPECT_NE(out.find("a.bin: CRC-32 mismatch"), std::string::npos) << out;
    // Only the name is matched, since a flipped bit in deflated data may break the decoding or
    // merely the checksum.
    EXPECT_NE(out.find("b.txt: "), std::string::npos) << out;
    EXPECT_NE(out.find("c.bin: CRC-32 mismatch"), std::string::npos) << out;
    EXPECT_NE(out.find("3 of 4 members not extracted"), std::string::npos) << out;
    for (const char* name : {"a.bin", "b.txt", "c.bin"}) EXPECT_FALSE(Exists(dir + "out/" + name)) << name;
    // The intact member comes last, so it is written only if extraction goes on after three
    // failures.
    EXPECT_EQ(ReadFile(dir + "out/d.txt"), Bytes("fine"));
}
