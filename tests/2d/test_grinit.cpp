// Start-up, modes, screens and the device table.
#include <gtest/gtest.h>

#include "2d.h"
#include "testdev.h"

namespace {

// Starts the library on a fresh test device and shuts it down afterwards.
class GrLib : public ::testing::Test {
 protected:
  // gr_close leaves this object alive, so a test may still read its counters after closing;
  // TearDown deletes it.
  TestDisplayDevice *dev = nullptr;

  // An ASSERT in a helper returns from the helper only, so the calling test runs on after a failed
  // start.
  void Start(int pitch = -1) {
    dev = new TestDisplayDevice;
    dev->pitch_override = pitch;
    ASSERT_EQ(gr_com_device_init(dev, 16), 0);
  }
  void TearDown() override {
    // Closing comes before the delete because gr_close calls into the device. AspectAndRowOfModes
    // also calls TearDown after each case, so this must work again with the library closed and dev
    // null.
    gr_close();
    delete dev;
    dev = nullptr;
    gIComDevice = nullptr;
    // Without this, StartUpFailsWhenTheDeviceDoes could pass on a table left behind by an earlier
    // test.
    grd_device_table = nullptr;
    grd_screen = nullptr;
  }
};

TEST(GrModeInfo, RowsFollowTheRule) {
  struct Row {
    int mode, w, h, bits, flag;
  } rows[] = {
      {0, 320, 200, 8, 1},    {1, 320, 200, 8, 1},    {2, 320, 400, 8, 1},
      {4, 320, 480, 8, 1},    {5, 640, 350, 4, 0},    {11, 1600, 1200, 4, 0},
      {12, 320, 200, 8, 1},   {15, 360, 200, 8, 1},   {20, 640, 480, 8, 1},
      {24, 1600, 1200, 8, 1}, {25, 320, 200, 15, 0},  {46, 640, 480, 16, 1},
      {59, 640, 480, 24, 1},  {64, 320, 200, 32, 0},  {76, 1600, 1200, 32, 0},
  };
  for (const Row &r : rows) {
    const grs_mode_info &m = grd_mode_info[r.mode];
    EXPECT_EQ(m.mode_num, r.mode);
    EXPECT_EQ(m.w, r.w) << r.mode;
    EXPECT_EQ(m.h, r.h) << r.mode;
    EXPECT_EQ(m.bitDepth, r.bits) << r.mode;
    EXPECT_EQ(m.flags, r.flag) << r.mode;
  }
  EXPECT_EQ(grd_mode_info[0].hw_mode, 0x13);
  for (const grs_mode_info &m : grd_mode_info) EXPECT_EQ(m.flags & 2, 0) << m.mode_num;
}

TEST_F(GrLib, InverseTable) {
  Start();
  // Entry n is 65536 / n rounded down, a 16.16 reciprocal: 65536 / 3 = 21845.33 gives 21845. Entry
  // 0 has no quotient and holds the largest positive 32-bit value.
  EXPECT_EQ(inverse_table[0], 0x7FFFFFFF);
  EXPECT_EQ(inverse_table[1], 65536);
  EXPECT_EQ(inverse_table[3], 21845);
  EXPECT_EQ(inverse_table[1023], 64);
}

TEST_F(GrLib, AspectAndRowOfModes) {
  struct Case {
    int mode, pitch;
    // 16.16, worked as 3w / 4h rounded down: 320 x 200 gives 960 / 800 = 1.2 = 0x13333, and 320 x
    // 400 gives 960 / 1600 = 0.6 = 0x9999.
    fix aspect;
    int row, pages;
  } cases[] = {
      {20, -1, 0x10000, 640, 1},  {0, -1, 0x13333, 320, 1}, {1, -1, 0x13333, 320, 2},
      {2, -1, 0x9999, 320, 2},    {22, -1, 0x10000, 1024, 1},
      {20, 700, 0x10000, 700, 1},  // row follows the device's pitch
      {20, 0, 0x10000, 640, 1},    // no pitch: the flat8 row of the width
  };
  for (const Case &c : cases) {
    Start(c.pitch);
    ASSERT_EQ(gr_set_mode(c.mode, 0), 0) << c.mode;
    EXPECT_EQ(grd_mode, c.mode);
    EXPECT_EQ(grd_cap->aspect, c.aspect) << c.mode;
    EXPECT_EQ(grd_cap->row, c.row) << c.mode << " pitch " << c.pitch;
    EXPECT_EQ(grd_pages, c.pages) << c.mode;
    EXPECT_EQ(grd_cap->w, grd_mode_info[c.mode].w);
    EXPECT_EQ(grd_canvas_table, &flat8_canvas_table_aligned);
    EXPECT_EQ(grd_uline_fill_table_list[BMT_DEVICE], flat8_uline_fill_table);
    TearDown();
  }
}

TEST_F(GrLib, SixteenBitModeSelectsTheFlat16Driver) {
  Start();
  ASSERT_EQ(gr_set_mode(46, 0), 0);
  EXPECT_EQ(grd_canvas_table, &flat16_canvas_table);
  EXPECT_EQ(grd_uline_fill_table_list[BMT_DEVICE], flat16_uline_fill_table);
  // Rows are counted in bytes: 640 pixels of two bytes each.
  EXPECT_EQ(grd_cap->row, 1280);
}

TEST_F(GrLib, RefusedModesChangeNothing) {
  Start();
  ASSERT_EQ(gr_set_mode(20, 0), 0);
  // A copy, because a second look through grd_cap would compare the live record with itself.
  const grs_drvcap before = *grd_cap;
  auto unchanged = [&](const char *what) {
    EXPECT_EQ(grd_mode, 20) << what;
    EXPECT_EQ(grd_cap->w, before.w) << what;
    EXPECT_EQ(grd_cap->h, before.h) << what;
    EXPECT_EQ(grd_cap->row, before.row) << what;
    EXPECT_EQ(grd_cap->aspect, before.aspect) << what;
    EXPECT_EQ(grd_canvas_table, &flat8_canvas_table_aligned) << what;
    EXPECT_EQ(dev->GetMode(), 20) << what;
  };
  // An unusable mode number answers 65535, while a missing driver or a device that refuses answers
  // -1. A caller that tests only for -1 misses the first kind.
  EXPECT_EQ(gr_set_mode(13, 0), 65535);  // not in the device's list
  unchanged("unlisted");
  EXPECT_EQ(gr_set_mode(65535, 0), 65535);
  unchanged("out of range");
  EXPECT_EQ(gr_set_mode(60, 0), -1);  // listed, but no 24-bit driver
  unchanged("24-bit");
  dev->refuse_modes = true;
  // Mode 12 is 320 pixels wide, so a row still at 640 shows that the refusal left the old
  // capabilities in place.
  EXPECT_EQ(gr_set_mode(12, 0), -1);
  EXPECT_EQ(grd_cap->row, before.row);
}

// The width must match the mode exactly, and the height must be a whole number of pages that the
// mode has: mode 1 has two pages of 200 lines and takes 200 or 400, while mode 20 has one of 480
// and refuses 479 and 960.
TEST_F(GrLib, ScreenSizes) {
  Start();
  struct Case {
    int mode;
    short w, h;
    bool ok;
  } cases[] = {
      {20, 640, 480, true},  {20, 640, 960, false}, {20, 641, 480, false},
      {20, 640, 479, false}, {1, 320, 200, true},   {1, 320, 400, true},
      {2, 320, 800, true},   {0, 320, 400, false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(gr_set_mode(c.mode, 0), 0);
    grs_screen *s = gr_alloc_screen(c.w, c.h);
    EXPECT_EQ(s != nullptr, c.ok) << c.mode << " " << c.w << "x" << c.h;
    // canvas[1] is set up even for a one-page screen, so these checks hold in mode 20 too.
    if (s) {
      EXPECT_EQ(s->ltab, nullptr);
      EXPECT_EQ(s->clut, nullptr);
      EXPECT_EQ(s->c, &s->canvas[0]);
      EXPECT_EQ(s->canvas[1].bm.h, grd_cap->h);  // each page is one display high
      EXPECT_EQ(s->canvas[0].gc.clip.right, grd_cap->w << 16);
      gr_free_screen(s);
    }
  }
}

TEST_F(GrLib, ScreenPagesFollowTheLockedMemory) {
  Start();
  ASSERT_EQ(gr_set_mode(1, 0), 0);
  grs_screen *s = gr_alloc_screen(320, 400);
  ASSERT_NE(s, nullptr);
  // Bitmap addresses are compared only under the lock. Page 0 backs bm and canvas[0], page 1 backs
  // bm2 and canvas[1].
  dev->Lock();
  EXPECT_EQ(s->bm.bits, dev->page0.data());
  EXPECT_EQ(s->canvas[0].bm.bits, dev->page0.data());
  EXPECT_EQ(s->canvas[1].bm.bits, dev->page1.data());
  EXPECT_EQ(s->bm2.bits, dev->page1.data());
  EXPECT_EQ(s->canvas[0].bm.type, BMT_DEVICE);
  EXPECT_EQ(s->canvas[0].bm.row, 320);
  gr_set_screen(s);
  EXPECT_EQ(grd_screen, s);
  EXPECT_EQ(grd_screen_canvas, &s->canvas[0]);
  EXPECT_EQ(grd_visible_canvas, &s->canvas[1]);
  EXPECT_EQ(grd_canvas, &s->canvas[0]);
  EXPECT_EQ(grd_canvas_table, &flat8_canvas_table_aligned);
  dev->Unlock();
  gr_free_screen(s);
}

TEST_F(GrLib, FocusFlipsOnlyWhenYChanges) {
  Start();
  ASSERT_EQ(gr_set_mode(1, 0), 0);
  grs_screen *s = gr_alloc_screen(320, 400);
  ASSERT_NE(s, nullptr);
  gr_set_screen(s);
  struct Step {
    short x, y;
    // A running total: going from 0 to 200 makes the first flip, the repeat adds none, and the
    // return to 0 makes the second. The last step changes only x. The opening 0 also shows that
    // gr_set_screen does not flip.
    int flips;
  } steps[] = {{0, 0, 0}, {0, 200, 1}, {0, 200, 1}, {7, 0, 2}, {0, 0, 2}};
  for (const Step &st : steps) {
    grd_device_table->set_focus(st.x, st.y);
    EXPECT_EQ(dev->flips, st.flips) << st.y;
    // Preset to -1 so that a get_focus that writes nothing cannot pass.
    short fx = -1, fy = -1;
    grd_device_table->get_focus(&fx, &fy);
    EXPECT_EQ(fx, 0);  // x is never stored
    EXPECT_EQ(fy, st.y);
  }
  gr_free_screen(s);
}

TEST_F(GrLib, StartUpFailsWhenTheDeviceDoes) {
  dev = new TestDisplayDevice;
  dev->fail_init = true;
  EXPECT_EQ(gr_com_device_init(dev, 16), -1);
  EXPECT_EQ(grd_device_table, &com_device_table);  // detection ran first
}

TEST_F(GrLib, CloseTwiceClosesTheDeviceOnce) {
  Start();
  EXPECT_EQ(gr_close(), 0);
  EXPECT_EQ(gr_close(), 0);
  EXPECT_EQ(dev->closes, 1);
  EXPECT_EQ(grd_active, 0);
}

TEST_F(GrLib, DeviceTableForwardsPalettes) {
  Start();
  ASSERT_EQ(grd_device_table, &com_device_table);
  EXPECT_EQ(com_device_table.unused14, nullptr);
  // Two entries of three bytes; the start and count below are in entries, not bytes.
  const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  gr_set_pal(10, 2, rgb);
  EXPECT_EQ(dev->last_pal_start, 10);
  EXPECT_EQ(dev->last_pal_count, 2);
  uint8_t back[6] = {};
  grd_device_table->get_pal(10, 2, back);
  EXPECT_EQ(memcmp(back, rgb, 6), 0);
}

}  // namespace
