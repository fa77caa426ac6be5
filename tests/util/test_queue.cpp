// queue<T> and dequeue<char>: growth steps, order across growth, the cursor's
// tolerance of removal during iteration, filtering passes, and the ring's
// growth with wrap-around.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/queue.h"

namespace {

// Exercises a growing array of pointers with a built-in cursor, and then a ring buffer of char
// pointers. The queue tests cover growth, access by index, and GetFirst/GetNext loops during which
// elements are removed or added. They also cover the second "spare" array, which a pass fills with
// PutSpare and Swap then makes the main one. The ring tests fill and drain until the contents
// wrap, then force growth and compare the order. Items and strings belong to the tests' own pools,
// so an element taken out of a container can still be read.
struct Item {
    int id;
};

// A fixed pool of items so that tests compare identities, not values.
struct Pool {
    // Indexes are not checked, so tests must stay within 0 to 399. The highest one in use is 243.
    Item items[400];
    Pool() {
        for (int i = 0; i < 400; i++) items[i].id = i;
    }
    Item* operator()(int i) { return &items[i]; }
};

std::vector<int> ids(const queue<Item>& q) {
    std::vector<int> out;
    // Reads by index and leaves the cursor alone. The queue must hold no null element here, since
    // each one is dereferenced.
    for (int i = 0; i < q.Count(); i++) out.push_back(q[i]->id);
    return out;
}

// The upper end is left out: range(1, 6) gives 1 to 5.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; i++) v.push_back(i);
    return v;
}

TEST(Queue, EmptyQueueHasNoStorageAndAnswersNull) {
    queue<Item> q;
    EXPECT_EQ(q.Capacity(), 0);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q[0], nullptr);
    EXPECT_EQ(q.GetBack(), nullptr);
    EXPECT_EQ(q.GetFirst(), nullptr);
    q.Remove(nullptr);
    q.Sort([](const void*, const void*) { return 0; });
    EXPECT_EQ(q.Count(), 0);
}

TEST(Queue, GrowsBy32ThenByHalfKeepingOrder) {
    Pool pool;
    queue<Item> q;
    // Pairs of element count and expected capacity. Growth happens when an element no longer fits:
    // the 33rd takes 32 to 32 + 16 = 48, and the 244th takes 243 to 243 + 121 = 364, the half
    // being rounded down.
    const int steps[][2] = {{1, 32}, {32, 32}, {33, 48}, {48, 48}, {49, 72}, {73, 108}, {109, 162}, {163, 243}, {244, 364}};
    int n = 0;
    for (auto& s : steps) {
        while (n < s[0]) q.PutBack(pool(n++));
        EXPECT_EQ(q.Capacity(), s[1]) << "after " << s[0] << " elements";
    }
    EXPECT_EQ(ids(q), range(0, 244));
}

TEST(Queue, IndexOutOfRangeIsNull) {
    Pool pool;
    queue<Item> q;
    q.PutBack(pool(0));
    q.PutBack(pool(1));
    EXPECT_EQ(q[-1], nullptr);
    EXPECT_EQ(q[2], nullptr);
    EXPECT_EQ(q[1], pool(1));
}

TEST(Queue, PutFrontOnFullQueueGrowsAndShifts) {
    Pool pool;
    queue<Item> q;
    // Items 1 to 32 fill the first block exactly, so putting item 0 in front has to grow the array
    // as well as move the others up.
    for (int i = 1; i <= 32; i++) q.PutBack(pool(i));
    ASSERT_EQ(q.Capacity(), 32);
    q.PutFront(pool(0));
    EXPECT_EQ(q.Capacity(), 48);
    EXPECT_EQ(ids(q), range(0, 33));
}

TEST(Queue, PutFrontOnEmptyQueue) {
    Pool pool;
    queue<Item> q;
    q.PutFront(pool(5));
    q.PutFront(pool(4));
    EXPECT_EQ(ids(q), (std::vector<int>{4, 5}));
}

TEST(Queue, GetBackEmptiesFromTheEndThenGivesNull) {
    Pool pool;
    queue<Item> q;
    for (int i = 0; i < 3; i++) q.PutBack(pool(i));
    EXPECT_EQ(q.GetBack(), pool(2));
    EXPECT_EQ(q.GetBack(), pool(1));
    EXPECT_EQ(q.GetBack(), pool(0));
    EXPECT_EQ(q.GetBack(), nullptr);
    EXPECT_EQ(q.Count(), 0);
}

TEST(Queue, RemoveTakesEveryOccurrenceAndKeepsOrder) {
    Pool pool;
    queue<Item> q;
    // The two neighbouring 1s catch a removal loop that steps past the element which has just slid
    // into the freed place.
    for (int i : {1, 2, 1, 1, 3, 1}) q.PutBack(pool(i));
    q.Remove(pool(1));
    EXPECT_EQ(ids(q), (std::vector<int>{2, 3}));
    q.Remove(pool(9));  // absent: nothing changes
    EXPECT_EQ(ids(q), (std::vector<int>{2, 3}));
}

// Runs one iteration over 0..9 and applies `at(id, q)` to each served element;
// returns the order in which the elements were served.
template <class F>
std::vector<int> iterate(queue<Item>& q, F at) {
    std::vector<int> seen;
    // GetNext works from the queue's own cursor and not from the current item, which lets the
    // callback change the queue between two steps.
    for (Item* it = q.GetFirst(); it; it = q.GetNext()) {
        seen.push_back(it->id);
        at(it->id, q);
    }
    return seen;
}

struct RemovalCase {
    const char* what;
    // The callback runs after the id is recorded, so the element being served is part of the
    // expected order even if it is removed.
    int when;                 // element being served when the removal happens
    std::vector<int> remove;  // elements removed at that moment
    std::vector<int> seen;
};

TEST(Queue, IterationToleratesRemoval) {
    Pool pool;
    // In "served and coming together" the cursor is 4 while 3 is served. Removing 3 and 0, which
    // lie before it, lowers it to 2. The queue then starts 1, 2, 4, 5, and removing 4 at index 2
    // leaves the cursor there, so 5 comes next.
    const RemovalCase cases[] = {
        {"the element being served", 3, {3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"an element still to come", 3, {6}, {0, 1, 2, 3, 4, 5, 7, 8, 9}},
        {"an element already served", 3, {1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"served and coming together", 3, {3, 0, 4}, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {"the last one while serving it", 9, {9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"everything", 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5}},
    };
    for (const RemovalCase& c : cases) {
        queue<Item> q;
        for (int i = 0; i < 10; i++) q.PutBack(pool(i));
        std::vector<int> seen = iterate(q, [&](int id, queue<Item>& qq) {
            if (id == c.when)
                for (int r : c.remove) qq.Remove(pool(r));
        });
        EXPECT_EQ(seen, c.seen) << c.what;
        // Running to the end puts the cursor back to 0.
        EXPECT_EQ(q.Cursor(), 0) << c.what;
    }
}

TEST(Queue, CursorAtElementThreeAfterRemovalContinuesWithFormerFour) {
    Pool pool;
    queue<Item> q;
    for (int i = 0; i < 10; i++) q.PutBack(pool(i));
    Item* it = q.GetFirst();
    while (it->id != 3) it = q.GetNext();
    // The cursor is the index of the next element to serve, one past the current one.
    EXPECT_EQ(q.Cursor(), 4);
    q.Remove(pool(3));
    // Removing an element before the cursor moves it down by one. Without that, the former element
    // 4, now at index 3, would be skipped.
    EXPECT_EQ(q.Cursor(), 3);
    q.Remove(pool(6));
    // Item 6 lies beyond the cursor, so its removal moves nothing that has been served.
    EXPECT_EQ(q.Cursor(), 3);
    EXPECT_EQ(q.GetNext(), pool(4));
}

TEST(Queue, ElementsAddedDuringIterationAreServed) {
    Pool pool;
    queue<Item> q;
    q.PutBack(pool(0));
    // The end is checked anew at each step: serving 0 adds 1, serving 1 adds 2, and it stops when
    // 3 adds nothing.
    std::vector<int> seen = iterate(q, [&](int id, queue<Item>& qq) {
        if (id < 3) qq.PutBack(pool(id + 1));
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Queue, EarlyStopLeavesCursorAndNextIterationRestarts) {
    Pool pool;
    queue<Item> q;
    for (int i = 0; i < 5; i++) q.PutBack(pool(i));
    q.GetFirst();
    q.GetNext();
    EXPECT_EQ(q.Cursor(), 2);
    // GetFirst starts over wherever an abandoned loop left the cursor.
    EXPECT_EQ(q.GetFirst(), pool(0));
    EXPECT_EQ(q.Cursor(), 1);
}

TEST(Queue, NullElementEndsIteration) {
    Pool pool;
    queue<Item> q;
    q.PutBack(pool(0));
    // GetNext returns null both for a stored null and at the end, so a loop cannot tell them apart
    // and item 2 is not reached.
    q.PutBack(nullptr);
    q.PutBack(pool(2));
    EXPECT_EQ(iterate(q, [](int, queue<Item>&) {}), (std::vector<int>{0}));
}

TEST(Queue, FilteringPassThroughSpareAndSwap) {
    Pool pool;
    queue<Item> q;
    for (int i = 0; i < 40; i++) q.PutBack(pool(i));
    for (Item* it = q.GetFirst(); it; it = q.GetNext())
        if (it->id % 3 == 0) q.PutSpare(it);
    // The multiples of 3 from 0 to 39 are 14 items. Putting them in the spare leaves the main
    // array at 40 until Swap exchanges the two.
    EXPECT_EQ(q.SpareCount(), 14);
    EXPECT_EQ(q.Count(), 40);
    q.GetFirst();  // a cursor under way is dropped by Swap
    q.Swap();
    EXPECT_EQ(q.Cursor(), 0);
    EXPECT_EQ(q.Count(), 14);
    EXPECT_EQ(q.SpareCount(), 40);
    for (int i = 0; i < q.Count(); i++) EXPECT_EQ(q[i]->id, 3 * i);
    // The next pass reuses the old array as its spare, after emptying it.
    while (q.SpareCount() > 0) {
        // GetBack works on the main array, so the spare is swapped in, loses its last element and
        // is swapped back, one element per round.
        q.Swap();
        q.GetBack();
        q.Swap();
    }
    q.PutSpare(pool(99));
    q.Swap();
    EXPECT_EQ(ids(q), (std::vector<int>{99}));
}

TEST(Queue, SpareGrowthKeepsBothArraysTheSameSize) {
    Pool pool;
    queue<Item> q;
    q.PutBack(pool(0));
    // The 33rd spare element forces growth while the main array holds a single element. Both must
    // reach 48, because Swap can make either one the main array.
    for (int i = 0; i < 33; i++) q.PutSpare(pool(i));
    EXPECT_EQ(q.Capacity(), 48);
    for (int i = 1; i < 48; i++) q.PutBack(pool(i));
    EXPECT_EQ(q.Capacity(), 48);
    EXPECT_EQ(ids(q), range(0, 48));
    // Filling the main array to its full 48 must not have disturbed the spare's contents.
    for (int i = 0; i < 33; i++) EXPECT_EQ(q.Spare(i), pool(i));
}

TEST(Queue, SortPassesPointersToElementPointers) {
    Pool pool;
    queue<Item> q;
    for (int i : {5, 1, 4, 2, 3}) q.PutBack(pool(i));
    // As with qsort, the arguments are addresses of array slots. A slot holds an Item*, so one
    // dereference gives the pointer to compare by.
    q.Sort([](const void* a, const void* b) {
        return (*(Item* const*)a)->id - (*(Item* const*)b)->id;
    });
    EXPECT_EQ(ids(q), range(1, 6));
}

// Into a sorted queue: the place a stable sort of the whole would give,
// equal keys after the ones already there, with the array growing.
TEST(Queue, PutSortedKeepsTheOrderOfAStableSort) {
    Pool pool;
    queue<Item> q;
    // Items n * 5 + key, sorted by key only: equal keys keep their order.
    auto by_key = [](const void* a, const void* b) {
        return (*(Item* const*)a)->id % 5 - (*(Item* const*)b)->id % 5;
    };
    std::vector<int> expect;
    int n = 0;
    // Nine keys with five items each make 45 insertions, so the array outgrows 32 partway through.
    for (int key : {3, 1, 3, 0, 2, 1, 4, 0, 3})
        for (int k = 0; k < 5; k++, n++) {
            // The id carries both parts: n makes it unique and % 5 gives the key back. With n = 5
            // and key 1 the id is 26, and 26 % 5 is 1.
            q.PutSorted(pool(n * 5 + key), by_key);
            expect.push_back(n * 5 + key);
        }
    // The ids are still in insertion order here, so a stable sort gives the reference. A plain
    // std::sort could reorder equal keys.
    std::stable_sort(expect.begin(), expect.end(), [](int a, int b) { return a % 5 < b % 5; });
    EXPECT_EQ(q.Count(), 45);
    EXPECT_GT(q.Capacity(), 32);
    EXPECT_EQ(ids(q), expect);
}

// ---- dequeue<char> ----

std::vector<std::string> drain(dequeue<char>& d) {
    // Empties the ring while copying the texts, so a second call would return nothing.
    std::vector<std::string> out;
    while (char* s = d.GetFront()) out.push_back(s);
    return out;
}

struct Texts {
    // The ring holds pointers into these strings. They are all added in the constructor, as a
    // later push_back could move them and leave the pointers dangling.
    std::vector<std::string> store;
    explicit Texts(int n) {
        for (int i = 0; i < n; i++) store.push_back("m" + std::to_string(i));
    }
    char* operator[](int i) { return &store[i][0]; }
    std::vector<std::string> slice(int from, int to) const {
        return std::vector<std::string>(store.begin() + from, store.begin() + to);
    }
};

TEST(Dequeue, FirstInFirstOutAndEmptyGivesNull) {
    Texts t(3);
    dequeue<char> d;
    EXPECT_EQ(d.GetFront(), nullptr);
    for (int i = 0; i < 3; i++) d.PutBack(t[i]);
    EXPECT_EQ(d.Capacity(), 32);
    EXPECT_EQ(drain(d), t.slice(0, 3));
    EXPECT_EQ(d.GetFront(), nullptr);
    EXPECT_EQ(d.Count(), 0);
}

TEST(Dequeue, WrappedRingGrowsAndKeepsOrder) {
    Texts t(50);
    dequeue<char> d;
    for (int i = 0; i < 32; i++) d.PutBack(t[i]);
    for (int i = 0; i < 30; i++) d.GetFront();  // head 30
    for (int i = 32; i < 42; i++) d.PutBack(t[i]);  // tail wraps to 10
    ASSERT_EQ(d.Count(), 12);
    ASSERT_EQ(d.Capacity(), 32);
    // Items 30 and 31 sit at the end of the array and 32 to 41 at indexes 0 to 9. Growing has to
    // join the two stretches in order; enlarging the array alone would leave a gap after 31.
    d.Extend();
    EXPECT_EQ(d.Capacity(), 48);
    EXPECT_EQ(d.Count(), 12);
    d.PutBack(t[42]);
    std::vector<std::string> expect = t.slice(30, 43);
    EXPECT_EQ(drain(d), expect);
}

TEST(Dequeue, FullWrappedRingGrowsOnPutBack) {
    Texts t(100);
    dequeue<char> d;
    int next = 0, first = 0;
    for (; next < 32; next++) d.PutBack(t[next]);
    for (; first < 20; first++) d.GetFront();
    for (; next < 52; next++) d.PutBack(t[next]);  // fills the ring exactly, head 20
    ASSERT_EQ(d.Count(), 32);
    ASSERT_EQ(d.Capacity(), 32);
    // Of 80 texts 20 are already gone, so 60 must fit, and the capacity goes from 32 over 48 to
    // 72.
    for (; next < 80; next++) d.PutBack(t[next]);
    EXPECT_EQ(d.Capacity(), 72);
    EXPECT_EQ(drain(d), t.slice(first, next));
}

// Counts the calls and passes them on, so the ring still grows as usual.
struct CountingRing : dequeue<char> {
    int extends = 0;
    bool Extend() override {
        extends++;
        return dequeue<char>::Extend();
    }
};

TEST(Dequeue, GrowthGoesThroughTheVirtualExtend) {
    Texts t(33);
    CountingRing d;
    for (int i = 0; i < 33; i++) d.PutBack(t[i]);
    // The first PutBack extends from nothing to 32, and the 33rd from 32 to 48.
    EXPECT_EQ(d.extends, 2);
    EXPECT_EQ(d.Capacity(), 48);
    EXPECT_EQ(drain(d), t.slice(0, 33));
}

}  // namespace
