/*
 * Measures a malloc block through the Microsoft C runtime's _msize.
 */
#include <malloc.h>

#include "support/allocation_count.h"

size_t BlockSize(void* block) { return _msize(block); }
