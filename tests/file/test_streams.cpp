// Stream table, module chain, file device, whole-file loading, memory file and
// the platform path functions.
#include <climits>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "file/qxfile_drv.h"
#include "filetest.h"
#include "memdev.h"
#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

namespace {

// A module that only remembers that it was asked and answers with a fixed value.
struct CTag : CStreamModule {
    explicit CTag(int id, bool cloneable = true) : id(id), cloneable(cloneable) {}
    int id;
    bool cloneable;
    // The copy keeps the id, so Order can compare a cloned chain with its source, and is itself
    // cloneable. A null answer stands for a module that cannot be cloned.
    CStreamModule* Clone() override { return cloneable ? new CTag(id) : nullptr; }
};

// Lists the chain from the top down to the device, which is why the expected lists end with the
// device's id. A module that is not a CTag shows as 0.
std::vector<int> Order(CStream& s) {
    std::vector<int> ids;
    for (CStreamModule* m = s.Top(); m; m = m->Next()) {
        CTag* t = dynamic_cast<CTag*>(m);
        ids.push_back(t ? t->id : 0);
    }
    return ids;
}

} // namespace

TEST(Streams, PlainStreamCannotBeClosedAndStaysUsable) {
    std::string dir = TestDir();
    WriteText(dir + "a.txt", "hello");
    // The refusal must leave stream 0 working, which the open and read that follow prove.
    EXPECT_EQ(qxfile_CloseStream(0), 518);
    ASSERT_EQ(qxfile_IoCtlStream(0, "OPEN", (void*)(dir + "a.txt").c_str()), 0);
    char buf[8] = {};
    // Eight bytes are asked for and the file has five. The buffer was zeroed, so the text is
    // terminated even though the read adds no zero.
    EXPECT_EQ(qxfile_ReadStream(0, buf, 8), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(qxfile_IoCtlStream(0, "CLOSE", nullptr), 0);
}

TEST(Streams, FreedIdsAreReusedLastFirst) {
    int a = qxfile_OpenStream(0, nullptr);
    int b = qxfile_OpenStream(0, nullptr);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    EXPECT_EQ(qxfile_CloseStream(a), 0);
    EXPECT_EQ(qxfile_CloseStream(b), 0);
    // b was closed last and so comes back first, then a.
    EXPECT_EQ(qxfile_OpenStream(0, nullptr), b);
    EXPECT_EQ(qxfile_OpenStream(0, nullptr), a);
    // Closing an id twice, or one beyond the table, must not put it on the
    // free list: it would be handed to two streams.
    EXPECT_EQ(qxfile_CloseStream(a), 0);
    // The codes tell the cases apart: 522 for an id inside the table whose slot is already empty,
    // 520 for one outside it.
    EXPECT_EQ(qxfile_CloseStream(a), 522);
    EXPECT_EQ(qxfile_CloseStream(100000), 520);
    EXPECT_EQ(qxfile_CloseStream(-3), 520);
    // After one valid close and three refused ones, a may be on the free list only once: c takes
    // it and d has to get another id.
    int c = qxfile_OpenStream(0, nullptr);
    int d = qxfile_OpenStream(0, nullptr);
    EXPECT_EQ(c, a);
    EXPECT_NE(d, a);
    EXPECT_NE(qxfile_GetStream(d), nullptr);
    qxfile_CloseStream(b);
    qxfile_CloseStream(c);
    qxfile_CloseStream(d);
}

TEST(Streams, RangeAndEmptyCodes) {
    // Opened and closed at once to get an id that lies inside the table but has an empty slot. The
    // other two ids lie outside it, and each call reports that with a code two lower, such as 652
    // instead of 654.
    int s = qxfile_OpenStream(0, nullptr);
    ASSERT_GT(s, 0);
    qxfile_CloseStream(s);
    char buf[4];
    struct Case {
        int id, read, push, ioctl;
    } cases[] = {{s, 654, 631, 644}, {1 << 20, 652, 629, 642}, {-1, 652, 629, 642}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(qxfile_ReadStream(c.id, buf, 4), c.read);
        // The module is a local, so the push has to be refused: an accepted one would link the
        // stream to an object that ends with this loop pass.
        CStreamModule m;
        EXPECT_EQ(qxfile_PushModule(c.id, &m, 0), c.push);
        EXPECT_EQ(qxfile_IoCtlStream(c.id, "FTELL", nullptr), c.ioctl);
    }
    EXPECT_EQ(qxfile_OpenStream(10001, "x"), 0);
}

TEST(Streams, OpenFailuresGiveZeroAndLeaveNothing) {
    std::string dir = TestDir();
    EXPECT_EQ(qxfile_OpenStream(0, (dir + "missing").c_str()), 0);
    EXPECT_EQ(qxfile_OpenStream(10000, (dir + "missing.daz").c_str()), 0);
    int s = qxfile_OpenStream(0, nullptr);
    // Counts the occupied slots among ids 0 to 199, so a stream left behind by a failed open shows
    // as a higher count.
    auto live = [] {
        int n = 0;
        for (int i = 0; i < 200; i++) n += qxfile_GetStream(i) != nullptr;
        return n;
    };
    // Taken while s is open, so s counts on both sides of the comparison.
    int before = live();
    EXPECT_EQ(qxfile_OpenStream(s, (dir + "missing").c_str()), 0); // a clone that fails to open
    EXPECT_EQ(qxfile_OpenStream(12345, nullptr), 0);               // names no stream
    EXPECT_EQ(live(), before);
    qxfile_CloseStream(s);
}

TEST(Streams, PushOptionsAndPop) {
    CStream s(new CTag(9));
    CTag a(1), b(2), c(3), d(4);
    // The tag with id 9 is the device. Each push with this option lands directly above it, so b
    // ends up between a and the device, while c goes above them all.
    EXPECT_EQ(s.push(&a, STREAM_PUSH_BASE), &a); // above the device
    EXPECT_EQ(s.push(&b, STREAM_PUSH_BASE), &b); // below a
    EXPECT_EQ(s.push(&c, STREAM_PUSH_TOP), &c);
    EXPECT_EQ(Order(s), (std::vector<int>{3, 1, 2, 9}));

    EXPECT_EQ(s.push(&a, STREAM_PUSH_TOP), nullptr); // already linked: nothing changes
    EXPECT_EQ(s.push(nullptr, STREAM_PUSH_TOP), nullptr);
    // The value 2 is neither of the two push options and is refused without linking d.
    EXPECT_EQ(s.push(&d, (eStreamOptions)2), nullptr);
    EXPECT_EQ(Order(s), (std::vector<int>{3, 1, 2, 9}));

    // d was never linked, so there is nothing to take out and the chain stays as it is.
    EXPECT_EQ(s.pop(&d), nullptr);
    EXPECT_EQ(s.pop(), &c);
    // A popped module must not keep its link to the old neighbour, or a later walk from it would
    // run into the chain it left.
    EXPECT_EQ(c.Next(), nullptr);
    EXPECT_EQ(s.pop(&b), &b);
    EXPECT_EQ(Order(s), (std::vector<int>{1, 9}));

    // Popping the base makes the module below it the base.
    CStreamModule* dev = s.Base();
    EXPECT_EQ(s.pop(dev), dev);
    // The device was the lowest module, so no base is left, although a is still linked.
    EXPECT_EQ(s.Base(), nullptr);
    // Popping hands the module back to the caller. Only the device came from new; the tags are
    // locals and are popped without a delete.
    delete dev;
    // With no base, option 1 goes on top and becomes the base.
    EXPECT_EQ(s.push(&b, STREAM_PUSH_BASE), &b);
    EXPECT_EQ(s.Base(), &b);
    // b is the base now even though a lies below it: the base is a marked module, not simply the
    // lowest one.
    EXPECT_EQ(Order(s), (std::vector<int>{2, 1}));
    s.pop(&a);
    s.pop(&b);
}

TEST(Streams, CloneKeepsOrderAndDropsUncloneable) {
    CStream s(new CTag(9));
    s.push(new CTag(1), STREAM_PUSH_TOP);
    s.push(new CTag(2), STREAM_PUSH_TOP);
    s.push(new CTag(5, false), STREAM_PUSH_TOP);
    s.push(new CTag(3), STREAM_PUSH_TOP);
    CStream* c = (CStream*)s.Clone();
    ASSERT_NE(c, nullptr);
    // The module with id 5 answers Clone with null and is left out; its neighbours 3 and 2 close
    // up in the copy.
    EXPECT_EQ(Order(*c), (std::vector<int>{3, 2, 1, 9}));
    // The copy needs a device object of its own, since both chains are emptied and deleted
    // separately below.
    EXPECT_NE(c->Base(), s.Base());
    while (CStreamModule* m = c->pop()) delete m;
    while (CStreamModule* m = s.pop()) delete m;
    delete c;
    // A stream without modules has nothing to clone or to pass a call to, so it answers null or
    // -1.
    CStream empty(nullptr);
    EXPECT_EQ(empty.Clone(), nullptr);
    EXPECT_EQ(empty.read(nullptr, 1), -1);
    EXPECT_EQ(empty.ioCtl("FTELL", nullptr), -1);
}

TEST(Streams, DeletingAModuleTakesItOutOfItsChain) {
    CStream s(new CTag(9));
    CStreamModule* hook = new CReadHookModule(4, nullptr, nullptr);
    s.push(hook, STREAM_PUSH_TOP);
    // Deleted while still linked: the module has to unlink itself, or the walk in Order would
    // follow a pointer to freed memory.
    delete hook;
    EXPECT_EQ(Order(s), (std::vector<int>{9}));
    delete s.pop();
}

TEST(FileDevice, Commands) {
    std::string dir = TestDir();
    WriteText(dir + "f.bin", "0123456789");
    mkdir((dir + "sub").c_str(), 0755);
    CdevFile dev;
    // Without an open file every command but OPEN and EXIST falls to the base (-1).
    int n = -5;
    for (const char* cmd : {"CLOSE", "FILESIZE", "SEEK_SET", "FTELL", "NOPE"})
        EXPECT_EQ(dev.ioCtl(cmd, &n), -1) << cmd;
    EXPECT_EQ(dev.ioCtl("EXIST", (void*)(dir + "f.bin").c_str()), 0);
    EXPECT_EQ(dev.ioCtl("EXIST", (void*)(dir + "nope").c_str()), -1);
    // A directory does not count as an existing file, and OPEN refuses it as well.
    EXPECT_EQ(dev.ioCtl("EXIST", (void*)(dir + "sub").c_str()), -1);
    EXPECT_EQ(dev.ioCtl("OPEN", (void*)(dir + "sub").c_str()), -1);
    EXPECT_EQ(dev.ioCtl("OPEN", (void*)("/" + dir + "f.bin").c_str()), 0); // a leading "/" is the base
    EXPECT_EQ(dev.ioCtl("FILESIZE", &n), 0);
    EXPECT_EQ(n, 10);
    char buf[16] = {};
    // Traced through the ten digits: from 3, two bytes give "34" and leave the position at 5; one
    // step on makes 6, which FTELL gives as its result and not through the argument.
    EXPECT_EQ(dev.ioCtl("SEEK_SET", qxfile_SeekArg(3)), 0);
    EXPECT_EQ(dev.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    EXPECT_EQ(dev.ioCtl("SEEK_CUR", qxfile_SeekArg(1)), 0);
    EXPECT_EQ(dev.ioCtl("FTELL", nullptr), 6);
    EXPECT_EQ(dev.ioCtl("SEEK_END", qxfile_SeekArg(-1)), 0);
    // One byte before the end, a request for 16 bytes yields just the one that is left.
    EXPECT_EQ(dev.read(buf, 16), 1);
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(dev.ioCtl("SEEK_SET", qxfile_SeekArg(-1)), -1);
    EXPECT_EQ(dev.write(buf, 1), -1);
    EXPECT_EQ(dev.ioCtl("NOPE", nullptr), -1);
    // A clone reopens the same file from its start.
    CStreamModule* c = dev.Clone();
    // The original has been read and moved by now, so getting "012" shows that the clone does not
    // share its position.
    EXPECT_EQ(c->read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    delete c;
    EXPECT_EQ(dev.ioCtl("CLOSE", nullptr), 0);
    // Closing also drops the remembered name.
    EXPECT_EQ(dev.GetName(), nullptr);
    EXPECT_EQ(dev.ioCtl("OPEN", (void*)(dir + "nope").c_str()), -1);
}

TEST(LoadToMem, WholeFileWithZeroAppended) {
    std::string dir = TestDir();
    WriteText(dir + "t.cfg", "abc");
    WriteText(dir + "empty", "");
    int size = -1;
    char* p = qxfile_LoadToMem((dir + "t.cfg").c_str(), &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 3);
    // Four bytes are compared with an explicit length, so the appended zero is part of the check
    // although size does not count it.
    EXPECT_EQ(std::string(p, 4), std::string("abc\0", 4));
    free(p);
    p = qxfile_LoadToMem((dir + "empty").c_str(), &size);
    // An empty file still gives a block, holding only the zero, which keeps it distinct from the
    // null of a failed load. The caller releases either kind with free.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(p[0], 0);
    free(p);
    p = qxfile_LoadToMem((dir + "t.cfg").c_str(), nullptr);
    EXPECT_NE(p, nullptr);
    free(p);
    size = 77;
    EXPECT_EQ(qxfile_LoadToMem((dir + "missing").c_str(), &size), nullptr);
    // On failure the caller's size is not written, so only the returned pointer tells whether it
    // is valid.
    EXPECT_EQ(size, 77);
    // Relative names resolve against the engine's current directory.
    qxfile_SetCurDir(("/" + dir).c_str());
    p = qxfile_LoadToMem("t.cfg", &size);
    // Set back before the assertion, because a failed ASSERT leaves the test at once and later
    // tests would inherit this directory.
    qxfile_SetCurDir("/");
    ASSERT_NE(p, nullptr);
    free(p);
}

namespace {
// A device whose file claims a size and then delivers only `real` bytes.
struct CLiar : CStreamModule {
    // claimed is what FILESIZE reports; real is what can still be read and shrinks with each read.
    int claimed, real;
    CLiar(int c, int r) : claimed(c), real(r) {}
    int read(void* buf, int len) override {
        // With 100 claimed and 10 real, the first large read gives 10 bytes and the next gives 0,
        // like a file that ends early.
        int n = len < real ? len : real;
        memset(buf, 'x', (size_t)n);
        real -= n;
        return n;
    }
    int ioCtl(const char* cmd, void* arg) override {
        if (!strcmp(cmd, "FILESIZE")) {
            if (claimed < -1) return 136;
            *(int*)arg = claimed;
        }
        // Every other command succeeds, OPEN included, so a load gets as far as asking for the
        // size and the name "x" need not exist.
        return 0;
    }
};
} // namespace

TEST(LoadToMem, Failures) {
    struct Case {
        int claimed, real;
    } cases[] = {
        {100, 10},      // short read
        {-7, 0},        // negative size
        {-2, 0},        // FILESIZE fails
        {INT_MAX, 10},  // a huge declared size is refused before allocating
        {qxfile_LOADTOMEM_MAX + 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claimed);
        int s = qxfile_OpenStream(0, nullptr);
        // Pushed above the stream's own device, so it answers the commands and reads first.
        qxfile_PushModule(s, new CLiar(c.claimed, c.real), 0);
        int saved = qxfile_current_stream;
        qxfile_current_stream = s;
        int size = 5;
        EXPECT_EQ(qxfile_LoadToMem("x", &size), nullptr);
        EXPECT_EQ(size, 5);
        // Restored before the close, so the global does not name a closed stream.
        qxfile_current_stream = saved;
        qxfile_CloseStream(s);
    }
    int saved = qxfile_current_stream;
    qxfile_current_stream = 12345; // names no stream
    EXPECT_EQ(qxfile_LoadToMem("x", nullptr), nullptr);
    EXPECT_EQ(qxfile_IsFileExisting("x"), 0);
    qxfile_current_stream = saved;
}

TEST(LoadToMem, ArchiveCurrentFindsOnlyArchiveNames) {
    std::string dir = TestDir();
    WriteFile(dir + "a.daz", Scrambled(BuildPlain({{"gfx/a.png", Bytes("PNGDATA")}})));
    WriteText(dir + "disk.txt", "on disk");
    // Checked while the earlier stream is still current; once the archive is current, the same
    // disk file can no longer be loaded.
    EXPECT_EQ(qxfile_IsFileExisting((dir + "disk.txt").c_str()), 1);
    EXPECT_EQ(qxfile_IsFileExisting((dir + "nope.txt").c_str()), 0);
    int s = OpenArchive(dir + "a.daz");
    ASSERT_GT(s, 0);
    int saved = qxfile_current_stream;
    qxfile_current_stream = s;
    int size = 0;
    char* p = qxfile_LoadToMem("gfx/a.png", &size);
    ASSERT_NE(p, nullptr);
    // Building a string from the bare pointer relies on the zero that the load appends.
    EXPECT_EQ(std::string(p), "PNGDATA");
    free(p);
    EXPECT_EQ(qxfile_IsFileExisting("gfx/a.png"), 0); // the zip module does not answer EXIST
    EXPECT_EQ(qxfile_LoadToMem((dir + "disk.txt").c_str(), nullptr), nullptr); // no fallback to disk
    qxfile_current_stream = saved;
    qxfile_CloseStream(s);
}

TEST(MemoryFile, ReadsAreClampedToTheEnd) {
    char data[10] = "abcdefghi";
    // The end lies just past the ninth letter, so the array's terminating zero is not part of the
    // file.
    qxfile_sMAPFILE f = {data, data + 9, data};
    char out[16] = {};
    // The result counts bytes, not items as in the C library: 2 * 3 gives 6. The next call asks
    // for 4 * 4 = 16 and gets the 3 bytes left, less than one item.
    EXPECT_EQ(qxfile_fread(out, 2, 3, &f), 6);
    EXPECT_EQ(std::string(out, 6), "abcdef");
    EXPECT_EQ(qxfile_fread(out, 4, 4, &f), 3);
    EXPECT_EQ(std::string(out, 3), "ghi");
    EXPECT_EQ(qxfile_fread(out, 1, 1, &f), 0);
    EXPECT_EQ(f.current, f.end);
    // LONG_MAX * 2 does not fit in a long, and the answer must still be 0.
    EXPECT_EQ(qxfile_fread(out, LONG_MAX, 2, &f), 0);
}

TEST(PathDriver, LogsItsAnswers) {
    std::string dir = TestDir();
    std::string log = dir + "debug.log";
    char cwd[200];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The log gets an absolute path in the test folder, so its text can be compared as a whole
    // below.
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s/%s", cwd, log.c_str());
    char buf[260];
    int n = drv_path_app_dir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(cwd) + "/");
    // The driver returns the length of the text without its terminating zero, here including the
    // closing slash.
    EXPECT_EQ(n, (int)strlen(buf));
    app_name = "korvalin";
    EXPECT_EQ(drv_path_app_name(buf, sizeof buf), 8);
    // This lookup goes through the same driver function and logs again, which is why the expected
    // text has the name line twice.
    EXPECT_STREQ(qxfile_GetPath(2), "korvalin");
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string expect = std::string("drv_path_app_dir : ") + cwd + "/\n" + "drv_path_app_name : korvalin\n" +
                         "drv_path_app_name : korvalin\n";
    EXPECT_EQ(ss.str(), expect);
    char path[DRV_FILE_MAXPATH];
    drv_fileio_makepath(path, "/gfx/a.png");
    // The name's leading slash serves as the separator after the application directory and is not
    // doubled.
    EXPECT_EQ(std::string(path), std::string(cwd) + "/gfx/a.png");
}
