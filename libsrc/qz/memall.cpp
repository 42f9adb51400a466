/*
 * Keeps a small stack of allocator sets and copies its top entry into mem_current, which the
 * inline helpers call. Each change of the stack must therefore refresh that copy. Checking is
 * itself a pushed set, whose wrappers forward to the set that was current before.
 */
#include "memall.h"

#include <cstdlib>
#include <cstring>

#include "dbg.h"

namespace {
void* base_alloc(size_t n) { return malloc(n); }
void* base_realloc(void* p, size_t n) { return realloc(p, n); }
void base_free(void* p) { free(p); }

constexpr MemAllocatorSet kBase = {base_alloc, base_realloc, base_free};

MemAllocatorSet entries[MEM_MAX_DEPTH + 1] = {kBase};
int depth = 0;
MemAllocatorSet checked_target = kBase;
uint8_t checking_fatal = 0;
}  // namespace

MemAllocatorSet mem_current = kBase;

const MemAllocatorSet& MemBaseAllocator() { return kBase; }
int MemAllocatorDepth() { return depth; }
const MemAllocatorSet& MemCheckedTarget() { return checked_target; }
uint8_t MemCheckingFatal() { return checking_fatal; }

void MemSetAllocator(MemAllocFunc a, MemReallocFunc r, MemFreeFunc f) {
  entries[depth] = {a, r, f};
  mem_current = entries[depth];
}

int MemPushAllocator(MemAllocFunc a, MemReallocFunc r, MemFreeFunc f) {
  if (depth >= MEM_MAX_DEPTH) return -1;
  ++depth;
  entries[depth] = {a, r, f};
  mem_current = entries[depth];
  return 0;
}

int MemPopAllocator() {
  if (depth == 0) return -1;
  --depth;
  mem_current = entries[depth];
  return 0;
}

void MemDisableChecking() { MemPopAllocator(); }

// A repeated call while checking only changes the fatal flag. The pushed set keeps the previous
// free, since the wrappers return the target's own blocks.
void MemEnableChecking(uint8_t fatal) {
  // Already checking: taking the wrappers as their own target would recurse.
  if (mem_current.alloc != MallocChecked) {
    checked_target = mem_current;
    if (depth < MEM_MAX_DEPTH) MemPushAllocator(MallocChecked, ReallocChecked, mem_current.free);
  }
  checking_fatal = fatal;
}

void* MallocChecked(size_t size) {
  // Calls the saved target, as MemAlloc would lead back here while checking is on.
  void* p = checked_target.alloc(size);
  // DbgError can return when the program is already ending, so callers may still get null.
  if (!p && checking_fatal)
    DbgError(1, "MallocChecked: out of memory allocating %d bytes\n", int(size));
  return p;
}

void* ReallocChecked(void* p, size_t size) {
  void* q = checked_target.realloc(p, size);
  if (!q && checking_fatal)
    DbgError(1, "ReallocChecked: out of memory reallocing %d bytes\n", int(size));
  return q;
}

void* MemAllocZeroed(size_t size) {
  void* p = MemAlloc(size);
  if (p) memset(p, 0, size);
  return p;
}
