// Pointer monitor: keeps registered pointers into a block valid when the
// block's address changes (the frame memory moves between locks).
#pragma once
#include <cstdint>

class cPtrMonitor {
 public:
  explicit cPtrMonitor(uintptr_t block);
  ~cPtrMonitor();
  cPtrMonitor(const cPtrMonitor&) = delete;
  cPtrMonitor& operator=(const cPtrMonitor&) = delete;

  void RegisterPtr(uint8_t** pp);
  void UnregisterPtr(uint8_t** pp);
  void UnregisterAllPtrs();
  // Adds (block - current block) to every registered pointer.
  void ResetBlockAddress(uintptr_t block);

  uintptr_t Block() const { return block_; }
  int Count() const { return count_; }
  uint8_t** Item(int i) const { return items_[i]; }

 private:
  uintptr_t block_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uint8_t*** items_ = nullptr;
};
