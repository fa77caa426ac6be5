// The zip module: lookup, stored and deflated members, seeking, windows,
// cloning, and damaged archives.
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "file/qxfile_zip.h"
#include "filetest.h"
#include "memdev.h"
#include "sys/qxdebug.h"
#include "../sys/trace_capture.h"

namespace {

// head -> zip -> [descrambler ->] memory device
struct MemStack {
    CStream* head;
    CdevMemory* dev;
    MemStack(const std::vector<uint8_t>& bytes, const char* key) {
        dev = new CdevMemory(bytes);
        head = new CStream(dev);
        head->push(new CModZipfile(), STREAM_PUSH_BASE);
        if (key) {
            CDecoderModule* d = new CDecoderModule();
            d->SetMagic(key);
            head->push(d, STREAM_PUSH_BASE);
        }
    }
    ~MemStack() {
        while (CStreamModule* m = head->pop()) delete m;
        delete head;
    }
    int open(const std::string& name) { return head->ioCtl("OPEN", (void*)name.c_str()); }
    int cmd(const char* c, int arg = 0) { return head->ioCtl(c, qxfile_SeekArg(arg)); }
    int size() {
        int n = -1;
        return head->ioCtl("FILESIZE", &n) == 0 ? n : -1;
    }
    std::vector<uint8_t> readall(int piece, int* last = nullptr) {
        std::vector<uint8_t> out, buf(piece);
        for (;;) {
            int r = head->read(buf.data(), piece);
            if (last) *last = r;
            if (r <= 0) break;
            out.insert(out.end(), buf.begin(), buf.begin() + r);
        }
        return out;
    }
};

std::vector<daz_Member> SampleMembers() {
    return {
        {"gfx/a.png", NoiseData(5000, 1)},
        {"gp2x-data/startup/state.cfg", TextData(200000, 2)},
        {"snd/empty.wav", {}},
    };
}

void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = (uint8_t)x;
    v[at + 1] = (uint8_t)(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    put16(v, at, x & 0xffff);
    put16(v, at + 2, x >> 16);
}

// Offsets of a member's fields in a plain archive built by daz_Build.
struct Fields {
    size_t local, central;
};
Fields Find(const std::vector<uint8_t>& plain, const std::string& name) {
    std::vector<daz_Entry> entries;
    std::string err;
    EXPECT_TRUE(daz_ReadDirectory(plain, entries, err)) << err;
    size_t dirofs = plain[plain.size() - 6] | (plain[plain.size() - 5] << 8) |
                    (plain[plain.size() - 4] << 16) | ((size_t)plain[plain.size() - 3] << 24);
    size_t at = dirofs;
    for (const daz_Entry& e : entries) {
        if (e.name == name) return {e.offset, at};
        at += 46 + e.name.size();
    }
    ADD_FAILURE() << "no member " << name;
    return {0, 0};
}

} // namespace

TEST(Zip, LookupAndCommands) {
    MemStack s(Scrambled(BuildPlain(SampleMembers())), qxfile_archive_key);
    EXPECT_EQ(s.size(), -1); // no entry yet
    EXPECT_EQ(s.open("/gfx/a.png"), 0);
    EXPECT_EQ(s.size(), 5000);
    std::vector<uint8_t> a = s.readall(777);
    EXPECT_EQ(s.open("gfx/a.png"), 0);
    EXPECT_EQ(s.readall(5000), a);
    EXPECT_EQ(a, NoiseData(5000, 1));
    EXPECT_EQ(s.open("gfx/A.png"), -1); // case-sensitive
    EXPECT_EQ(s.size(), -1);             // a failed OPEN leaves the module closed
    EXPECT_EQ(s.open("snd/empty.wav"), 0);
    EXPECT_EQ(s.size(), 0);
    int last = 1;
    EXPECT_TRUE(s.readall(10, &last).empty());
    EXPECT_EQ(last, 0);
    EXPECT_EQ(s.cmd("EXIST"), -1);
    EXPECT_EQ(s.cmd("WHATEVER"), -1);
    EXPECT_EQ(s.cmd("CLOSE"), 0);
    EXPECT_EQ(s.size(), -1);
    char b[4];
    EXPECT_EQ(s.head->read(b, -1), -1);
}

TEST(Zip, StoredEntriesSeek) {
    std::vector<uint8_t> data = NoiseData(100000, 3);
    MemStack s(Scrambled(BuildPlain({{"a.bin", data}}, daz_METHOD_STORE)), qxfile_archive_key);
    ASSERT_EQ(s.open("a.bin"), 0);
    std::vector<uint8_t> buf(100);
    EXPECT_EQ(s.head->read(buf.data(), 100), 100);
    EXPECT_EQ(s.cmd("SEEK_CUR", 0), 0);
    EXPECT_EQ(s.cmd("FTELL"), 100);
    EXPECT_EQ(s.cmd("SEEK_SET", 99990), 0);
    buf.resize(50);
    EXPECT_EQ(s.head->read(buf.data(), 50), 10); // exactly the remainder
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, data.end() - 10));
    EXPECT_EQ(s.head->read(buf.data(), 50), 0);
    EXPECT_EQ(s.cmd("SEEK_END", 0), 0);
    EXPECT_EQ(s.head->read(buf.data(), 1), 0);
    EXPECT_EQ(s.cmd("SEEK_END", -4), 0);
    EXPECT_EQ(s.cmd("FTELL"), 99996);
    EXPECT_EQ(s.cmd("SEEK_CUR", 5), -1); // beyond the end: fails, nothing changes
    EXPECT_EQ(s.cmd("FTELL"), 99996);
    EXPECT_EQ(s.cmd("SEEK_SET", -1), -1);
    EXPECT_EQ(s.cmd("SEEK_SET", 100001), -1);
    EXPECT_EQ(s.cmd("FTELL"), 99996);
    // Backwards, across the input buffer, in odd pieces.
    EXPECT_EQ(s.cmd("SEEK_SET", 1234), 0);
    std::vector<uint8_t> rest = s.readall(33001);
    EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + 1234, data.end()));
}

// A reader that moves about a stored member (as the music decoder does: a look
// at the header, back to the start, to the end, into the middle) gets the
// member's bytes wherever it reads, in every mix of seeks inside the bytes
// already buffered and beyond them and of reads small and large; going back
// within the buffer reads nothing from below again.
TEST(Zip, StoredEntriesSeekAboutInAndOutOfTheBuffer) {
    std::vector<uint8_t> data = NoiseData(150000, 7);
    MemStack s(Scrambled(BuildPlain({{"m.ogg", data}}, daz_METHOD_STORE)), qxfile_archive_key);
    ASSERT_EQ(s.open("m.ogg"), 0);
    std::vector<uint8_t> buf(3);
    ASSERT_EQ(s.head->read(buf.data(), 3), 3);
    int reads = s.dev->m_reads;
    ASSERT_EQ(s.cmd("SEEK_SET", 0), 0);
    ASSERT_EQ(s.head->read(buf.data(), 3), 3);
    EXPECT_EQ(s.dev->m_reads, reads);  // the same bytes from the buffer
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin()));

    uint32_t seed = 5;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int pos = 3;
    for (int step = 0; step < 400; step++) {
        int how = next() % 4;
        int target = how == 0 ? pos - (int)(next() % 3000) : how == 1 ? (int)(next() % data.size()) : pos;
        if (target < 0) target = 0;
        if (target != pos) {
            ASSERT_EQ(s.cmd("SEEK_SET", target), 0);
            pos = target;
        }
        ASSERT_EQ(s.cmd("FTELL"), pos);
        int n = next() % 4 == 0 ? 33000 + (int)(next() % 40000) : 1 + (int)(next() % 5000);
        buf.resize(n);
        int want = std::min(n, (int)data.size() - pos);
        ASSERT_EQ(s.head->read(buf.data(), n), want) << "step " << step;
        ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + want, data.begin() + pos)) << "step " << step;
        pos += want;
    }
}

TEST(Zip, DeflatedEntriesDoNotSeek) {
    MemStack s(BuildPlain({{"t.cfg", TextData(50000, 4)}}), nullptr);
    ASSERT_EQ(s.open("t.cfg"), 0);
    for (const char* c : {"FTELL", "SEEK_SET", "SEEK_CUR", "SEEK_END"}) EXPECT_EQ(s.cmd(c, 0), -1) << c;
}

TEST(Zip, AnyPieceSizeGivesTheSameBytes) {
    const size_t sizes[] = {1, 32767, 32768, 32769, 65536, 200000};
    for (daz_eMethod method : {daz_METHOD_DEFLATE, daz_METHOD_STORE}) {
        std::vector<daz_Member> members;
        for (size_t n : sizes) members.push_back({"m" + std::to_string(n), TextData(n, (uint32_t)n)});
        members.push_back({"noise", NoiseData(100000, 9)});
        MemStack s(Scrambled(BuildPlain(members, method)), qxfile_archive_key);
        for (const daz_Member& m : members) {
            for (int piece : {1, 1000, 32768, 70000}) {
                SCOPED_TRACE(m.name + " piece " + std::to_string(piece));
                ASSERT_EQ(s.open(m.name), 0);
                EXPECT_EQ(s.size(), (int)m.data.size());
                EXPECT_EQ(s.readall(piece), m.data);
            }
        }
    }
}

TEST(Zip, LastListedNameWins) {
    MemStack s(BuildPlain({{"a", Bytes("first")}, {"b", Bytes("b")}, {"a", Bytes("second")}}), nullptr);
    ASSERT_EQ(s.open("a"), 0);
    EXPECT_EQ(s.readall(100), Bytes("second"));
}

TEST(Zip, WithoutAnEntryReadsPassDown) {
    std::vector<uint8_t> plain = BuildPlain({{"a", Bytes("x")}});
    MemStack s(plain, nullptr);
    uint8_t b[4];
    EXPECT_EQ(s.head->read(b, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(plain.begin(), plain.begin() + 4));
}

TEST(Zip, RealStackAndIndependentClone) {
    std::string dir = TestDir();
    std::vector<daz_Member> members = SampleMembers();
    WriteFile(dir + "k.daz", Scrambled(BuildPlain(members)));
    int s = OpenArchive(dir + "k.daz");
    ASSERT_GT(s, 0);
    ASSERT_EQ(qxfile_IoCtlStream(s, "OPEN", (void*)"gp2x-data/startup/state.cfg"), 0);
    std::vector<uint8_t> head(1000);
    EXPECT_EQ(qxfile_ReadStream(s, head.data(), 1000), 1000);

    // The clone has its own file handle and position (the music player's way).
    int c = qxfile_OpenStream(s, "gfx/a.png");
    ASSERT_GT(c, 0);
    EXPECT_EQ(ReadAll(c, 333), members[0].data);
    std::vector<uint8_t> rest = ReadAll(s, 4096);
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, members[1].data);
    EXPECT_EQ(qxfile_IoCtlStream(c, "OPEN", (void*)"gp2x-data/startup/state.cfg"), 0);
    EXPECT_EQ(ReadAll(c, 65536), members[1].data);
    qxfile_CloseStream(c);
    qxfile_CloseStream(s);
}

TEST(Zip, MethodOtherThanStoredOrDeflated) {
    std::vector<uint8_t> plain = BuildPlain({{"a", Bytes("abc")}}, daz_METHOD_STORE);
    Fields f = Find(plain, "a");
    put16(plain, f.local + 8, 12);
    put16(plain, f.central + 10, 12);
    MemStack s(plain, nullptr);
    EXPECT_EQ(s.open("a"), 842);
    EXPECT_EQ(s.size(), -1);
}

TEST(Zip, EncryptedEntriesAreSkipped) {
    std::vector<uint8_t> plain = BuildPlain({{"a", Bytes("abc")}, {"b", Bytes("def")}});
    put16(plain, Find(plain, "a").central + 8, 1);
    MemStack s(plain, nullptr);
    EXPECT_EQ(s.open("a"), -1);
    EXPECT_EQ(s.open("b"), -1); // the scan read b's name as the next header
}

// Every damaged archive fails with the module's codes: OPEN -1 (or 842, 794),
// or a read -417; nothing crashes, loops or reads out of bounds (run under the
// sanitizers).
TEST(Zip, DamagedArchives) {
    std::vector<daz_Member> members = SampleMembers();
    const std::vector<uint8_t> good = BuildPlain(members);
    const Fields cfg = Find(good, "gp2x-data/startup/state.cfg");
    const Fields png = Find(good, "gfx/a.png");
    struct Case {
        std::string what;
        std::vector<uint8_t> plain;
        std::string name;
        int open;     // expected OPEN result
        bool readerr; // OPEN succeeds but reading to the end fails with -417
    };
    std::vector<Case> cases;
    auto patched = [&](auto fn) {
        std::vector<uint8_t> p = good;
        fn(p);
        return p;
    };
    for (size_t cut : {(size_t)0, (size_t)1, (size_t)21, (size_t)22, good.size() / 2, good.size() - 1})
        cases.push_back({"truncated to " + std::to_string(cut),
                         std::vector<uint8_t>(good.begin(), good.begin() + cut), "gfx/a.png", -1, false});
    cases.push_back({"directory offset beyond the file",
                     patched([&](auto& p) { put32(p, p.size() - 6, (uint32_t)p.size() + 100); }), "gfx/a.png",
                     -1, false});
    cases.push_back({"directory offset at the end record",
                     patched([&](auto& p) { put32(p, p.size() - 6, (uint32_t)p.size() - 22); }), "gfx/a.png",
                     -1, false});
    cases.push_back({"compressed size past the end",
                     patched([&](auto& p) { put32(p, png.central + 20, 0x7fff0000); }), "gfx/a.png", -1,
                     false});
    cases.push_back({"compressed size over 2 GiB",
                     patched([&](auto& p) { put32(p, png.central + 20, 0xfffffff0); }), "gfx/a.png", -1,
                     false});
    cases.push_back({"huge declared size",
                     patched([&](auto& p) { put32(p, cfg.central + 24, 0x7ffffff0); }),
                     "gp2x-data/startup/state.cfg", -1, false});
    cases.push_back({"stored entry with two sizes",
                     patched([&](auto& p) { put32(p, png.central + 24, 5001); }), "gfx/a.png", -1, false});
    cases.push_back({"local header signature",
                     patched([&](auto& p) { p[png.local] ^= 1; }), "gfx/a.png", -1, false});
    cases.push_back({"local name length beyond the data",
                     patched([&](auto& p) { put16(p, png.local + 26, 60000); }), "gfx/a.png", -1, false});
    cases.push_back({"corrupt deflate data at the start",
                     patched([&](auto& p) {
                         for (int i = 0; i < 16; i++) p[cfg.local + 30 + 27 + i] = 0xff;
                     }),
                     "gp2x-data/startup/state.cfg", -417, false});
    // Damage past the first window surfaces on a read: 100000 good bytes, then
    // a block of the reserved type.
    {
        std::vector<uint8_t> head = TextData(100000, 8);
        std::vector<uint8_t> z(200000);
        z_stream zs = {};
        deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        zs.next_in = head.data();
        zs.avail_in = (uInt)head.size();
        zs.next_out = z.data();
        zs.avail_out = (uInt)z.size();
        deflate(&zs, Z_FULL_FLUSH); // ends byte-aligned
        z.resize(zs.total_out);
        deflateEnd(&zs);
        z.push_back(0x07); // final block, type 3
        z.insert(z.end(), 20, 0);
        std::vector<uint8_t> p = BuildPlain({{"bad", z}}, daz_METHOD_STORE);
        Fields f = Find(p, "bad");
        put16(p, f.local + 8, 8);
        put16(p, f.central + 10, 8);
        put32(p, f.central + 24, 150000);
        cases.push_back({"corrupt deflate data after the first window", p, "bad", 0, true});
    }
    cases.push_back({"declared size larger than the data",
                     patched([&](auto& p) { put32(p, cfg.central + 24, 200000 + 70000); }),
                     "gp2x-data/startup/state.cfg", 0, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int piece : {1, 4096, 100000}) {
            MemStack s(Scrambled(c.plain), qxfile_archive_key);
            int r = s.open(c.name);
            EXPECT_EQ(r, c.open);
            if (r != 0) {
                EXPECT_EQ(s.size(), -1);
                continue;
            }
            int last = 0;
            s.readall(piece, &last);
            EXPECT_EQ(last, c.readerr ? -417 : 0);
            if (c.readerr) {
                uint8_t b;
                EXPECT_EQ(s.head->read(&b, 1), -417); // stays failed
                EXPECT_EQ(s.open(c.name), 0);         // the next OPEN works again
            }
        }
    }
}

TEST(Zip, WrongKeyOrNoArchive) {
    std::vector<uint8_t> plain = BuildPlain(SampleMembers());
    std::string other(qxfile_archive_key);
    for (char& ch : other) ch = (char)(ch ^ 0x5a);
    std::vector<uint8_t> wrong = plain;
    daz_Scramble(wrong.data(), wrong.size(), other.c_str());
    MemStack a(wrong, qxfile_archive_key);
    EXPECT_EQ(a.open("gfx/a.png"), -1);
    EXPECT_EQ(a.open("gfx/a.png"), -1); // and again: the directory is tried anew
    MemStack b({}, qxfile_archive_key);
    EXPECT_EQ(b.open("gfx/a.png"), -1);
    MemStack c(NoiseData(5000, 5), qxfile_archive_key);
    EXPECT_EQ(c.open("gfx/a.png"), -1);
}

TEST(Zip, NameLengths) {
    // Names up to 256 bytes are found; a longer one (not writable by the tool,
    // patched in) ends the directory scan.
    std::string n256(252, 'n');
    n256 = "dir/" + n256;
    std::vector<uint8_t> plain = BuildPlain({{n256, Bytes("ok")}, {"z", Bytes("z")}});
    {
        MemStack s(plain, nullptr);
        ASSERT_EQ(s.open(n256), 0);
        EXPECT_EQ(s.readall(10), Bytes("ok"));
    }
    std::vector<daz_Member> tooLong = {{std::string(257, 'x'), Bytes("x")}};
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_FALSE(daz_Build(tooLong, out, err));
    // 256 -> 300 in the central directory: the scan stops there.
    put16(plain, Find(plain, n256).central + 28, 300);
    MemStack s(plain, nullptr);
    EXPECT_EQ(s.open(n256), -1);
    EXPECT_EQ(s.open("z"), -1);
}

TEST(Zip, LoadToMemOfDamagedMembersFails) {
    std::string dir = TestDir();
    std::vector<uint8_t> plain = BuildPlain(SampleMembers());
    Fields cfg = Find(plain, "gp2x-data/startup/state.cfg");
    put32(plain, cfg.central + 24, 0x7ffffff0);
    WriteFile(dir + "d.daz", Scrambled(plain));
    int s = OpenArchive(dir + "d.daz");
    ASSERT_GT(s, 0);
    int saved = qxfile_current_stream;
    qxfile_current_stream = s;
    int size = -1;
    EXPECT_EQ(qxfile_LoadToMem("gp2x-data/startup/state.cfg", &size), nullptr);
    char* p = qxfile_LoadToMem("/gfx/a.png", &size);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(size, 5000);
    free(p);
    qxfile_current_stream = saved;
    qxfile_CloseStream(s);
}

namespace {
struct Nested {
    int clone;
    std::vector<uint8_t> got;
};
int ReadClone(char*, int, int, int, void* user) {
    Nested* n = (Nested*)user;
    uint8_t buf[700];
    int r = qxfile_ReadStream(n->clone, buf, sizeof buf);
    if (r > 0) n->got.insert(n->got.end(), buf, buf + r);
    return 0;
}
} // namespace

// The load bar's hook reads the music's clone stream in the middle of a read
// of the archive stream: the two never disturb each other.
TEST(Zip, NestedReadThroughAHookCallback) {
    std::string dir = TestDir();
    std::vector<daz_Member> members = {{"music/a.ogg", NoiseData(90000, 11)},
                                       {"gp2x-data/s/state.cfg", TextData(150000, 12)}};
    WriteFile(dir + "n.daz", Scrambled(BuildPlain(members)));
    int s = OpenArchive(dir + "n.daz");
    ASSERT_GT(s, 0);
    Nested n;
    n.clone = qxfile_OpenStream(s, "music/a.ogg");
    ASSERT_GT(n.clone, 0);
    CReadHookModule* hook = new CReadHookModule(1000, ReadClone, &n);
    qxfile_PushModule(s, hook, STREAM_PUSH_TOP);
    int saved = qxfile_current_stream;
    qxfile_current_stream = s;
    int size = 0;
    char* p = qxfile_LoadToMem("gp2x-data/s/state.cfg", &size);
    qxfile_current_stream = saved;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), members[1].data);
    free(p);
    EXPECT_EQ(n.got, members[0].data); // 150 callbacks of 700 bytes cover the whole clone entry
    delete hook;
    qxfile_CloseStream(n.clone);
    qxfile_CloseStream(s);
}

namespace {
// Where a member's data begins in a plain archive built by daz_Build.
size_t DataAt(const std::vector<uint8_t>& plain, const std::string& name) {
    return Find(plain, name).local + 30 + name.size();
}

// Points debug.log at a test folder while it lives and reads it back.
struct LogFile {
    std::string path;
    char saved[sizeof CDebug::m_filename];
    explicit LogFile(const std::string& dir) : path(dir + "debug.log") {
        strcpy(saved, CDebug::m_filename);
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", path.c_str());
    }
    ~LogFile() { strcpy(CDebug::m_filename, saved); }
    std::string Text() const {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
} // namespace

// A member whose bytes do not give the CRC-32 of its directory record is never
// delivered as read whole: the read that would complete it fails, and the trace
// and the log name it. Damage in the data or in the record counts the same.
TEST(Zip, MembersReadWholeAreCheckedAgainstTheirCrc) {
    std::string dir = TestDir();
    LogFile log(dir);
    std::vector<daz_Member> members = SampleMembers();
    members.push_back({"music/big.ogg", NoiseData(90000, 21)});
    const std::vector<uint8_t> good = BuildPlain(members);
    struct Case {
        std::string what, name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"stored, one data bit flipped", "gfx/a.png",
         [&](std::vector<uint8_t>& p) { p[DataAt(p, "gfx/a.png") + 4999] ^= 0x10; }},
        {"stored over 32 KB, one data bit flipped", "music/big.ogg",
         [&](std::vector<uint8_t>& p) { p[DataAt(p, "music/big.ogg") + 40000] ^= 1; }},
        {"deflated, the directory's CRC changed", "gp2x-data/startup/state.cfg",
         [&](std::vector<uint8_t>& p) { p[Find(p, "gp2x-data/startup/state.cfg").central + 16] ^= 0x80; }},
        {"empty, a CRC other than 0", "snd/empty.wav",
         [&](std::vector<uint8_t>& p) { put32(p, Find(p, "snd/empty.wav").central + 16, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> plain = good;
        c.damage(plain);
        WriteFile(dir + "c.daz", Scrambled(plain));
        int s = OpenArchive(dir + "c.daz");
        ASSERT_GT(s, 0);
        int saved = qxfile_current_stream;
        qxfile_current_stream = s;
        TraceCapture trace;
        int before = CountOf(log.Text(), c.name + ": CRC-32 mismatch");
        int size = -1;
        EXPECT_EQ(qxfile_LoadToMem(c.name.c_str(), &size), nullptr);
        EXPECT_EQ(trace.CountStartingWith("archive member " + c.name + ": CRC-32 mismatch"), 1);
        EXPECT_EQ(CountOf(log.Text(), c.name + ": CRC-32 mismatch"), before + 1);
        // Read in pieces, every piece before the last arrives; the last fails.
        if (c.name != "snd/empty.wav") {
            ASSERT_EQ(qxfile_IoCtlStream(s, "OPEN", (void*)c.name.c_str()), 0);
            int last = 0;
            std::vector<uint8_t> got = ReadAll(s, 1000, &last);
            EXPECT_EQ(last, qxfile_ZIP_ERR_DATA);
            size_t whole = 0;
            for (const daz_Member& m : members)
                if (m.name == c.name) whole = m.data.size();
            EXPECT_LT(got.size(), whole);
        }
        // The other members are untouched.
        for (const daz_Member& m : members) {
            if (m.name == c.name) continue;
            char* p = qxfile_LoadToMem(m.name.c_str(), &size);
            ASSERT_NE(p, nullptr) << m.name;
            EXPECT_EQ(std::vector<uint8_t>(p, p + size), m.data);
            free(p);
        }
        qxfile_current_stream = saved;
        qxfile_CloseStream(s);
    }
    // An undamaged archive reports nothing.
    WriteFile(dir + "g.daz", Scrambled(good));
    int s = OpenArchive(dir + "g.daz");
    qxfile_current_stream = s;
    TraceCapture trace;
    for (const daz_Member& m : members) free(qxfile_LoadToMem(m.name.c_str(), nullptr));
    qxfile_current_stream = 0;
    qxfile_CloseStream(s);
    for (const std::string& l : trace.Lines()) EXPECT_EQ(l.find("CRC-32"), std::string::npos) << l;
}

// A streamed member (the music's decoder reads the start, jumps to the end and
// back) is checked once its bytes have been read through from the start; a
// mismatch is reported once, and the reader still gets every byte.
TEST(Zip, StreamedMemberIsCheckedOnceReadThrough) {
    std::string dir = TestDir();
    LogFile log(dir);
    std::vector<uint8_t> data = NoiseData(90000, 22);
    std::vector<uint8_t> plain = BuildPlain({{"music/a.ogg", data}});
    plain[DataAt(plain, "music/a.ogg") + 70000] ^= 4;
    data[70000] ^= 4;
    MemStack st(plain, nullptr);
    TraceCapture trace;
    ASSERT_EQ(st.open("music/a.ogg"), 0);
    uint8_t buf[4096];
    ASSERT_EQ(st.head->read(buf, 3), 3);
    ASSERT_EQ(st.cmd("SEEK_SET", 0), 0);
    ASSERT_EQ(st.head->read(buf, 4096), 4096);
    ASSERT_EQ(st.cmd("SEEK_END", -4096), 0);
    ASSERT_EQ(st.head->read(buf, 4096), 4096); // a jump ahead checks nothing yet
    EXPECT_EQ(trace.Lines().size(), 0u);
    ASSERT_EQ(st.cmd("SEEK_SET", 1000), 0);
    std::vector<uint8_t> rest = st.readall(3000);
    EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + 1000, data.end()));
    EXPECT_EQ(trace.CountStartingWith("archive member music/a.ogg: CRC-32 mismatch"), 1);
    // Played again from the start: no second report.
    ASSERT_EQ(st.cmd("SEEK_SET", 0), 0);
    EXPECT_EQ(st.readall(5000), data);
    EXPECT_EQ(trace.CountStartingWith("archive member music/a.ogg: CRC-32 mismatch"), 1);
    EXPECT_EQ(CountOf(log.Text(), "music/a.ogg: CRC-32 mismatch"), 1);
}

// "CRCOK" vouches for a member only once all of it has been delivered and
// matched: a loader may then leave out checks of its own over the same bytes
// (the PNG decoder's Adler-32). A file from the plain file stream, a member
// read in part and a streamed member that did not match are never vouched for.
TEST(Zip, CrcOkOnlyForMembersReadWholeThatMatched) {
    std::string dir = TestDir();
    std::vector<daz_Member> members = SampleMembers();
    std::vector<uint8_t> plain = BuildPlain(members);
    WriteFile(dir + "g.daz", Scrambled(plain));
    int s = OpenArchive(dir + "g.daz");
    ASSERT_GT(s, 0);
    int saved = qxfile_current_stream;
    qxfile_current_stream = s;
    for (const daz_Member& m : members) {
        bool checked = false;
        int size = -1;
        char* p = qxfile_LoadToMemChecked(m.name.c_str(), &size, &checked);
        ASSERT_NE(p, nullptr) << m.name;
        EXPECT_EQ(std::vector<uint8_t>(p, p + size), m.data);
        EXPECT_TRUE(checked) << m.name;
        free(p);
    }
    bool checked = true;
    EXPECT_EQ(qxfile_LoadToMemChecked("gfx/none.png", nullptr, &checked), nullptr);
    EXPECT_FALSE(checked);
    ASSERT_EQ(qxfile_IoCtlStream(s, "OPEN", (void*)"gfx/a.png"), 0);
    EXPECT_EQ(qxfile_IoCtlStream(s, "CRCOK", nullptr), -1);  // nothing read yet
    char buf[1000];
    ASSERT_EQ(qxfile_ReadStream(s, buf, 1000), 1000);
    EXPECT_EQ(qxfile_IoCtlStream(s, "CRCOK", nullptr), -1);  // read in part
    qxfile_current_stream = saved;
    qxfile_CloseStream(s);

    // A loose file: the plain file stream has no checksum.
    WriteFile(dir + "a.png", members[0].data);
    checked = true;
    int size = -1;
    char* p = qxfile_LoadToMemChecked((dir + "a.png").c_str(), &size, &checked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 5000);
    EXPECT_FALSE(checked);
    free(p);

    // A streamed member with a damaged byte is read through but not vouched for.
    std::vector<uint8_t> bad = BuildPlain({{"music/a.ogg", NoiseData(9000, 5)}});
    bad[DataAt(bad, "music/a.ogg") + 7000] ^= 2;
    MemStack st(bad, nullptr);
    TraceCapture trace;
    ASSERT_EQ(st.open("music/a.ogg"), 0);
    ASSERT_EQ(st.cmd("SEEK_SET", 0), 0);
    EXPECT_EQ(st.readall(4096).size(), 9000u);
    EXPECT_EQ(st.cmd("CRCOK"), -1);
}
