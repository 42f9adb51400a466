/*
 * Keeps the picture in an 8-bit bitmap in memory and has the platform show it in the window.
 * DoSetMode makes the device's single cWinGModeOps object build the bitmap, DoSetPalette fills the
 * colour table, and OnEndFrame or a paint message presents the two together. The colour table and
 * the placement flag belong to the program, not to one device object.
 */
#include "wswing.h"

#include <cstring>

#include "dynfunc.h"
#include "wsshell.h"

namespace {

uint8_t gColourTable[256 * 4];
bool gPlaced = false;  // the window is placed once per program

}  // namespace

const uint8_t* cWinGDisplayDevice::ColourTable() { return gColourTable; }
void cWinGDisplayDevice::ResetPlacementForTest() { gPlaced = false; }

cWinGDisplayDevice::cWinGModeOps::~cWinGModeOps() { Release(); }

// Clearing the pointer marks the mode as having no bitmap, which DoLock, OnEndFrame and Show test
// for.
void cWinGDisplayDevice::cWinGModeOps::Release() {
  plat_surface_destroy(m_pBitmap);
  m_pBitmap = nullptr;
  m_bDC = false;
}

int cWinGDisplayDevice::cWinGModeOps::StartMode(const sDispModeProperties& props, int, grs_drvcap* cap) {
  // This must stay ahead of Release: DoSetMode keeps the running mode only if its bitmap is still
  // there.
  if (props.bits != 8) return 0;
  Release();
  m_HeaderWidth = props.width;
  // A height of 480 is stored as -480 and turned back to 480 for the bitmap routine.
  m_HeaderHeight = -props.height;
  m_HeaderBits = 8;
  // Both routines are looked up at run time; a missing one counts as a failed creation.
  PlatWinGCreateDCFn create_dc = (PlatWinGCreateDCFn)DynWinGCreateDC.GetFunc();
  PlatWinGCreateBitmapFn create_bitmap = (PlatWinGCreateBitmapFn)DynWinGCreateBitmap.GetFunc();
  m_bDC = create_dc && create_dc() != 0;
  m_pBitmap = create_bitmap ? create_bitmap(m_HeaderWidth, -m_HeaderHeight) : nullptr;
  if (!m_bDC || !m_pBitmap) {
    Release();
    return 0;
  }
  if (!cap) return 0;
  cap->w = (int16_t)m_pBitmap->w;
  cap->h = (int16_t)m_pBitmap->h;
  // Callers must step rows by this pitch, which need not equal the width.
  cap->pitch = m_pBitmap->pitch;
  cap->vbase2 = nullptr;
  cap->vbase = m_pBitmap->pixels;
  return 1;
}

int cWinGDisplayDevice::cWinGModeOps::DoSetPalette(const sDispLogPalette* pal, int, int) {
  // Always the whole palette, whatever part changed.
  int brightest = 0, best = -1;
  for (int i = 0; i < 256; i++) {
    const sDispPaletteEntry& e = pal->entries[i];
    gColourTable[4 * i] = e.blue;
    gColourTable[4 * i + 1] = e.green;
    gColourTable[4 * i + 2] = e.red;
    gColourTable[4 * i + 3] = 0;
    int sum = e.red + e.green + e.blue;
    // The strict comparison keeps the first of several equally bright entries; an all-black
    // palette picks entry 0, as 0 beats the starting -1.
    if (sum > best) {
      best = sum;
      brightest = i;
    }
  }
  for (int i = 0; i < 256; i++) {
    m_Active[i] = pal->entries[i];
    m_Background[i] = pal->entries[i];
    m_Background[i].flags = 0;
  }
  // Entry 0 and the brightest entry go without flags in the active palette too, while the others
  // keep theirs.
  m_Active[0].flags = 0;
  m_Active[brightest].flags = 0;
  // The background set stays current until WM_ACTIVATEAPP chooses again in WndProc.
  m_pCurrent = m_Background;
  // The repaint is pumped at once, so new colours need not wait for the end of a frame.
  if (m_pDevice->Shell()) {
    plat_invalidate(m_pDevice->Shell()->GetWindow());
    m_pDevice->Shell()->PumpMessages();
  }
  return 1;
}

bool cWinGDisplayDevice::cWinGModeOps::DoLock(grs_drvcap* cap) {
  // The address is fetched afresh at each lock, and the lock fails while there is no bitmap.
  cap->vbase = m_pBitmap ? m_pBitmap->pixels : nullptr;
  return cap->vbase != nullptr;
}

bool cWinGDisplayDevice::cWinGModeOps::DoUnlock() { return true; }

void cWinGDisplayDevice::cWinGModeOps::OnEndFrame() {
  if (!m_pBitmap || !m_pDevice->Shell()) return;
  uint8_t rgb[768];
  for (int i = 0; i < 256; i++) {
    // The table has blue first, plat_present takes red first: the red of entry 5 moves from byte
    // 22 to byte 15.
    rgb[3 * i] = gColourTable[4 * i + 2];
    rgb[3 * i + 1] = gColourTable[4 * i + 1];
    rgb[3 * i + 2] = gColourTable[4 * i];
  }
  plat_present(m_pDevice->Shell()->GetWindow(), m_pBitmap, rgb, true);
}

// The repaint between frames, called for WM_PAINT; it shows the bitmap as it stands.
void cWinGDisplayDevice::cWinGModeOps::Show() {
  if (!m_pBitmap || !m_pDevice->Shell()) return;
  uint8_t rgb[768];
  for (int i = 0; i < 256; i++) {
    rgb[3 * i] = gColourTable[4 * i + 2];
    rgb[3 * i + 1] = gColourTable[4 * i + 1];
    rgb[3 * i + 2] = gColourTable[4 * i];
  }
  plat_present(m_pDevice->Shell()->GetWindow(), m_pBitmap, rgb, false);
}

cWinGDisplayDevice::cWinGDisplayDevice(cWinShell* shell) : cWinDispDevice(shell), m_pOps(new cWinGModeOps(this)) {}

cWinGDisplayDevice::~cWinGDisplayDevice() {
  // The one mode-operations object is ours, not the base's to delete twice.
  if (m_pModeOps == m_pOps) m_pModeOps = nullptr;
  delete m_pOps;
}

void cWinGDisplayDevice::GetInfo(_grs_sys_info* info) {
  memset(info, 0, sizeof *info);
  int k = 0;
  // Modes 0 to 4 and 12 to 23 make 17 entries, and -1 ends the list.
  for (int m = 0; m <= 4; m++) info->modes[k++] = (int16_t)m;
  for (int m = 12; m <= 23; m++) info->modes[k++] = (int16_t)m;
  info->modes[k] = -1;
}

bool cWinGDisplayDevice::DoInit(int) {
  // No system palette to clear on this display.
  return true;
}

bool cWinGDisplayDevice::DoClose() {
  if (m_pShell) plat_show_window(m_pShell->GetWindow(), PLAT_SW_HIDE);
  // Only the bitmap goes; the operations object stays for a later DoSetMode and is deleted with
  // the device.
  m_pOps->Release();
  if (m_pModeOps == m_pOps) m_pModeOps = nullptr;
  return true;
}

cWinDispDevice::cModeOperations* cWinGDisplayDevice::DoSetMode(const sDispModeProperties& props, int flags,
                                                              grs_drvcap* cap) {
  if (!m_pOps->StartMode(props, flags, cap)) {
    // A refused depth leaves the old bitmap; a failed creation has none.
    if (m_pModeOps == m_pOps && !m_pOps->m_pBitmap) m_pModeOps = nullptr;
    return nullptr;
  }
  if (m_pShell) {
    PlatWnd wnd = m_pShell->GetWindow();
    // Later modes leave the window where it is, so a size the user has chosen survives a mode
    // change. The width follows from the height: a mode 480 high gives 480 * 134 / 100 + 50 = 693
    // by 530.
    if (!gPlaced) {
      gPlaced = true;
      int h = props.height;
      plat_move_window(wnd, 50, 50, h * 134 / 100 + 50, h + 50);
      plat_set_resizable(wnd, true);
    }
    plat_invalidate(wnd);
    plat_show_window(wnd, PLAT_SW_SHOW);
    m_pShell->PumpMessages();
  }
  return m_pOps;
}

// Answers 0 when the message is dealt with and result is set, and 1 to let the shell go on to the
// default handling.
int cWinGDisplayDevice::WndProc(uint32_t msg, uintptr_t wparam, intptr_t, intptr_t* result) {
  if (!Cap()) return 1;
  switch (msg) {
    case WM_PAINT:
      m_pOps->Show();
      *result = 0;
      return 0;
    case WM_QUERYNEWPALETTE:
      if (m_pShell) plat_invalidate(m_pShell->GetWindow());
      *result = 1;
      return 0;
    case WM_PALETTECHANGED:
      // The window's own palette change is passed over, so that it does not cause a further
      // repaint.
      if (m_pShell && wparam == m_pShell->GetWindow()) return 1;
      if (m_pShell) plat_invalidate(m_pShell->GetWindow());
      *result = 1;
      return 0;
    case WM_ACTIVATEAPP:
      // Picks the palette set for the new state, but answers 1 because the default handling should
      // still see the message.
      m_pOps->m_pCurrent = wparam ? m_pOps->m_Active : m_pOps->m_Background;
      if (m_pShell) plat_invalidate(m_pShell->GetWindow());
      return 1;
    default:
      return 1;
  }
}
