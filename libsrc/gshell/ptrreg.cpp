/*
 * Keeps a list of addresses of pointers into one block and shifts each listed pointer by the same
 * distance when the block moves.
 */
#include "ptrreg.h"

#include "memall.h"



cPtrMonitor::cPtrMonitor(uintptr_t block) : block_(block) {}

cPtrMonitor::~cPtrMonitor() { MemFree(items_); }

void cPtrMonitor::RegisterPtr(uint8_t** pp) {
  if (count_ == capacity_) {
    int32_t cap = capacity_ + 10;
    uint8_t*** grown = (uint8_t***)MemRealloc(items_, sizeof(*items_) * (size_t)cap);
    if (!grown) return;
    items_ = grown;
    capacity_ = cap;
  }
  items_[count_++] = pp;
}

void cPtrMonitor::UnregisterPtr(uint8_t** pp) {
  for (int32_t i = count_ - 1; i >= 0; i--) {
    if (items_[i] == pp) {
      // The last item fills the hole, so registration order is not kept.
      items_[i] = items_[--count_];
      return;
    }
  }
}

void cPtrMonitor::UnregisterAllPtrs() { count_ = 0; }

// When the block goes from 0x1000 to 0x5000, a pointer at 0x1010 becomes 0x5010; downward moves
// work through unsigned wrap.
void cPtrMonitor::ResetBlockAddress(uintptr_t block) {
  // Integer arithmetic: the old block may be a sentinel, not an object.
  uintptr_t delta = block - block_;
  for (int32_t i = 0; i < count_; i++) *items_[i] = (uint8_t*)((uintptr_t)*items_[i] + delta);
  block_ = block;
}
