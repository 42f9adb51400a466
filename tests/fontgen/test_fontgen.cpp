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

// Codes come in three spellings here: quoted, decimal and hex. 'B' is left out on purpose, so the
// font has a gap inside its range of codes.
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

// Goes the whole way from text through parsed source and font bytes to pixels, so a mismatch
// between the maker's layout and the library's reader shows up here.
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

  // The text is 3 + 2 + 2 = 7 pixels wide, so in a canvas of 8 the last column must stay 0.
  std::vector<uint8_t> mem(8 * 3, 0);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 8, 3);
  gr_set_canvas(&c);
  c.gc.fcolor = 1;
  gen_font_ustring(f, "A C", 0, 0);
  // The current canvas is a global that points at this test's local one, so it is cleared before
  // the local goes out of scope.
  grd_canvas = nullptr;
  // 'A' fills columns 0 to 2, the space 3 and 4, 'C' 5 and 6. Set pixels take the foreground
  // colour 1.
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
  // The only glyph's row ends the font at one byte a pixel: r gives 40, the dot 0 and g 41.
  EXPECT_EQ(std::vector<uint8_t>(font.end() - 3, font.end()), (std::vector<uint8_t>{40, 0, 41}));
  // Set behind the parser's back, so the builder itself has to refuse it. A dot is already stored
  // as 0, and an ink of 0 could not be told from it.
  src.ink['g'] = 0;
  EXPECT_FALSE(fontgen_build(src, &font, &error));
}

// Each message names the line where the fault shows: the odd row itself, the second char line of a
// repeated glyph, or the last line when the text ends too soon.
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
      {"segments 4\n", "line 1: segments takes a height 5 to 255"},
      {"height 1\nchar 65\n#\nsegments 8\n", "line 4: segments comes before any glyph"},
  };
  for (const Case &c : cases) {
    FontSource src;
    std::string error;
    EXPECT_FALSE(fontgen_parse(c.text, &src, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

// A glyph text of the sample pile, parsed.
FontSource pile_source(const std::string &name) {
  // The path is joined by the compiler, so FONTGEN_FONTS must be defined as a string literal.
  std::ifstream in(FONTGEN_FONTS "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  FontSource src;
  std::string error;
  // An ASSERT cannot be used in a function that returns a value, so after a failure the caller
  // still gets the source, perhaps empty or half filled.
  EXPECT_TRUE(in && fontgen_parse(text.str(), &src, &error)) << name << ": " << error;
  return src;
}

// The sample pile's plain font: it builds, passes the library's check and
// sets text a person can read (see the picture).
TEST(FontGen, PlainFont) {
  const FontSource src = pile_source("plain7.txt");
  std::vector<uint8_t> font;
  std::string error;
  ASSERT_TRUE(fontgen_build(src, &font, &error)) << error;
  ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
  grs_font *f = reinterpret_cast<grs_font *>(font.data());
  // A code without a glyph has width 0, so this also proves that no letter is missing.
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
  // Only a rough floor, showing that text was drawn at all; the letter shapes are left to the
  // picture.
  EXPECT_GT(std::count(mem.begin(), mem.end(), 255), 200);
  std::array<uint8_t, 768> pal;
  // A grey ramp: index 0 is black and 255, the text's colour, white.
  for (int i = 0; i < 256; i++) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
  write_bitmap_png("fontgen_plain7", &c.bm, pal.data());
}

// The fraction is not reduced: 1.5 stays 15/10, the digits without the point over a power of ten.
TEST(FontGen, ScaleFactors) {
  struct Case {
    const char *text;
    int num, den;
  } good[] = {{"1", 1, 1}, {"2", 2, 1}, {"1.5", 15, 10}, {"9/7", 9, 7}, {"0.5", 5, 10}};
  for (const Case &c : good) {
    int num = 0, den = 0;
    std::string error;
    ASSERT_TRUE(fontgen_parse_scale(c.text, &num, &den, &error)) << c.text << ": " << error;
    EXPECT_EQ(num, c.num) << c.text;
    EXPECT_EQ(den, c.den) << c.text;
  }
  // A point or slash needs digits on both sides, neither part of a fraction may be zero, and
  // nothing may trail the number.
  for (const char *bad : {"", "0", "1.", ".5", "x", "-1", "1/0", "2.5.1", "3/", "1.5x"}) {
    int num = 7, den = 7;
    std::string error;
    EXPECT_FALSE(fontgen_parse_scale(bad, &num, &den, &error)) << bad;
    EXPECT_EQ(error, std::string("bad scale ") + bad);
  }
}

// Scaled glyphs take each pixel from the source pixel it falls on; sizes
// round down.
TEST(FontGen, ScalingTwiceAndOneAndAHalf) {
  FontSource src;
  std::string error;
  ASSERT_TRUE(fontgen_parse("height 3\nkind mono\nchar 'A'\n#..\n.#.\n..#\n", &src, &error)) << error;
  const FontSource two = fontgen_scale(src, 2, 1);
  EXPECT_EQ(two.height, 6);
  EXPECT_EQ(two.glyphs[0].rows, (std::vector<std::string>{"##....", "##....", "..##..", "..##..", "....##", "....##"}));
  // 3 * 3 / 2 rounds down to 4. Target pixels 0, 1, 2, 3 fall on source pixels 0, 0, 1, 2 both
  // ways, so only the first row and column are doubled.
  const FontSource half = fontgen_scale(src, 3, 2);
  EXPECT_EQ(half.height, 4);
  EXPECT_EQ(half.glyphs[0].rows, (std::vector<std::string>{"##..", "##..", "..#.", "...#"}));

  src = pile_source("plain7.txt");
  struct Case {
    int num, den, height;
  } cases[] = {{1, 1, 7}, {15, 10, 10}, {9, 7, 9}, {2, 1, 14}};
  for (const Case &c : cases) {
    std::vector<uint8_t> font;
    ASSERT_TRUE(fontgen_build(fontgen_scale(src, c.num, c.den), &font, &error)) << error;
    ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
    const grs_font *f = reinterpret_cast<const grs_font *>(font.data());
    EXPECT_EQ(gr_font_string_height(f, "A"), c.height);
    // 'W' is 6 wide in the source, so 9/7 gives 54 / 7, rounded down to 7. A scaled width never
    // falls below 1.
    EXPECT_EQ(gr_font_char_width(f, 'W'), std::max(1, 6 * c.num / c.den)) << c.num << "/" << c.den;
  }
}

// Which segments each digit lights, read back from the glyph rows: the
// middle of each segment's run.
TEST(FontGen, SevenSegmentDigits) {
  for (int h : {6, 8, 12, 18}) {
    const std::vector<FontGlyph> g = fontgen_seven_segment(h);
    ASSERT_EQ(g.size(), 11u);
    // The stroke thickness: 1 for heights 6 and 8, 2 for 12, 3 for 18.
    const int t = std::max(1, h / 6);
    const int w = static_cast<int>(g[0].rows[0].size()) - t;  // then t blank columns
    // The top row of the middle bar; for height 12 it is (12 - 2) / 2 = 5, so the bar covers rows
    // 5 and 6.
    const int mid = (h - t) / 2;
    // The middle pixel of segments a, b, c, d, e, f, g.
    const int px[7] = {w / 2, w - 1, w - 1, w / 2, 0, 0, w / 2};
    // For height 12 the rows are 0, 3, 8, 11, 8, 3, 5. The upright segments are probed halfway
    // between the bars, clear of the corners they share with them.
    const int py[7] = {0, (t + mid) / 2, (mid + t + h - t) / 2, h - 1, (mid + t + h - t) / 2, (t + mid) / 2, mid};
    const char *const lit[10] = {"abcdef", "bc",     "abdeg",   "abcdg", "bcfg",
                                 "acdfg",  "acdefg", "abc",     "abcdefg", "abcdfg"};
    for (int d = 0; d < 10; d++) {
      EXPECT_EQ(g[d].code, '0' + d);
      std::string seen;
      for (int s = 0; s < 7; s++) {
        const char c = g[d].rows[py[s]][px[s]];
        // Unlit segments are drawn too, as '-'. A '.' here would mean the probe missed the
        // segment.
        ASSERT_TRUE(c == '#' || c == '-') << h << " digit " << d << " segment " << s;
        if (c == '#') seen += char('a' + s);
      }
      EXPECT_EQ(seen, lit[d]) << h << " digit " << d;
      EXPECT_EQ(g[d].rows[0].substr(size_t(w)), std::string(size_t(t), '.')) << "spacing";
    }
    EXPECT_EQ(g[10].code, ':');
    int dots = 0;
    for (const std::string &r : g[10].rows) dots += static_cast<int>(std::count(r.begin(), r.end(), '#'));
    // The colon is two squares of t by t, so 18 lit pixels at height 18.
    EXPECT_EQ(dots, 2 * t * t) << h;
  }
}

TEST(FontGen, LedFontsAreColourFontsOfTheirHeight) {
  // 8-bit glyphs draw through the library's flat8 table, even unstarted.
  grs_function_table *saved = grd_function_table_list[BMT_FLAT8];
  // The table is shared by the whole program, so the old entry is kept and put back after drawing.
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  std::vector<uint8_t> mem(200 * 60, 0);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 200, 60);
  gr_set_canvas(&c);
  int y = 0;
  for (int h : {6, 8, 12, 18}) {
    const FontSource src = pile_source("led" + std::to_string(h) + ".txt");
    std::vector<uint8_t> font;
    std::string error;
    ASSERT_TRUE(fontgen_build(src, &font, &error)) << error;
    ASSERT_TRUE(gr_font_valid(font.data(), font.size()));
    EXPECT_EQ(font[0] | font[1] << 8, 0xCCCC);
    grs_font *f = reinterpret_cast<grs_font *>(font.data());
    EXPECT_EQ(gr_font_string_height(f, "0"), h);
    gen_font_string(f, "0123456789:", 2, short(y));
    // Two blank rows part the lines, which start at 0, 8, 18 and 32; the last ends at row 50 of
    // 60.
    y += h + 2;
  }
  grd_canvas = nullptr;
  grd_function_table_list[BMT_FLAT8] = saved;
  // No foreground colour was set: colour glyphs carry their own pixel values, 1 for lit and 2 for
  // unlit segments.
  EXPECT_GT(std::count(mem.begin(), mem.end(), 1), 300);
  EXPECT_GT(std::count(mem.begin(), mem.end(), 2), 100);
  std::array<uint8_t, 768> pal{};
  // Three bytes an entry, so byte 3 is the red of index 1 and bytes 6 to 8 are index 2; the rest
  // stays black.
  pal[3] = 255;                   // lit: red
  pal[6] = 60, pal[7] = pal[8] = 10;  // unlit: dark red
  write_bitmap_png("fontgen_led", &c.bm, pal.data());
}

}  // namespace

