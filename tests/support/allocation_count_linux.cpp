/*
 * Measures a malloc block through the GNU C library's malloc_usable_size.
 */
#include <malloc.h>

#include "support/allocation_count.h"

size_t BlockSize(void* block) { return malloc_usable_size(block); }
