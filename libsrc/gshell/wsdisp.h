// The display device: the 2D library's only way to the screen.
#pragma once
#include <cstdint>

#include "drvcap.h"
#include "ptrreg.h"

class cWinShell;

// COM-style results of Init, Close, SetMode and PageFlip.
typedef int32_t DispResult;
constexpr DispResult DISP_OK = 0;
constexpr DispResult DISP_E_FAIL = (DispResult)0x80004005u;

enum eGrDispPtrMonitorFlag { kGrDispPtrMonitorRegister = 0, kGrDispPtrMonitorUnregister = 1 };

// Sentinel page addresses: no mode running, and page 0/1 while unlocked.
constexpr uintptr_t kDispNoModeAddr = 0xFFEEFFEEu;
constexpr uintptr_t kDispPage0Addr = 0xFEFEFEFEu;
constexpr uintptr_t kDispPage1Addr = 0xFDFDFDFDu;

constexpr int kDispNoMode = 77;
constexpr int kDispInitFullScreen = 0x10;  // Init flag the game passes
constexpr int kDispInitNormal = 0x40;
constexpr int kDispModeClear = 0x01;       // SetMode flag: clear to colour 0

// The stored logical palette, one per program.
struct sDispPaletteEntry {
  uint8_t red, green, blue, flags;
};
struct sDispLogPalette {
  uint16_t version;  // 0x300
  uint16_t count;    // 256
  sDispPaletteEntry entries[256];
};

class cWinDispDevice {
 public:
  struct sDispModeProperties {
    int32_t width, height, bits, mode;
  };

  // Per-technique, per-mode strategy, created by DoSetMode.
  class cModeOperations {
   public:
    virtual ~cModeOperations() {}
    virtual void OnBeginFrame() {}
    virtual void OnEndFrame() {}
    virtual void OnTaskSwitch(int /*active*/) {}
    virtual int DoStatHTrace() { return 0; }
    virtual int DoStatVTrace() { return 0; }
    virtual int DoSetPalette(const sDispLogPalette* /*pal*/, int /*start*/, int /*count*/) { return 1; }
    virtual int DoPageFlip() { return 1; }
    virtual bool DoLock(grs_drvcap* cap) = 0;
    virtual bool DoUnlock() = 0;
  };

  explicit cWinDispDevice(cWinShell* shell);

  virtual void GetInfo(_grs_sys_info* info) = 0;
  virtual DispResult Init(grs_drvcap* cap, int flags);
  virtual DispResult Close();
  virtual DispResult SetMode(int mode, int flags);
  virtual int GetMode();
  virtual int StatHTrace();
  virtual int StatVTrace();
  virtual int SetPalette(int start, int count, const uint8_t* rgb);
  virtual int GetPalette(int start, int count, uint8_t* rgb);
  virtual DispResult PageFlip();
  virtual int Lock();
  virtual int Unlock();
  virtual int SetMonitor(uint8_t** pptr, eGrDispPtrMonitorFlag flag);
  virtual ~cWinDispDevice();
  // 0 when the device answered the message (result filled), non-zero to
  // let the default window procedure answer.
  virtual int WndProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result);

 protected:
  virtual bool DoInit(int flags) = 0;
  virtual bool DoClose() = 0;
  virtual cModeOperations* DoSetMode(const sDispModeProperties& props, int flags, grs_drvcap* cap) = 0;

 public:
  void BeginFrame();
  void EndFrame();
  int BreakLock();
  void RestoreLock(int count);
  static int PropertiesToEnumMode(int width, int height, int bits, int* mode);
  static const sDispModeProperties& EnumModeToModeProperties(int mode);
  void Sync2DPointers();
  static void SetStoredPaletteEntries(int start, int count, const uint8_t* rgb);
  static void GetStoredPaletteEntries(int start, int count, uint8_t* rgb);
  static const sDispLogPalette* StoredPalette();

  cWinShell* Shell() const { return m_pShell; }
  int LockCount() const { return m_LockCount; }
  cModeOperations* ModeOps() const { return m_pModeOps; }
  grs_drvcap* Cap() const { return m_pCap; }
  const sDispModeProperties& ModeProperties() const { return m_ModeProps; }
  bool MonitorsEnabled() const { return (m_Flags & 1) != 0; }
  const cPtrMonitor& PageMonitor(int page) const { return page ? m_Page1Monitor : m_Page0Monitor; }

 protected:
  // Drops the current mode operations (subclasses call it from DoClose).
  void DeleteModeOps();
  void WriteUnlockedSentinels();

  cWinShell* m_pShell;
  int32_t m_LockCount = 0;
  cModeOperations* m_pModeOps = nullptr;
  grs_drvcap* m_pCap = nullptr;
  int32_t m_Mode = kDispNoMode;
  sDispModeProperties m_ModeProps = {0, 0, 0, 0};
  uint32_t m_Flags = 0;
  cPtrMonitor m_Page0Monitor;
  cPtrMonitor m_Page1Monitor;
};

// Mode properties by the 2D library's mode number; rows 0..77, then a row
// of -1 values.
constexpr int kDispModeTableRows = 78;
extern const cWinDispDevice::sDispModeProperties (&DispModePropertiesTable)[kDispModeTableRows + 1];
