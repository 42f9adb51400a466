// A display device whose modes are plain memory, for the tests of the
// device interface.
#pragma once
#include <cstdint>

#include "wsdisp.h"

class cMemoryDisplayDevice : public cWinDispDevice {
 public:
  cMemoryDisplayDevice() : cWinDispDevice(nullptr) {}
  ~cMemoryDisplayDevice() override;
  void GetInfo(_grs_sys_info* info) override;
  // Counters for tests of lock nesting.
  int lock_calls = 0, unlock_calls = 0, set_mode_calls = 0;
  // The frame of the current mode (null before the first mode).
  uint8_t* Frame() const { return m_pFrame; }

 protected:
  bool DoInit(int flags) override;
  bool DoClose() override;
  cModeOperations* DoSetMode(const sDispModeProperties& props, int flags, grs_drvcap* cap) override;

 private:
  friend class cMemModeOps;
  uint8_t* m_pFrame = nullptr;
};
