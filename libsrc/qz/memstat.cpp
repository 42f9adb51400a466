/*
 * Answers questions about memory: a fixed total, the largest block malloc will give right now, and
 * a survey of heap entries. The survey pulls entries one by one from a walker callback and sums
 * them in three groups (all, used, free), averaging only after the walk.
 */
#include <cstdlib>

#include "memall.h"

int32_t MemAvailableTotal(int, int) { return 0x800000; }

// Bisection by allocation on the standard heap; the block found goes out.
int32_t MemLargestBlock(int32_t limit, void** out) {
  int32_t low = 0, high = limit, trial = limit;
  void* block = nullptr;
  bool have = false;
  do {
    bool ok;
    if (!have) {
      block = trial > 0 ? malloc(size_t(trial)) : nullptr;
      have = block != nullptr;
      ok = have;
    } else {
      // A failed realloc leaves the old block valid, so block keeps the size in low, the last
      // trial that worked.
      void* q = realloc(block, size_t(trial > 0 ? trial : 1));
      ok = q != nullptr;
      if (ok) block = q;
    }
    if (ok)
      low = trial;
    else
      high = trial;
    trial = ((low + high) >> 1) & ~3;
  } while (low < high - 4);
  if (out)
    *out = block;
  else
    free(block);
  return low;
}

int oheapwalk(MemHeapEntry*) { return 1; }

namespace {
void add(uint32_t& count, uint32_t& total, uint32_t& largest, uint32_t size) {
  ++count;
  total += size;
  if (size > largest) largest = size;
}
uint32_t average(uint32_t total, uint32_t count) { return count ? total / count : 0; }
}  // namespace

int MemHeapSurvey(MemHeapInfo* info, MemHeapWalker walker) {
  if (!walker) walker = oheapwalk;
  *info = MemHeapInfo{};
  MemHeapEntry e{nullptr, 0, false};
  int r = 0;
  for (int n = 0; n < 131072; ++n) {
    r = walker(&e);
    if (r != 0) break;
    uint32_t size = uint32_t(e.size);
    add(info->all_count, info->all_total, info->all_largest, size);
    if (e.used)
      add(info->used_count, info->used_total, info->used_largest, size);
    else
      add(info->free_count, info->free_total, info->free_largest, size);
  }
  info->all_average = average(info->all_total, info->all_count);
  info->used_average = average(info->used_total, info->used_count);
  info->free_average = average(info->free_total, info->free_count);
  // Only a walker result of 4 counts as a complete walk. The default walker answers 1 at once, so
  // its survey is all zeros and gives -1, as does reaching the entry cap with r still 0.
  return r == 4 ? 0 : -1;
}
