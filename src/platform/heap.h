// heap: the far heap of the system, a tracked allocator with a byte budget.
//
// Matrix element blocks, loaded texts and the transcript buffer are taken
// from here, so "Out of memory" and "Not enough Memory" are reachable: the
// budget (set by --heap, default 16 MB) bounds what may be allocated at once.
// "Largest free block" and "total free memory" are both the budget less what
// is allocated now. Blocks of 16 bytes (1-by-1 matrices) are recycled
// through a free list so that the interpreter's many scalar copies are cheap.
#pragma once
#include <cstddef>

namespace platform {

constexpr std::size_t DefaultHeapBudget = 16u * 1024u * 1024u;

// Sets the budget. REQUIRES: no block is allocated yet (start-up).
void SetHeapBudget(std::size_t bytes);
std::size_t HeapBudget();

// Returns a block of `bytes` bytes, or nullptr when the budget does not
// allow it. The caller must release it with HeapFree and the same size.
void* HeapAlloc(std::size_t bytes);
void HeapFree(void* block, std::size_t bytes);

std::size_t HeapAllocated();      // bytes handed out and not yet released
std::size_t LargestFreeBlock();   // budget - allocated
// Gives the freed 16-byte blocks kept for reuse back to the host. Their
// number is the most that were live at once, which depends on where a
// break fell; sessions run one after another in one process (the fuzz
// harness) call it at the end of each, so that what the process holds
// afterwards does not depend on the session's timing.
void ReleaseSmallBlocks();
std::size_t TotalFreeMemory();    // budget - allocated

}  // namespace platform
