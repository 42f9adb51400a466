/*
 * Keeps the state that display techniques share: the mode table, the stored palette, the lock
 * depth and the page addresses in the caller's grs_drvcap. SetMode asks the subclass for a
 * strategy object, and locks, flips, palette changes and frame hooks then go through it. The
 * outermost Lock lets the strategy supply page addresses and the matching Unlock puts sentinels
 * back; with monitoring on, both steps update the two page monitors. Init must supply the
 * grs_drvcap before a lock can reach a surface.
 */
#include "wsdisp.h"

#include <cstdlib>
#include <cstring>

#include "pl_profile.h"

namespace {

using Props = cWinDispDevice::sDispModeProperties;

constexpr Props kRows[] = {
    {320, 200, 8, 0},    {320, 200, 8, 1},    {320, 400, 8, 2},    {320, 240, 8, 3},
    {320, 480, 8, 4},    {640, 350, 4, 5},    {640, 400, 4, 6},    {640, 480, 4, 7},
    {800, 600, 4, 8},    {1024, 768, 4, 9},   {1280, 1024, 4, 10}, {1600, 1200, 4, 11},
};
constexpr int kSizes[13][2] = {{320, 200}, {320, 240}, {320, 400}, {360, 200},  {360, 240},
                               {360, 400}, {640, 350}, {640, 400}, {640, 480},  {800, 600},
                               {1024, 768}, {1280, 1024}, {1600, 1200}};
constexpr int kDepths[5] = {8, 15, 16, 24, 32};

struct Table {
  Props rows[kDispModeTableRows + 1];
  constexpr Table() : rows() {
    for (int i = 0; i < 12; i++) rows[i] = kRows[i];
    for (int d = 0; d < 5; d++)
      for (int s = 0; s < 13; s++) {
        // Modes from 12 up run through the sizes once per depth, so 640x480 at 16 bits (s = 8, d =
        // 2) is 12 + 26 + 8 = 46, and the last is 12 + 52 + 12 = 76.
        int m = 12 + 13 * d + s;
        rows[m] = {kSizes[s][0], kSizes[s][1], kDepths[d], m};
      }
    rows[77] = rows[76];  // the no-mode number reads as the last mode
    // Ends the search in PropertiesToEnumMode and doubles as the answer for numbers outside the
    // table.
    rows[78] = {-1, -1, -1, -1};
  }
};
constexpr Table kTable;

sDispLogPalette gStoredPalette;

inline uint8_t* as_ptr(uintptr_t v) { return (uint8_t*)v; }

}  // namespace

const cWinDispDevice::sDispModeProperties (&DispModePropertiesTable)[kDispModeTableRows + 1] = kTable.rows;

cWinDispDevice::cWinDispDevice(cWinShell* shell)
    : m_pShell(shell), m_Page0Monitor(kDispPage0Addr), m_Page1Monitor(kDispPage1Addr) {
  if (plat_profile_get_int("GenShell", "DisablePointerMonitors", 0, "gshell.ini") == 0) m_Flags |= 1;
  // The palette is shared by the program, so constructing a device wipes entries stored earlier.
  memset(&gStoredPalette, 0, sizeof gStoredPalette);
  gStoredPalette.version = 0x300;
  gStoredPalette.count = 256;
}

cWinDispDevice::~cWinDispDevice() { DeleteModeOps(); }

void cWinDispDevice::DeleteModeOps() {
  delete m_pModeOps;
  m_pModeOps = nullptr;
}

DispResult cWinDispDevice::Init(grs_drvcap* cap, int flags) {
  m_pCap = cap;
  if (cap) cap->vbase = cap->vbase2 = as_ptr(kDispNoModeAddr);
  return DoInit(flags) ? DISP_OK : DISP_E_FAIL;
}

DispResult cWinDispDevice::Close() {
  // Nested locks collapse to one, so a depth of 3 still gives a single DoUnlock; it has to run
  // while the strategy and m_pCap exist.
  if (m_LockCount) {
    m_LockCount = 1;
    Unlock();
  }
  bool ok = DoClose();
  if (MonitorsEnabled() && m_pCap) m_pCap->vbase = m_pCap->vbase2 = as_ptr(kDispNoModeAddr);
  m_pCap = nullptr;
  return ok ? DISP_OK : DISP_E_FAIL;
}

void cWinDispDevice::WriteUnlockedSentinels() {
  if (!m_pCap) return;
  m_pCap->vbase = as_ptr(kDispPage0Addr);
  if (m_pCap->vbase2) m_pCap->vbase2 = as_ptr(kDispPage1Addr);
  Sync2DPointers();
}

DispResult cWinDispDevice::SetMode(int mode, int flags) {
  if (mode == m_Mode) return DISP_OK;
  if (mode < 0 || mode >= kDispModeTableRows) return DISP_E_FAIL;
  // The old strategy must release its surface before DoSetMode may replace it.
  int depth = BreakLock();
  const int old_mode = m_Mode;
  const sDispModeProperties old_props = m_ModeProps;
  m_Mode = mode;
  m_ModeProps = DispModePropertiesTable[mode];
  cModeOperations* ops = DoSetMode(m_ModeProps, flags, m_pCap);
  if (!ops) {
    // Not in the new mode: a later request for it must not pass as done.
    // The old mode stays when its strategy survived, else there is none.
    if (m_pModeOps) {
      m_Mode = old_mode;
      m_ModeProps = old_props;
    } else {
      m_Mode = kDispNoMode;
      m_ModeProps = {0, 0, 0, 0};
    }
    return DISP_E_FAIL;
  }
  // DoSetMode may hand back the current strategy; deleting it then would leave m_pModeOps
  // dangling.
  if (ops != m_pModeOps) {
    delete m_pModeOps;
    m_pModeOps = ops;
  }
  if (MonitorsEnabled()) WriteUnlockedSentinels();
  // Locking again after the sentinels gives a caller that held a lock the new mode's addresses.
  RestoreLock(depth);
  return DISP_OK;
}

int cWinDispDevice::GetMode() { return m_Mode; }
int cWinDispDevice::StatHTrace() { return m_pModeOps ? m_pModeOps->DoStatHTrace() : 0; }
int cWinDispDevice::StatVTrace() { return m_pModeOps ? m_pModeOps->DoStatVTrace() : 0; }

int cWinDispDevice::SetPalette(int start, int count, const uint8_t* rgb) {
  // Stored even without a mode, so a later strategy can read the colours from StoredPalette.
  SetStoredPaletteEntries(start, count, rgb);
  return m_pModeOps ? m_pModeOps->DoSetPalette(&gStoredPalette, start, count) : 1;
}

int cWinDispDevice::GetPalette(int start, int count, uint8_t* rgb) {
  GetStoredPaletteEntries(start, count, rgb);
  return 1;
}

DispResult cWinDispDevice::PageFlip() {
  return (m_pModeOps && m_pModeOps->DoPageFlip()) ? DISP_OK : DISP_E_FAIL;
}

int cWinDispDevice::Lock() {
  // Only the outermost call reaches the strategy; the depth still rises when there is no mode or
  // DoLock fails, so each Lock needs its Unlock.
  if (m_LockCount == 0 && m_pModeOps && m_pCap) {
    if (m_pModeOps->DoLock(m_pCap) && MonitorsEnabled()) Sync2DPointers();
  }
  return ++m_LockCount;
}

int cWinDispDevice::Unlock() {
  if (m_LockCount == 1 && m_pModeOps) {
    if (m_pModeOps->DoUnlock() && MonitorsEnabled()) WriteUnlockedSentinels();
  }
  return --m_LockCount;
}

int cWinDispDevice::SetMonitor(uint8_t** pptr, eGrDispPtrMonitorFlag flag) {
  if (!MonitorsEnabled()) return 1;
  if (!pptr) return 0;
  // A pointer is forgotten wherever it was registered: the pages may have
  // moved (another mode) since, and a kept one would be written through after
  // its owner freed it.
  if (flag == kGrDispPtrMonitorUnregister) {
    m_Page0Monitor.UnregisterPtr(pptr);
    m_Page1Monitor.UnregisterPtr(pptr);
    return 1;
  }
  if (!m_pCap) return 0;
  uintptr_t p = (uintptr_t)*pptr;
  // With h 480 and pitch 640 a page spans 307200 bytes, offsets 0 to 307199. Comparing p - base
  // with the size avoids overflow in base + size, and pointers based on a sentinel match too while
  // the page is unlocked.
  uintptr_t size = (uintptr_t)(int64_t)m_pCap->h * (uintptr_t)(int64_t)m_pCap->pitch;
  uintptr_t b0 = (uintptr_t)m_pCap->vbase, b1 = (uintptr_t)m_pCap->vbase2;
  cPtrMonitor* mon = nullptr;
  if (p >= b0 && p - b0 < size)
    mon = &m_Page0Monitor;
  else if (b1 && p >= b1 && p - b1 < size)
    mon = &m_Page1Monitor;
  else
    return 0;
  if (flag == kGrDispPtrMonitorRegister)
    mon->RegisterPtr(pptr);
  else if (flag == kGrDispPtrMonitorUnregister)
    mon->UnregisterPtr(pptr);
  return 1;
}

int cWinDispDevice::WndProc(uint32_t, uintptr_t, intptr_t, intptr_t*) { return 1; }

void cWinDispDevice::BeginFrame() {
  // The lock is taken first here and released last in EndFrame, so both frame hooks run inside the
  // locked span.
  Lock();
  if (m_pModeOps) m_pModeOps->OnBeginFrame();
}

void cWinDispDevice::EndFrame() {
  if (m_pModeOps) m_pModeOps->OnEndFrame();
  Unlock();
}

int cWinDispDevice::BreakLock() {
  int prev = m_LockCount;
  if (m_LockCount) {
    m_LockCount = 1;
    Unlock();
  }
  return prev;
}

void cWinDispDevice::RestoreLock(int count) {
  if (count) {
    // One real lock, then the saved depth is put back: 3 broken locks come back as one DoLock and
    // a count of 3.
    Lock();
    m_LockCount = count;
  }
}

int cWinDispDevice::PropertiesToEnumMode(int width, int height, int bits, int* mode) {
  for (int i = 0; DispModePropertiesTable[i].mode != -1; i++) {
    const Props& r = DispModePropertiesTable[i];
    // The first match wins: 320x200 at 8 bits gives mode 0, though rows 1 and 12 have the same
    // size and depth.
    if (r.width == width && r.height == height && r.bits == bits) {
      if (mode) *mode = r.mode;
      return 1;
    }
  }
  if (mode) *mode = -1;
  return 0;
}

const cWinDispDevice::sDispModeProperties& cWinDispDevice::EnumModeToModeProperties(int mode) {
  if (mode < 0 || mode >= kDispModeTableRows) return DispModePropertiesTable[kDispModeTableRows];
  return DispModePropertiesTable[mode];
}

void cWinDispDevice::Sync2DPointers() {
  if (!m_pCap) return;
  m_Page0Monitor.ResetBlockAddress((uintptr_t)m_pCap->vbase);
  m_Page1Monitor.ResetBlockAddress((uintptr_t)m_pCap->vbase2);
}

void cWinDispDevice::SetStoredPaletteEntries(int start, int count, const uint8_t* rgb) {
  if (!rgb) return;
  for (int i = 0; i < count; i++) {
    int e = start + i;
    // Out-of-range entries are skipped but still use up source bytes: with start -2, entry 0 takes
    // rgb[6] to rgb[8].
    if (e < 0 || e > 255) continue;
    gStoredPalette.entries[e] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 1};
  }
}

void cWinDispDevice::GetStoredPaletteEntries(int start, int count, uint8_t* rgb) {
  if (!rgb) return;
  for (int i = 0; i < count; i++) {
    int e = start + i;
    if (e < 0 || e > 255) continue;
    rgb[3 * i] = gStoredPalette.entries[e].red;
    rgb[3 * i + 1] = gStoredPalette.entries[e].green;
    rgb[3 * i + 2] = gStoredPalette.entries[e].blue;
  }
}

const sDispLogPalette* cWinDispDevice::StoredPalette() { return &gStoredPalette; }
