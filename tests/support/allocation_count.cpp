#include "support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> heldBytes{0};
std::atomic<size_t> peakBytes{0};

}  // namespace

// These replace the global pair, so free here matches the malloc in new; g++ 12
// cannot see that once both are inlined into one caller.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const size_t held = heldBytes += BlockSize(block);
  size_t peak = peakBytes;
  while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
  }
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  heldBytes -= BlockSize(block);
  std::free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }

size_t PeakHeldDuring(const std::function<void()>& call) {
  const size_t before = heldBytes;
  peakBytes = before;
  call();
  return peakBytes - before;
}
