// The memory a call holds, counted by allocation: a program that links
// allocation_count.cpp has its global operator new and delete replaced by ones that
// count every byte they hand out (peak resident memory says little under ASan,
// whose own allocator holds freed memory back).
#pragma once

#include <cstddef>
#include <functional>

// The most memory call held at once through operator new beyond what was held
// before it, on every thread.
size_t PeakHeldDuring(const std::function<void()>& call);

// The bytes a block from malloc really takes, as the C library tells
// (allocation_count_<system>.cpp).
size_t BlockSize(void* block);
