// Lines: end-point rules, clipping, fill types and the wire-polygon edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "line.h"
#include "linefix.h"

namespace {

using linefix::F;
using linefix::Pixels;

// The canvas, its memory and the drawing and reading helpers are inherited from LineTest;
// GrLineColour below adds a palette of its own.
class GrLine : public linefix::LineTest {};

// Every field but x and y is zero, so tests set the intensity or colour channels they need
// afterwards. Coordinates are stored as given: F(...) for fix points, plain whole numbers for the
// iline points.
grs_poly_vertex V(fix x, fix y) {
  grs_poly_vertex v{};
  v.x = x;
  v.y = y;
  return v;
}

// End points of fix and integer lines, the clipper's edges included
// (canvas 40 x 30, clip rectangle as given).
TEST_F(GrLine, EndPointsAndClipping) {
  // One table serves both line kinds: fix lines take the ends through F, integer lines as shorts.
  // A fix line leaves its far end out, so x 1 to 4 gives columns 1 to 3, while an integer line
  // from 2 to 5 draws both ends. Code 0 covers shortened lines as well as whole ones; 16 means
  // that nothing was drawn.
  struct Case {
    const char *what;
    bool integer;
    double x0, y0, x1, y1;
    short cl, ct, cr, cb;
    int code;
    Pixels want;
  } cases[] = {
      {"far end on a boundary stays out", false, 1, 1, 4, 1, 0, 0, 40, 30, 0, Row(1, 1, 3)},
      {"vertical on a pixel boundary", false, 3, 1, 3, 4, 0, 0, 40, 30, 0, Column(3, 1, 3)},
      {"within one pixel", false, 1, 1, 1.5, 1.2, 0, 0, 40, 30, 0, {}},
      {"one-pixel fix line", false, 2, 2, 3, 3, 0, 0, 40, 30, 0, {}},
      {"integer point", true, 2, 2, 2, 2, 0, 0, 40, 30, 0, {}},
      {"integer ends are pixel centres", true, 2, 2, 5, 2, 0, 0, 40, 30, 0, Row(2, 2, 5)},
      {"reversed", true, 5, 2, 2, 2, 0, 0, 40, 30, 0, Row(2, 2, 5)},
      {"vertical", true, 3, 1, 3, 4, 0, 0, 40, 30, 0, Column(3, 1, 4)},
      {"diagonal", true, 1, 1, 4, 4, 0, 0, 40, 30, 0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"anti-diagonal", true, 4, 1, 1, 4, 0, 0, 40, 30, 0, {{1, 4}, {2, 3}, {3, 2}, {4, 1}}},
      {"x-major", true, 0, 0, 4, 2, 0, 0, 40, 30, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"x-major reversed", true, 4, 2, 0, 0, 0, 0, 40, 30, 0,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"y-major", true, 0, 0, 2, 4, 0, 0, 40, 30, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {"into the left edge", true, -7, 3, 3, 3, 0, 0, 40, 30, 0, Row(3, 0, 3)},
      {"into the top edge", true, 5, -3, 5, 4, 0, 0, 40, 30, 0, Column(5, 0, 4)},
      // Clipped to right - 1.0 and then lowered: the last column stays out.
      {"into the right edge", true, 35, 3, 60, 3, 0, 0, 40, 30, 0, Row(3, 35, 38)},
      {"into the bottom edge", true, 5, 24, 5, 50, 0, 0, 40, 30, 0, Column(5, 24, 28)},
      {"across a small clip", true, 0, 5, 39, 5, 2, 2, 10, 8, 0, Row(5, 2, 8)},
      {"in the last column", true, 9, 2, 9, 6, 2, 2, 10, 8, 16, {}},
      {"wholly left", true, -5, 3, -1, 6, 0, 0, 40, 30, 16, {}},
      {"wholly below", true, 3, 30, 9, 40, 0, 0, 40, 30, 16, {}},
      {"past a corner", false, -4, 2, 2, -4, 0, 0, 40, 30, 16, {}},
      {"through a corner", false, -2, -2, 3, 3, 0, 0, 40, 30, 0, {{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const Case &c : cases) {
    Fill(0);
    Clip(c.cl, c.ct, c.cr, c.cb);
    const int code =
        c.integer ? gr_int_line(short(c.x0), short(c.y0), short(c.x1), short(c.y1))
                  : gen_fix_line(F(c.x0), F(c.y0), F(c.x1), F(c.y1));
    EXPECT_EQ(code, c.code) << c.what;
    // Pixels is a set, so drawing order does not count and a reversed line shares its expectation
    // with the forward one. An empty want also shows that a rejected line wrote nothing.
    EXPECT_EQ(Drawn(), c.want) << c.what;
  }
}

// Calls the clipper on its own. On this 16 x 12 canvas the largest x left is 15, one whole pixel
// inside the right edge. The second case has slope 1/2: from (-2, -1) it reaches y 0 at x 0, and y
// 7.5 at x 15.
TEST_F(GrLine, ClipperKeepsEndsInside) {
  Resize(16, 12);
  struct Case {
    double x0, y0, x1, y1;
    int result;
    double cx0, cy0, cx1, cy1;
  } cases[] = {
      {-4, 6, 20, 6, 0, 0, 6, 15, 6},
      {-2, -1, 18, 9, 0, 0, 0, 15, 7.5},
      {20, 9, -2, -2, 0, 15, 6.5, 2, 0},  // second end cut on the left, then the top
      {3, 3, 8, 8, 0, 3, 3, 8, 8},
      {-4, 2, 2, -4, 16, 0, 0, 0, 0},
      {16, 0, 17, 11, 16, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    fix x0 = F(c.x0), y0 = F(c.y0), x1 = F(c.x1), y1 = F(c.y1);
    ASSERT_EQ(gr_clip_fix_line(&x0, &y0, &x1, &y1), c.result) << c.x0 << "," << c.y0;
    // A rejected line has no ends to compare; the zeros in its table row are fillers.
    if (c.result) continue;
    EXPECT_EQ(gr_clip_fix_code(x0, y0), 0);
    EXPECT_EQ(gr_clip_fix_code(x1, y1), 0);
    // The cut is a rounded quotient, so an end may be off by two fix units, 2/65536 of a pixel.
    // The codes above allow no such slack: rounding must not push an end outside.
    EXPECT_NEAR(x0, F(c.cx0), 2) << c.x0;
    EXPECT_NEAR(y0, F(c.cy0), 2) << c.x0;
    EXPECT_NEAR(x1, F(c.cx1), 2) << c.x0;
    EXPECT_NEAR(y1, F(c.cy1), 2) << c.x0;
  }
  // Saturating quotients on far-away ends still end with a verdict.
  fix x0 = INT32_MIN + 1, y0 = INT32_MIN + 7, x1 = INT32_MAX, y1 = INT32_MAX - 3;
  // The differences between these ends do not fit in 32 bits. Either verdict is accepted, but the
  // call has to return, and an accepted line must have both ends inside.
  const int r = gr_clip_fix_line(&x0, &y0, &x1, &y1);
  if (r == 0) {
    EXPECT_EQ(gr_clip_fix_code(x0, y0) | gr_clip_fix_code(x1, y1), 0);
  }
}

TEST_F(GrLine, HorizontalAndVertical) {
  Resize(320, 10);
  // Unlike gr_int_line, these calls report the sides that were cut: 1 left, 2 top, 4 right and 8
  // bottom, added up, so a vline from -3 to 20 on 10 rows gives 2 + 8 = 10. With 16 no pixel is
  // inside. Both ends are drawn and may come in either order.
  struct Case {
    bool vertical;
    short a, at, b;  // hline: x0, y, x1; vline: x, y0, y1
    int code;
    Pixels want;
  } cases[] = {
      {false, 10, 3, 3, 0, Row(3, 3, 10)},
      {false, 7, 2, 7, 0, Row(2, 7, 7)},
      {false, 300, 2, 400, 4, Row(2, 300, 319)},
      {false, -5, 2, 4, 1, Row(2, 0, 4)},
      {false, 400, 2, -5, 5, Row(2, 0, 319)},
      {false, -5, 2, -1, 16, {}},
      {false, 320, 2, 330, 16, {}},
      {false, 0, -1, 9, 16, {}},
      {false, 0, 10, 9, 16, {}},
      {true, 5, 8, 2, 0, Column(5, 2, 8)},
      {true, 5, 4, 4, 0, Column(5, 4, 4)},
      {true, 5, -3, 20, 10, Column(5, 0, 9)},
      {true, 319, 9, 12, 8, Column(319, 9, 9)},
      {true, 320, 0, 5, 16, {}},
      {true, -1, 0, 5, 16, {}},
      {true, 4, 10, 12, 16, {}},
  };
  for (const Case &c : cases) {
    Fill(0);
    const int code = c.vertical ? gen_vline(c.a, c.at, c.b) : gen_hline(c.a, c.at, c.b);
    EXPECT_EQ(code, c.code) << c.a << " " << c.at << " " << c.b;
    EXPECT_EQ(Drawn(), c.want) << c.a << " " << c.at << " " << c.b;
  }
}

// What each fill type writes, for every line kind that takes a colour.
TEST_F(GrLine, FillTypes) {
  std::array<uint8_t, 256> clut, tluc;
  for (int i = 0; i < 256; i++) {
    clut[i] = static_cast<uint8_t>(255 - i);
    tluc[i] = static_cast<uint8_t>(i / 2);
  }
  // The blend table is looked up by the line's colour, 9 in this test. The slot is global and tluc
  // is local, so the old pointer has to go back before the test ends.
  uint8_t *old_tluc = grd_tluc8_list[9];
  grd_tluc8_list[9] = tluc.data();
  // Has to differ from each expected value, or Drawn(bg) would miss pixels that were written.
  const uint8_t bg = 0x66;
  const intptr_t clut_p = reinterpret_cast<intptr_t>(clut.data());
  // parm is a clut address for FILL_CLUT and a colour for FILL_SOLID, whose low byte is written:
  // 0x1234 gives 0x34 although colour 9 is passed. Under FILL_BLEND the vline writes plain 9,
  // while the hline and the wire edge halve the background through the table.
  struct Case {
    int fill;
    intptr_t parm;
    int kind;
    uint8_t want;
  } cases[] = {
      {FILL_NORM, 0, GRL_LINE, 9},           {FILL_NORM, 0, GRL_HLINE, 9},
      {FILL_NORM, 0, GRL_VLINE, 9},          {FILL_NORM, 0, GRL_WIRE_POLY_LINE, 9},
      {FILL_CLUT, clut_p, GRL_LINE, 246},    {FILL_CLUT, clut_p, GRL_HLINE, 246},
      {FILL_CLUT, clut_p, GRL_VLINE, 246},   {FILL_CLUT, clut_p, GRL_WIRE_POLY_LINE, 246},
      {FILL_XOR, 0, GRL_LINE, bg ^ 9},       {FILL_XOR, 0, GRL_HLINE, bg ^ 9},
      {FILL_XOR, 0, GRL_VLINE, bg ^ 9},      {FILL_XOR, 0, GRL_WIRE_POLY_LINE, bg ^ 9},
      {FILL_BLEND, 0, GRL_HLINE, bg / 2},    {FILL_BLEND, 0, GRL_VLINE, 9},
      {FILL_BLEND, 0, GRL_WIRE_POLY_LINE, bg / 2},
      {FILL_SOLID, 0x1234, GRL_LINE, 0x34},  {FILL_SOLID, 0x1234, GRL_HLINE, 0x34},
      {FILL_SOLID, 0x1234, GRL_VLINE, 0x34}, {FILL_SOLID, 0x1234, GRL_WIRE_POLY_LINE, 0x34},
      {FILL_SOLID, 0x1234, GRL_SLINE, 0x34}, {FILL_SOLID, 0x1234, GRL_CLINE, 0x34},
  };
  for (const Case &c : cases) {
    Fill(bg);
    FillType(c.fill, c.parm);
    // Each kind is set up to cover seven pixels: x 2 to 9 without the far end, hline columns 2 to
    // 8 and vline rows 4 to 10 with both ends.
    grs_poly_vertex a = V(F(2), F(4)), b = V(F(9), F(4));
    a.i = b.i = F(40);
    const grs_line_vector *v = grd_line_clip_fill_vector;
    // Stays -1, and fails the check below, if a table row names a kind the switch lacks.
    int code = -1;
    switch (c.kind) {
      case GRL_LINE: code = v->line(9, c.parm, &a, &b); break;
      case GRL_HLINE: code = v->hline(2, 4, 8, 9, c.parm); break;
      case GRL_VLINE: code = v->vline(2, 4, 10, 9, c.parm); break;
      case GRL_SLINE: code = v->sline(9, c.parm, &a, &b); break;
      case GRL_CLINE: code = v->cline(9, c.parm, &a, &b); break;
      case GRL_WIRE_POLY_LINE: code = v->wire_poly_line(9, c.parm, &a, &b); break;
    }
    EXPECT_EQ(code, 0);
    const Pixels drawn = Drawn(bg);
    EXPECT_EQ(drawn.size(), 7u) << c.fill << " kind " << c.kind;
    for (auto [x, y] : drawn) EXPECT_EQ(At(x, y), c.want) << c.fill << " kind " << c.kind;
  }
  FillType(FILL_NORM);
  grd_tluc8_list[9] = old_tluc;
}

TEST_F(GrLine, XorTwiceRestores) {
  for (int i = 0; i < W * H; i++) mem_[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> before = mem_;
  FillType(FILL_XOR);
  canvas_.gc.fcolor = 0x5A;
  // The second pass repeats the first exactly. Overlaps between lines do no harm, since xor gives
  // the same result in any order.
  for (int pass = 0; pass < 2; pass++) {
    gen_fix_line(F(-3.3), F(2.7), F(45.1), F(20.2));
    gr_int_line(1, 28, 30, 0);
    gen_hline(-2, 5, 50);
    gen_vline(7, -1, 40);
    gen_fix_sline(F(0.5), F(1.5), F(3), F(39.5), F(9.5), F(60));
    grs_poly_vertex a = V(F(3.3), F(1.2)), b = V(F(17.8), F(25.6));
    grd_line_clip_fill_vector->wire_poly_line(0x5A, 0, &a, &b);
    // Without this the test would also pass if nothing had been drawn.
    if (pass == 0) {
      EXPECT_NE(mem_, before);
    }
  }
  FillType(FILL_NORM);
  EXPECT_EQ(mem_, before);
}

// Intensities ride along the major axis; clipping moves them with the ends.
TEST_F(GrLine, ShadedLine) {
  Resize(16, 4);
  // Intensity changes by one per pixel. In the last case the second end is cut from x 24 to 15, so
  // its intensity falls from 16 to 7, and with the far end left out columns 8 to 14 hold 0 to 6.
  struct Case {
    double x0, i0, x1, i1;
    int first_x;
    std::vector<int> want;
  } cases[] = {
      {0, 10, 8, 18, 0, {10, 11, 12, 13, 14, 15, 16, 17}},
      {8, 18, 0, 10, 0, {10, 11, 12, 13, 14, 15, 16, 17}},
      {-8, 0, 8, 16, 0, {8, 9, 10, 11, 12, 13, 14, 15}},  // first end raised by 8
      {8, 0, 24, 16, 8, {0, 1, 2, 3, 4, 5, 6}},           // second end lowered by 9
  };
  for (const Case &c : cases) {
    // 0 is an expected intensity in the last case, so the background is a value that no case
    // draws.
    Fill(0xEE);
    EXPECT_EQ(gen_fix_sline(F(c.x0), F(1), F(c.i0), F(c.x1), F(1), F(c.i1)), 0);
    std::vector<int> got;
    for (int x = 0; x < 16; x++)
      if (At(x, 1) != 0xEE) got.push_back(At(x, 1));
    EXPECT_EQ(got, c.want) << c.x0 << " " << c.x1;
    EXPECT_NE(At(c.first_x, 1), 0xEE);
  }
  // Equal intensities stay as they are however far the ends move.
  grs_poly_vertex a = V(F(-100), F(1)), b = V(F(100), F(1));
  a.i = b.i = F(3.25);
  ASSERT_EQ(gri_sline_clip(&a, &b), 0);
  EXPECT_EQ(a.i, F(3.25));
  EXPECT_EQ(b.i, F(3.25));
}

// Installs a known palette and an inverse map built from it. Entries 1 and 2 are a red and a blue,
// 3 is their even mix and 4 a darker red; the rest are black, so the nearest colour is
// predictable.
class GrLineColour : public GrLine {
 protected:
  void SetUp() override {
    GrLine::SetUp();
    saved_ipal_ = grd_ipal;
    memcpy(saved_pal_.data(), grd_pal, 768);
    std::array<uint8_t, 768> pal{};
    const uint8_t entries[][4] = {{1, 200, 0, 0}, {2, 0, 0, 200}, {3, 100, 0, 100}, {4, 80, 0, 0}};
    for (const auto &e : entries)
      for (int k = 0; k < 3; k++) pal[3 * e[0] + k] = e[1 + k];
    // The palette goes in before gr_init_ipal, because the map is worked out from the palette in
    // force. The earlier map is then held only by saved_ipal_.
    gr_set_pal(0, 256, pal.data());
    grd_ipal = nullptr;
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  // The order matters: gr_free_ipal has to release the map made in SetUp. With the saved pointer
  // put back first, the earlier map would be freed instead.
  void TearDown() override {
    gr_free_ipal();
    grd_ipal = saved_ipal_;
    gr_set_pal(0, 256, saved_pal_.data());
    GrLine::TearDown();
  }
  uint8_t *saved_ipal_ = nullptr;
  std::array<uint8_t, 768> saved_pal_;
};

TEST_F(GrLineColour, BlendMixesWithOpacity) {
  Fill(0);
  gen_fix_line(F(1), F(2.5), F(9), F(3.5));
  const Pixels normal = Drawn();
  // With an empty set, the colour loop at the end would check nothing.
  ASSERT_FALSE(normal.empty());
  Fill(2);
  FillType(FILL_BLEND, 0x8000);
  canvas_.gc.fcolor = 1;
  EXPECT_EQ(gen_fix_line(F(1), F(2.5), F(9), F(3.5)), 0);
  FillType(FILL_NORM);
  EXPECT_EQ(Drawn(2), normal);  // same pixels as the normal line
  for (auto [x, y] : normal) EXPECT_EQ(At(x, y), 3);  // half of 200 red over 200 blue
}

TEST_F(GrLineColour, RgbLines) {
  Fill(0);
  const uint32_t red = gr_bpal_pack(200, 0, 0);
  EXPECT_EQ(gen_fix_cline(F(1), F(1), red, F(20), F(1), red), 0);
  EXPECT_EQ(Drawn(), Row(1, 1, 19));
  for (int x = 1; x < 20; x++) EXPECT_EQ(At(x, 1), 1);
  // Clipping moves the channels by whole units.
  grs_poly_vertex a = V(F(-8), F(1)), b = V(F(8), F(1));
  // u runs from 0 to 160 over 16 pixels, 10 per pixel, so cutting 8 pixels at the left leaves 80.
  // The channels are plain integers, not fix.
  a.u = 0;
  b.u = 160;
  a.w = b.w = 77;
  ASSERT_EQ(gri_cline_clip(&a, &b), 0);
  EXPECT_EQ(a.u, 80);
  EXPECT_EQ(b.u, 160);
  EXPECT_EQ(a.w, 77);
  Fill(0);
  const grs_line_vector *v = grd_line_clip_fill_vector;
  // gri_cline_clip has changed both vertices in place, so they are built again.
  a = V(F(-8), F(1));
  b = V(F(8), F(1));
  a.u = 0;
  b.u = 160;
  EXPECT_EQ(v->cline(0, 0, &a, &b), 0);
  EXPECT_EQ(At(0, 1), 4);  // 80 red after the clip
  EXPECT_EQ(a.u, 0);       // the caller's end points stay
}

TEST_F(GrLineColour, RgbWireEdgesAndClut) {
  std::array<uint8_t, 256> clut;
  for (int i = 0; i < 256; i++) clut[i] = static_cast<uint8_t>(i + 100);
  const intptr_t clut_p = reinterpret_cast<intptr_t>(clut.data());
  // The colour is looked up first and the fill applied to the result: red gives entry 1, which the
  // clut turns into 101 and the xor into 0x20 ^ 1 = 0x21. The solid fill writes the low byte of
  // parm instead.
  struct Case {
    int fill;
    intptr_t parm;
    uint8_t want;
  } cases[] = {{FILL_NORM, 0, 1}, {FILL_CLUT, clut_p, 101}, {FILL_XOR, 0, 0x20 ^ 1},
               {FILL_SOLID, 0x0707, 7}};
  for (const Case &c : cases) {
    Fill(0x20);
    FillType(c.fill, c.parm);
    grs_poly_vertex a = V(F(2), F(1)), b = V(F(5), F(6));
    a.u = b.u = 200;  // red at both ends
    EXPECT_EQ(grd_line_clip_fill_vector->wire_poly_cline(0, c.parm, &a, &b), 0);
    const Pixels drawn = Drawn(0x20);
    EXPECT_EQ(drawn.size(), 5u) << c.fill;  // rows 1..5, one pixel each
    for (auto [x, y] : drawn) EXPECT_EQ(At(x, y), c.want) << c.fill;
  }
  FillType(FILL_NORM);
  // The RGB line under the clut fill keeps the nearest colour.
  Fill(0);
  FillType(FILL_CLUT, clut_p);
  const uint32_t red = gr_bpal_pack(200, 0, 0);
  gen_fix_cline(F(1), F(1), red, F(4), F(1), red);
  FillType(FILL_NORM);
  EXPECT_EQ(Drawn(), Row(1, 1, 3));
  EXPECT_EQ(At(2, 1), 1);
}

// 16-bit canvases: the horizontal line of each fill type.
TEST(GrLine16, HorizontalRuns) {
  std::array<uint16_t, 256> pal16;
  for (int i = 0; i < 256; i++) pal16[i] = static_cast<uint16_t>(0x8000 | i * 3);
  std::vector<uint8_t> ipal16(65536, 0);
  // Blending has to get from a pixel back to an index. The background under each line is colour 5,
  // so this one entry is enough.
  ipal16[0x8000 | 5 * 3] = 5;
  std::array<uint8_t, 256> tluc{};
  tluc[5] = 9;
  uint16_t *old_pal16 = grd_pal16;
  uint8_t *old_ipal16 = grd_ipal16, *old_tluc = grd_tluc8_list[4];
  grd_pal16 = pal16.data();
  grd_ipal16 = ipal16.data();
  grd_tluc8_list[4] = tluc.data();
  std::vector<uint16_t> mem(16 * 4);
  grs_canvas c;
  gr_init_canvas(&c, reinterpret_cast<uint8_t *>(mem.data()), BMT_FLAT16, 16, 4);
  gr_set_canvas(&c);
  // Blend with colour 4: the pixel pal16[5] maps back to 5, the table gives tluc[5] = 9, and
  // pal16[9] is written. Solid takes the low byte of 0x0102, hence entry 2. The xor fill is
  // expected to write the plain colour here, not a mix.
  struct Case {
    int fill;
    intptr_t parm;
    int colour;
    uint16_t want;
  } cases[] = {
      {FILL_NORM, 0, 7, pal16[7]},     {FILL_XOR, 0, 7, pal16[7]},
      {FILL_SOLID, 0x0102, 7, pal16[2]}, {FILL_BLEND, 0, 4, pal16[9]},  // table of 4 on colour 5
      {FILL_BLEND, 0, 6, pal16[6]},    // no table: plain
  };
  for (const Case &k : cases) {
    std::fill(mem.begin(), mem.end(), pal16[5]);
    gr_set_fill_type(k.fill);
    gr_set_fill_parm(k.parm);
    c.gc.fcolor = k.colour;
    EXPECT_EQ(gen_hline(-3, 2, 9), 1);
    for (int x = 0; x < 16; x++)
      EXPECT_EQ(mem[2 * 16 + x], x <= 9 ? k.want : pal16[5]) << k.fill << " x " << x;
    EXPECT_EQ(mem[1 * 16 + 3], pal16[5]);
  }
  // Rectangles go through the same runs.
  gr_set_fill_type(FILL_NORM);
  c.gc.fcolor = 8;
  EXPECT_EQ(grd_canvas_table->rect(14, 3, 20, 9), 4 | 8);
  EXPECT_EQ(mem[3 * 16 + 15], pal16[8]);
  EXPECT_EQ(mem[3 * 16 + 13], pal16[5]);
  // The canvas and the tables are locals of this test, so the globals must not go on pointing at
  // them.
  grd_canvas = nullptr;
  grd_pal16 = old_pal16;
  grd_ipal16 = old_ipal16;
  grd_tluc8_list[4] = old_tluc;
}

// Wire-polygon edges cover the rows a polygon with this edge would cover.
TEST_F(GrLine, WirePolygonEdges) {
  // Rows run from the upper end's y rounded up to just before the lower end's y rounded up, so y 1
  // to 5 gives rows 1 to 4. Swapping the ends must not change the pixels.
  struct Case {
    double x0, y0, x1, y1;
    Pixels want;
  } cases[] = {
      {2, 1, 2, 5, Column(2, 1, 4)},
      {1.5, 1, 5.5, 3, {{2, 1}, {3, 1}, {4, 2}}},
      {5.5, 3, 1.5, 1, {{2, 1}, {3, 1}, {4, 2}}},
      {1.2, 2, 4.7, 2.5, Row(2, 2, 4)},  // one row: ceil(1.2) up to before ceil(4.7)
      {3, 2, 3, 2, {{3, 2}}},            // at least one pixel
  };
  for (const Case &c : cases) {
    Fill(0);
    grs_poly_vertex a = V(F(c.x0), F(c.y0)), b = V(F(c.x1), F(c.y1));
    EXPECT_EQ(grd_line_clip_fill_vector->wire_poly_line(7, 0, &a, &b), 0);
    EXPECT_EQ(Drawn(), c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
  // Steep and shallow edges: every row drawn, neighbouring rows touch.
  std::mt19937 rng(11);
  // With x up to 38 and y scaled to at most 28, both ends lie inside the 40 x 30 canvas, so no row
  // is lost to clipping.
  std::uniform_int_distribution<int> coord(0, 38 * 65536);
  for (int n = 0; n < 40; n++) {
    Fill(0);
    grs_poly_vertex a = V(coord(rng), coord(rng) * 28 / 38), b = V(coord(rng), coord(rng) * 28 / 38);
    grd_line_clip_fill_vector->wire_poly_line(7, 0, &a, &b);
    // Adding 0xFFFF before the shift rounds up: y 2.5 and y 3.0 both give row 3.
    const int top = (std::min(a.y, b.y) + 0xFFFF) >> 16, end = (std::max(a.y, b.y) + 0xFFFF) >> 16;
    if (end - top <= 1) continue;
    int prev_lo = 0, prev_hi = 0;
    for (int y = top; y < end; y++) {
      int lo = W, hi = -1;
      for (int x = 0; x < W; x++)
        if (At(x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
      ASSERT_LE(lo, hi) << "row " << y << " empty";
      if (y > top) {
        // Neighbouring rows may meet at a corner: after columns 3 to 5 the next row may start at
        // 6, but not at 7.
        EXPECT_TRUE(lo <= prev_hi + 1 && hi >= prev_lo - 1) << "gap above row " << y;
      }
      prev_lo = lo;
      prev_hi = hi;
    }
  }
}

// The other point kinds clip as the fix line does.
TEST_F(GrLineColour, OtherKindsClip) {
  const grs_line_vector *v = grd_line_clip_fill_vector;
  // The third line ends at y 29.5, which is above the canvas bottom at 30 but past the last y the
  // clipper allows, 29.0, so the whole line is rejected.
  struct Case {
    double x0, y0, x1, y1;
    int code;
  } cases[] = {{30, 2, 50, 12, 0}, {-9, 13, 12, -10, 0}, {5, 35, 30, 29.5, 16}, {-9, 3, -1, 25, 16}};
  for (const Case &c : cases) {
    Fill(0);
    grs_poly_vertex a = V(F(c.x0), F(c.y0)), b = V(F(c.x1), F(c.y1));
    EXPECT_EQ(gen_fix_line(a.x, a.y, b.x, b.y), c.code);
    const Pixels line = Drawn();
    // Intensity 1 and a red that maps to entry 1 both give pixels that differ from the background
    // 0.
    a.i = b.i = F(1);
    a.u = b.u = 200;
    for (int kind : {GRL_SLINE, GRL_CLINE}) {
      Fill(0);
      EXPECT_EQ(kind == GRL_SLINE ? v->sline(0, 0, &a, &b) : v->cline(0, 0, &a, &b), c.code);
      EXPECT_EQ(Drawn(), line) << "kind " << kind << " from " << c.x0 << "," << c.y0;
    }
    // Wire edges follow their own coverage rule, so the two wire kinds are compared with each
    // other and not with the line.
    Fill(0);
    EXPECT_EQ(v->wire_poly_line(1, 0, &a, &b), c.code);
    const Pixels edge = Drawn();
    Fill(0);
    EXPECT_EQ(v->wire_poly_cline(1, 0, &a, &b), c.code);
    EXPECT_EQ(Drawn(), edge);
    if (c.x0 == 30) {
      // Cut at x 39.0, y 6.5: rows 2 to 6.
      Pixels want = Row(2, 30, 31);
      for (const Pixels &r : {Row(3, 32, 33), Row(4, 34, 35), Row(5, 36, 37), Row(6, 38, 38)})
        want.insert(r.begin(), r.end());
      EXPECT_EQ(edge, want);
    }
  }
}

// The generic table writes every pixel through op 0: same pixels as flat8.
TEST_F(GrLine, GenericTableMatchesFlat8) {
  grs_line_vector *gen = grd_uline_fill_table_list[BMT_GEN];
  ASSERT_NE(gen, nullptr);
  // Xor also shows how often a pixel is written: twice would bring back its old value.
  FillType(FILL_XOR);
  std::vector<uint8_t> first;
  for (int pass = 0; pass < 2; pass++) {
    Fill(0x11);
    // The generic table is indexed by fill type; the flat8 pass uses the vector that FillType put
    // in force.
    grs_line_vector *v = pass ? gen + FILL_XOR : grd_uline_fill_vector;
    grs_poly_vertex a = V(F(1.5), F(2.25)), b = V(F(30.5), F(17.75));
    a.i = F(10);
    b.i = F(40);
    v->line(0x0F, 0, &a, &b);
    v->hline(3, 20, 30, 0x0F, 0);
    v->vline(35, 1, 25, 0x0F, 0);
    v->sline(0, 0, &a, &b);
    v->wire_poly_line(0x30, 0, &a, &b);
    if (pass == 0)
      first = mem_;
    else
      EXPECT_EQ(mem_, first);
  }
  FillType(FILL_NORM);
}

// Random lines of every kind on a canvas whose clip leaves a border.
TEST_F(GrLine, NothingOutsideTheClip) {
  // Marks from all 400 rounds pile up and are checked together at the end.
  Fill(0);
  Clip(6, 5, 31, 22);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> small(-20 * 65536, 60 * 65536);
  std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
  for (int n = 0; n < 400; n++) {
    // One round in four takes its values from the whole 32-bit range, where differences can
    // overflow; the others stay between -20 and 60 pixels, near the clip rectangle.
    auto pick = [&] { return n % 4 == 3 ? any(rng) : small(rng); };
    grs_poly_vertex a = V(pick(), pick()), b = V(pick(), pick());
    a.i = pick();
    b.i = pick();
    a.u = any(rng);
    b.v = any(rng);
    const grs_line_vector *v = grd_line_clip_fill_vector;
    v->line(1, 0, &a, &b);
    v->sline(1, 0, &a, &b);
    v->wire_poly_line(1, 0, &a, &b);
    grs_poly_vertex ia = V(pick() >> 16, pick() >> 16), ib = V(pick() >> 16, pick() >> 16);
    v->iline(1, 0, &ia, &ib);
    v->hline(short(pick() >> 16), short(pick() >> 16), short(pick() >> 16), 1, 0);
    v->vline(short(pick() >> 16), short(pick() >> 16), short(pick() >> 16), 1, 0);
  }
  for (auto [x, y] : Drawn()) ASSERT_TRUE(x >= 6 && x < 31 && y >= 5 && y < 22) << x << "," << y;
  EXPECT_FALSE(Drawn().empty());
}

}  // namespace
