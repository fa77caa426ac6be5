// The guarded allocator: every block carries 32 bytes of 0xA0 before and after
// the caller's area, checked when the block is freed or moved. Its peak is the
// "maxpeak memory" line of the log at exit. The engine's own objects use
// new/malloc; this is for callers that want checked blocks.
#pragma once

struct qxmem_sMEM {
    void* ptr;  // user area handed out, null once freed (the record is then reusable)
    int size;
};

extern int qxmem_current_allocated_memory;
extern int qxmem_maxpeak_allocated_memory;

void* qxmem_allocX(int size);
void qxmem_freeX(void* p);
void* qxmem_reallocX(void* p, int size);
// Checks both guards of the block whose user area is p with the given size;
// returns the number of damaged guard bytes (each is reported to the trace).
int TestGap(unsigned char* p, int size);
// Number of allocation records (live and reusable); for checks and tests.
int qxmem_GetRecordCount();

void* drv_mem_alloc(int size);
void drv_mem_free(void* p);
