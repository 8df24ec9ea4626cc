// heap: tracked allocator with a budget and a free list for 16-byte blocks.
#include "platform/heap.h"

#include <cstdlib>

// Under AddressSanitizer a block on the free list is poisoned, so that a
// use of a released 1-by-1 matrix is reported although the block is
// recycled. The list is then kept outside the blocks (the leak checker does
// not follow pointers stored in poisoned memory); the order of reuse is the
// same.
#if defined(__SANITIZE_ADDRESS__)
#define QV_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HEAP_POISON 1
#endif
#endif
#ifdef QV_HEAP_POISON
#include <sanitizer/asan_interface.h>

#include <vector>
#endif

namespace platform {

namespace {
std::size_t budget = DefaultHeapBudget;
std::size_t allocated = 0;

// Free list of 16-byte blocks: the first word of a free block links to the
// next one. Blocks on the list are not counted as allocated.
constexpr std::size_t SmallBlock = 16;

#ifdef QV_HEAP_POISON
// Never destroyed: the blocks stay reachable until the leak check at exit.
std::vector<void*>& poisonedFree = *new std::vector<void*>;
void* TakeSmall() {
  if (poisonedFree.empty()) return nullptr;
  void* p = poisonedFree.back();
  poisonedFree.pop_back();
  ASAN_UNPOISON_MEMORY_REGION(p, SmallBlock);
  return p;
}
void GiveSmall(void* p) {
  ASAN_POISON_MEMORY_REGION(p, SmallBlock);
  poisonedFree.push_back(p);
}
#else
struct FreeBlock { FreeBlock* next; };
FreeBlock* smallFree = nullptr;
void* TakeSmall() {
  if (smallFree == nullptr) return nullptr;
  void* p = smallFree;
  smallFree = smallFree->next;
  return p;
}
void GiveSmall(void* p) {
  auto* f = static_cast<FreeBlock*>(p);
  f->next = smallFree;
  smallFree = f;
}
#endif
}  // namespace

void SetHeapBudget(std::size_t bytes) { budget = bytes; }
std::size_t HeapBudget() { return budget; }

void* HeapAlloc(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > budget - allocated) return nullptr;
  void* p = bytes == SmallBlock ? TakeSmall() : nullptr;
  if (p == nullptr) {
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
  if (bytes == SmallBlock) {
    GiveSmall(block);
    return;
  }
  std::free(block);
}

void ReleaseSmallBlocks() {
#ifdef QV_HEAP_POISON
  for (void* p : poisonedFree) {
    ASAN_UNPOISON_MEMORY_REGION(p, SmallBlock);
    std::free(p);
  }
  std::vector<void*>().swap(poisonedFree);
#else
  while (smallFree != nullptr) {
    FreeBlock* next = smallFree->next;
    std::free(smallFree);
    smallFree = next;
  }
#endif
}

std::size_t HeapAllocated() { return allocated; }
std::size_t LargestFreeBlock() { return budget - allocated; }
std::size_t TotalFreeMemory() { return budget - allocated; }

}  // namespace platform
