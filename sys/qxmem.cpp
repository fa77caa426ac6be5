#include "sys/qxmem.h"
#include "sys/qxdebug.h"
#include "util/queue.h"

#include <climits>
#include <cstring>

static const int GUARD = 32;
static const unsigned char GUARD_BYTE = 0xA0;

int qxmem_current_allocated_memory = 0;
int qxmem_maxpeak_allocated_memory = 0;

// Records are allocated one by one and only reused while the program runs
// (a free record is one whose pointer is null). At exit the list and its
// records go, so that leak checkers see only the caller's blocks; a late
// free after that finds an empty list and does nothing.
namespace {
struct RecordList {
    queue<qxmem_sMEM> q;
    ~RecordList() {
        while (qxmem_sMEM* r = q.GetBack()) drv_mem_free(r);
    }
};
}  // namespace

static queue<qxmem_sMEM>& records() {
    static RecordList list;
    return list.q;
}

static void note_growth(int delta) {
    qxmem_current_allocated_memory += delta;
    if (qxmem_current_allocated_memory > qxmem_maxpeak_allocated_memory)
        qxmem_maxpeak_allocated_memory = qxmem_current_allocated_memory;
}

static unsigned char* new_block(int size) {
    // Sizes whose block (size + guards) does not fit an int are refused here,
    // before the addition could overflow.
    if (size < 0 || size > INT_MAX - 2 * GUARD) return nullptr;
    unsigned char* block = (unsigned char*)drv_mem_alloc(size + 2 * GUARD);
    if (!block) return nullptr;
    memset(block, GUARD_BYTE, GUARD);
    memset(block + GUARD + size, GUARD_BYTE, GUARD);
    return block + GUARD;
}

static qxmem_sMEM* find_record(void* p) {
    queue<qxmem_sMEM>& q = records();
    for (int i = 0; i < q.Count(); i++) {
        qxmem_sMEM* r = q[i];
        if (!r) break;
        if (r->ptr == p) return r;
    }
    return nullptr;
}

void* qxmem_allocX(int size) {
    unsigned char* user = new_block(size);
    if (!user) return nullptr;
    qxmem_sMEM* rec = find_record(nullptr);
    if (!rec) {
        // A block without a record could never be freed: give it back, and
        // leave the totals (peak included) as they were.
        rec = (qxmem_sMEM*)drv_mem_alloc(sizeof(qxmem_sMEM));
        if (!rec) {
            drv_mem_free(user - GUARD);
            return nullptr;
        }
        int before = records().Count();
        records().PutBack(rec);
        if (records().Count() == before) {
            drv_mem_free(rec);
            drv_mem_free(user - GUARD);
            return nullptr;
        }
    }
    note_growth(size);
    rec->ptr = user;
    rec->size = size;
    return user;
}

int qxmem_GetRecordCount() { return records().Count(); }

int TestGap(unsigned char* p, int size) {
    int bad = 0;
    for (int i = 1; i <= GUARD; i++) {
        if (p[-i] != GUARD_BYTE) {
            CDebug::__nil__("TestGap Header failed: ptr=%x size=%d", (unsigned)(size_t)p, size);
            bad++;
        }
    }
    for (int i = 0; i < GUARD; i++) {
        if (p[size + i] != GUARD_BYTE) {
            CDebug::__nil__("TestGap Tailer failed: ptr=%x size=%d", (unsigned)(size_t)p, size);
            bad++;
        }
    }
    return bad;
}

void qxmem_freeX(void* p) {
    if (!p) return;
    qxmem_sMEM* rec = find_record(p);
    if (!rec) {
        if (records().Count() > 0) CDebug::__nil__("qxmem_free(): ptr: %x, not found", (unsigned)(size_t)p);
        return;
    }
    qxmem_current_allocated_memory -= rec->size;
    TestGap((unsigned char*)p, rec->size);
    drv_mem_free((unsigned char*)p - GUARD);
    rec->ptr = nullptr;
}

void* qxmem_reallocX(void* p, int size) {
    if (!p) return qxmem_allocX(size);
    qxmem_sMEM* rec = find_record(p);
    if (!rec) {
        if (records().Count() > 0) CDebug::__nil__("qxmem_realloc(): ptr: %x, not found", (unsigned)(size_t)p);
        return nullptr;
    }
    TestGap((unsigned char*)p, rec->size);
    unsigned char* user = new_block(size);
    if (!user) return nullptr;
    memcpy(user, p, rec->size < size ? rec->size : size);
    drv_mem_free((unsigned char*)p - GUARD);
    note_growth(size - rec->size);
    rec->ptr = user;
    rec->size = size;
    return user;
}
