// The windowed display device (shell kind 1): every mode is an 8-bit
// top-down bitmap, stretched over the window's client area at the end of
// every frame and on every repaint. The window may be resized.
#pragma once
#include <cstdint>

#include "pl_display.h"
#include "wsdisp.h"

class cWinGDisplayDevice : public cWinDispDevice {
 public:
  class cWinGModeOps : public cModeOperations {
   public:
    explicit cWinGModeOps(cWinGDisplayDevice* dev) : m_pDevice(dev) {}
    ~cWinGModeOps() override;
    int StartMode(const sDispModeProperties& props, int flags, grs_drvcap* cap);
    int DoSetPalette(const sDispLogPalette* pal, int start, int count) override;
    bool DoLock(grs_drvcap* cap) override;
    bool DoUnlock() override;
    void OnEndFrame() override;
    void Show();
    void Release();

    // The bitmap header: width, height (negative: top-down), bits.
    int32_t m_HeaderWidth = 0, m_HeaderHeight = 0;
    uint16_t m_HeaderBits = 8;
    PlatSurface* m_pBitmap = nullptr;
    bool m_bDC = false;
    // Active and background palettes: the stored entries with their flags.
    sDispPaletteEntry m_Active[256] = {}, m_Background[256] = {};
    const sDispPaletteEntry* m_pCurrent = nullptr;
    cWinGDisplayDevice* m_pDevice;
  };

  explicit cWinGDisplayDevice(cWinShell* shell);
  ~cWinGDisplayDevice() override;
  void GetInfo(_grs_sys_info* info) override;
  int WndProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result) override;
  cWinGModeOps* Ops() { return m_pOps; }
  // The colour table given to the bitmap: {blue, green, red, 0}.
  static const uint8_t* ColourTable();
  static void ResetPlacementForTest();

 protected:
  bool DoInit(int flags) override;
  bool DoClose() override;
  cModeOperations* DoSetMode(const sDispModeProperties& props, int flags, grs_drvcap* cap) override;

 private:
  cWinGModeOps* m_pOps;
};
