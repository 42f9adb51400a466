// Allocator sets: every library allocates through the current set, which a
// library or the game can replace for a while by pushing its own.
#pragma once
#include <cstddef>
#include <cstdint>

typedef void* (*MemAllocFunc)(size_t size);
typedef void* (*MemReallocFunc)(void* p, size_t size);
typedef void (*MemFreeFunc)(void* p);

struct MemAllocatorSet {
  MemAllocFunc alloc;      // null on failure
  MemReallocFunc realloc;  // null on failure, the old block stays valid
  MemFreeFunc free;
};

// The base set and up to three pushed sets.
constexpr int MEM_MAX_DEPTH = 3;

// The set every allocation calls through (a copy of the top entry).
extern MemAllocatorSet mem_current;

// Replaces the top entry (and the current set); no push.
void MemSetAllocator(MemAllocFunc a, MemReallocFunc r, MemFreeFunc f);
// 0, or -1 when the stack is full (nothing changes).
int MemPushAllocator(MemAllocFunc a, MemReallocFunc r, MemFreeFunc f);
// 0, or -1 at depth 0 (nothing changes).
int MemPopAllocator();
// Depth of the top entry, 0 = only the base set.
int MemAllocatorDepth();
// The base set as it stands at start-up (the heap's malloc/realloc/free).
const MemAllocatorSet& MemBaseAllocator();

// Checking: a failed allocation through the checked wrappers becomes fatal
// while the fatal flag is set.
void MemEnableChecking(uint8_t fatal);
void MemDisableChecking();
void* MallocChecked(size_t size);
void* ReallocChecked(void* p, size_t size);
// The set the checked wrappers call, and the fatal flag (for inspection).
const MemAllocatorSet& MemCheckedTarget();
uint8_t MemCheckingFatal();

void* MemAllocZeroed(size_t size);

// Everyday helpers: allocate through the current set.
inline void* MemAlloc(size_t size) { return mem_current.alloc(size); }
inline void* MemRealloc(void* p, size_t size) { return mem_current.realloc(p, size); }
// A null pointer is ignored, whatever set is current.
inline void MemFree(void* p) {
  if (p) mem_current.free(p);
}

// Statistics. The game sizes its caches from this, whatever the machine has.
int32_t MemAvailableTotal(int a, int b);
// Largest block the standard heap gives, at most limit; the block goes out
// through *block (caller frees it with free()).
int32_t MemLargestBlock(int32_t limit, void** block);

// Heap survey over a block walker. One walker call reports one block: 0 a
// block, 4 the end of the heap, 1 no heap, anything else damaged links.
struct MemHeapEntry {
  void* ptr;  // null to start the walk
  size_t size;
  bool used;
};
typedef int (*MemHeapWalker)(MemHeapEntry* entry);
// The standard heap here offers no block walk: this answers 1 (no heap).
int oheapwalk(MemHeapEntry* entry);

struct MemHeapInfo {
  uint32_t all_count, all_total, all_largest, all_average;
  uint32_t used_count, used_total, used_largest, used_average;
  uint32_t free_count, free_total, free_largest, free_average;
  uint8_t host[48];  // the host's free-memory report; zero here
};
// Fills info from the walker (oheapwalk when null), stopping after 131,072
// blocks or at the first answer other than 0. 0 when the walk reached the
// heap's end, -1 otherwise.
int MemHeapSurvey(MemHeapInfo* info, MemHeapWalker walker = nullptr);
