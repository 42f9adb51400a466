// The font maker: glyph text in, fonts the 2D library reads out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "2d.h"
#include "font.h"
#include "fontgen.h"
#include "test_png.h"

namespace {

const char *kMono = R"(# two letters and a space
height 3
kind mono
char 'A'
.#.
###
#.#
char 32
..
..
..
char 0x43
##
#.
##
)";

TEST(FontGen, MonoFontReadsBack) {
  FontSource src;
  std::string error;
  ASSERT_TRUE(fontgen_parse(kMono, &src, &error)) << error;
  std::vector<uint8_t> font;
  ASSERT_TRUE(fontgen_build(src, &font, &error)) << error;
  ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
  grs_font *f = reinterpret_cast<grs_font *>(font.data());
  EXPECT_EQ(gr_font_char_width(f, 'A'), 3);
  EXPECT_EQ(gr_font_char_width(f, ' '), 2);
  EXPECT_EQ(gr_font_char_width(f, 'B'), 0);  // between the glyphs, none given
  EXPECT_EQ(gr_font_char_width(f, 'C'), 2);
  EXPECT_EQ(gr_font_string_height(f, "A\nC"), 6);

  std::vector<uint8_t> mem(8 * 3, 0);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 8, 3);
  gr_set_canvas(&c);
  c.gc.fcolor = 1;
  gen_font_ustring(f, "A C", 0, 0);
  grd_canvas = nullptr;
  const std::vector<uint8_t> want = {0, 1, 0, 0, 0, 1, 1, 0,  //
                                     1, 1, 1, 0, 0, 1, 0, 0,  //
                                     1, 0, 1, 0, 0, 1, 1, 0};
  EXPECT_EQ(mem, want);
}

TEST(FontGen, ColourInks) {
  FontSource src;
  std::string error;
  ASSERT_TRUE(fontgen_parse("height 1\nkind colour\nink r 40\nink g 41\nchar 'x'\nr.g\n",
                            &src, &error))
      << error;
  std::vector<uint8_t> font;
  ASSERT_TRUE(fontgen_build(src, &font, &error)) << error;
  ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
  EXPECT_EQ(font[0] | font[1] << 8, 0xCCCC);
  EXPECT_EQ(std::vector<uint8_t>(font.end() - 3, font.end()), (std::vector<uint8_t>{40, 0, 41}));
  src.ink['g'] = 0;
  EXPECT_FALSE(fontgen_build(src, &font, &error));
}

TEST(FontGen, BadTextIsRefused) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"char 65\n#\n", "line 1: height comes before the glyphs"},
      {"height 2\nchar 65\n#\n##\n", "line 4: rows of a glyph differ in length"},
      {"height 2\nchar 65\n#\n", "line 3: last glyph is short of rows"},
      {"height 1\nchar 65\n#\nchar 65\n#\n", "line 4: glyph given twice"},
      {"height 1\nchar 300\n#\n", "line 2: bad code"},
      {"height 0\n", "line 1: height must be 1 to 255"},
      {"height 1\nsize 3\n", "line 2: unknown word size"},
      {"height 1\n", "line 1: no glyphs"},
  };
  for (const Case &c : cases) {
    FontSource src;
    std::string error;
    EXPECT_FALSE(fontgen_parse(c.text, &src, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

// The sample pile's plain font: it builds, passes the library's check and
// sets text a person can read (see the picture).
TEST(FontGen, PlainFont) {
  std::ifstream in(FONTGEN_FONTS "/plain7.txt");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  FontSource src;
  std::vector<uint8_t> font;
  std::string error;
  ASSERT_TRUE(fontgen_parse(text.str(), &src, &error)) << error;
  ASSERT_TRUE(fontgen_build(src, &font, &error)) << error;
  ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
  grs_font *f = reinterpret_cast<grs_font *>(font.data());
  for (int c = 'A'; c <= 'Z'; c++) EXPECT_GT(gr_font_char_width(f, c), 1) << char(c);
  for (int c = '0'; c <= '9'; c++) EXPECT_GT(gr_font_char_width(f, c), 1) << char(c);
  EXPECT_EQ(gr_font_string_height(f, "a\nb"), 14);

  std::vector<uint8_t> mem(160 * 24, 0);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 160, 24);
  gr_set_canvas(&c);
  c.gc.fcolor = 255;
  gen_font_string(f, "Velivar: 0123456789 (50%)\nThe quick brown fox, jumps!", 2, 2);
  grd_canvas = nullptr;
  EXPECT_GT(std::count(mem.begin(), mem.end(), 255), 200);
  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 256; i++) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
  write_bitmap_png("fontgen_plain7", &c.bm, pal.data());
}

}  // namespace
