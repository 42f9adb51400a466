// Drawing on the panels: bitmap items, button pictures and texts in the
// panel font, and their erasing from the clean copy.
#include <algorithm>

#include "2d.h"
#include "panel_fixture.h"
#include "panelgfx.h"
#include "qzbytes.h"
#include "test_font.h"

namespace {

class PanelGraphics : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay();
    // 0xEE (238) lies outside the pattern's 20 to 219, so untouched pixels can be told from drawn
    // ones.
    Fill(0xEE);
  }
  void Fill(uint8_t c) { std::fill(display->device->page0.begin(), display->device->page0.end(), c); }
  // Pixels of rectangle r that are not c, and pixels outside it that are
  // not the fill.
  int Inside(const Rect& r, uint8_t c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) n += display->pixel(x, y) != c;
    return n;
  }
  int Outside(const Rect& r, uint8_t fill) {
    int n = 0;
    for (int y = 0; y < display->h(); y++)
      for (int x = 0; x < display->w(); x++)
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) n += display->pixel(x, y) != fill;
    return n;
  }
  static void ExpectRect(const Rect& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
  }
};

TEST_F(PanelGraphics, BitmapItemsAreBitmapsOverTheirPixelsWithNothingWrittenIntoThem) {
  ASSERT_GE(ResPile()
                .compound(3500, {picture(4, 3, 1), picture(6, 2, 2)})
                .plain(3501, bitmap_bytes(2, 2, Bytes{7, 8, 9, 10}))
                .open("p.res"),
            0);
  grs_bitmap bm;
  ASSERT_TRUE(lock_bitmap(MKREF(3500, 1), &bm));
  EXPECT_EQ(bm.w, 6);
  EXPECT_EQ(bm.h, 2);
  const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(MKREF(3500, 1)));
  // The bitmap points straight at the pixels behind the 28 header bytes; nothing is copied, which
  // is why the lock has to last as long as bm is used.
  EXPECT_EQ(bm.bits, item + 28);
  EXPECT_EQ(GetLE32(item), 0u) << "no pointer written into the item";
  EXPECT_EQ(RESDESC(3500)->lock, 1u);
  unlock_bitmap(MKREF(3500, 1));
  EXPECT_EQ(RESDESC(3500)->lock, 0u);
  // Unlike lock_bitmap this leaves no lock behind, so the pixels may be used only while the
  // resource stays in memory.
  ASSERT_TRUE(get_bitmap(MKREF(3500, 0), &bm));
  EXPECT_EQ(bm.w, 4);
  // In a picture 4 wide, index 5 is x 1, y 1: 3 + 5 + 1 + 20 = 29.
  EXPECT_EQ(bm.bits[5], pattern(1, 1, 1));
  EXPECT_EQ(RESDESC(3500)->lock, 0u);
  ASSERT_TRUE(get_bitmap_res(3501, &bm));
  EXPECT_EQ(bm.bits[3], 10);
  ASSERT_TRUE(lock_bitmap_res(3501, &bm));
  EXPECT_EQ(RESDESC(3501)->lock, 1u);
  ResUnlockData(3501);

  // The resource has items 0 and 1 only. A failed call must not leave a lock, as the caller has
  // nothing to unlock.
  EXPECT_FALSE(lock_bitmap(MKREF(3500, 2), &bm));
  EXPECT_TRUE(reported("Bitmap 3500:2 is missing"));
  EXPECT_EQ(RESDESC(3500)->lock, 0u);
  EXPECT_FALSE(get_bitmap_res(3502, &bm));
}

TEST_F(PanelGraphics, AButtonIsDrawnAndErasedFromTheCleanCopy) {
  ASSERT_GE(ResPile().compound(3500, {picture(12, 9, 4)}).open("p.res"), 0);
  gr_set_canvas(grd_screen_canvas);
  // The result is the rectangle covered: 30 + 12 = 42 and 50 + 9 = 59, with right and bottom
  // exclusive.
  const Rect r = blit_button(MKREF(3500, 0), Point{30, 50});
  ExpectRect(r, 30, 50, 42, 59);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 12; x++) ASSERT_EQ(display->pixel(30 + x, 50 + y), pattern(x, y, 4));
  EXPECT_EQ(Outside(r, 0xEE), 0);

  // Without the options panel's canvases nothing is erased.
  EXPECT_EQ(this_canvas, nullptr);
  // The rectangle is returned even when nothing is erased, so callers can't tell from it whether
  // pixels changed.
  ExpectRect(erase_blit_button(MKREF(3500, 0), Point{30, 50}), 30, 50, 42, 59);
  EXPECT_EQ(display->pixel(30, 50), pattern(0, 0, 4));

  Bytes clean(320 * 400, 0x33);
  grs_canvas copy;
  gr_init_canvas(&copy, clean.data(), BMT_FLAT8, 320, 400);
  // Erasing a button copies from other_canvas to this_canvas, so both must be set.
  other_canvas = &copy;
  this_canvas = grd_screen_canvas;
  ExpectRect(erase_blit_button(MKREF(3500, 0), Point{30, 50}), 30, 50, 42, 59);
  EXPECT_EQ(Inside(r, 0x33), 0);
  EXPECT_EQ(Outside(r, 0xEE), 0);

  // The panel into the clean copy, whole.
  display->pixel(319, 399) = 0x44;
  // Copies the other way, from the panel to the clean copy. Checking the first and the last pixel
  // shows that the whole screen went over.
  copy_background();
  EXPECT_EQ(clean[319 + 399 * 320], 0x44);
  EXPECT_EQ(clean[0], 0xEE);
  // Both globals would otherwise go on pointing at locals of this test.
  other_canvas = this_canvas = nullptr;
  gr_close_canvas(&copy);

  // A picture that is not there draws nothing.
  ExpectRect(blit_button(MKREF(3599, 0), Point{5, 6}), 5, 6, 5, 6);
}

TEST_F(PanelGraphics, TextsInThePanelFontWrappedOrNot) {
  const Bytes font = make_test_font(false);
  ASSERT_GE(ResPile().plain(PANEL_TEXT_FONT, font).strings(3600, {"abc def", "hh"}).open("p.res"), 0);
  const int abc = test_font_width('a') + test_font_width('b') + test_font_width('c');
  const int def = test_font_width('d') + test_font_width('e') + test_font_width('f');
  // The full width of the text on one line; line - 1 below is thus the widest limit that still
  // forces a break.
  const int line = abc + test_font_width(' ') + def;
  gr_set_canvas(grd_screen_canvas);
  grd_canvas->gc.fcolor = 77;
  const Rect one = blit_text(MKREF(3600, 0), Point{10, 20});
  ExpectRect(one, 10, 20, 10 + line, 20 + TEST_FONT_HEIGHT);
  EXPECT_GT(Inside(one, 0xEE), 0);
  EXPECT_EQ(Outside(one, 0xEE), 0);
  // Text sets only the pixels of its glyphs, in the foreground colour 77; the gaps keep what was
  // there.
  for (int y = one.top; y < one.bottom; y++)
    for (int x = one.left; x < one.right; x++) ASSERT_TRUE(display->pixel(x, y) == 77 || display->pixel(x, y) == 0xEE);

  Fill(0xEE);
  // Two lines at a width the whole text does not fit.
  const Rect two = blit_text_string_wrap("abc def", line - 1, Point{100, 200});
  // The line breaks at the space, which then adds no width, so the rectangle is as wide as the
  // wider word and two lines high.
  ExpectRect(two, 100, 200, 100 + std::max(abc, def), 200 + 2 * TEST_FONT_HEIGHT);
  EXPECT_EQ(Outside(two, 0xEE), 0);
  const Rect same = blit_text_wrap(MKREF(3600, 0), line - 1, Point{100, 200});
  ExpectRect(same, two.left, two.top, two.right, two.bottom);
  // With wrapping off the width limit is ignored and the text stays on one line.
  ExpectRect(blit_text_wrap_maybe(MKREF(3600, 0), line - 1, false, Point{0, 0}), 0, 0, line, TEST_FONT_HEIGHT);

  // Erased over the same rectangles from the clean copy.
  Bytes clean(320 * 400, 0x33);
  grs_canvas copy;
  gr_init_canvas(&copy, clean.data(), BMT_FLAT8, 320, 400);
  // this_canvas stays unset here: the text erasers manage without it, unlike erase_blit_button.
  other_canvas = &copy;
  ExpectRect(erase_blit_text_string_wrap("abc def", line - 1, Point{100, 200}), two.left, two.top, two.right,
             two.bottom);
  EXPECT_EQ(Inside(two, 0x33), 0);
  // Erasing measures the text again to find its rectangle, so text, width and position must be
  // those it was drawn with.
  ExpectRect(erase_blit_text(MKREF(3600, 1), Point{0, 0}), 0, 0, 2 * test_font_width('h'), TEST_FONT_HEIGHT);
  ExpectRect(erase_blit_text_wrap(MKREF(3600, 0), line - 1, Point{1, 1}), 1, 1, 1 + std::max(abc, def),
             1 + 2 * TEST_FONT_HEIGHT);
  other_canvas = nullptr;
  gr_close_canvas(&copy);
}

TEST_F(PanelGraphics, TheSameRectangleIsCopiedAndNothingOutsideEither) {
  Bytes small(8 * 6);
  // Values 1 to 48, all different, so a pixel taken from the wrong place shows.
  for (size_t i = 0; i < small.size(); i++) small[i] = uint8_t(i + 1);
  grs_bitmap src;
  gr_init_bitmap(&src, small.data(), BMT_FLAT8, 0, 8, 6);
  // Half of it lies beyond the source's right and bottom edges.
  const Rect r{4, 3, 12, 9};
  samerect_blit(grd_screen_canvas, &src, &r);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 16; x++) {
      // The rectangle is clipped to the 8 x 6 source, which leaves columns 4 to 7 and rows 3 to 5.
      // Pixel 4, 3 comes from index 3 * 8 + 4 = 28 and is 29.
      const bool copied = x >= 4 && x < 8 && y >= 3 && y < 6;
      ASSERT_EQ(display->pixel(x, y), copied ? small[size_t(y * 8 + x)] : 0xEE) << x << ", " << y;
    }
  // Wholly outside the source, so clipping leaves nothing to copy.
  const Rect away{20, 20, 30, 30};
  samerect_blit(grd_screen_canvas, &src, &away);
  EXPECT_EQ(display->pixel(20, 20), 0xEE);
}

}  // namespace
