// heap: tracked allocator with a budget and a free list for 16-byte blocks.
#include "platform/heap.h"

#include <cstdlib>

namespace platform {

namespace {
std::size_t budget = DefaultHeapBudget;
std::size_t allocated = 0;

// Free list of 16-byte blocks: the first word of a free block links to the
// next one. Blocks on the list are not counted as allocated.
struct FreeBlock { FreeBlock* next; };
FreeBlock* smallFree = nullptr;
constexpr std::size_t SmallBlock = 16;

// Under AddressSanitizer every block goes back to malloc, so that a use of
// a released 1-by-1 matrix is reported instead of hidden by the free list.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Recycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Recycle = false;
#else
constexpr bool Recycle = true;
#endif
#else
constexpr bool Recycle = true;
#endif
}  // namespace

void SetHeapBudget(std::size_t bytes) { budget = bytes; }
std::size_t HeapBudget() { return budget; }

void* HeapAlloc(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > budget - allocated) return nullptr;
  void* p;
  if (bytes == SmallBlock && smallFree != nullptr) {
    p = smallFree;
    smallFree = smallFree->next;
  } else {
    p = std::malloc(bytes < SmallBlock ? SmallBlock : bytes);
    if (p == nullptr) return nullptr;
  }
  allocated += bytes;
  return p;
}

void HeapFree(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  allocated -= bytes;
  if (Recycle && bytes == SmallBlock) {
    auto* f = static_cast<FreeBlock*>(block);
    f->next = smallFree;
    smallFree = f;
    return;
  }
  std::free(block);
}

std::size_t HeapAllocated() { return allocated; }
std::size_t LargestFreeBlock() { return budget - allocated; }
std::size_t TotalFreeMemory() { return budget - allocated; }

}  // namespace platform
