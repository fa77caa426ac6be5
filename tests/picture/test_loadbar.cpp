// The load bar: its read hook on the current stream, the progress it shows
// and the redraws it makes while files are read.
#include "file/qxfile.h"
#include "frm/qxfrm_loadbar.h"
#include "tests/picture/picture_env.h"

namespace picture {
namespace {

using V = std::vector<uint32_t>;

class LoadBarTest : public PictureTest {
protected:
    CStreamModule* top0 = nullptr;  // the plain stream's top module before the test
    void SetUp() override {
        PictureTest::SetUp();
        qxfile_current_stream = 0;
        top0 = qxfile_GetStream(0)->Top();
    }
    void TearDown() override {
        PictureTest::TearDown();
        // Whatever the test did, no hook may be left on the plain stream.
        EXPECT_EQ(qxfile_GetStream(0)->Top(), top0);
        qxfile_current_stream = 0;
    }
    // A 100 x 10 white bar at (10, 20) and some files to read.
    CLayerLoadBar* bar(const std::string& keys) {
        send("layer.create bar class=loadbar z=0");
        send("layer.bar {gfx=" + solid("bar.png", 100, 10, WHITE) + ";xypos=10:20;" + keys);
        return as<CLayerLoadBar>("bar");
    }
    std::string data(int i, int bytes) {
        std::string name = prefix + "data" + std::to_string(i) + ".bin";
        std::vector<uint8_t> b((size_t)bytes, (uint8_t)i);
        EXPECT_TRUE(fixture::write_file(name, b));
        return name;
    }
    // Reads a file through the current stream with a black back buffer, and
    // gives the width of the bar's white run in the buffer afterwards.
    int read_and_measure(const std::string& file) {
        qxgfx_ClearScreen(BLACK, nullptr);
        int size = 0;
        char* mem = qxfile_LoadToMem(file.c_str(), &size);
        EXPECT_NE(mem, nullptr);
        free(mem);
        int w = 0;
        while (w < 120 && screen(10 + w, 25) == c16(WHITE)) w++;
        return w;
    }
};

TEST_F(LoadBarTest, HookLivesWhileTheBarIsVisible) {
    CLayerLoadBar* b = bar("");
    frame(0.1f);
    EXPECT_EQ(b->m_hook, nullptr);  // invisible: no hook
    send("layer.bar.visible=true");
    EXPECT_EQ(b->m_hook, nullptr);  // not before its Action
    frame(0.1f);
    ASSERT_NE(b->m_hook, nullptr);
    EXPECT_EQ(qxfile_GetStream(0)->Top(), b->m_hook);
    EXPECT_EQ(b->m_hook->GetBlockSize(), 10420);
    send("layer.bar.blocksize=64");
    EXPECT_EQ(b->m_hook->GetBlockSize(), 64);
    send("layer.bar.visible=false");
    frame(0.1f);
    EXPECT_EQ(b->m_hook, nullptr);
    EXPECT_EQ(qxfile_GetStream(0)->Top(), top0);
    // Reads are no longer interrupted.
    int flips = qxgfx_frame_counter;
    read_and_measure(data(1, 300));
    EXPECT_EQ(qxgfx_frame_counter, flips);
    // Start hooks at once; deleting the bar takes the hook off.
    send("layer.bar.visible=true");
    send("layer.bar.Start");
    EXPECT_NE(b->m_hook, nullptr);
    send("layer.delete bar");
    EXPECT_EQ(qxfile_GetStream(0)->Top(), top0);
}

TEST_F(LoadBarTest, ProgressByFiles) {
    CLayerLoadBar* b = bar("totalfiles=4;visible=true;Start;");
    EXPECT_TRUE(b->m_byfiles);
    std::vector<int> widths;
    for (int i = 0; i < 5; i++) widths.push_back(read_and_measure(data(i, 50)));
    EXPECT_EQ(widths, (std::vector<int>{25, 50, 75, 100, 100}));
    EXPECT_TRUE(b->m_clip);
    EXPECT_EQ(b->m_cliprect.left, 10);
    EXPECT_EQ(b->m_cliprect.top, 20);
    EXPECT_EQ(b->m_cliprect.bottom, 30);
    EXPECT_EQ(screen(10, 19), BLACK);
}

TEST_F(LoadBarTest, ProgressByBytesRedrawsAfterEveryBlock) {
    // The bar's own picture was read before the hook existed; 400 bytes of
    // 800 in blocks of 100 flip four times and show half the bar.
    CLayerLoadBar* b = bar("totalbytes=800;blocksize=100;visible=true;Start;");
    EXPECT_FALSE(b->m_byfiles);
    int flips = qxgfx_frame_counter;
    EXPECT_EQ(read_and_measure(data(1, 400)), 50);
    EXPECT_EQ(qxgfx_frame_counter - flips, 4);
    EXPECT_EQ(read_and_measure(data(2, 400)), 100);
    EXPECT_EQ(read_and_measure(data(3, 400)), 100);  // never more than full
}

TEST_F(LoadBarTest, NoTotalShowsTheFullBar) {
    bar("visible=true;Start;");
    EXPECT_EQ(read_and_measure(data(1, 10)), 100);
    send("layer.bar.totalfiles=0");
    EXPECT_EQ(read_and_measure(data(2, 10)), 100);
}

TEST_F(LoadBarTest, ParentIsDrawnFirst) {
    send("layer.create frame class=image z=0");
    send("layer.frame {gfx=" + solid("frame.png", 120, 40, RED) + ";xypos=0:15;visible=true;");
    bar("totalfiles=2;setparent=frame;visible=true;Start;");
    // Relative to the parent the bar lies at (10, 35) on the screen; half of
    // it is shown over the parent.
    qxgfx_ClearScreen(BLACK, nullptr);
    free(qxfile_LoadToMem(data(1, 10).c_str(), nullptr));
    EXPECT_EQ(screen(0, 15), c16(RED));
    EXPECT_EQ(screen(10, 35), c16(WHITE));
    EXPECT_EQ(screen(59, 35), c16(WHITE));
    EXPECT_EQ(screen(60, 35), c16(RED));
    CLayerLoadBar* b = as<CLayerLoadBar>("bar");
    EXPECT_EQ(b->m_cliprect.left, 10);
    EXPECT_EQ(b->m_cliprect.top, 35);
    EXPECT_EQ(b->m_cliprect.right, 60);
}

TEST_F(LoadBarTest, HotSpotAndCentringMoveTheBar) {
    // Centred on its position: (60, 20) - (50, 5) = (10, 15), less the hot spot.
    CLayerLoadBar* b = bar("totalfiles=2;hotxy=2:3;blitflag=BLIT_SRC_CENTERED;xypos=60:20;visible=true;Start;");
    qxgfx_ClearScreen(BLACK, nullptr);
    free(qxfile_LoadToMem(data(1, 10).c_str(), nullptr));
    EXPECT_EQ(b->m_cliprect.left, 8);
    EXPECT_EQ(b->m_cliprect.top, 12);
    EXPECT_EQ(b->m_cliprect.right, 58);
    EXPECT_EQ(b->m_cliprect.bottom, 22);
    EXPECT_EQ(screen(8, 12), c16(WHITE));
    EXPECT_EQ(screen(57, 21), c16(WHITE));
    EXPECT_EQ(screen(58, 12), BLACK);
    EXPECT_EQ(screen(7, 12), BLACK);
}

TEST_F(LoadBarTest, CentredBarsMeasureFromTheDisplayCentre) {
    CLayerLoadBar* b = bar("totalfiles=2;blitflag=BLIT_DST_CENTERED;visible=true;Start;");
    qxgfx_ClearScreen(BLACK, nullptr);
    free(qxfile_LoadToMem(data(1, 10).c_str(), nullptr));
    EXPECT_EQ(b->m_cliprect.left, 110);
    EXPECT_EQ(b->m_cliprect.top, 115);
    EXPECT_EQ(b->m_cliprect.right, 160);
    EXPECT_EQ(b->m_cliprect.bottom, 125);
    EXPECT_EQ(screen(110, 115), c16(WHITE));
    EXPECT_EQ(screen(159, 124), c16(WHITE));
    EXPECT_EQ(screen(160, 120), BLACK);
}

TEST_F(LoadBarTest, StreamClosedUnderTheHook) {
    int id = qxfile_OpenStream(0, nullptr);
    ASSERT_GT(id, 0);
    qxfile_current_stream = id;
    CLayerLoadBar* b = bar("visible=true;Start;");
    ASSERT_NE(b->m_hook, nullptr);
    EXPECT_EQ(qxfile_GetStream(id)->Top(), b->m_hook);
    qxfile_CloseStream(id);  // deletes the hook with the stream
    qxfile_current_stream = 0;
    send("layer.delete bar");  // must not delete it a second time
}

TEST_F(LoadBarTest, ImageKeysStillWork) {
    CLayerLoadBar* b = bar("hotxy=5:5;colorkey=0x000000;");
    EXPECT_EQ(b->m_hotxy.x, 5);
    EXPECT_TRUE(b->m_haskey);
    send("layer.bar.bogus=1");
    EXPECT_TRUE(traced("CLayerImage(bar)\nError:\n.bogus=1"));
    send("layer.bar.totalbytes=many");
    EXPECT_EQ(b->m_totalbytes, 0);
}

}  // namespace
}  // namespace picture
