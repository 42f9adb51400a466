// The full-screen display device (shell kind 0): draws into the primary
// surface of a native display mode, or into a system-memory surface that is
// stretched onto the primary at the end of every frame.
#pragma once
#include <cstdint>

#include "pl_display.h"
#include "wsdisp.h"

class cDirectDrawDisplayDevice : public cWinDispDevice {
 public:
  struct sDDModeInfo {
    int32_t width, height, bits, mode, flags, size;
  };
  enum { kMaxNativeModes = 32 };

  explicit cDirectDrawDisplayDevice(cWinShell* shell);
  ~cDirectDrawDisplayDevice() override;

  void GetInfo(_grs_sys_info* info) override;
  int WndProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result) override;

  static const sDDModeInfo* GetNativeMode(int width, int height);
  static const sDDModeInfo* GetNativeMode(int mode);
  static const sDDModeInfo* GetBestNativeMode();
  static const sDDModeInfo* GetFirstNativeMode();
  static const sDDModeInfo* GetNextNativeMode(const sDDModeInfo* entry);
  static int NativeModeCount();
  // Fills the native list from these modes (GetInfo does it from the screen).
  static void SetNativeModes(const PlatDisplayMode* modes, int count);

  bool NoPrimaryAccess() const { return (m_DDFlags & 1) != 0; }
  bool IsEmulated() const;
  // The display mode the current mode is shown on (null before a mode).
  const sDDModeInfo* DisplayMode() const { return m_pDisplayMode; }
  uint32_t CooperativeFlags() const { return m_CoopFlags; }
  // Why the last display step failed (DD_OK after a success).
  PlatDDResult LastResult() const { return m_LastResult; }
  void SetLastResult(PlatDDResult r) { m_LastResult = r; }

  // For the strategies.
  uint8_t* Palette() { return m_Palette; }
  void Present(const PlatSurface* s, bool frame_end);

 protected:
  bool DoInit(int flags) override;
  bool DoClose() override;
  cModeOperations* DoSetMode(const sDispModeProperties& props, int flags, grs_drvcap* cap) override;

 private:
  friend class cDirectModeOps;
  friend class cEmulatedModeOps;
  bool m_bCreated = false;  // the display object
  uint32_t m_CoopFlags = 0;
  uint32_t m_PaletteCaps = 0x4C;
  uint32_t m_VideoMemory = 0;
  uint32_t m_DDFlags = 0;
  bool m_bHavePalette = false;
  uint8_t m_Palette[768] = {};
  const sDDModeInfo* m_pDisplayMode = nullptr;
  PlatDDResult m_LastResult = DD_OK;
};

// The name of a display result, "DD Unknown Error Code" for any other value.
const char* WhatDDError(int32_t result);

// Fills a surface with one colour; 1, or 0 without a surface.
int DDClearSurface(PlatSurface* s, uint8_t colour);
