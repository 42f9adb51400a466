// The text font per mode, text at the canvas edges, base-mode scaling and
// the drawing routines at base-mode coordinates.
#include <cstring>

#include "font.h"
#include "gametest.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "test_font.h"

namespace {

class Text : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    init_message();
    // 920 is the colour form, so the two can be told apart.
    ASSERT_GE(ResPile().plain(919, make_test_font(false)).plain(920, make_test_font(true)).open("panel4.res"), 0);
  }
};

TEST_F(Text, TheFontFollowsTheVideoModeAndTheFrontEndTakesEntryOne) {
  struct Case {
    uint8_t fbo;
    int mode;
    int font;
  } cases[] = {{0, 0, 919}, {0, 3, 920}, {0, 3, 920}, {0, 1, 919}, {0, 2, 919}, {0, 3, 920}, {1, 3, 919}};
  for (const Case& c : cases) {
    in_fbo = c.fbo;
    cur_vid_mode = c.mode;
    text_init();
    EXPECT_EQ(textfont_id, c.font);
    EXPECT_EQ(static_cast<void*>(textfont), ResPtr(Id(c.font)));
    // One lock on the font in use, none on the other, however often asked.
    EXPECT_EQ(RESDESC(Id(c.font))->lock, 1u);
    EXPECT_EQ(RESDESC(Id(c.font == 919 ? 920 : 919))->lock, 0u);
  }
  text_term();
  EXPECT_EQ(textfont, nullptr);
  EXPECT_EQ(textfont_id, -1);
  EXPECT_EQ(RESDESC(919)->lock, 0u);
  EXPECT_EQ(ResPtr(919), nullptr);  // dropped
}

TEST_F(Text, AMissingFontIsReportedAndNothingIsDrawn) {
  cur_vid_mode = 3;
  ResShutdown();
  ResStartup();
  ASSERT_GE(ResPile().plain(919, make_test_font(false)).plain(920, Bytes(10, 1)).open("panel4.res"), 0);
  text_init();
  EXPECT_EQ(textfont, nullptr);
  EXPECT_TRUE(reported("Text font 920"));
  EXPECT_EQ(RESDESC(920)->lock, 0u);
  MemCanvas c(20, 10);
  text_string("abc", 0, 0);
  show_font_message_wrap("abc", 0, 0, 100);
  EXPECT_EQ(c.inked(), 0);
  EXPECT_EQ(text_nwidth("abc", 3), 0);
}

// Negative coordinates count from the far edges: x = -1 puts the text's
// right end one pixel left of the canvas's edge.
TEST_F(Text, NegativeCoordinatesCountFromTheFarEdges) {
  text_init();
  const int w = 40, h = 12, tw = 2 + 3;  // "ab"
  MemCanvas edge(w, h);
  text_string("ab", -1, -1);
  MemCanvas plain(w, h);
  text_string("ab", w - 1 - tw, h - 1 - TEST_FONT_HEIGHT);
  EXPECT_GT(plain.inked(), 0);
  EXPECT_EQ(edge.pixels, plain.pixels);
  int right = -1;
  for (int x = 0; x < w; x++)
    for (int y = 0; y < h; y++)
      if (edge.at(x, y)) right = x;
  EXPECT_EQ(right, w - 2);
  EXPECT_EQ(text_nwidth("abab", 2), tw);
}

TEST_F(Text, BaseModePointsScaleToTheVideoMode) {
  EXPECT_EQ(convert_x[2], 2 << 16);
  EXPECT_EQ(convert_y[2], 157286);  // 2.4, truncated
  struct Case {
    uint8_t fbo;
    int mode;
    int x, y;
  } cases[] = {{0, 0, 100, 50}, {0, 1, 100, 100}, {0, 2, 200, 120}, {0, 3, 320, 192}, {1, 2, 100, 100}};
  for (const Case& c : cases) {
    in_fbo = c.fbo;
    cur_vid_mode = c.mode;
    EXPECT_EQ(base_to_mode_x(100), c.x) << int(c.fbo) << " " << c.mode;
    EXPECT_EQ(base_to_mode_y(50), c.y) << int(c.fbo) << " " << c.mode;
  }
  cur_vid_mode = 3;
  in_fbo = 0;
  EXPECT_EQ(base_to_mode_x(-1), -3);
  EXPECT_EQ(message_w(), 480);
  EXPECT_EQ(base_to_mode_x(320), 1024);
  EXPECT_EQ(base_to_mode_y(200), 768);
}

TEST_F(Text, FontMessagesAtBaseModeCoordinates) {
  text_init();
  cur_vid_mode = 2;
  MemCanvas scaled(260, 140);
  show_font_message("abc", 100, 50);
  MemCanvas plain(260, 140);
  text_string("abc", 200, 120);
  EXPECT_GT(plain.inked(), 0);
  EXPECT_EQ(scaled.pixels, plain.pixels);

  // The wrap breaks a copy at the scaled width: two lines, the text kept.
  const char text[] = "abcd abcd";
  MemCanvas wrapped(60, 20);
  show_font_message_wrap(text, 0, 0, 10);  // 20 pixels: one word a line
  EXPECT_STREQ(text, "abcd abcd");
  MemCanvas lines(60, 20);
  text_string("abcd\nabcd", 0, 0);
  EXPECT_EQ(wrapped.pixels, lines.pixels);

  // The front end doubles y only.
  in_fbo = 1;
  MemCanvas fbo(260, 140);
  show_font_message("abc", 100, 50);
  MemCanvas at(260, 140);
  text_string("abc", 100, 100);
  EXPECT_EQ(fbo.pixels, at.pixels);
  MemCanvas doubled(260, 140);
  show_message_string("abc", 100, 50);
  EXPECT_EQ(doubled.pixels, at.pixels);
  MemCanvas unscaled(260, 140);
  show_message("abc", 100, 100);
  EXPECT_EQ(unscaled.pixels, at.pixels);
}

TEST_F(Text, RectanglesAtBaseModeCoordinates) {
  cur_vid_mode = 2;
  MemCanvas c(64, 64);
  c.canvas.gc.fcolor = 9;
  pelor_rect(10, 10, 20, 15);  // (20, 24)-(40, 36)
  EXPECT_EQ(c.inked(), 20 * 12);
  EXPECT_EQ(c.at(20, 24), 9);
  EXPECT_EQ(c.at(39, 35), 9);
  EXPECT_EQ(c.at(40, 35), 0);
  EXPECT_EQ(c.at(39, 36), 0);
}

TEST_F(Text, PictureItemsAtBaseModeCoordinates) {
  TestScreen s(20);
  ASSERT_TRUE(s.screen);
  const Bytes pixels = {1, 2, 0, 3, 4, 5};
  ResPile()
      .compound(1000, {frame_item(3, 2, pixels, 0, 0), frame_item(4, 4, pixels)})  // the second is cut short
      .open("pics.res");
  uint8_t table[256];
  for (int i = 0; i < 256; i++) table[i] = uint8_t(i + 100);
  s.screen->clut = table;
  cur_vid_mode = 2;
  gr_set_canvas(grd_screen_canvas);
  show_bitmap_ref(MKREF(1000, 0), 10, 5);  // at (20, 12)
  EXPECT_EQ(s.pixel(20, 12), 1);
  EXPECT_EQ(s.pixel(22, 13), 5);
  show_bitmap_ref_clut(MKREF(1000, 0), 20, 5);  // at (40, 12), through the screen's table
  EXPECT_EQ(s.pixel(40, 12), 101);
  EXPECT_EQ(s.pixel(42, 12), 100);  // an opaque picture: colour 0 too
  EXPECT_EQ(s.pixel(42, 13), 105);
  s.screen->clut = nullptr;

  messages.clear();
  show_bitmap_ref_clut(MKREF(1000, 1), 0, 0);
  show_bitmap_ref(MKREF(1000, 2), 0, 0);
  EXPECT_TRUE(reported("Picture 1000:1 does not fit its item"));
  EXPECT_TRUE(reported("Picture 1000:2 is missing"));
  EXPECT_EQ(s.pixel(0, 0), 0);
}

}  // namespace
