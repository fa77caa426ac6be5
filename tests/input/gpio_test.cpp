// The console's button word: its mapping onto key codes, and the GPIO reader
// run against a file and a pipe standing in for "/dev/GPIO".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "drv/drv_input_gpio.h"
#include "sys/qxdebug.h"
#include "tests/lib/trace.h"
#include "sys/qxosmain.h"

namespace {

// Turns a button word into the set of key codes it holds down. The array is not initialised, so
// the mapping has to write the entries of keys that are up too, or stray values would appear in
// the set.
std::set<int> keys_of(uint32_t word) {
    unsigned char states[256];
    drv_input_MapButtons(word, states, 256);
    std::set<int> down;
    for (int c = 0; c < 256; c++)
        if (states[c]) down.insert(c);
    return down;
}

// Refers to the trace helper's own list, so a test sees the lines traced since its SetUp without
// fetching them again.
std::vector<std::string>& traces = qxtest::trace_lines();

// Gives each test an empty temporary directory. Nothing exists at path yet, so a test can create a
// plain file or a pipe there, or leave it missing.
class Gpio : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader keeps its descriptor, or the fact that opening failed, from call to call.
        // Closing it first makes the test's first read open its own path.
        drv_input_gpio_Close();
        osmain_endgame = 0;
        qxtest::start_trace();
        snprintf(dir, sizeof dir, "/tmp/qxgpioXXXXXX");
        // mkdtemp writes the unique name over the X characters in dir, so path can be built just
        // after this call.
        ASSERT_NE(mkdtemp(dir), nullptr);
        path = std::string(dir) + "/GPIO";
    }
    void TearDown() override {
        drv_input_gpio_Close();
        CDebug::SetTraceSink(nullptr);
        // rmdir removes an empty directory alone, so the file has to go first. For a test that
        // created none, unlink simply fails.
        unlink(path.c_str());
        rmdir(dir);
        osmain_endgame = 0;
    }
    char dir[64];
    std::string path;
};

}  // namespace

// A stick diagonal has a constant of its own and maps onto both of its direction keys; two buttons
// in one word give the union of their keys.
TEST(ButtonWord, EachButtonMapsOntoItsKeys) {
    struct Case {
        uint32_t bits;
        std::set<int> keys;
    } cases[] = {
        {0, {}},
        {GP2X_UP, {176}},
        {GP2X_UPLEFT, {176, 177}},
        {GP2X_LEFT, {177}},
        {GP2X_DOWNLEFT, {177, 179}},
        {GP2X_DOWN, {179}},
        {GP2X_DOWNRIGHT, {178, 179}},
        {GP2X_RIGHT, {178}},
        {GP2X_UPRIGHT, {176, 178}},
        {GP2X_START, {160}},
        {GP2X_SELECT, {161}},
        {GP2X_L, {209}},
        {GP2X_R, {210}},
        {GP2X_L | GP2X_R, {209, 210}},
        {GP2X_A, {65}},
        {GP2X_B, {66}},
        {GP2X_X, {88}},
        {GP2X_Y, {89}},
        {GP2X_VOLUP, {180}},
        {GP2X_VOLDOWN, {181}},
        {GP2X_PUSH, {32}},
        {0xFFF80000u, {}},  // bits the console does not have
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(keys_of(c.bits), c.keys);
    }
}

// Keys 216 (left Alt) and 10 (Enter) together are the full screen chord. The bits are tried one by
// one and then together, where even opposite directions such as 176 and 179 are down at once.
TEST(ButtonWord, NoButtonGivesTheFullScreenChordKeys) {
    for (int bit = 0; bit < 32; bit++) {
        std::set<int> k = keys_of(1u << bit);
        EXPECT_EQ(k.count(216), 0u) << bit;
        EXPECT_EQ(k.count(10), 0u) << bit;
    }
    std::set<int> all = keys_of(0xFFFFFFFFu);
    EXPECT_EQ(all, (std::set<int>{32, 65, 66, 88, 89, 160, 161, 176, 177, 178, 179, 180, 181, 209, 210}));
}

// The byte after the 100 entries is a guard. Keys with higher codes, such as 176, must be dropped,
// while 32 and 65 are still set.
TEST(ButtonWord, ShortStateArrayIsNotOverrun) {
    unsigned char states[100 + 1];
    states[100] = 0xEE;
    drv_input_MapButtons(0xFFFFFFFFu, states, 100);
    EXPECT_EQ(states[100], 0xEE);
    EXPECT_EQ(states[65], 1);
    EXPECT_EQ(states[32], 1);
}

// The file holds three words in the machine's byte order plus one byte, 13 bytes in total, so the
// fourth read gets one byte and the fifth none.
TEST_F(Gpio, ReadsOneWordPerCallFromAFile) {
    const uint32_t words[] = {GP2X_A, 0, GP2X_UPRIGHT | GP2X_L};
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(words, sizeof words[0], 3, f);
    fputc(0x7F, f);  // a trailing partial word
    fclose(f);

    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), (uint32_t)GP2X_A);
    EXPECT_GE(stickfd, 0);
    // Remembers the descriptor to show that later reads go on in the same open file; opening it
    // again would return the first word each time.
    int fd = stickfd;
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), (uint32_t)(GP2X_UPRIGHT | GP2X_L));
    EXPECT_EQ(stickfd, fd);  // opened once
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);  // partial word: no buttons
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);  // end of file: no buttons
    EXPECT_EQ(osmain_endgame, 0);
    EXPECT_TRUE(traces.empty());
}

TEST_F(Gpio, NonBlockingPipe) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Nothing written yet: the read must not wait.
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);
    ASSERT_GE(stickfd, 0);
    EXPECT_TRUE(fcntl(stickfd, F_GETFL) & O_NONBLOCK);
    // On Linux, a pipe opened for reading and writing needs no other end to be present, so the
    // open neither waits nor fails.
    EXPECT_EQ(fcntl(stickfd, F_GETFL) & O_ACCMODE, O_RDWR);

    // A non-blocking open for writing fails if no one has the pipe open for reading, so the first
    // read above has to come before it.
    int w = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    uint32_t word = GP2X_B | GP2X_DOWN;
    ASSERT_EQ(write(w, &word, sizeof word), (ssize_t)sizeof word);
    word = GP2X_START;
    ASSERT_EQ(write(w, &word, sizeof word), (ssize_t)sizeof word);
    // Two words are waiting and a read takes the older one, so button states are delivered in
    // order and not skipped in favour of the newest.
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), (uint32_t)(GP2X_B | GP2X_DOWN));
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), (uint32_t)GP2X_START);
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);
    close(w);
    EXPECT_EQ(osmain_endgame, 0);
}

// A failed open gives no buttons, sets osmain_endgame and traces one line. The failure is
// remembered, so polling on does not repeat the trace.
TEST_F(Gpio, OpenFailureEndsTheGameAndIsNotRetried) {
    std::string missing = std::string(dir) + "/missing";
    EXPECT_EQ(drv_input_gpio_Read(missing.c_str()), 0u);
    EXPECT_EQ(stickfd, -1);
    EXPECT_EQ(osmain_endgame, 1);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "GPIO open fail - cannot read buttons");

    // Even once the device is there, the failed open stands.
    uint32_t word = GP2X_A;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(&word, sizeof word, 1, f);
    fclose(f);
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), 0u);
    EXPECT_EQ(traces.size(), 1u);

    // Closing also forgets the failure, which lets the next read open the device.
    drv_input_gpio_Close();
    EXPECT_EQ(drv_input_gpio_Read(path.c_str()), (uint32_t)GP2X_A);
}

// Without an argument the reader opens "/dev/GPIO". The test needs a machine where that is
// missing, and sees the same failure as with a wrong path.
TEST_F(Gpio, DefaultDeviceIsDevGpio) {
    if (access("/dev/GPIO", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/GPIO";
    EXPECT_EQ(drv_input_gpio_Read(), 0u);
    EXPECT_EQ(osmain_endgame, 1);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "GPIO open fail - cannot read buttons");
}
