/*
 * Backs each 8-bit display mode with one zeroed heap block that the device owns. Setting a mode
 * replaces that block and returns a new cMemModeOps, whose locks hand out the device's current
 * frame and count themselves on the device.
 */
#include <cstdlib>
#include <cstring>

#include "memdev.h"

class cMemModeOps : public cWinDispDevice::cModeOperations {
 public:
  explicit cMemModeOps(cMemoryDisplayDevice* dev) : dev_(dev) {}
  bool DoLock(grs_drvcap* cap) override {
    dev_->lock_calls++;
    cap->vbase = dev_->m_pFrame;
    cap->vbase2 = nullptr;
    return cap->vbase != nullptr;
  }
  bool DoUnlock() override {
    dev_->unlock_calls++;
    return true;
  }

 private:
  cMemoryDisplayDevice* dev_;
};

cMemoryDisplayDevice::~cMemoryDisplayDevice() {
  DeleteModeOps();
  free(m_pFrame);
}

void cMemoryDisplayDevice::GetInfo(_grs_sys_info* info) {
  memset(info, 0, sizeof *info);
  int n = 0;
  for (int m = 0; m <= 4; m++) info->modes[n++] = (int16_t)m;
  for (int m = 12; m <= 24; m++) info->modes[n++] = (int16_t)m;
  // Modes 0 to 4 and 12 to 24 fill entries 0 to 17, so the end mark lands in entry 18.
  info->modes[n] = -1;
}

bool cMemoryDisplayDevice::DoInit(int) { return true; }

bool cMemoryDisplayDevice::DoClose() {
  DeleteModeOps();
  return true;
}

cWinDispDevice::cModeOperations* cMemoryDisplayDevice::DoSetMode(const sDispModeProperties& props,
                                                                 int flags, grs_drvcap* cap) {
  set_mode_calls++;
  // Checked before anything is released, so a refused mode leaves the old frame allocated.
  if (props.bits != 8 || props.width <= 0 || props.height <= 0) return nullptr;
  DeleteModeOps();
  free(m_pFrame);
  size_t size = (size_t)props.width * (size_t)props.height;
  m_pFrame = (uint8_t*)malloc(size);
  if (!m_pFrame) return nullptr;
  memset(m_pFrame, 0, size);
  (void)flags;  // the frame always starts cleared
  cMemModeOps* ops = new cMemModeOps(this);
  if (cap) {
    cap->w = (int16_t)props.width;
    cap->h = (int16_t)props.height;
    // Rows are packed: at one byte a pixel, the pitch in bytes equals the width.
    cap->pitch = props.width;
    cap->vbase = m_pFrame;
    cap->vbase2 = nullptr;
  }
  return ops;
}
