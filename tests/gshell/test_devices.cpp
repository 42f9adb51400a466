// The full-screen and windowed devices over the headless screen.
#include <gtest/gtest.h>

#include <cstring>

#include "png_read.h"
#include "pl_script.h"
#include "scratch_dir.h"
#include "wsddraw.h"
#include "wsshell.h"
#include "wswing.h"

namespace {

struct Quiet : cEventHandler {
  int OnKey(const kbs_event*) override { return 0; }
  void OnMouse(const _qzMouseEvent*) override {}
  void OnCommand(unsigned) override {}
} gQuiet;
int gInstance;

struct DeviceKindTest : ::testing::Test {
  ScratchDir dir;
  cWinShell* shell = nullptr;
  grs_drvcap cap{};
  _grs_sys_info info{};
  void TearDown() override {
    delete shell;
    while (plat_peek_message(nullptr, 0, 0, true)) {
    }
  }
  cWinDispDevice* Make(int kind) {
    shell = new cWinShell(kind, &gInstance);
    EXPECT_EQ(shell->Init(&gQuiet, "pelor95", "t"), 1);
    cWinDispDevice* d = shell->GetDisplayDevice();
    EXPECT_EQ(d->Init(&cap, kDispInitFullScreen), DISP_OK);
    memset(&info, 0x55, sizeof info);
    d->GetInfo(&info);
    return d;
  }
  cDirectDrawDisplayDevice* DD() { return static_cast<cDirectDrawDisplayDevice*>(shell->GetDisplayDevice()); }
};

std::vector<int> modes_of(const _grs_sys_info& info) {
  std::vector<int> m;
  for (int i = 0; i < GRS_SYS_INFO_MODES && info.modes[i] != -1; i++) m.push_back(info.modes[i]);
  return m;
}

TEST_F(DeviceKindTest, FullScreenStrategies) {
  cWinDispDevice* d = Make(0);
  std::vector<int> listed = modes_of(info);
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 2, 3, 4, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
  EXPECT_EQ(info.id_maj, 0);
  EXPECT_EQ(DD()->CooperativeFlags(), 0x11u);

  // The headless screen offers 640 x 480 x 8: drawn straight into.
  ASSERT_EQ(d->SetMode(20, 1), DISP_OK);
  EXPECT_FALSE(DD()->IsEmulated());
  EXPECT_EQ(cap.vbase2, nullptr);
  EXPECT_EQ(cap.w, 640);
  EXPECT_EQ(cap.pitch, 640);
  EXPECT_EQ(d->PageFlip(), DISP_E_FAIL);

  // 320 x 200 is shown doubled on 640 x 400.
  ASSERT_EQ(d->SetMode(0, 1), DISP_OK);
  EXPECT_TRUE(DD()->IsEmulated());
  ASSERT_NE(DD()->DisplayMode(), nullptr);
  EXPECT_EQ(DD()->DisplayMode()->width, 640);
  EXPECT_EQ(DD()->DisplayMode()->height, 400);
  EXPECT_EQ(cap.w, 320);
  EXPECT_EQ(cap.h, 200);

  // 360 x 240 has no native mode of its own or doubled: the best one.
  ASSERT_EQ(d->SetMode(16, 0), DISP_OK);
  EXPECT_EQ(DD()->DisplayMode()->width, 1024);

  // The emulated frame is stretched onto the primary at the frame's end.
  d->BeginFrame();
  memset(cap.vbase, 9, (size_t)cap.pitch * (size_t)cap.h);
  int frames = plat_frames_presented();
  d->EndFrame();
  EXPECT_EQ(plat_frames_presented(), frames + 1);
}

// The colour of the shown picture's middle, as a capture has it.
int shown_colour() {
  if (!plat_capture_png("shown.png")) return -1;
  const PngImage img = png_read8("shown.png");
  return img.pixels.empty() ? -1 : img.at(img.w / 2, img.h / 2);
}

// Mode 2 has a second page; a flip shows the other one, on either strategy,
// and only there: a one-page mode refuses to flip.
TEST_F(DeviceKindTest, TheFrontEndModeHasTwoPagesAndFlipsBetweenThem) {
  cWinDispDevice* d = Make(0);
  const PlatDisplayMode direct[] = {{640, 400, 8}, {320, 400, 8}, {640, 480, 8}};
  for (int native : {0, 1}) {
    SCOPED_TRACE(native ? "direct" : "emulated");
    cDirectDrawDisplayDevice::SetNativeModes(direct, native ? 3 : 1);
    ASSERT_EQ(d->SetMode(native ? 20 : 0, 0), DISP_OK);  // away, so mode 2 starts afresh
    ASSERT_EQ(d->SetMode(2, 1), DISP_OK);
    EXPECT_EQ(DD()->IsEmulated(), !native);
    d->BeginFrame();
    ASSERT_NE(cap.vbase2, nullptr);
    ASSERT_NE(cap.vbase2, cap.vbase);
    EXPECT_EQ(cap.w, 320);
    EXPECT_EQ(cap.h, 400);
    memset(cap.vbase, 3, (size_t)cap.pitch * (size_t)cap.h);
    memset(cap.vbase2, 7, (size_t)cap.pitch * (size_t)cap.h);
    d->EndFrame();
    EXPECT_EQ(shown_colour(), 3);
    EXPECT_EQ(d->PageFlip(), DISP_OK);
    d->BeginFrame();
    d->EndFrame();
    EXPECT_EQ(shown_colour(), 7);
    EXPECT_EQ(d->PageFlip(), DISP_OK);
    d->BeginFrame();
    d->EndFrame();
    EXPECT_EQ(shown_colour(), 3);
  }
  ASSERT_EQ(d->SetMode(20, 0), DISP_OK);
  d->BeginFrame();
  EXPECT_EQ(cap.vbase2, nullptr);
  d->EndFrame();
  EXPECT_EQ(d->PageFlip(), DISP_E_FAIL);
}

TEST_F(DeviceKindTest, NoPrimaryAccessEmulatesEverything) {
  ScratchDir::write("qz.ini", "[WinShell]\nNoPrimaryAccess=1\n");
  cWinDispDevice* d = Make(0);
  ASSERT_EQ(d->SetMode(20, 0), DISP_OK);
  EXPECT_TRUE(DD()->IsEmulated());
  EXPECT_EQ(DD()->DisplayMode()->width, 640);
}

// Where the full-screen device fails it keeps the display layer's reason,
// which WhatDDError names.
TEST_F(DeviceKindTest, FailuresKeepTheirResult) {
  cWinDispDevice* d = Make(0);
  EXPECT_EQ(DD()->LastResult(), DD_OK);
  // No native mode to show a frame on: every mode is refused.
  const PlatDisplayMode tiny = {320, 200, 8};  // flag 4: never shown on
  cDirectDrawDisplayDevice::SetNativeModes(&tiny, 1);
  EXPECT_EQ(d->SetMode(20, 0), DISP_E_FAIL);
  EXPECT_EQ(DD()->LastResult(), DDERR_UNSUPPORTEDMODE);
  EXPECT_STREQ(WhatDDError(DD()->LastResult()), "DDERR_UNSUPPORTEDMODE");
  const PlatDisplayMode vga = {640, 480, 8};
  cDirectDrawDisplayDevice::SetNativeModes(&vga, 1);
  ASSERT_EQ(d->SetMode(20, 0), DISP_OK);
  EXPECT_EQ(DD()->LastResult(), DD_OK);

  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {
      {DD_OK, "DD_OK"},
      {DDERR_ALREADYINITIALIZED, "DDERR_ALREADYINITIALIZED"},
      {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
      {DDERR_XALIGN, "DDERR_XALIGN"},
      {-1, "DD Unknown Error Code"},
      {PLAT_DD_RESULT_COUNT, "DD Unknown Error Code"},
  };
  for (const Case& c : cases) EXPECT_STREQ(WhatDDError(c.code), c.name) << c.code;
  EXPECT_EQ(PLAT_DD_RESULT_COUNT, 91);
  PlatDDResult r = DD_OK;
  EXPECT_EQ(plat_surface_create(0, 10, &r), nullptr);
  EXPECT_EQ(r, DDERR_INVALIDPARAMS);
  EXPECT_EQ(plat_surface_create(9000, 10, &r), nullptr);
  EXPECT_EQ(r, DDERR_TOOBIGWIDTH);
}

TEST_F(DeviceKindTest, NativeModeList) {
  Make(0);
  PlatDisplayMode many[40];
  for (int i = 0; i < 40; i++) many[i] = {640 + i, 480, 8};
  many[39] = {320, 240, 8};
  cDirectDrawDisplayDevice::SetNativeModes(many, 40);
  EXPECT_EQ(cDirectDrawDisplayDevice::NativeModeCount(), 32);
  int n = 0;
  const cDirectDrawDisplayDevice::sDDModeInfo* e = cDirectDrawDisplayDevice::GetFirstNativeMode();
  const cDirectDrawDisplayDevice::sDDModeInfo* final = nullptr;
  for (; e; e = cDirectDrawDisplayDevice::GetNextNativeMode(e), n++) final = e;
  EXPECT_EQ(n, 32);
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(final->width, 320);  // the 40th mode overwrote the 32nd entry
  EXPECT_EQ(final->flags, 3 | 4);
  EXPECT_EQ(final->mode, 3);  // the first table row of that size
  EXPECT_EQ(final->size, 320 * 240);
  EXPECT_EQ(cDirectDrawDisplayDevice::GetBestNativeMode()->width, 640 + 30);
  EXPECT_EQ(cDirectDrawDisplayDevice::GetNativeMode(320, 240), nullptr);  // flag 4 never counts
}

TEST_F(DeviceKindTest, WindowedDevice) {
  cWinGDisplayDevice::ResetPlacementForTest();
  cWinDispDevice* d = Make(1);
  EXPECT_EQ(modes_of(info), (std::vector<int>{0, 1, 2, 3, 4, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(d->SetMode(46, 0), DISP_E_FAIL);  // 16 bits: not on this device
  ASSERT_EQ(d->SetMode(2, 0), DISP_OK);       // 320 x 400
  EXPECT_EQ(d->SetMode(46, 0), DISP_E_FAIL);
  EXPECT_EQ(d->SetMode(46, 0), DISP_E_FAIL);  // still not in it
  EXPECT_EQ(d->GetMode(), 2);                 // the bitmap of mode 2 stays
  d->Lock();
  EXPECT_NE((uintptr_t)cap.vbase, kDispPage0Addr);
  d->Unlock();
  int cw, ch;
  plat_get_client_size(shell->GetWindow(), &cw, &ch);
  EXPECT_EQ(cw, 400 * 134 / 100 + 50);
  EXPECT_EQ(ch, 450);
  ASSERT_EQ(d->SetMode(20, 0), DISP_OK);  // placed once: the size stays
  plat_get_client_size(shell->GetWindow(), &cw, &ch);
  EXPECT_EQ(cw, 586);
  EXPECT_EQ(cap.w, 640);
  EXPECT_EQ(cap.h, 480);

  // All-black palette: entry 0 is the brightest; both lose their flags.
  uint8_t black[768] = {};
  d->SetPalette(0, 256, black);
  auto* ops = static_cast<cWinGDisplayDevice*>(d)->Ops();
  EXPECT_EQ(ops->m_Active[0].flags, 0);
  EXPECT_EQ(ops->m_Active[1].flags, 1);
  EXPECT_EQ(ops->m_Background[1].flags, 0);
  // A part of the palette rebuilds the whole colour table.
  const uint8_t two[6] = {10, 20, 30, 255, 255, 250};
  d->SetPalette(10, 2, two);
  const uint8_t* table = cWinGDisplayDevice::ColourTable();
  EXPECT_EQ(table[4 * 10 + 0], 30);  // blue, green, red, 0
  EXPECT_EQ(table[4 * 10 + 2], 10);
  EXPECT_EQ(ops->m_Active[11].flags, 0);  // the brightest now
  EXPECT_EQ(ops->m_Active[10].flags, 1);
  EXPECT_EQ(d->PageFlip(), DISP_OK);  // the base strategy flips nothing and says so
  EXPECT_EQ(d->Close(), DISP_OK);
  EXPECT_FALSE(plat_window_visible(shell->GetWindow()));
}

}  // namespace
