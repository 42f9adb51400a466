// The lettering: the font, the layout of a page, the filter and the
// highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "2d.h"
#include "clubfix.h"
#include "fbobuild.h"
#include "nutxt.h"

namespace {

using Lettering = ClubTest;

// 'A' of this font: a stroke from the top left to (0.5, 1), so its width
// is 0.5.
const GlyphSpec kA = {{{0.0f, 0.0f}, {0.5f, 1.0f}}, {{0, 1}}};

// The unit page in page coordinates: across x, down y.
const g3s_vector kUnitPage[4] = {{0, 0, 0}, {FIX_UNIT, 0, 0}, {FIX_UNIT, FIX_UNIT, 0}, {0, FIX_UNIT, 0}};

ResPile text(Id id, const Bytes& bytes) {
  ResPile p;
  p.plain(id, bytes);
  return p;
}

TEST_F(Lettering, ALineOfHalfHeightSitsAQuarterDown) {
  open_font({kA});
  init_nutxt();
  ASSERT_GE(text(10400, text_bytes({{1.0, 0.5, "A"}})).open("fbo03res.res"), 0);
  TextStuff page{};
  draw_page(kUnitPage, 10400, &page, nullptr);
  ASSERT_EQ(page.last_point - page.first_point, 2);
  // gap (1 - 0.5) / 2; the line 1 x (0.5 + 0.1875) wide, centred.
  EXPECT_EQ(g_points[0].y, fx(0.25));
  EXPECT_EQ(g_points[0].x, fx(0.15625));
  EXPECT_EQ(g_points[1].x, fx(0.65625));
  EXPECT_EQ(g_points[1].y, fx(0.75));
  EXPECT_EQ(page.last_line - page.first_line, 1);
  EXPECT_EQ(g_lines[0][0], 0);
  EXPECT_EQ(g_lines[0][1], 1);
}

TEST_F(Lettering, LinesShareTheHeightTheyLeaveInEqualGaps) {
  open_font({kA});
  init_nutxt();
  ASSERT_GE(text(10400, text_bytes({{0.5, 0.2, "A"}, {0.5, 0.4, "AA"}})).open("fbo03res.res"), 0);
  TextStuff page{};
  draw_page(kUnitPage, 10400, &page, nullptr);
  ASSERT_EQ(page.last_point, 6);
  // gap (1 - 0.6) / 3: the first line's top at 0.1333, the second's at
  // 0.1333 + 0.2 + 0.1333.
  const fix gap = (FIX_UNIT - fx(0.2) - fx(0.4)) / 3;
  EXPECT_EQ(g_points[0].y, gap);
  EXPECT_EQ(g_points[2].y, gap + fx(0.2) + gap);
  // Two letters advance by their width scale times (width + gap).
  EXPECT_EQ(g_points[4].x - g_points[2].x, fix_mul(fx(0.5), fx(0.5) + xgap));
  // Lines number the page's points from its first.
  EXPECT_EQ(g_lines[2][0], 4);
}

TEST_F(Lettering, ACharacterWithoutAGlyphTakesTheFallbackAndItsWidth) {
  open_font({kA});  // no 'B'
  init_nutxt();
  EXPECT_EQ(alpha[uint8_t('B')], nullptr);
  EXPECT_EQ(letter_max_x(&mm), FIX_UNIT);
  EXPECT_EQ(mm.points, 14);
  EXPECT_EQ(mm.lines, 14);
  EXPECT_EQ(letter_max_x(&space), fx(0.9));
  ASSERT_GE(text(10400, text_bytes({{1.0, 0.5, "ABA A"}})).open("fbo03res.res"), 0);
  TextStuff page{};
  draw_page(kUnitPage, 10400, &page, nullptr);
  ASSERT_EQ(page.last_point, 2 + 14 + 2 + 1 + 2);
  const fix a = fx(0.5) + xgap, b = FIX_UNIT + xgap, sp = fx(0.9) + xgap;
  const fix x0 = (FIX_UNIT - (3 * a + b + sp)) / 2;
  EXPECT_EQ(g_points[0].x, x0);
  EXPECT_EQ(g_points[2].x, x0 + a);          // mm's first point, x 0
  EXPECT_EQ(g_points[15].x, x0 + a + FIX_UNIT);  // its last, x 1
  EXPECT_EQ(g_points[16].x, x0 + a + b);     // the next A after mm's width
  EXPECT_EQ(g_points[19].x, x0 + 2 * a + b + sp);  // after the space
  EXPECT_EQ(page.last_line, 1 + 14 + 1 + 0 + 1);
}

TEST_F(Lettering, HighlightingMovesOnlyTheNormalSetAndOnce) {
  uint8_t px[256];
  for (int i = 0; i < 256; i++) px[i] = uint8_t(i);
  grs_bitmap bm;
  gr_init_bitmap(&bm, px, BMT_FLAT8, 0, 16, 16);
  tm_hilite_text_bitmap(&bm);
  for (int i = 0; i < 256; i++) EXPECT_EQ(px[i], i >= 11 && i <= 20 ? i - 10 : i) << i;
  uint8_t once[256];
  std::memcpy(once, px, 256);
  tm_hilite_text_bitmap(&bm);
  EXPECT_EQ(std::memcmp(once, px, 256), 0);
  tm_unhilite_text_bitmap(&bm);
  for (int i = 0; i < 256; i++) EXPECT_EQ(px[i], i >= 1 && i <= 20 ? (i > 10 ? i : i + 10) : i) << i;
  grs_bitmap mono = bm;
  mono.type = BMT_MONO;
  EXPECT_NE(fatal_message([&] { tm_hilite_text_bitmap(&mono); }).find("Can't hilight mono bitmap!!\n"),
            std::string::npos);
}

// The filter over page colour 10: a pixel of ink, a 3 x 3 block of each
// colour, by the colours' weights.
TEST_F(Lettering, TheFilterWeighsEachColour) {
  uint8_t src[64 * 64], dst[64 * 64];
  grs_bitmap s, d;
  gr_init_bitmap(&s, src, BMT_FLAT8, 0, 64, 64);
  gr_init_bitmap(&d, dst, BMT_FLAT8, 0, 64, 64);
  std::memset(src, 10, sizeof src);
  src[5 * 64 + 5] = 1;
  tm_filter(&d, &s, 1);
  for (int y = 3; y <= 7; y++)
    for (int x = 3; x <= 7; x++) {
      const bool near = std::abs(x - 5) <= 1 && std::abs(y - 5) <= 1;
      // (1 + 8 x 10) / 9 at the ink, (10 + 7 x 10 + 6) / 9 around it.
      EXPECT_EQ(dst[y * 64 + x], near ? 9 : 10) << x << "," << y;
    }
  const struct {
    uint8_t colour, centre, edge, corner, beside;
  } cases[] = {
      // centre (c + 8w) / 9; an edge of the block (c + 5w + 30) / 9; its
      // corner (c + 3w + 50) / 9; beside it (10 + 3w + 50) / 9.
      {1, 5, 6, 7, 8},     {2, 5, 6, 7, 8},     {3, 6, 7, 8, 9},     {5, 7, 8, 8, 9},
      {7, 8, 9, 9, 9},     {9, 9, 9, 9, 10},    {10, 10, 10, 10, 10}, {0, 0, 3, 5, 6},
      {11, 1, 4, 6, 6},    {200, 22, 25, 27, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.colour));
    std::memset(src, 10, sizeof src);
    for (int y = 20; y <= 22; y++)
      for (int x = 20; x <= 22; x++) src[y * 64 + x] = c.colour;
    tm_filter(&d, &s, 1);
    EXPECT_EQ(dst[21 * 64 + 21], c.centre);
    EXPECT_EQ(dst[20 * 64 + 21], c.edge);
    EXPECT_EQ(dst[20 * 64 + 20], c.corner);
    EXPECT_EQ(dst[19 * 64 + 21], c.beside);
  }
  // Outside the bitmap counts as page colour.
  std::memset(src, 10, sizeof src);
  tm_filter(&d, &s, 1);
  EXPECT_EQ(dst[0], 10);
}

TEST_F(Lettering, APageIsTheFilteredTextInTheNormalSet) {
  open_font({kA});
  init_nutxt();
  ASSERT_GE(text(10400, text_bytes({{1.0, 0.8, "A"}})).open("fbo03res.res"), 0);
  TextStuff* page = nullptr;
  tm_get_bitmaps(10400, &page, kUnitPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->bm.w, 64);
  EXPECT_EQ(page->bm.flags & BMF_TRANS, BMF_TRANS);
  int ink = 0;
  for (uint8_t p : page->bits) {
    EXPECT_GE(p, 11);
    EXPECT_LE(p, 20);
    ink += p < 20;
  }
  EXPECT_GT(ink, 30);
  // The stroke runs from the page's (0.15625, 0.1) toward (0.65625, 0.9).
  EXPECT_LT(page->bits[int(0.5 * 64) * 64 + int(0.40625 * 64)], 20);
  EXPECT_EQ(page->bits[int(0.5 * 64) * 64 + 60], 20);
}

TEST_F(Lettering, AFifthPageEnds) {
  BuildingSpec b;
  for (int i = 0; i < 5; i++) b.objects.push_back(ObjectSpec{FBO_TEXT, 10400 + i, 1.5, 1.5, 0.5});
  open_location(b);
  EXPECT_NE(read_fatal().find("Can't alloc textstuff\n"), std::string::npos);
  b.objects.pop_back();
  close_location();
  open_location(b);
  EXPECT_EQ(read_fatal(), "");
  EXPECT_EQ(n_textstuffs, 4);
}

TEST_F(Lettering, DamagedFontsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    Bytes font;
    const char* fatal;
  } cases[] = {
      {"more than 16 KB", Bytes(16385, 0), "more than 16384"},
      {"a glyph cut short", [] {
         Bytes b = font_bytes({kA, kA});
         b.pop_back();
         return b;
       }(),
       "cut short"},
      {"a header cut short", [] {
         Bytes b = font_bytes({kA});
         b.insert(b.end(), 5, 0);
         return b;
       }(),
       "cut short"},
      {"a line to point 2 of 2", font_bytes({{{{0, 0}, {1, 1}}, {{0, 2}}}}), "a line to a point"},
      {"a point not a number", font_bytes({{{{0, nan}}, {}}}), "out of range"},
      {"a point far out", font_bytes({{{{40000.0f, 0}}, {}}}), "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResPile font;
    font.plain(NUTXT_FONT_RES, c.font);
    const int f = font.open("fontres.res");
    ASSERT_GE(f, 0);
    ResCloseResFile(f);
    EXPECT_NE(fatal_message(init_nutxt).find(c.fatal), std::string::npos);
  }
  // A font of exactly 16 KB, and one that ends before its last glyphs.
  Bytes full = font_bytes({kA});
  full.resize(16384, 0);
  for (const Bytes& ok : {full, font_bytes({kA, kA})}) {
    ResPile font;
    font.plain(NUTXT_FONT_RES, ok);
    ResCloseResFile(font.open("fontres.res"));
    EXPECT_EQ(fatal_message(init_nutxt), "");
  }
  EXPECT_NE(alpha[uint8_t('B')], nullptr);
  EXPECT_EQ(alpha[uint8_t('C')], nullptr);
  std::remove("fontres.res");
  EXPECT_NE(fatal_message(init_nutxt).find("Can't open fontres.res"), std::string::npos);
}

// A text is read no further than its end: a line without its NUL, or a
// text without the -1, ends it there.
TEST_F(Lettering, DamagedTextsEndWhereTheirBytesDo) {
  open_font({kA});
  init_nutxt();
  Bytes no_end = text_bytes({{1.0, 0.2, "A"}, {1.0, 0.2, "AA"}}, false);
  Bytes no_nul = text_bytes({{1.0, 0.2, "A"}}, false);
  const Bytes second = text_bytes({{1.0, 0.2, "AAA"}}, false);
  no_nul.insert(no_nul.end(), second.begin() + 2, second.end() - 1);  // its NUL cut off
  Bytes cut_field = text_bytes({{1.0, 0.2, "A"}}, false);
  cut_field.insert(cut_field.end(), {0, 0, 1});
  const struct {
    const char* what;
    Bytes bytes;
    int points;
  } cases[] = {
      {"whole", text_bytes({{1.0, 0.2, "A"}, {1.0, 0.2, "AA"}}), 6},
      {"no -1", no_end, 6},
      {"a line without its NUL", no_nul, 2},
      {"a width cut short", cut_field, 2},
      {"only the skipped bytes", Bytes{1, 2}, 0},
      {"not even those", Bytes{1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResPile p;
    p.plain(10401, c.bytes);
    const int f = p.open("fbo03res.res");
    ASSERT_GE(f, 0);
    reset_text();
    TextStuff page{};
    draw_page(kUnitPage, 10401, &page, nullptr);
    EXPECT_EQ(page.last_point - page.first_point, c.points);
    ResCloseResFile(f);
  }
}

TEST_F(Lettering, TooManyPointsEnd) {
  open_font({kA});
  init_nutxt();
  // 450 letters of 2 points: the 450th would make the 900th.
  ASSERT_GE(text(10400, text_bytes({{0.001, 0.5, std::string(450, 'A')}})).open("fbo03res.res"), 0);
  TextStuff page{};
  EXPECT_NE(fatal_message([&] { draw_page(kUnitPage, 10400, &page, nullptr); })
                .find("transform_letter(): Too many points 900 or lines 450\n"),
            std::string::npos);
}

}  // namespace
