// The flight's 2D modes: switching to a mode at a screen size, keeping the
// palette and light table, and the substitutions the flags would allow.
#include <gtest/gtest.h>

#include "2d.h"
#include "gametest.h"
#include "graphics.h"

namespace {

// The 2D library on a test device in mode 0 without a screen; the screen
// the switch makes is freed afterwards.
struct GraphicsTest : GameTest {
  Saved2dState saved;
  TestDisplayDevice* device = nullptr;
  void SetUp() override {
    GameTest::SetUp();
    gr_close();
    device = new TestDisplayDevice;
    ASSERT_EQ(gr_com_device_init(device, 16), 0);
    ASSERT_EQ(gr_set_mode(0, 0), 0);
    // With no screen at the start, any screen found in TearDown was made by the switch under test.
    grd_screen = nullptr;
    // Cleared before and after each test, since a flag left set would swap the requested mode for
    // another.
    lowResModeOK = medResModeOK = linearModeOK = 0;
  }
  // The screen must be freed before the library closes, and the device deleted after it; the
  // pointers to the device are then cleared.
  void TearDown() override {
    if (grd_screen) gr_free_screen(grd_screen);
    grd_screen = nullptr;
    gr_close();
    delete device;
    gIComDevice = nullptr;
    grd_device_table = nullptr;
    saved.restore();
    lowResModeOK = medResModeOK = linearModeOK = 0;
    GameTest::TearDown();
  }
};

// Passing -1 for both sizes takes the mode's own size, 640 x 480 for mode 20. The table is
// compared by address only, so its contents need no values. The palette bytes vary with i, so a
// lost or shifted palette would show.
TEST_F(GraphicsTest, ASwitchKeepsThePaletteAndTheLightTable) {
  set_graphics_mode_wh(12, -1, -1);
  ASSERT_NE(grd_screen, nullptr);
  uint8_t table[256];
  grd_screen->ltab = table;
  uint8_t pal[768];
  for (int i = 0; i < 768; i++) pal[i] = uint8_t(i * 7);
  gr_set_pal(0, 256, pal);
  set_graphics_mode_wh(20, -1, -1);
  EXPECT_EQ(grd_mode, 20);
  ASSERT_NE(grd_screen, nullptr);
  EXPECT_EQ(grd_screen->bm.w, 640);
  EXPECT_EQ(grd_screen->bm.h, 480);
  EXPECT_EQ(grd_screen_canvas, grd_screen->c);
  EXPECT_EQ(grd_screen->ltab, table);
  uint8_t after[768];
  gr_get_pal(0, 256, after);
  EXPECT_EQ(0, memcmp(pal, after, 768));
}

// The same screen pointer and an unchanged count of palette sets show that the second call
// returned without rebuilding anything.
TEST_F(GraphicsTest, TheModeInForceAtItsSizeChangesNothing) {
  set_graphics_mode_wh(20, 640, 480);
  grs_screen* first = grd_screen;
  const int sets = device->palette_sets;
  set_graphics_mode_wh(20, 640, 480);
  EXPECT_EQ(grd_screen, first);
  EXPECT_EQ(device->palette_sets, sets) << "no switch";
}

// The two-page modes get a screen over both pages, the others one page.
TEST_F(GraphicsTest, TwoPageModesTakeBothPages) {
  set_graphics_mode_wh(2, -1, -1);
  EXPECT_EQ(grd_mode, 2);
  ASSERT_NE(grd_screen, nullptr);
  EXPECT_EQ(grd_screen->bm.w, 320);
  EXPECT_EQ(grd_screen->bm.h, 400);
  EXPECT_NE(grd_screen->canvas[1].bm.bits, nullptr);
  set_graphics_mode_wh(20, -1, -1);
  EXPECT_EQ(grd_screen->canvas[1].bm.bits, nullptr);
}

// lowResModeOK turns a request for mode 0 into 12, and medResModeOK turns 2 into 14.
// GraphicsModeDifferent compares after that substitution: with 12 in force, asking for 0 is no
// change, while 2 still is.
TEST_F(GraphicsTest, SubstitutionsOnlyWithTheirFlags) {
  set_graphics_mode_wh(0, -1, -1);
  EXPECT_EQ(grd_mode, 0);
  EXPECT_TRUE(GraphicsModeDifferent(2));
  EXPECT_FALSE(GraphicsModeDifferent(0));
  lowResModeOK = 1;
  // Going to mode 20 first makes the following request for mode 0 a real switch.
  set_graphics_mode_wh(20, -1, -1);
  set_graphics_mode_wh(0, -1, -1);
  EXPECT_EQ(grd_mode, 12);
  EXPECT_FALSE(GraphicsModeDifferent(0));
  EXPECT_TRUE(GraphicsModeDifferent(2));
  medResModeOK = 1;
  set_graphics_mode_wh(2, -1, -1);
  EXPECT_EQ(grd_mode, 14);
  EXPECT_FALSE(GraphicsModeDifferent(2));
}

// The text searched for stops at "errcode", so the test does not depend on the error number after
// it.
TEST_F(GraphicsTest, AModeTheDisplayRefusesIsFatal) {
  device->refuse_modes = true;
  const std::string m = fatal_message([] { set_graphics_mode_wh(22, 1024, 768); });
  EXPECT_NE(m.find("Can't set screen mode 22 (1024x768) errcode"), std::string::npos) << m;
}

// The device accepts mode 20 here; it is the 800 x 600 screen that does not fit its 640 x 480,
// hence a different message from a refused mode.
TEST_F(GraphicsTest, ASizeTheModeCannotHaveIsFatal) {
  const std::string m = fatal_message([] { set_graphics_mode_wh(20, 800, 600); });
  EXPECT_NE(m.find("Can't make screen for mode 20"), std::string::npos) << m;
}

}  // namespace
