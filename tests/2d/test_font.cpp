// Fonts: the format read in place, measuring, drawing, clipping, scaling
// and wrapping.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "2d.h"
#include "drawfix.h"
#include "font.h"
#include "test_font.h"
#include "test_png.h"

namespace {

// Fixture that holds one mono and one colour test font and checks what the font calls draw against
// a pixel-by-pixel model, so a mismatch in any canvas byte fails.
class GrFont : public DrawTest {
 protected:
  std::vector<uint8_t> mono = make_test_font(false);
  std::vector<uint8_t> colour = make_test_font(true);
  // Members initialise in declaration order, so the byte vectors have to stay above the pointers
  // made from them.
  grs_font *mf = as_font(mono);
  grs_font *cf = as_font(colour);

  // The canvas a string drawn at (x, y) leaves, clipped to the current
  // clip rectangle; FG for the mono font's set pixels.
  static constexpr uint8_t FG = 9;
  std::vector<uint8_t> model_string(const char *s, int x, int y, bool col) const {
    // Starts from the canvas as it is now, so call this after the background fill and clip() but
    // before the drawing under test.
    std::vector<uint8_t> want = mem;
    short l, t, r, b;
    gr_get_cliprect(&l, &t, &r, &b);
    int cx = x, cy = y;
    // Bytes are read unsigned, otherwise codes from 0x80 up could turn negative and spoil the
    // range test below.
    for (const uint8_t *p = reinterpret_cast<const uint8_t *>(s); *p; p++) {
      // 10 is a newline and 1 the break that wrapping puts in place of a space; both return to the
      // starting x.
      if (*p == 10 || *p == 1) {
        cx = x;
        cy += TEST_FONT_HEIGHT;
        continue;
      }
      // Codes outside the font, including the 2 left by wrapping, draw nothing and do not advance
      // cx.
      if (*p < TEST_FONT_FIRST || *p > TEST_FONT_LAST) continue;
      for (int i = 0; i < test_font_width(*p); i++)
        for (int j = 0; j < TEST_FONT_HEIGHT; j++) {
          const int X = cx + i, Y = cy + j;
          // Right and bottom are exclusive. Clear glyph pixels are skipped too, so the background
          // shows through.
          if (!test_font_set(*p, i, j) || X < l || X >= r || Y < t || Y >= b) continue;
          want[Y * W + X] = col ? test_font_colour(*p, j) : FG;
        }
      cx += test_font_width(*p);
    }
    return want;
  }
};

TEST_F(GrFont, Measuring) {
  // Width is the widest line and height is 5 per line, counting the empty one after a final
  // newline. In "ab\ndcb" the lines are 5 and 5 + 4 + 3 = 12 wide. Literals are split after \x02
  // because a following b would be read as another hex digit.
  struct Case {
    const char *s;
    int w, h;
  } cases[] = {
      {"", 0, 5},           {"a", 2, 5},          {"ab\n", 5, 10},     {"abcd", 14, 5},
      {"ab\ndcb", 12, 15 - 5}, {"a\x01hh", 10, 10}, {"a\x02" "b", 5, 5}, {"a~\x10" "b", 5, 5},
      {"\xe1" "a", 2, 5},
  };
  for (const Case &c : cases) {
    short w = -1, h = -1;
    gr_font_string_size(mf, c.s, &w, &h);
    EXPECT_EQ(w, c.w) << c.s;
    EXPECT_EQ(h, c.h) << c.s;
    EXPECT_EQ(gr_font_string_width(cf, c.s), c.w) << c.s;
  }
  // The count covers characters including the newline: 4 reaches "c", and 6 takes in "cdd", 4 + 5
  // + 5 = 14. A count beyond the terminator stops at it.
  EXPECT_EQ(gr_font_string_nwidth(mf, "ab\ncdd", 4), 5);  // "ab", "c"
  EXPECT_EQ(gr_font_string_nwidth(mf, "ab\ncdd", 6), 14);
  EXPECT_EQ(gr_font_string_nwidth(mf, "ab", 9), 5);
  EXPECT_EQ(gr_font_char_width(mf, 'd'), 5);
  EXPECT_EQ(gr_font_char_width(mf, 'z'), 0);
  EXPECT_EQ(gr_font_char_width(mf, 20), 0);
  short w = 77, h = 77;
  gr_font_char_size(mf, 'z', &w, &h);
  EXPECT_EQ(w, 77);  // outside the font: nothing stored
  gr_font_char_size(mf, 'c', &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 5);
}

TEST_F(GrFont, UnclippedStrings) {
  canvas.gc.fcolor = FG;
  for (bool col : {false, true}) {
    mem.assign(W * H, BG);
    const char *s = "ab~c\nd\x02h";
    const auto want = model_string(s, 1, 2, col);
    EXPECT_EQ(grd_canvas_table->ustring(col ? cf : mf, s, 1, 2), 0);
    EXPECT_EQ(mem, want) << col;
  }
  mem.assign(W * H, BG);
  gen_font_uchar(mf, 'z', 0, 0);
  EXPECT_EQ(std::count(mem.begin(), mem.end(), BG), W * H);
  EXPECT_EQ(gen_font_char(mf, 'z', 0, 0), 16);
  EXPECT_EQ(gen_font_char(mf, 'd', 30, 0), 4);
}

TEST_F(GrFont, ClippedStrings) {
  canvas.gc.fcolor = FG;
  struct Case {
    short x, y;
    // 0 when some part of the text box reaches the clip, 16 when none does. At x = -9 the 14-wide
    // first line ends in column 4, the first one inside; at y = -8 the third line covers rows 2 to
    // 6 and shows from row 4.
    int code;
  } cases[] = {
      {6, 6, 0},  {0, 6, 0},   {-9, 6, 0}, {20, 6, 0}, {6, 2, 0},  {6, 16, 0},
      {6, -8, 0}, {25, 6, 16}, {6, 21, 16},
  };
  const char *s = "abcd\nhgfe\nab";
  for (bool col : {false, true})
    for (const Case &c : cases) {
      mem.assign(W * H, BG);
      // Must precede model_string, which reads the current clip rectangle.
      clip(4, 4, 24, 20);
      const auto want = model_string(s, c.x, c.y, col);
      EXPECT_EQ(gen_font_string(col ? cf : mf, s, c.x, c.y), c.code) << c.x << "," << c.y;
      EXPECT_EQ(mem, want) << c.x << "," << c.y << (col ? " colour" : " mono");
    }
  mem.assign(W * H, BG);
  clip(0, 0, W, H);
  gen_font_string(cf, "abcdefgh\nhgfedcba", 1, 1);
  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 256; i++) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
  write_canvas_png("2d_font_colour", &canvas, pal.data());
}

TEST_F(GrFont, FillTypes) {
  std::array<uint8_t, 256> clut;
  // Flipping the top bit changes every value, so a pixel that went through the table differs from
  // one that did not.
  for (int i = 0; i < 256; i++) clut[i] = static_cast<uint8_t>(i ^ 0x80);
  canvas.gc.fcolor = FG;
  gr_set_fill_type(FILL_CLUT);
  gr_set_fill_parm(clut.data());
  gen_font_ustring(mf, "d", 0, 0);  // mono glyphs keep fcolor
  gen_font_ustring(cf, "d", 0, 6);  // colour glyphs follow the fill
  gr_set_fill_type(FILL_NORM);
  EXPECT_EQ(px(0, 0), FG);
  EXPECT_EQ(px(0, 6), test_font_colour('d', 0) ^ 0x80);
  EXPECT_EQ(px(2, 0), BG);  // (2 + 0 + 100) % 3 == 0: a clear pixel
  EXPECT_EQ(px(2, 6), BG);
}

TEST_F(GrFont, ScaledIntoABox) {
  canvas.gc.fcolor = FG;
  // Clear glyph pixels are expected to keep BG, not to be filled with bcolor.
  canvas.gc.bcolor = 1;
  // "dd" is 10 x 5; doubled into 20 x 10 every glyph pixel becomes 2 x 2.
  EXPECT_EQ(gen_font_scale_ustring(mf, "dd", 2, 3, 20, 10), 0);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++)
      ASSERT_EQ(px(2 + x, 3 + y), test_font_set('d', x / 2 % 5, y / 2) ? FG : BG) << x << "," << y;
  EXPECT_EQ(px(22, 3), BG);
  mem.assign(W * H, BG);
  clip(0, 0, 12, H);
  gen_font_scale_string(mf, "dd", 2, 3, 20, 10);
  EXPECT_EQ(px(12, 3 + 2), BG);
  // Column 11 is the last inside the clip: (11 - 2) / 2 = 4 and (5 - 3) / 2 = 1 give the source
  // pixel.
  EXPECT_EQ(px(11, 5), test_font_set('d', 4, 1) ? FG : BG);
  EXPECT_EQ(gen_font_scale_string(mf, "", 2, 3, 20, 10), 16);  // nothing to stretch
}

TEST(GrFontWrap, WrapAndUnwrap) {
  auto font = make_test_font(false);
  grs_font *f = as_font(font);
  // Widths: a 2, b 3, c 4, d 5, space 2.
  struct Case {
    const char *text;
    short width;
    // A space where a line breaks becomes 1, and further spaces there become 2, so the next line
    // starts at a word. With width 7, "a b" is 2 + 2 + 3 and just fits, while adding " c" does
    // not.
    const char *wrapped;
    int lines;
  } cases[] = {
      {"ab cd", 5, "ab\x01" "cd", 2},
      {"ab cd", 20, "ab cd", 1},
      {"ab ", 5, "ab\x02", 2},
      {"ab  cd", 5, "ab\x01\x02" "cd", 2},
      {"dddd a", 8, "dddd\x01" "a", 2},  // a word longer than the line stays whole
      {"ab\ncd ab", 9, "ab\ncd\x01" "ab", 3},
      {"", 5, "", 0},
      {"a b c d", 7, "a b\x01" "c\x01" "d", 3},
  };
  for (const Case &c : cases) {
    // Wrapping edits the text in place, byte for byte, so the length stays the same and unwrapping
    // can restore the spaces.
    std::string s = c.text;
    EXPECT_EQ(gr_font_string_wrap(f, s.data(), c.width), c.lines) << c.text;
    EXPECT_EQ(s, c.wrapped) << c.text;
    gr_font_string_unwrap(s.data());
    EXPECT_EQ(s, c.text);
  }
}

TEST(GrFontCheck, DamagedFontsAreRefused) {
  const auto good = make_test_font(false);
  EXPECT_TRUE(gr_font_valid(good.data(), good.size()));
  EXPECT_TRUE(gr_font_valid(make_test_font(true).data(), make_test_font(true).size()));
  auto bad = [&](const char *what, auto change) {
    // Each case damages a fresh copy, so a refusal comes from that one change.
    std::vector<uint8_t> f = good;
    change(f);
    EXPECT_FALSE(gr_font_valid(f.data(), f.size())) << what;
  };
  bad("cut strip", [](std::vector<uint8_t> &f) { f.pop_back(); });
  bad("cut header", [](std::vector<uint8_t> &f) { f.resize(60); });
  // Bytes 38 and 39 hold the last character code, low byte first: 10 here, 0x7FFF in the next
  // case.
  bad("last before first", [](std::vector<uint8_t> &f) { f[38] = 10; f[39] = 0; });
  bad("table past the end", [](std::vector<uint8_t> &f) { f[38] = 0xFF; f[39] = 0x7F; });
  bad("strip offset", [](std::vector<uint8_t> &f) { f[78] = 1; });
  bad("negative strip offset", [](std::vector<uint8_t> &f) { f[79] = 0x80; });
  // Column entries are two bytes each from offset 84; entry 70 drops to 0, below those before it.
  bad("column going back", [](std::vector<uint8_t> &f) { f[84 + 2 * 70] = 0; f[85 + 2 * 70] = 0; });
  bad("columns past the strip", [](std::vector<uint8_t> &f) { f[84 + 2 * 73] = 0xFF; f[85 + 2 * 73] = 0x7F; });
  bad("negative height", [](std::vector<uint8_t> &f) { f[83] = 0x80; });
  EXPECT_FALSE(gr_font_valid(nullptr, 100));
}

}  // namespace
