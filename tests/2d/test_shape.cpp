// Rectangles, boxes and the curved shapes against plain references.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "linefix.h"
#include "memstack.h"
#include "shape.h"
#include "test_png.h"
#include "tmpalloc.h"

namespace {

using linefix::F;
using linefix::Pixels;

// Fixture for the shape tests. It restores the display description that Display changes, and
// remembers the top of the temporary stack so that each test can check that a shape released
// everything it took.
class GrShape : public linefix::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    saved_cap_ = *grd_cap;
    TempMalloc(0);  // the stack exists from here on
    top_ = TempMemGetStack()->top;
  }
  void TearDown() override {
    *grd_cap = saved_cap_;
    LineTest::TearDown();
  }
  void Display(short w, short h) {
    grd_cap->w = w;
    grd_cap->h = h;
    // The aspect is 0.75 * w / h in 16.16, where 0xC000 is 0.75: 640 x 480 gives exactly 1.0 and
    // 320 x 200 about 1.2. h must not be zero.
    grd_cap->aspect = static_cast<fix>((0xC000u * static_cast<uint32_t>(w)) / h);
  }
  bool StackBack() const { return TempMemGetStack()->top == top_; }

  grs_drvcap saved_cap_;
  uint8_t *top_ = nullptr;
};

// Brute force over every pixel: centre (k + 0.5) strictly inside.
Pixels Ellipse(fix x, fix y, fix rx, fix ry) {
  // The products are fourth powers of 16.16 values: a radius of 12 is 786432, and its fourth power
  // needs 79 bits.
  typedef unsigned __int128 u128;
  Pixels s;
  const u128 rx2 = static_cast<u128>(rx) * rx, ry2 = static_cast<u128>(ry) * ry;
  // The margin of three pixels covers the division, which rounds toward zero, so no candidate row
  // or column is missed for negative coordinates either.
  for (int64_t row = (int64_t(y) - ry) / 65536 - 3; row <= (int64_t(y) + ry) / 65536 + 3; row++)
    for (int64_t col = (int64_t(x) - rx) / 65536 - 3; col <= (int64_t(x) + rx) / 65536 + 3; col++) {
      const int64_t dx = col * 65536 + 32768 - x, dy = row * 65536 + 32768 - y;
      const u128 ax = static_cast<u128>(dx < 0 ? -dx : dx), ay = static_cast<u128>(dy < 0 ? -dy : dy);
      // The ellipse equation multiplied out, so nothing is rounded by a division. The strict
      // comparison leaves out a centre that lies exactly on the rim.
      if (ax * ax * ry2 + ay * ay * rx2 < rx2 * ry2) s.insert({int(col), int(row)});
    }
  return s;
}

// Pixels of s with a 4-neighbour outside s.
Pixels Boundary(const Pixels &s) {
  Pixels b;
  for (auto [x, y] : s)
    if (!s.count({x - 1, y}) || !s.count({x + 1, y}) || !s.count({x, y - 1}) || !s.count({x, y + 1}))
      b.insert({x, y});
  return b;
}

Pixels Within(const Pixels &s, int l, int t, int r, int b) {
  Pixels w;
  for (auto [x, y] : s)
    if (x >= l && x < r && y >= t && y < b) w.insert({x, y});
  return w;
}

TEST_F(GrShape, Rectangles) {
  // The canvas is 40 x 30, so {-1, -1, 41, 31} is cut on all sides to 1200 pixels. An empty
  // rectangle inside it returns 0, while one that only touches an edge, such as left = 40, returns
  // 16.
  struct Case {
    short l, t, r, b;
    int code;
    size_t pixels;
  } cases[] = {
      {10, 10, 10, 20, 0, 0},   {0, 0, 3, 2, 0, 6},     {-5, 2, 3, 4, 1, 6},
      {38, 28, 45, 35, 12, 4},  {-1, -1, 41, 31, 15, 1200}, {40, 0, 50, 5, 16, 0},
      {-9, 0, 0, 5, 16, 0},     {0, 30, 5, 31, 16, 0},
  };
  for (const Case &c : cases) {
    Fill(0);
    EXPECT_EQ(grd_canvas_table->rect(c.l, c.t, c.r, c.b), c.code) << c.l << "," << c.t;
    EXPECT_EQ(Drawn().size(), c.pixels) << c.l << "," << c.t;
    EXPECT_EQ(Drawn(), Within(Drawn(), c.l, c.t, c.r, c.b));
  }
  Fill(0);
  EXPECT_EQ(gen_urect(0, 0, 3, 2), 0);
  EXPECT_EQ(Drawn(), (Pixels{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
}

TEST_F(GrShape, ClipRect) {
  Clip(4, 3, 20, 15);
  // Left and bottom cut together give 1 + 8 = 9: {3, 5, 10, 16} becomes {4, 5, 10, 15}. A
  // rectangle whose right edge is 4 only touches the clip and counts as outside.
  struct Case {
    short l, t, r, b;
    int code;
    short cl, ct, cr, cb;
  } cases[] = {
      {5, 5, 10, 10, 0, 5, 5, 10, 10},    {0, 5, 4, 10, 16, 0, 5, 4, 10},
      {20, 5, 30, 10, 16, 20, 5, 30, 10}, {5, 0, 10, 3, 16, 5, 0, 10, 3},
      {5, 15, 10, 20, 16, 5, 15, 10, 20}, {0, 0, 30, 30, 15, 4, 3, 20, 15},
      {3, 5, 10, 16, 9, 4, 5, 10, 15},
  };
  for (const Case &c : cases) {
    short l = c.l, t = c.t, r = c.r, b = c.b;
    EXPECT_EQ(gr_clip_rect(&l, &t, &r, &b), c.code) << c.l << "," << c.t;
    // After code 16 the coordinates are not compared, so the test promises nothing about what they
    // hold.
    if (c.code != 16) {
      EXPECT_EQ((std::array<short, 4>{l, t, r, b}), (std::array<short, 4>{c.cl, c.ct, c.cr, c.cb}));
    }
  }
}

// Each outline pixel once: under the xor fill a pixel drawn twice vanishes.
TEST_F(GrShape, BoxesDrawEachPixelOnce) {
  // An outline has 2 * (w + h) - 4 pixels, so 10 x 5 gives 26. The 1 x 1 box is the exception and
  // is expected to draw nothing.
  struct Case {
    short l, t, r, b;
    size_t pixels;
  } cases[] = {{0, 0, 4, 3, 10}, {0, 0, 2, 2, 4}, {0, 0, 1, 1, 0}, {3, 4, 13, 9, 26}};
  FillType(FILL_XOR);
  canvas_.gc.fcolor = 1;
  for (const Case &c : cases) {
    for (bool clipped : {false, true}) {
      Fill(0);
      if (clipped)
        EXPECT_EQ(gen_box(c.l, c.t, c.r, c.b), 0);
      else
        gen_ubox(c.l, c.t, c.r, c.b);
      Pixels rect;
      for (int y = c.t; y < c.b; y++)
        for (int x = c.l; x < c.r; x++) rect.insert({x, y});
      // The empty set is chosen by hand for the 1 x 1 box, since Boundary would return its single
      // pixel.
      const Pixels want = c.pixels ? Boundary(rect) : Pixels{};
      EXPECT_EQ(Drawn(), want) << c.l << "," << c.t << "," << c.r << "," << c.b;
      EXPECT_EQ(Drawn().size(), c.pixels);
    }
  }
  // The codes of the four sides, ORed: the bottom and left ones lie outside.
  Fill(0);
  // The top side is cut at the left (1) and the right side at the bottom (8). The bottom side at y
  // = 39 and the left side at x = -2 lie wholly outside (16 each).
  EXPECT_EQ(gen_box(-2, 3, 10, 40), 1 | 8 | 16);
  FillType(FILL_NORM);
}

TEST_F(GrShape, CircleRadiiFollowTheDisplay) {
  // The horizontal radius grows with w / 320, and the vertical one is that divided by the aspect.
  // At 1024 the factor 3.2 is held as 209715 / 65536, and five times that is one unit short of
  // 16.0.
  struct Case {
    short w, h;
    fix r, rx, ry;
  } cases[] = {
      {640, 480, F(10), F(20), F(20)},
      {320, 200, F(10), F(10), 546134},  // 10 / 1.2
      {1024, 768, F(5), F(16) - 1, F(16) - 1},  // the factor 3.2 truncated
  };
  for (const Case &c : cases) {
    Display(c.w, c.h);
    fix rx, ry;
    gri_circle_radii(c.r, &rx, &ry);
    EXPECT_EQ(rx, c.rx) << c.w;
    EXPECT_NEAR(ry, c.ry, 1) << c.w;
  }
  // A disk of radius 1: its vertical radius is below 1.0 at 320 x 200.
  Display(320, 200);
  Fill(0);
  EXPECT_EQ(gen_int_disk(10, 10, 1), 16);
  EXPECT_TRUE(Drawn().empty());
  Display(640, 480);
  EXPECT_EQ(grd_canvas_table->int_disk(10, 10, 1), 0);
  Pixels want;
  // Pixel 7 has its centre at 7.5, exactly 2 from 9.5, and is left out. The corner pixels are
  // about 1.41 away and stay, which makes a full 3 x 3 square.
  for (int y = 8; y <= 10; y++)
    for (int x = 8; x <= 10; x++) want.insert({x, y});
  EXPECT_EQ(Drawn(), want);  // centre (9.5, 9.5), radius 2, the rim itself excluded
  EXPECT_TRUE(StackBack());
}

struct EllipseCase {
  double x, y, rx, ry;
};
const EllipseCase kEllipses[] = {
    {20, 15, 8, 5},          {20.5, 15.5, 6, 6},  {19.3, 14.7, 1, 1},  {19.5, 14.5, 1, 9.75},
    {10.25, 8.8, 13.6, 2.2}, {3, 4, 12, 9},       {38, 28, 5, 7},      {20, 15, 1.01, 1.01},
};

TEST_F(GrShape, RasterMatchesTheReference) {
  for (const EllipseCase &e : kEllipses) {
    const fix x = F(e.x), y = F(e.y), rx = F(e.rx), ry = F(e.ry);
    grs_elipse_raster *r = gr_rasterize_fix_elipse(x, y, rx, ry);
    const Pixels want = Ellipse(x, y, rx, ry);
    if (want.empty()) {
      EXPECT_EQ(r, nullptr) << e.x << "," << e.y;
      continue;
    }
    ASSERT_NE(r, nullptr) << e.x << "," << e.y;
    Pixels got;
    // Rows run from first up to but not including end, while left and right are both inclusive.
    // Mixing the two conventions would lose or add a pixel.
    for (int row = r->first; row < r->end; row++) {
      EXPECT_LE(r->left(row), r->right(row));
      for (int col = r->left(row); col <= r->right(row); col++) got.insert({col, row});
    }
    EXPECT_EQ(got, want) << e.x << "," << e.y << " " << e.rx << "," << e.ry;
    // The caller owns the raster and must give it back to the temporary stack.
    TempFree(r);
    EXPECT_TRUE(StackBack());
  }
  // A radius below 1.0, negative ones included, yields no raster, and the check below shows that
  // nothing stays on the stack.
  EXPECT_EQ(gr_rasterize_fix_elipse(F(5), F(5), F(0.99), F(4)), nullptr);
  EXPECT_EQ(gr_rasterize_fix_elipse(F(5), F(5), F(4), F(-2)), nullptr);
  EXPECT_TRUE(StackBack());
}

// Ovals fill the raster; outlines are its rim, once per pixel; both clipped.
TEST_F(GrShape, OvalsAndOutlines) {
  Clip(2, 3, 35, 26);
  for (const EllipseCase &e : kEllipses) {
    const fix x = F(e.x), y = F(e.y), rx = F(e.rx), ry = F(e.ry);
    // The reference is left unclipped. The outline must be derived from the whole ellipse and
    // clipped afterwards, or the clip's edges would count as rim.
    const Pixels area = Ellipse(x, y, rx, ry);
    Fill(0);
    EXPECT_EQ(gen_fix_oval(x, y, rx, ry), area.empty() ? 16 : 0);
    EXPECT_EQ(Drawn(), Within(area, 2, 3, 35, 26)) << e.x << "," << e.y;
    Fill(0);
    FillType(FILL_XOR);
    // Under the xor fill with colour 1 a second visit would turn the pixel back to 0, so comparing
    // the sets also proves that each one was drawn once.
    canvas_.gc.fcolor = 1;
    EXPECT_EQ(gen_fix_elipse(x, y, rx, ry), area.empty() ? 16 : 0);
    FillType(FILL_NORM);
    EXPECT_EQ(Drawn(), Within(Boundary(area), 2, 3, 35, 26)) << e.x << "," << e.y;
    EXPECT_TRUE(StackBack());
  }
}

TEST_F(GrShape, RingsKeepTheirRims) {
  Display(640, 480);
  struct Case {
    short x, y, r1, r2;
  } cases[] = {{20, 15, 6, 3}, {20, 15, 3, 6}, {19, 14, 5, 4}, {20, 15, 4, 4}, {12, 9, 7, 1}};
  for (const Case &c : cases) {
    // An integer centre means the middle of pixel x - 1, hence the half. At 640 x 480 the radii
    // are doubled and the aspect is 1, so 6 becomes a circle of radius 12.
    const fix x = F(c.x - 0.5), y = F(c.y - 0.5);
    // The radii may come in either order, and the larger one is taken as the outer rim.
    const short ro = std::max(c.r1, c.r2), ri = std::min(c.r1, c.r2);
    const Pixels outer = Ellipse(x, y, F(2 * ro), F(2 * ro));
    const Pixels inner = ri >= 1 ? Ellipse(x, y, F(2 * ri), F(2 * ri)) : Pixels{};
    Fill(0);
    FillType(FILL_XOR);
    canvas_.gc.fcolor = 1;
    EXPECT_EQ(gen_int_ring(c.x, c.y, c.r1, c.r2), 0);
    FillType(FILL_NORM);
    const Pixels ring = Drawn();
    // The ring is bounded from both sides: no pixel outside the outer ellipse, and none missing
    // between it and the inner one.
    for (auto p : ring) EXPECT_TRUE(outer.count(p)) << p.first << "," << p.second;
    for (auto p : Within(outer, 0, 0, W, H))
      if (!inner.count(p)) {
        EXPECT_TRUE(ring.count(p)) << p.first << "," << p.second;
      }
    // The inner ellipse's end pixels on each row belong to the ring.
    for (auto [px, py] : Within(inner, 0, 0, W, H))
      if (!inner.count({px - 1, py}) || !inner.count({px + 1, py})) {
        EXPECT_TRUE(ring.count({px, py})) << px << "," << py;
      }
    // With radii closer than two the rims leave no sure hole, so the centre pixel is tested only
    // for wider rings.
    if (ro - ri >= 2) {
      EXPECT_FALSE(ring.count({c.x - 1, c.y - 1})) << "no hole";
    }
    EXPECT_TRUE(StackBack());
  }
  EXPECT_EQ(gen_fix_ring(F(5), F(5), F(0.1), F(0.2)), 16);
  EXPECT_TRUE(StackBack());
}

// Without room on the temporary stack nothing is drawn; a ring whose hole
// finds no room is a disk; the stack is given back either way.
TEST_F(GrShape, TemporaryStackRunsOut) {
  Display(640, 480);
  MemStack *ms = TempMemGetStack();
  const fix x = F(19.5), y = F(14.5);
  grs_elipse_raster *probe = gr_rasterize_fix_elipse(x, y, F(12), F(12));
  ASSERT_NE(probe, nullptr);
  // A raster takes 8 bytes plus 8 for each row. This one spans rows 3 to 25, 23 in all, and so
  // needs 192 bytes.
  const uint32_t outer_bytes = static_cast<uint32_t>(8 + 8 * (probe->end - probe->first));
  TempFree(probe);
  const uint32_t room = static_cast<uint32_t>(ms->base + ms->size - ms->top);
  // Leaves exactly enough for the outer raster, so the hole's raster is the allocation that fails.
  void *hog = TempMalloc(room - outer_bytes);
  ASSERT_NE(hog, nullptr);
  uint8_t *top = ms->top;
  Fill(0);
  EXPECT_EQ(gen_int_ring(20, 15, 6, 3), 0);
  EXPECT_EQ(Drawn(), Within(Ellipse(x, y, F(12), F(12)), 0, 0, W, H));
  EXPECT_EQ(ms->top, top);
  TempFree(hog);
  // Now 16 bytes remain, enough for a single row, so each of the shapes below fails on its first
  // raster.
  hog = TempMalloc(room - 16);
  top = ms->top;
  Fill(0);
  EXPECT_EQ(gen_fix_oval(x, y, F(5), F(5)), 16);
  EXPECT_EQ(gen_fix_elipse(x, y, F(5), F(5)), 16);
  EXPECT_EQ(gen_int_circle(20, 15, 3), 16);
  EXPECT_EQ(gen_int_ring(20, 15, 6, 3), 16);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(ms->top, top);
  TempFree(hog);
  EXPECT_TRUE(StackBack());
}

TEST_F(GrShape, NothingOutsideTheClip) {
  Display(640, 480);
  Fill(0);
  Clip(6, 5, 31, 22);
  std::mt19937 rng(3);
  // Positions reach well beyond the canvas, and the corners are not sorted, so rectangles with
  // left past right occur as well.
  std::uniform_int_distribution<int> pos(-30, 70), rad(0, 30);
  for (int n = 0; n < 150; n++) {
    const short a = short(pos(rng)), b = short(pos(rng)), c = short(pos(rng)), d = short(pos(rng));
    gen_rect(a, b, c, d);
    gen_box(a, b, c, d);
    gen_int_circle(a, b, short(rad(rng)));
    gen_int_disk(a, b, short(rad(rng)));
    gen_int_ring(a, b, short(rad(rng)), short(rad(rng)));
    gen_fix_elipse(F(a + 0.3), F(b - 0.6), F(rad(rng) + 0.5), F(rad(rng) + 1));
  }
  // The canvas is not cleared between shapes, so one pass at the end covers them all. The check
  // after it keeps the test from passing on an empty canvas.
  for (auto [x, y] : Drawn()) ASSERT_TRUE(x >= 6 && x < 31 && y >= 5 && y < 22) << x << "," << y;
  EXPECT_FALSE(Drawn().empty());
  EXPECT_TRUE(StackBack());
  // A picture of the shapes for a person to look at.
  Resize(160, 120);
  Clip(0, 0, 160, 120);
  // The display is still 640 x 480, so radii are doubled on this canvas too: the largest is 18
  // around x = 140 and stays inside the width of 160.
  for (int i = 0; i < 4; i++) {
    canvas_.gc.fcolor = 1 + i;
    gen_int_circle(short(20 + 40 * i), 20, short(3 + 2 * i));
    gen_int_disk(short(20 + 40 * i), 60, short(3 + 2 * i));
    gen_int_ring(short(20 + 40 * i), 100, short(3 + 2 * i), short(1 + i));
  }
  std::array<uint8_t, 768> pal{};
  const uint8_t colours[][3] = {{255, 255, 255}, {255, 64, 64}, {64, 255, 64}, {96, 96, 255}};
  // Fills palette entries 1 to 4, the colours used by the loop above, and leaves entry 0 black for
  // the background.
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) pal[3 * (1 + i) + k] = colours[i][k];
  write_canvas_png("2d_shapes", &canvas_, pal.data());
}

}  // namespace
