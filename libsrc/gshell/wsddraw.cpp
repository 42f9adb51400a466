/*
 * Shows 8-bit display modes in a window by way of memory surfaces. DoSetMode picks one of two
 * strategy objects: the direct one shows the surface that is drawn on, while the emulated one
 * stretches it onto a primary of native size. A lock hands out surface memory through grs_drvcap;
 * frame ends, palette changes and paint messages go through Show to Present, which adds the
 * device's palette. The native mode list is shared by the whole file, and no mode can start until
 * SetNativeModes has filled it.
 */
#include "wsddraw.h"

#include <cstring>
#include <vector>

#include "dynfunc.h"
#include "pl_profile.h"
#include "wsshared.h"
#include "wsshell.h"

namespace {

// The lookup functions return pointers into this array, and SetNativeModes rewrites it in place,
// so a pointer kept across a new enumeration may describe a different mode.
cDirectDrawDisplayDevice::sDDModeInfo gNative[cDirectDrawDisplayDevice::kMaxNativeModes];
int gNativeCount = 0;
int gBest = -1;

}  // namespace

// The table is made by turning each entry of PLAT_DD_RESULTS into a string, so the order of that
// list decides which name a code gets. The range check has to come before the indexing.
const char* WhatDDError(int32_t result) {
#define PLAT_DD_NAME(n) #n,
  static const char* const kNames[] = {PLAT_DD_RESULTS(PLAT_DD_NAME)};
#undef PLAT_DD_NAME
  if (result < 0 || result >= PLAT_DD_RESULT_COUNT) return "DD Unknown Error Code";
  return kNames[result];
}

int DDClearSurface(PlatSurface* s, uint8_t colour) {
  if (!s) return 0;
  plat_surface_fill(s, colour);
  return 1;
}

// The front end's 320 x 400 mode draws into one of two pages while the
// other is shown; the display focus flips between them.
bool TwoPages(const cWinDispDevice::sDispModeProperties& props) { return props.mode == 2; }

// What both strategies share: the primary, the second surface, the page
// drawn while the other is shown (two-page modes only) and the palette (the
// device's, set into the surfaces whole).
class cGenericModeOps : public cWinDispDevice::cModeOperations {
 public:
  explicit cGenericModeOps(cDirectDrawDisplayDevice* dev) : m_pDevice(dev) {}
  ~cGenericModeOps() override { Release(); }
  virtual int StartMode(const cWinDispDevice::sDispModeProperties& props, int flags, grs_drvcap* cap) = 0;
  // Indices outside 0 to 255 are skipped: start -2 with count 5 writes entries 0, 1 and 2. The
  // colours go into the device's palette as three bytes each, and the surfaces keep their indices
  // unchanged.
  int DoSetPalette(const sDispLogPalette* pal, int start, int count) override {
    uint8_t* p = m_pDevice->Palette();
    for (int i = start; i < start + count && i < 256; i++) {
      if (i < 0) continue;
      p[3 * i] = pal->entries[i].red;
      p[3 * i + 1] = pal->entries[i].green;
      p[3 * i + 2] = pal->entries[i].blue;
    }
    // A palette change shows at once, as on a palette display.
    if (m_bStarted) Show(false);
    return 1;
  }
  void OnEndFrame() override { Show(true); }
  virtual void Show(bool frame_end) = 0;
  int DoStatVTrace() override { return m_VTrace ^= 1; }  // in and out of the blank, so waits end
  // With a second page the other page is shown from now on.
  int DoPageFlip() override {
    if (!m_pPage1) return 0;
    m_Shown ^= 1;
    return 1;
  }
  virtual bool Emulated() const = 0;

 protected:
  // Runs at the start of StartMode as well as from the destructor, so the pointers are nulled to
  // keep a surface from being destroyed twice.
  void Release() {
    plat_surface_destroy(m_pPrimary);
    plat_surface_destroy(m_pSecond);
    plat_surface_destroy(m_pPage1);
    m_pPrimary = m_pSecond = m_pPage1 = nullptr;
    m_Shown = 0;
  }
  // Page 1 of a two-page mode, the size of page 0; 0 when it cannot be had.
  int MakePage1(const cWinDispDevice::sDispModeProperties& props, const PlatSurface* page0) {
    // A one-page mode counts as success and leaves m_pPage1 null, which makes LockPage1 publish a
    // null vbase2 and DoPageFlip return 0.
    if (!TwoPages(props)) return 1;
    PlatDDResult r;
    m_pPage1 = plat_surface_create(page0->w, page0->h, &r);
    if (!m_pPage1) return Fail(r);
    return 1;
  }
  // The page on show: page0 or page 1.
  const PlatSurface* Shown(const PlatSurface* page0) const { return m_Shown && m_pPage1 ? m_pPage1 : page0; }
  void LockPage1(grs_drvcap* cap) const { cap->vbase2 = m_pPage1 ? m_pPage1->pixels : nullptr; }
  // Records the reason on the device and returns 0, so that a failing step can return its result
  // directly.
  int Fail(PlatDDResult r) {
    m_pDevice->SetLastResult(r);
    return 0;
  }
  // StartMode calls this while m_bStarted is still false, so the palette is filled without
  // presenting a half-built mode.
  void SetAllEntries() {
    const sDispLogPalette* pal = cWinDispDevice::StoredPalette();
    DoSetPalette(pal, 0, 256);
  }
  cDirectDrawDisplayDevice* m_pDevice;
  PlatSurface* m_pPrimary = nullptr;
  PlatSurface* m_pSecond = nullptr;
  PlatSurface* m_pPage1 = nullptr;
  int m_Shown = 0;
  int m_VTrace = 0;
  bool m_bStarted = false;
};

// The primary has the mode's own size and serves as page 0, so drawing needs no copy before it is
// presented.
class cDirectModeOps : public cGenericModeOps {
 public:
  using cGenericModeOps::cGenericModeOps;
  ~cDirectModeOps() override { plat_surface_destroy(m_pPause); }
  bool Emulated() const override { return false; }
  int StartMode(const cWinDispDevice::sDispModeProperties& props, int flags, grs_drvcap* cap) override {
    Release();
    PlatDDResult r;
    m_pPrimary = plat_surface_create(props.width, props.height, &r);
    if (!m_pPrimary) return Fail(r);
    SetAllEntries();
    if (flags & kDispModeClear) DDClearSurface(m_pPrimary, 0);
    if (!cap) return Fail(DDERR_INVALIDPARAMS);
    if (!MakePage1(props, m_pPrimary)) return 0;
    // The lock and unlock pair fills cap->vbase with the page address, and it comes after
    // MakePage1 so that vbase2 is known as well.
    DoLock(cap);
    DoUnlock();
    cap->w = (int16_t)m_pPrimary->w;
    cap->h = (int16_t)m_pPrimary->h;
    LockPage1(cap);
    cap->pitch = m_pPrimary->pitch;
    m_bStarted = true;
    return 1;
  }
  bool DoLock(grs_drvcap* cap) override {
    LockPage1(cap);
    cap->vbase = m_pPrimary ? m_pPrimary->pixels : nullptr;
    if (!cap->vbase) Fail(DDERR_SURFACELOST);
    return cap->vbase != nullptr;
  }
  bool DoUnlock() override { return true; }
  void Show(bool frame_end) override { m_pDevice->Present(Shown(m_pPrimary), frame_end); }
  // Leaving the task saves a copy of page 0 and coming back restores it. A second deactivation
  // keeps the first copy, and if no copy could be made the primary is left as it is.
  void OnTaskSwitch(int active) override {
    if (!active) {
      if (m_pPause || !m_pPrimary) return;
      m_pPause = plat_surface_create(m_pPrimary->w, m_pPrimary->h);
      if (m_pPause) memcpy(m_pPause->pixels, m_pPrimary->pixels, (size_t)m_pPrimary->pitch * (size_t)m_pPrimary->h);
    } else if (m_pPause) {
      memcpy(m_pPrimary->pixels, m_pPause->pixels, (size_t)m_pPrimary->pitch * (size_t)m_pPrimary->h);
      plat_surface_destroy(m_pPause);
      m_pPause = nullptr;
    }
  }

 private:
  PlatSurface* m_pPause = nullptr;
};

// The caller draws on m_pSecond, which has the size of the requested mode; m_pPrimary has the size
// of a native mode and is written when a frame is shown.
class cEmulatedModeOps : public cGenericModeOps {
 public:
  using cGenericModeOps::cGenericModeOps;
  bool Emulated() const override { return true; }
  int StartMode(const cWinDispDevice::sDispModeProperties& props, int flags, grs_drvcap* cap) override {
    Release();
    const cDirectDrawDisplayDevice::sDDModeInfo* native = nullptr;
    // Exact size is tried first, then both sides doubled, then the width alone. A 320 x 400 mode
    // therefore looks for 320 x 400, 640 x 800 and 640 x 400 before settling for the largest
    // native mode.
    const int sizes[3][2] = {{props.width, props.height}, {2 * props.width, 2 * props.height}, {2 * props.width, props.height}};
    for (const auto& s : sizes) {
      native = cDirectDrawDisplayDevice::GetNativeMode(s[0], s[1]);
      if (native) break;
    }
    if (!native) native = cDirectDrawDisplayDevice::GetBestNativeMode();
    if (!native) return Fail(DDERR_UNSUPPORTEDMODE);  // nothing to show it on
    m_pDevice->m_pDisplayMode = native;
    PlatDDResult r;
    m_pPrimary = plat_surface_create(native->width, native->height, &r);
    if (!m_pPrimary) return Fail(r);
    m_pSecond = plat_surface_create(props.width, props.height, &r);
    if (!m_pSecond) m_pSecond = plat_surface_create(props.width, props.height, &r);
    if (!m_pSecond) return Fail(r);
    SetAllEntries();
    if (flags & kDispModeClear) {
      DDClearSurface(m_pPrimary, 0);
      DDClearSurface(m_pSecond, 0);
    }
    if (!cap) return Fail(DDERR_INVALIDPARAMS);
    if (!MakePage1(props, m_pSecond)) return 0;
    DoLock(cap);
    DoUnlock();
    // The caller is told the size and pitch of the surface it draws on, not those of the native
    // primary.
    cap->w = (int16_t)m_pSecond->w;
    cap->h = (int16_t)m_pSecond->h;
    cap->pitch = m_pSecond->pitch;
    LockPage1(cap);
    m_bStarted = true;
    return 1;
  }
  bool DoLock(grs_drvcap* cap) override {
    cap->vbase = m_pSecond ? m_pSecond->pixels : nullptr;
    LockPage1(cap);
    if (!cap->vbase) Fail(DDERR_SURFACELOST);
    return cap->vbase != nullptr;
  }
  bool DoUnlock() override { return true; }
  void Show(bool frame_end) override {
    if (!m_pPrimary || !m_pSecond) return;
    // Stretch the whole shown page over the whole primary.
    const PlatSurface* page = Shown(m_pSecond);
    int sw = page->w, sh = page->h, dw = m_pPrimary->w, dh = m_pPrimary->h;
    // The source column of each primary column, made once per pair of widths.
    if (m_ColumnsFrom != sw || (int)m_Columns.size() != dw) {
      m_Columns.resize((size_t)dw);
      for (int x = 0; x < dw; x++) m_Columns[(size_t)x] = x * sw / dw;
      m_ColumnsFrom = sw;
    }
    const uint8_t* last_src = nullptr;
    const uint8_t* last_dst = nullptr;
    for (int y = 0; y < dh; y++) {
      // Integer division picks the source row: with 200 rows shown on 480, y = 0, 1 and 2 all read
      // row 0 and y = 3 reads row 1. Repeats are therefore adjacent, and comparing with the
      // previous row is enough to find them.
      const uint8_t* src = page->pixels + (size_t)(y * sh / dh) * (size_t)page->pitch;
      uint8_t* dst = m_pPrimary->pixels + (size_t)y * (size_t)m_pPrimary->pitch;
      if (src == last_src) {
        std::memcpy(dst, last_dst, (size_t)dw);  // a row shown twice
      } else {
        for (int x = 0; x < dw; x++) dst[x] = src[m_Columns[(size_t)x]];
      }
      last_src = src;
      last_dst = dst;
    }
    m_pDevice->Present(m_pPrimary, frame_end);
  }

 private:
  std::vector<int> m_Columns;
  int m_ColumnsFrom = -1;
};

cDirectDrawDisplayDevice::cDirectDrawDisplayDevice(cWinShell* shell) : cWinDispDevice(shell) {
  // This is the same bit that DoSetMode sets after a direct mode fails, so a non-zero setting
  // selects emulation from the start.
  if (plat_profile_get_int("WinShell", "NoPrimaryAccess", 0, "qz.ini") != 0) m_DDFlags |= 1;
}

cDirectDrawDisplayDevice::~cDirectDrawDisplayDevice() {
  if (m_bCreated) DoClose();
}

bool cDirectDrawDisplayDevice::IsEmulated() const {
  const cGenericModeOps* ops = dynamic_cast<const cGenericModeOps*>(ModeOps());
  return ops && ops->Emulated();
}

void cDirectDrawDisplayDevice::SetNativeModes(const PlatDisplayMode* modes, int count) {
  gNativeCount = 0;
  gBest = -1;
  for (int i = 0; i < count; i++) {
    sDDModeInfo info;
    info.width = modes[i].w;
    info.height = modes[i].h;
    info.bits = modes[i].bits;
    PropertiesToEnumMode(info.width, info.height, info.bits, &info.mode);
    info.flags = 3;
    // Bit 4 marks the low-resolution sizes that the lookup by size passes over and that DoSetMode
    // sends to emulation.
    if (info.width == 320 && (info.height == 200 || info.height == 240)) info.flags |= 4;
    info.size = info.width * info.height * info.bits / 8;
    // Past the end, later modes overwrite the last entry.
    int at = gNativeCount < kMaxNativeModes ? gNativeCount++ : kMaxNativeModes - 1;
    gNative[at] = info;
  }
  int64_t best = -1;
  for (int i = 0; i < gNativeCount; i++) {
    int64_t area = (int64_t)gNative[i].width * gNative[i].height;
    // The strict comparison keeps the earliest of several modes with equal area.
    if (area > best) {
      best = area;
      gBest = i;
    }
  }
}

int cDirectDrawDisplayDevice::NativeModeCount() { return gNativeCount; }

const cDirectDrawDisplayDevice::sDDModeInfo* cDirectDrawDisplayDevice::GetNativeMode(int width, int height) {
  // Doubled low-resolution entries are never chosen to show a mode on.
  for (int i = 0; i < gNativeCount; i++)
    if (gNative[i].width == width && gNative[i].height == height && !(gNative[i].flags & 4)) return &gNative[i];
  return nullptr;
}

// Unlike the lookup by size, this one also returns entries with flag 4, so the caller has to test
// the flag itself.
const cDirectDrawDisplayDevice::sDDModeInfo* cDirectDrawDisplayDevice::GetNativeMode(int mode) {
  for (int i = 0; i < gNativeCount; i++)
    if (gNative[i].mode == mode) return &gNative[i];
  return nullptr;
}

const cDirectDrawDisplayDevice::sDDModeInfo* cDirectDrawDisplayDevice::GetBestNativeMode() {
  if (gBest < 0) return nullptr;
  // A flagged entry is the largest only when nothing bigger was enumerated; the result is then
  // null, without a search for a smaller unflagged mode.
  if (!(gNative[gBest].flags & 4)) return &gNative[gBest];
  return nullptr;
}

const cDirectDrawDisplayDevice::sDDModeInfo* cDirectDrawDisplayDevice::GetFirstNativeMode() {
  return gNativeCount ? &gNative[0] : nullptr;
}

const cDirectDrawDisplayDevice::sDDModeInfo* cDirectDrawDisplayDevice::GetNextNativeMode(const sDDModeInfo* e) {
  if (!e) return nullptr;
  // The entry must come from this list, since its index is found by pointer subtraction. Stepping
  // on from the last entry gives null and ends the walk.
  long i = e - gNative + 1;
  return (i >= 0 && i < gNativeCount) ? &gNative[i] : nullptr;
}

void cDirectDrawDisplayDevice::GetInfo(_grs_sys_info* info) {
  PlatDisplayMode modes[64];
  int n = plat_display_modes(modes, 64);
  if (n <= 0) return;  // no enumeration: the record stays as it was
  SetNativeModes(modes, n);
  m_VideoMemory = 0;
  memset(info, 0, sizeof *info);
  int k = 0;
  // The reported numbers are fixed and do not depend on the enumeration: 5 from the first loop and
  // 13 from the second, so the -1 lands at index 18.
  for (int m = 0; m <= 4; m++) info->modes[k++] = (int16_t)m;
  for (int m = 12; m <= 24; m++) info->modes[k++] = (int16_t)m;
  info->modes[k] = -1;
}

bool cDirectDrawDisplayDevice::DoInit(int flags) {
  PlatDirectDrawCreateFn create = (PlatDirectDrawCreateFn)DynDirectDrawCreate.GetFunc();
  if (!create) {
    m_LastResult = DDERR_NODIRECTDRAWSUPPORT;
    return false;
  }
  int r = create();
  if (r != DD_OK) {
    // A positive code within the known range is kept as it is; anything else, negative values
    // included, becomes DDERR_NODIRECTDRAWHW so that m_LastResult stays a listed result.
    m_LastResult = r > DD_OK && r < PLAT_DD_RESULT_COUNT ? (PlatDDResult)r : DDERR_NODIRECTDRAWHW;
    return false;
  }
  m_LastResult = DD_OK;
  m_bCreated = true;
  PlatWnd wnd = m_pShell ? m_pShell->GetWindow() : 0;
  if (flags & kDispInitFullScreen) {
    m_CoopFlags = 0x11;
    plat_set_fullscreen(wnd, true);
  }
  if (flags & kDispInitNormal) m_CoopFlags = 8;
  return true;
}

bool cDirectDrawDisplayDevice::DoClose() {
  // The strategy object goes first because it holds surfaces and a pointer back to this device.
  // Clearing m_bHavePalette makes the next DoSetMode load the stored palette again.
  DeleteModeOps();
  m_bHavePalette = false;
  m_pDisplayMode = nullptr;
  if (m_bCreated && m_pShell) plat_set_fullscreen(m_pShell->GetWindow(), false);  // the desktop comes back
  m_bCreated = false;
  return true;
}

cWinDispDevice::cModeOperations* cDirectDrawDisplayDevice::DoSetMode(const sDispModeProperties& props, int flags,
                                                                    grs_drvcap* cap) {
  if (!m_bHavePalette) {
    // The screen has no system palette to fade here; the palette starts
    // from the stored one.
    GetStoredPaletteEntries(0, 256, m_Palette);
    m_bHavePalette = true;
  } else {
    DeleteModeOps();
  }
  // Runs at most twice. A failed direct start sets the flag and goes round again with emulation,
  // and a failed emulated start returns null with the reason left in m_LastResult.
  for (;;) {
    const sDDModeInfo* native = GetNativeMode(props.mode);
    bool emulated = NoPrimaryAccess() || !native || (native->flags & 4);
    cGenericModeOps* ops = emulated ? (cGenericModeOps*)new cEmulatedModeOps(this) : new cDirectModeOps(this);
    if (!emulated) m_pDisplayMode = native;
    if (m_pShell) plat_show_window(m_pShell->GetWindow(), PLAT_SW_SHOW);
    if (ops->StartMode(props, flags, cap)) {
      m_LastResult = DD_OK;
      return ops;
    }
    delete ops;
    if (emulated) return nullptr;
    m_DDFlags |= 1;  // for good: every later mode is emulated
  }
}

int cDirectDrawDisplayDevice::WndProc(uint32_t msg, uintptr_t, intptr_t, intptr_t* result) {
  // The frame is ours to repaint; everything else goes to the default.
  cGenericModeOps* ops = dynamic_cast<cGenericModeOps*>(ModeOps());
  if (msg == WM_PAINT && ops && m_pShell) {
    // A repaint passes false because it shows the current page again and does not finish a new
    // frame.
    ops->Show(false);
    *result = 0;
    return 0;
  }
  return 1;
}

// The palette goes along with each surface, so presenting the same pixels again is enough to show
// changed colours. Without a shell there is no window and nothing is presented.
void cDirectDrawDisplayDevice::Present(const PlatSurface* s, bool frame_end) {
  if (m_pShell) plat_present(m_pShell->GetWindow(), s, m_Palette, frame_end);
}
