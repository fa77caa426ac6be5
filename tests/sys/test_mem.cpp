// The guarded allocator: guards around every block, record reuse, current and
// peak totals, reallocation, and the reports of damaged guards and unknown
// pointers on the trace channel. The totals are process-wide and never reset,
// so every check is made relative to the values at the start of the test.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "sys/qxmem.h"
#include "trace_capture.h"

namespace {

bool guards_intact(unsigned char* p, int size) {
    for (int i = 1; i <= 32; i++)
        if (p[-i] != 0xA0) return false;
    for (int i = 0; i < 32; i++)
        if (p[size + i] != 0xA0) return false;
    return true;
}

class Mem : public ::testing::Test {
protected:
    void SetUp() override {
        cur0 = qxmem_current_allocated_memory;
        peak0 = qxmem_maxpeak_allocated_memory;
    }
    // What the peak must be after the current total has reached `high` above
    // the start.
    int peak_after(int high) const { return cur0 + high > peak0 ? cur0 + high : peak0; }
    // A size large enough that the test's own allocations set a new peak.
    int lift() const { return peak0 - cur0 + 1; }
    int cur0 = 0, peak0 = 0;
};

TEST_F(Mem, BlockHasGuardsOnBothSides) {
    for (int size : {0, 1, 10, 100}) {
        unsigned char* p = (unsigned char*)qxmem_allocX(size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(guards_intact(p, size)) << size;
        EXPECT_EQ(TestGap(p, size), 0);
        memset(p, 0x55, size);
        EXPECT_TRUE(guards_intact(p, size)) << size;
        qxmem_freeX(p);
    }
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
}

TEST_F(Mem, FreedRecordIsReused) {
    void* p = qxmem_allocX(10);
    int records = qxmem_GetRecordCount();
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 10);
    qxmem_freeX(p);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
    void* q = qxmem_allocX(10);
    EXPECT_EQ(qxmem_GetRecordCount(), records);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 10);
    EXPECT_EQ(qxmem_maxpeak_allocated_memory, peak_after(10));
    qxmem_freeX(q);
}

TEST_F(Mem, PeakIsTheHighestTotal) {
    // allocX(100), freeX, allocX(50), allocX(60): the peak is 110, lifted
    // above whatever earlier tests left as the peak.
    int k = lift();
    void* a = qxmem_allocX(k + 100);
    qxmem_freeX(a);
    void* b = qxmem_allocX(k + 50);
    void* c = qxmem_allocX(60);
    EXPECT_EQ(qxmem_maxpeak_allocated_memory, cur0 + k + 110);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + k + 110);
    qxmem_freeX(b);
    qxmem_freeX(c);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
    EXPECT_EQ(qxmem_maxpeak_allocated_memory, cur0 + k + 110);
}

TEST_F(Mem, ReallocKeepsContentAndMovesTheTotals) {
    unsigned char* p = (unsigned char*)qxmem_allocX(10);
    for (int i = 0; i < 10; i++) p[i] = (unsigned char)i;
    unsigned char* q = (unsigned char*)qxmem_reallocX(p, 20);
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 10; i++) EXPECT_EQ(q[i], i);
    EXPECT_TRUE(guards_intact(q, 20));
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 20);
    EXPECT_EQ(qxmem_maxpeak_allocated_memory, peak_after(20));
    unsigned char* r = (unsigned char*)qxmem_reallocX(q, 4);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(r[i], i);
    EXPECT_TRUE(guards_intact(r, 4));
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 4);
    qxmem_freeX(r);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
}

TEST_F(Mem, ReallocOfNullAllocates) {
    void* p = qxmem_reallocX(nullptr, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 12);
    qxmem_freeX(p);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
}

TEST_F(Mem, FailedReallocLeavesTheBlock) {
    unsigned char* p = (unsigned char*)qxmem_allocX(8);
    memset(p, 7, 8);
    EXPECT_EQ(qxmem_reallocX(p, -1), nullptr);
    EXPECT_EQ(qxmem_reallocX(p, INT_MAX), nullptr);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 8);
    EXPECT_EQ(p[7], 7);
    qxmem_freeX(p);  // still known to the allocator
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
}

TEST_F(Mem, ImpossibleSizesGiveNullAndChangeNothing) {
    int records = qxmem_GetRecordCount();
    for (int size : {-1, INT_MIN, INT_MAX, INT_MAX - 63}) EXPECT_EQ(qxmem_allocX(size), nullptr) << size;
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
    EXPECT_EQ(qxmem_maxpeak_allocated_memory, peak0);
    EXPECT_EQ(qxmem_GetRecordCount(), records);
}

TEST_F(Mem, UnknownPointersAreReportedAndLeftAlone) {
    void* keep = qxmem_allocX(1);  // the reports need at least one record
    TraceCapture trace;
    int local = 0;
    qxmem_freeX(&local);
    EXPECT_EQ(qxmem_reallocX(&local, 10), nullptr);
    qxmem_freeX(nullptr);
    EXPECT_EQ(trace.CountStartingWith("qxmem_free(): ptr: "), 1);
    EXPECT_EQ(trace.CountStartingWith("qxmem_realloc(): ptr: "), 1);
    EXPECT_EQ(trace.Lines().size(), 2u);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0 + 1);
    qxmem_freeX(keep);
    qxmem_freeX(keep);  // a second free finds no record
    EXPECT_EQ(trace.CountStartingWith("qxmem_free(): ptr: "), 2);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);
}

TEST_F(Mem, DamagedGuardsAreReportedByteByByte) {
    TraceCapture trace;
    unsigned char* p = (unsigned char*)qxmem_allocX(16);
    p[-1] = 0;
    p[-32] = 0;
    p[16] = 0;
    EXPECT_EQ(TestGap(p, 16), 3);
    EXPECT_EQ(trace.CountStartingWith("TestGap Header failed: ptr="), 2);
    EXPECT_EQ(trace.CountStartingWith("TestGap Tailer failed: ptr="), 1);
    qxmem_freeX(p);  // still freed, and reported again
    EXPECT_EQ(trace.CountStartingWith("TestGap Header failed: ptr="), 4);
    EXPECT_EQ(trace.CountStartingWith("TestGap Tailer failed: ptr="), 2);
    EXPECT_EQ(qxmem_current_allocated_memory, cur0);

    unsigned char* q = (unsigned char*)qxmem_allocX(4);
    q[4 + 31] = 1;
    unsigned char* r = (unsigned char*)qxmem_reallocX(q, 8);  // moved despite the damage
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(trace.CountStartingWith("TestGap Tailer failed: ptr="), 3);
    EXPECT_TRUE(guards_intact(r, 8));
    qxmem_freeX(r);
    EXPECT_EQ(trace.CountStartingWith("TestGap"), 7);
}

}  // namespace
