/*
 * Passes memory requests straight to malloc and free.
 */
#include <cstdlib>

#include "sys/qxmem.h"

// Unchecked, -1 would become a huge size_t.
void* drv_mem_alloc(int size) { return size < 0 ? nullptr : malloc((size_t)size); }
void drv_mem_free(void* p) {
    if (p) free(p);
}
