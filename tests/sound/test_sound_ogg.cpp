// Streamed Ogg Vorbis music through the ring of two halves: play-out and restart
// of looping music, playing once, starting at a time, the music heard exactly at
// every pace of updates, refused formats.
#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ogg_fixture.h"
#include "sound/qxsound_oggcheck.h"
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

std::vector<uint8_t> read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Offsets of the whole pages of an Ogg file.
std::vector<size_t> pages_of(const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    size_t pos = 0;
    while (pos + 27 <= b.size() && memcmp(&b[pos], "OggS", 4) == 0) {
        size_t segs = b[pos + 26], len = 27 + segs;
        if (pos + len > b.size()) break;
        for (size_t i = 0; i < segs; i++) len += b[pos + 27 + i];
        if (pos + len > b.size()) break;
        at.push_back(pos);
        pos += len;
    }
    return at;
}

// Sets the checksum of every whole page again.
void repair_pages(std::vector<uint8_t>& b) {
    auto at = pages_of(b);
    for (size_t i = 0; i < at.size(); i++) {
        size_t end = i + 1 < at.size() ? at[i + 1] : b.size();
        memset(&b[at[i] + 22], 0, 4);
        uint32_t crc = qxsound_OggCrc(&b[at[i]], end - at[i]);
        for (int k = 0; k < 4; k++) b[at[i] + 22 + k] = (uint8_t)(crc >> (8 * k));
    }
}

qxsound_eSETUP check_file(const std::string& name) {
    int s = qxfile_OpenStream(0, name.c_str());
    if (s <= 0) return (qxsound_eSETUP)-1;
    qxsound_eSETUP r = qxsound_CheckOggStream(s);
    char magic[4] = {0};
    EXPECT_EQ(qxfile_ReadStream(s, magic, 4), 4);  // back at the start
    EXPECT_EQ(memcmp(magic, "OggS", 4), 0);
    qxfile_CloseStream(s);
    return r;
}

// A setup header with a codebook whose codeword lengths overfill the code: the
// decoder library opens it, leaves that book and the ones after it empty, and
// its first decode divides by the dimension 0 of the empty classification book.
// Such a file is refused as music that cannot be opened.
TEST_F(Ogg, CodebookTheDecoderCannotBuildIsRefused) {
    auto bytes = read_bytes(QX_OGG_CASES "/codebook_overfull_lengths.ogg");
    ASSERT_FALSE(bytes.empty());
    repair_pages(bytes);  // kept with the checksums the fuzzer left
    write_file("overfull.ogg", bytes);
    EXPECT_EQ(check_file("overfull.ogg"), QXSOUND_SETUP_BROKEN);
    traces().clear();
    EXPECT_EQ(qxsound_LoadSnd("overfull.ogg", QXSOUND_STREAM), 0);
    EXPECT_TRUE(traced("setup header refused"));
    EXPECT_TRUE(traced("overfull.ogg could not be opened"));
    // Behind bytes that are no page, which the decoder passes over too.
    std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 0, 2};
    junk.resize(300, 0x41);
    bytes.insert(bytes.begin(), junk.begin(), junk.end());
    write_file("behind.ogg", bytes);
    EXPECT_EQ(check_file("behind.ogg"), QXSOUND_SETUP_BROKEN);
    EXPECT_EQ(qxsound_LoadSnd("behind.ogg", QXSOUND_STREAM), 0);
}

// Bits written least significant first, as a Vorbis packet holds them.
struct BitWriter {
    std::vector<uint8_t> bytes;
    size_t bits = 0;
    BitWriter& put(uint32_t v, int n) {
        for (int i = 0; i < n; i++, bits++) {
            if (bits % 8 == 0) bytes.push_back(0);
            bytes.back() |= (uint8_t)(((v >> i) & 1) << (bits % 8));
        }
        return *this;
    }
};

// A small setup header: the codebooks given, one time-domain placeholder, one
// floor of type 1 without partitions, one residue with classification book
// `classbook` and, in its first class, the stage book `stagebook`.
struct Book {
    uint32_t dim;
    std::vector<int> lengths;  // 0: unused entry (the list is then sparse)
    int lookup;                // 0, or 1 with 4-bit values
};
std::vector<uint8_t> setup_packet(const std::vector<Book>& books, int classbook, int stagebook) {
    BitWriter w;
    for (char c : std::string("\x05vorbis")) w.put((uint8_t)c, 8);
    w.put((uint32_t)books.size() - 1, 8);
    for (auto& b : books) {
        w.put(0x564342, 24).put(b.dim, 16).put((uint32_t)b.lengths.size(), 24).put(0, 1);
        bool sparse = std::count(b.lengths.begin(), b.lengths.end(), 0) > 0;
        w.put(sparse, 1);
        for (int l : b.lengths) {
            if (sparse) w.put(l > 0, 1);
            if (l > 0) w.put(l - 1, 5);
        }
        w.put(b.lookup, 4);
        if (b.lookup == 1) {
            w.put(0, 32).put(0, 32).put(4 - 1, 4).put(0, 1);
            uint32_t values = 0;  // the largest v with v^dim <= entries
            while (pow(values + 1, b.dim) <= b.lengths.size()) values++;
            for (uint32_t i = 0; i < values; i++) w.put(i, 4);
        }
    }
    w.put(0, 6).put(0, 16);                          // time-domain placeholder
    w.put(0, 6).put(1, 16).put(0, 5).put(0, 2).put(0, 4);  // floor 1, no partitions
    w.put(0, 6).put(0, 16).put(0, 24).put(64, 24).put(15, 24).put(1, 6).put(classbook, 8);
    w.put(1, 3).put(0, 1).put(0, 3).put(0, 1);  // class 0: a stage-0 book; class 1: none
    w.put(stagebook, 8);
    return w.bytes;
}

TEST(OggSetup, CodebooksAndResiduesAreJudged) {
    const Book pair = {1, {1, 2, 2}, 0};
    const Book lattice = {2, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 1};  // 16 entries: 4 values
    struct Case {
        const char* what;
        std::vector<Book> books;
        int classbook, stagebook;
        qxsound_eSETUP want;
    } cases[] = {
        {"complete codes", {pair, lattice}, 0, 1, QXSOUND_SETUP_SOUND},
        {"sparse complete code", {{1, {1, 0, 2, 0, 2}, 0}, lattice}, 0, 1, QXSOUND_SETUP_SOUND},
        {"one used entry", {{1, {0, 3, 0}, 0}, lattice}, 0, 1, QXSOUND_SETUP_SOUND},
        {"no used entry", {pair, {1, {0, 0}, 0}}, 0, 1, QXSOUND_SETUP_SOUND},
        {"overfull code", {{1, {1, 1, 2}, 0}, lattice}, 0, 1, QXSOUND_SETUP_BROKEN},
        {"underfull code", {pair, {2, {1, 2, 3}, 0}}, 0, 1, QXSOUND_SETUP_BROKEN},
        {"classification book of dimension 0", {{0, {1, 2, 2}, 0}, lattice}, 0, 1, QXSOUND_SETUP_BROKEN},
        {"classification book missing", {pair, lattice}, 2, 1, QXSOUND_SETUP_BROKEN},
        {"stage book missing", {pair, lattice}, 0, 7, QXSOUND_SETUP_BROKEN},
    };
    for (auto& c : cases) {
        auto p = setup_packet(c.books, c.classbook, c.stagebook);
        EXPECT_EQ(qxsound_CheckVorbisSetup(p.data(), p.size()), c.want) << c.what;
        // Cut anywhere, a sound header is never refused: the decoder judges it.
        for (size_t n = 0; c.want == QXSOUND_SETUP_SOUND && n < p.size(); n++)
            EXPECT_NE(qxsound_CheckVorbisSetup(p.data(), n), QXSOUND_SETUP_BROKEN) << c.what << " cut at " << n;
    }
    auto p = setup_packet({pair, lattice}, 0, 1);
    p[0] = 3;  // a comment header
    EXPECT_EQ(qxsound_CheckVorbisSetup(p.data(), p.size()), QXSOUND_SETUP_UNKNOWN);
}

// Cut and damaged header pages of a real file: never refused by the check, which
// leaves them to the decoder, and never a crash.
TEST_F(Ogg, DamagedHeadersOfAGoodFileAreLeftToTheDecoder) {
    need({"short.ogg"});
    const auto good = read_bytes("short.ogg");
    auto at = pages_of(good);
    ASSERT_GE(at.size(), 3u);
    size_t setup_end = at[2];  // the second page ends with the setup header
    EXPECT_EQ(check_file("short.ogg"), QXSOUND_SETUP_SOUND);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> harm;
        qxsound_eSETUP want;
        bool opens;
    } cases[] = {
        {"only the header pages", [&](std::vector<uint8_t>& b) { b.resize(setup_end); }, QXSOUND_SETUP_SOUND,
         true},
        {"cut in the setup header", [&](std::vector<uint8_t>& b) { b.resize(setup_end - 300); },
         QXSOUND_SETUP_UNKNOWN, false},
        {"setup page checksum wrong", [&](std::vector<uint8_t>& b) { b[setup_end - 100] ^= 0x10; },
         QXSOUND_SETUP_UNKNOWN, false},
        {"setup packet cut short, pages repaired",
         [&](std::vector<uint8_t>& b) {
             // the last lacing value of the second page shortened by 200 bytes
             size_t p = at[1], segs = b[p + 26];
             uint8_t& last = b[p + 27 + segs - 1];
             size_t cut = last < 200 ? last : 200;
             last = (uint8_t)(last - cut);
             b.erase(b.begin() + setup_end - cut, b.begin() + setup_end);
             repair_pages(b);
         },
         QXSOUND_SETUP_UNKNOWN, false},
        {"first codebook sync damaged, pages repaired",
         [&](std::vector<uint8_t>& b) {
             size_t p = at[1] + 27 + b[at[1] + 26];
             for (size_t i = p; i + 7 < b.size(); i++)
                 if (b[i] == 5 && memcmp(&b[i + 1], "vorbis", 6) == 0) {
                     b[i + 8] ^= 0xff;
                     break;
                 }
             repair_pages(b);
         },
         QXSOUND_SETUP_UNKNOWN, false},
        {"not an Ogg page", [&](std::vector<uint8_t>& b) { b[at[1]] = 'X'; }, QXSOUND_SETUP_UNKNOWN, false},
    };
    for (auto& c : cases) {
        auto b = good;
        c.harm(b);
        write_file("harmed.ogg", b);
        EXPECT_EQ(check_file("harmed.ogg"), c.want) << c.what;
        int id = qxsound_LoadSnd("harmed.ogg", QXSOUND_STREAM);
        EXPECT_EQ(id > 0, c.opens) << c.what;
        if (id > 0) qxsound_ReleaseSnd(id);
        qxsound_Exit();  // forgets the failed open
        ASSERT_EQ(qxsound_Init(nullptr), 0);
    }
    // Every cut of the setup page is judged without a refusal.
    for (size_t n = at[1]; n < setup_end; n += 97) {
        std::vector<uint8_t> b(good.begin(), good.begin() + n);
        write_file("cut.ogg", b);
        EXPECT_NE(check_file("cut.ogg"), QXSOUND_SETUP_BROKEN) << n;
    }
}

#ifdef QX_MUSIC_DIR
// Every music file the game ships passes the check, opens and decodes.
TEST_F(Ogg, EveryShippedMusicOpensAndDecodes) {
    std::vector<std::string> names;
    if (DIR* d = opendir(QX_MUSIC_DIR)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ogg") == 0) names.push_back(n);
        }
        closedir(d);
    }
    ASSERT_FALSE(names.empty()) << QX_MUSIC_DIR;
    for (auto& n : names) {
        write_file(n, read_bytes(std::string(QX_MUSIC_DIR "/") + n));
        EXPECT_EQ(check_file(n), QXSOUND_SETUP_SOUND) << n;
        int id = qxsound_LoadSnd(n.c_str(), QXSOUND_STREAM);
        EXPECT_GT(id, 0) << n;
        if (id > 0) {
            EXPECT_GT(stream_of(id)->GetPlayLength(), 0.0f) << n;
            qxsound_ReleaseSnd(id);
        }
        EXPECT_GT(decode_ogg(n).size(), 22050u) << n;
    }
}
#endif

}  // namespace
