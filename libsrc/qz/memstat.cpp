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
