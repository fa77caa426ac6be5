// The descrambler and the read-progress hook.
#include <algorithm>
#include "filetest.h"
#include "memdev.h"

namespace {

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * 7 + 3);
    return v;
}

struct Chain {
    CStream head;
    CdevMemory* dev;
    explicit Chain(std::vector<uint8_t> data) : head(dev = new CdevMemory(std::move(data))) {}
    ~Chain() {
        while (CStreamModule* m = head.pop()) delete m;
    }
};

} // namespace

TEST(ArchiveKey, HasTheRequiredForm) {
    ASSERT_EQ(strlen(qxfile_archive_key), 58u);
    int printable = 0, high = 0;
    for (int i = 0; i < 58; i++) {
        unsigned char c = (unsigned char)qxfile_archive_key[i];
        printable += c >= 0x20 && c < 0x7f;
        high += c > 0x7f;
    }
    EXPECT_EQ(printable, 51);
    EXPECT_EQ(high, 7);
}

// A decoder with the given key pushed on top of a test chain.
static CDecoderModule* push_decoder(Chain& c, const char* key) {
    CDecoderModule* d = new CDecoderModule();
    d->SetMagic(key);
    c.head.push(d, STREAM_PUSH_TOP);
    return d;
}

TEST(Decoder, BytePMeetsKeyBytePModLength) {
    std::vector<uint8_t> plain = Counting(5000);
    Chain c(Scrambled(plain));
    CDecoderModule* d = push_decoder(c, qxfile_archive_key);

    // Byte 100 is combined with key byte 100 mod 58 = 42.
    std::vector<uint8_t> raw = c.dev->m_data;
    EXPECT_EQ(raw[100], plain[100] ^ (uint8_t)qxfile_archive_key[42]);
    EXPECT_EQ(c.head.ioCtl("SEEK_SET", qxfile_SeekArg(100)), 0);
    EXPECT_EQ(d->GetPosition(), 100);
    std::vector<uint8_t> buf(100);
    EXPECT_EQ(c.head.read(buf.data(), 100), 100);
    EXPECT_EQ(buf, std::vector<uint8_t>(plain.begin() + 100, plain.begin() + 200));

    // Ten and ten equal twenty; every seek resynchronises from FTELL.
    std::vector<uint8_t> a(20), b(20);
    c.head.ioCtl("SEEK_SET", qxfile_SeekArg(7));
    c.head.read(a.data(), 10);
    c.head.read(a.data() + 10, 10);
    c.head.ioCtl("SEEK_END", qxfile_SeekArg(-4993));
    EXPECT_EQ(d->GetPosition(), 7);
    c.head.read(b.data(), 20);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, std::vector<uint8_t>(plain.begin() + 7, plain.begin() + 27));
    c.head.ioCtl("SEEK_CUR", qxfile_SeekArg(-20));
    EXPECT_EQ(c.head.ioCtl("FTELL", nullptr), 7);

    // One long read across many key periods and the internal run length.
    c.head.ioCtl("SEEK_SET", qxfile_SeekArg(3));
    std::vector<uint8_t> all(4997);
    EXPECT_EQ(c.head.read(all.data(), 4997), 4997);
    EXPECT_EQ(all, std::vector<uint8_t>(plain.begin() + 3, plain.end()));
    EXPECT_EQ(c.head.read(all.data(), 10), 0); // end: returned unchanged
    EXPECT_EQ(d->GetPosition(), 5000);
}

// Reads into buffers at every address modulo 4, from every key offset, of
// lengths around the word and the internal run: the same bytes as one
// exclusive-or per byte.
TEST(Decoder, EveryAlignmentAndLength) {
    std::vector<uint8_t> plain = Counting(20000);
    Chain c(Scrambled(plain));
    push_decoder(c, qxfile_archive_key);
    const int kLengths[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 63, 4096, 4100, 9001};
    std::vector<uint8_t> store(9001 + 8);
    for (int at : {0, 1, 2, 3, 57, 58, 59, 1000}) {
        for (int n : kLengths) {
            for (int off = 0; off < 4; off++) {
                ASSERT_EQ(c.head.ioCtl("SEEK_SET", qxfile_SeekArg(at)), 0);
                std::fill(store.begin(), store.end(), 0xEE);
                ASSERT_EQ(c.head.read(store.data() + off, n), n);
                ASSERT_TRUE(std::equal(store.begin() + off, store.begin() + off + n, plain.begin() + at))
                    << "at " << at << ", " << n << " bytes, offset " << off;
                for (int i = 0; i < off; i++) ASSERT_EQ(store[i], 0xEE);
                ASSERT_EQ(store[off + n], 0xEE);
            }
        }
    }
}

TEST(Decoder, CommandsAndClone) {
    Chain c(Counting(100));
    CDecoderModule* d = push_decoder(c, "ab");
    uint8_t b[4];
    c.head.read(b, 3);
    CDecoderModule* k = (CDecoderModule*)d->Clone();
    EXPECT_STREQ(k->GetMagic(), "ab");
    EXPECT_EQ(k->GetPosition(), 3);
    delete k;
    int n = 0;
    EXPECT_EQ(c.head.ioCtl("FILESIZE", &n), 0);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(c.head.ioCtl("EXIST", (void*)"x"), 0); // not handled
    EXPECT_EQ(c.head.ioCtl("CLOSE", nullptr), 0);   // not passed down
    EXPECT_EQ(c.dev->m_pos, 3);
    EXPECT_EQ(d->GetMagic(), nullptr);
    EXPECT_EQ(d->GetPosition(), 0);
    d->SetMagic("ab");
    EXPECT_EQ(c.head.ioCtl("OPEN", (void*)"x"), 0); // passed down, key dropped
    EXPECT_EQ(c.dev->m_pos, 0);
    EXPECT_EQ(d->GetMagic(), nullptr);
    // Without a key the bytes pass unchanged.
    EXPECT_EQ(c.head.read(b, 2), 2);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 10);
}

namespace {
struct Call {
    std::string name;
    int total, count, percent;
};
int Record(char* name, int total, int count, int percent, void* user) {
    ((std::vector<Call>*)user)->push_back({name ? name : "", total, count, percent});
    return 123;
}
} // namespace

TEST(ReadHook, CallsBackPerBlock) {
    Chain c(Counting(30));
    std::vector<Call> calls;
    CReadHookModule* h = new CReadHookModule(4, Record, &calls);
    c.head.push(h, STREAM_PUSH_TOP);
    EXPECT_EQ(c.head.ioCtl("OPEN", (void*)"gfx/a.png"), 0);
    uint8_t buf[16];
    EXPECT_EQ(c.head.read(buf, 10), 10);
    ASSERT_EQ(calls.size(), 3u);
    int totals[] = {4, 8, 10}, percents[] = {40, 80, 100};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(calls[i].total, totals[i]);
        EXPECT_EQ(calls[i].percent, percents[i]);
        EXPECT_EQ(calls[i].count, 1);
        EXPECT_EQ(calls[i].name, "gfx/a.png");
    }
    EXPECT_EQ(c.head.read(buf, 0), 0);
    EXPECT_EQ(calls.size(), 3u);
    // 20 bytes are left: a read of 16, then one of 16 that finds only 4
    // reports the complete block before the short one.
    EXPECT_EQ(c.head.read(buf, 16), 16);
    EXPECT_EQ(c.head.read(buf, 16), 4);
    EXPECT_EQ(c.head.read(buf, 16), 0);
    EXPECT_EQ(h->GetTotal(), 30);
    EXPECT_EQ(h->Clone(), nullptr);
    delete h; // removes itself from the stream
    EXPECT_EQ(c.head.Top(), c.dev);
}

TEST(ReadHook, ShortReadReportsCompleteBlocks) {
    Chain c(Counting(10));
    CReadHookModule* h = new CReadHookModule(4, nullptr, nullptr);
    c.head.push(h, STREAM_PUSH_TOP);
    uint8_t buf[16];
    EXPECT_EQ(c.head.read(buf, 16), 8); // blocks 4 + 4, then 2 of 4
    CStream empty(nullptr);
    CReadHookModule lone(4, nullptr, nullptr);
    EXPECT_EQ(lone.read(buf, 8), -1); // -1 from below is passed on
}
