// Perspective mapping: set-up, scan shells and span loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "2d.h"
#include "persp.h"
#include "poly.h"
#include "raster.h"
#include "scale.h"
#include "test_png.h"
#include "tmap.h"
#include "tmpalloc.h"

namespace {

constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }

struct V {
  double x, y, u, v, w, i;
};

struct Poly {
  std::vector<grs_poly_vertex> v;
  std::vector<grs_poly_vertex *> p;
  explicit Poly(std::initializer_list<V> pts) {
    for (const V &q : pts) v.push_back({F(q.x), F(q.y), F(q.u), F(q.v), F(q.w), F(q.i)});
    for (auto &q : v) p.push_back(&q);
  }
  Poly(const Poly &o) : v(o.v) {
    for (auto &q : v) p.push_back(&q);
  }
  grs_poly_vertex **list() { return p.data(); }
  int n() const { return static_cast<int>(v.size()); }
};

// A flat8 canvas inside guard bytes, the library's flat8 tables, and a
// screen with a light table whose row r holds r in every entry.
class PerTest : public ::testing::Test {
 protected:
  static constexpr int W = 96, H = 72, PAD = 512;
  static constexpr uint8_t BG = 0, GUARD = 0x5A;  // texels are never 0

  void SetUp() override {
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    saved_screen_ = grd_screen;
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    mem.assign(W * H + 2 * PAD, GUARD);
    std::fill(mem.begin() + PAD, mem.end() - PAD, BG);
    gr_init_canvas(&canvas, mem.data() + PAD, BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
    ltab.resize(GRD_LTAB_ROWS * 256);
    for (size_t k = 0; k < ltab.size(); k++) ltab[k] = static_cast<uint8_t>(k / 256);
    std::memset(static_cast<void *>(&screen), 0, sizeof screen);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    tex.resize(64 * 64);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) tex[y * 64 + x] = texel(x, y);
    gr_init_bitmap(&texture, tex.data(), BMT_FLAT8, 0, 64, 64);
  }
  void TearDown() override {
    for (int k = 0; k < PAD; k++) {
      ASSERT_EQ(mem[k], GUARD) << "before the canvas, " << PAD - k;
      ASSERT_EQ(mem[PAD + W * H + k], GUARD) << "after the canvas, " << k;
    }
    gr_set_fill_type(FILL_NORM);
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_screen = saved_screen_;
    grd_canvas = nullptr;
  }

  static uint8_t texel(int x, int y) { return static_cast<uint8_t>((x + 64 * y) % 255 + 1); }
  uint8_t px(int x, int y) const { return mem[PAD + static_cast<size_t>(y) * W + x]; }
  void clear() { std::fill(mem.begin() + PAD, mem.end() - PAD, BG); }

  // One run through a family's init and span routine, rows or columns.
  grs_per_setup run(grt_per_init init, grs_bitmap *bm, fix slope, int x0, int y, int len,
                    fix u, fix v, fix du_a, fix dv_a, fix du_b = 0, fix dv_b = 0,
                    fix level = 0, fix dlevel = 0) {
    grs_per_setup ps{};
    ps.slope = slope;
    init(bm, &ps);
    EXPECT_NE(ps.span, nullptr);
    ps.u = u;
    ps.v = v;
    ps.du_a = du_a;
    ps.dv_a = dv_a;
    ps.du_b = du_b;
    ps.dv_b = dv_b;
    ps.level = level;
    ps.dlevel = dlevel;
    ps.ypos = static_cast<fix>(static_cast<uint32_t>(y) << 16);
    ps.p = ps.calc_p(x0, y);
    const int32_t r[3] = {x0, x0 + len, 0};
    ps.span(r, &ps, bm);
    return ps;
  }

  std::vector<uint8_t> mem;
  grs_canvas canvas;
  grs_screen screen;
  std::vector<uint8_t> ltab, tex;
  grs_bitmap texture;

 private:
  grs_function_table *saved_table_ = nullptr;
  grs_screen *saved_screen_ = nullptr;
};

// ---------------------------------------------------------------------------
// Arithmetic and set-up

TEST(GrPerArith, QuotientGuardAndProducts) {
  struct Case {
    fix u, w, want;
  } cases[] = {
      {F(3.0), 0x20000000, F(3.0)},                    // W = 1.0
      {F(3.0), 0x10000000, F(6.0)},                    // W = 0.5
      {F(-3.0), 0x10000000, F(-6.0)},
      {0x40000000, 0x10000001, 0x7FFFFFF8},            // just inside the guard
      {0x40000000, 0x10000000, 0x7FFFFFFF},            // |W| = |U >> 2|
      {0x40000000, -0x10000000, static_cast<fix>(0x80000001u)},
      {-0x40000000, 0x10000000, static_cast<fix>(0x80000001u)},
      {0, 0, 0x7FFFFFFF},                              // a line through the viewer
      {1, 0, 0x7FFFFFFF},
  };
  for (const Case &k : cases)
    EXPECT_EQ(gri_per_quotient(k.u, k.w), k.want) << std::hex << k.u << " / " << k.w;
  EXPECT_EQ(gri_mul29(0x20000000, F(5.5)), F(5.5));
  EXPECT_EQ(gri_mul29(0x10000000, -3), -2);  // arithmetic shift rounds down
}

TEST_F(PerTest, SetupTolerancesAndDirections) {
  struct Case {
    const char *name;
    Poly poly;
    int code;
    bool zero_slope;
  } cases[] = {
      // wmax >> 4 = 4341 >= 3932: linear.
      {"w 1.0 .. 1.06",
       Poly{{0, 0, 0, 0, 1.0, 0}, {40, 0, 63, 0, 1.0, 0}, {40, 40, 63, 63, 69468 / 65536.0, 0},
            {0, 40, 0, 63, 69468 / 65536.0, 0}},
       GRP_LINEAR, false},
      // 4382 < 4588: perspective, rows since w varies with y only.
      {"w 1.0 .. 1.07",
       Poly{{0, 0, 0, 0, 1.0, 0}, {40, 0, 63, 0, 1.0, 0}, {40, 40, 63, 63, 70124 / 65536.0, 0},
            {0, 40, 0, 63, 70124 / 65536.0, 0}},
       GRP_ROWS, true},
      {"29 x 29 with strong depth",
       Poly{{0, 0, 0, 0, 1.0, 0}, {29, 0, 63, 0, 3.0, 0}, {29, 29, 63, 63, 3.0, 0},
            {0, 29, 0, 63, 1.0, 0}},
       GRP_LINEAR, false},
      {"30 wide", Poly{{0, 0, 0, 0, 1.0, 0}, {30, 0, 63, 0, 3.0, 0}, {30, 10, 63, 63, 3.0, 0},
                       {0, 10, 0, 63, 1.0, 0}},
       GRP_COLUMNS, true},
      {"wall, w with x only",
       Poly{{0, 0, 0, 0, 1.0, 0}, {50, 0, 63, 0, 2.0, 0}, {50, 50, 63, 63, 2.0, 0},
            {0, 50, 0, 63, 1.0, 0}},
       GRP_COLUMNS, true},
      {"no spread at all",
       Poly{{5, 5, 1, 1, 1.0, 0}, {5, 5, 1, 1, 2.0, 0}, {5, 5, 1, 1, 3.0, 0}}, GRP_LINEAR,
       false},
  };
  for (Case &k : cases) {
    grs_per_setup ps{};
    EXPECT_EQ(gri_per_umap_setup(k.poly.n(), k.poly.list(), &ps), k.code) << k.name;
    if (k.zero_slope) {
      EXPECT_EQ(ps.slope, 0) << k.name;
    }
    if (k.code == GRP_ROWS) {
      EXPECT_EQ(ps.dWdx, 0) << k.name;
    }
    if (k.code == GRP_COLUMNS) {
      EXPECT_EQ(ps.dWdy, 0) << k.name;
    }
  }
  // Corners that coincide but for depth: no triangle to take gradients from.
  Poly dot{{5, 5, 1, 1, 1.0, 0}, {5, 5, 1, 1, 2.0, 0}, {5, 5, 1, 1, 3.0, 0}};
  int t[3];
  EXPECT_EQ(gri_pick_vertices(dot.n(), dot.list(), t, 2), 0u);
  EXPECT_EQ(t[0], -1);
}

TEST(GrPerSetup, PickVerticesFallsBackToScreenPositions) {
  Poly same{{0, 0, 4, 4, 1, 0}, {10, 0, 4, 4, 1, 0}, {20, 5, 4, 4, 1, 0}, {10, 30, 4, 4, 1, 0},
            {0, 12, 4, 4, 1, 0}};
  int t[3];
  // Best triple by the smallest of its three x/y distances: 0, 2, 3 has 20.
  EXPECT_EQ(gri_pick_vertices(same.n(), same.list(), t, 2), static_cast<uint32_t>(F(20)));
  EXPECT_EQ((std::array<int, 3>{t[0], t[1], t[2]}), (std::array<int, 3>{0, 2, 3}));
  Poly spread{{0, 0, 0, 0, 1, 0}, {10, 0, 8, 1, 1, 0}, {20, 5, 9, 9, 1, 0}, {10, 30, 1, 8, 1, 0}};
  // Texture spread wins over screen spread: 0, 1, 2 has min(8, 9, 8) = 8.
  EXPECT_EQ(gri_pick_vertices(spread.n(), spread.list(), t, 2), static_cast<uint32_t>(F(8)));
  EXPECT_EQ((std::array<int, 3>{t[0], t[1], t[2]}), (std::array<int, 3>{0, 1, 2}));
}

TEST_F(PerTest, TilingFlag) {
  Poly inside{{0, 0, 0, 0, 1, 0}, {10, 0, 63.9, 0, 1, 0}, {10, 10, 63.9, 63.9, 1, 0}};
  gri_check_tiling(&texture, inside.n(), inside.list());
  EXPECT_EQ(grd_no_tiling, 1);
  Poly negative = inside;
  negative.v[0].u = F(-0.5);
  gri_check_tiling(&texture, negative.n(), negative.list());
  EXPECT_EQ(grd_no_tiling, 0);
  Poly edge = inside;
  edge.v[2].v = F(64.0);
  gri_check_tiling(&texture, edge.n(), edge.list());
  EXPECT_EQ(grd_no_tiling, 0);
}

TEST_F(PerTest, StepKindsByScanAndSlope) {
  const int R = W;
  struct Case {
    grt_per_init init;
    fix slope;
    int a, b;
  } cases[] = {
      {gri_opaque_per_umap_hscan_init, F(-0.25), 1 - R, 1},
      {gri_opaque_per_umap_hscan_init, 0, 1, R + 1},
      {gri_opaque_per_umap_hscan_init, F(0.75), 1, R + 1},
      {gri_opaque_per_umap_hscan_init, F(1.0), R + 1, R + 1},
      {gri_opaque_per_umap_vscan_init, F(-1.0), R - 1, R},
      {gri_opaque_per_umap_vscan_init, F(0.5), R, R + 1},
  };
  for (const Case &k : cases) {
    grs_per_setup ps{};
    ps.slope = k.slope;
    k.init(&texture, &ps);
    EXPECT_EQ(ps.step_a, k.a) << k.slope;
    EXPECT_EQ(ps.step_b, k.b) << k.slope;
  }
}

// ---------------------------------------------------------------------------
// Span loops

TEST_F(PerTest, LoopTexelsAndWraps) {
  // u running past the right edge continues on the next texture row; the
  // tluc8 loop wraps u and v separately.
  run(gri_opaque_per_umap_hscan_init, &texture, 0, 4, 3, 2, F(63.5), F(10), F(1.0), 0);
  EXPECT_EQ(px(4, 3), texel(63, 10));
  EXPECT_EQ(px(5, 3), texel(0, 11));

  std::vector<uint8_t> ttex = tex;
  grs_bitmap tl;
  gr_init_bitmap(&tl, ttex.data(), BMT_TLUC8, BMF_TRANS, 64, 64);
  uint8_t **old_list = grd_tluc8_list;
  std::vector<uint8_t *> list(256, nullptr);
  grd_tluc8_list = list.data();
  grs_per_setup ps =
      run(gri_tluc8_trans_per_umap_hscan_init, &tl, 0, 4, 4, 2, F(63.5), F(10), F(1.0), 0);
  EXPECT_EQ(px(4, 4), texel(63, 10));
  EXPECT_EQ(px(5, 4), texel(0, 10));  // no table for the texel: written as it is
  EXPECT_EQ(ps.p, canvas.bm.bits + 4 * W + 6);
  EXPECT_EQ(ps.u, F(65.5));
  // With a table, the canvas pixel goes through it.
  std::array<uint8_t, 256> inc;
  for (int k = 0; k < 256; k++) inc[k] = static_cast<uint8_t>(k + 1);
  list[texel(3, 2)] = inc.data();
  run(gri_tluc8_trans_per_umap_hscan_init, &tl, 0, 10, 4, 1, F(3), F(2), 0, 0);
  EXPECT_EQ(px(10, 4), BG + 1);
  grd_tluc8_list = old_list;

  // v 63.9 stepping 0.2 wraps to texture row 0.
  ps = run(gri_opaque_per_umap_hscan_init, &texture, 0, 4, 5, 2, F(5), F(63.9), 0, F(0.2));
  EXPECT_EQ(px(4, 5), texel(5, 63));
  EXPECT_EQ(px(5, 5), texel(5, 0));

  // One pixel: one texel, u and v left one step on.
  ps = run(gri_opaque_per_umap_hscan_init, &texture, 0, 20, 6, 1, F(7), F(8), F(1.5), F(0.25));
  EXPECT_EQ(px(20, 6), texel(7, 8));
  EXPECT_EQ(px(21, 6), BG);
  EXPECT_EQ(ps.u, F(8.5));
  EXPECT_EQ(ps.v, F(8.25));
  EXPECT_EQ(ps.ypos, 6 << 16);
  EXPECT_EQ(ps.p, canvas.bm.bits + 6 * W + 21);
}

TEST_F(PerTest, LoopStepKindsFollowTheSlope) {
  // Slope 0.25 on rows: three kind a steps, then one kind b (down a row),
  // each kind with its own u step.
  grs_per_setup ps = run(gri_opaque_per_umap_hscan_init, &texture, F(0.25), 10, 5, 6, F(1),
                         F(1), F(1), 0, F(10), 0);
  const std::pair<int, int> at[] = {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 6}, {15, 6}};
  const int u[] = {1, 2, 3, 4, 14, 15};
  for (int k = 0; k < 6; k++) EXPECT_EQ(px(at[k].first, at[k].second), texel(u[k], 1)) << k;
  EXPECT_EQ(ps.ypos, (6 << 16) | 0x8000);
  EXPECT_EQ(ps.p, canvas.bm.bits + 6 * W + 16);
  // Columns, slope -0.5: down one row per pixel, left every second one.
  clear();
  ps = run(gri_opaque_per_umap_vscan_init, &texture, F(-0.5), 10, 30, 4, F(1), F(1), 0, F(1),
           0, F(2));
  const std::pair<int, int> col[] = {{30, 10}, {29, 11}, {29, 12}, {28, 13}};
  const int v[] = {1, 2, 4, 5};
  for (int k = 0; k < 4; k++) EXPECT_EQ(px(col[k].first, col[k].second), texel(1, v[k])) << k;
}

TEST_F(PerTest, RunAcrossTheWholeRowEndingOneRowUp) {
  // 96 pixels from (0, 10) at slope -0.01: one step up and right, then
  // right along row 9; the pixel after the run, (96, 9), has the address
  // of the first one, so the loop may only stop after a step.
  grs_per_setup ps =
      run(gri_opaque_per_umap_hscan_init, &texture, F(-0.01), 0, 10, W, F(1), F(1), 0, 0);
  EXPECT_EQ(ps.count, 0);
  EXPECT_EQ(px(0, 10), texel(1, 1));
  for (int x = 1; x < W; x++) EXPECT_EQ(px(x, 9), texel(1, 1)) << x;
  EXPECT_EQ(std::count(mem.begin() + PAD, mem.end() - PAD, texel(1, 1)), W);
}

TEST_F(PerTest, LoopMembersWrite) {
  std::array<uint8_t, 256> clut;
  for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k);
  tex[2 * 64 + 1] = 0;  // a hole at (1, 2)
  struct Case {
    const char *name;
    grt_per_init init;
    int fill;
    std::vector<int> want;  // pixels for texels (0, 2), (1, 2), (2, 2)
  } cases[] = {
      {"opaque", gri_opaque_per_umap_hscan_init, FILL_NORM, {texel(0, 2), 0, texel(2, 2)}},
      {"transparent", gri_trans_per_umap_hscan_init, FILL_NORM, {texel(0, 2), BG, texel(2, 2)}},
      {"transparent, solid", gri_trans_per_umap_hscan_init, FILL_SOLID, {0x3C, BG, 0x3C}},
      {"clut", gri_opaque_clut_per_umap_hscan_init, FILL_NORM,
       {255 - texel(0, 2), 255, 255 - texel(2, 2)}},
      {"transparent clut", gri_trans_clut_per_umap_hscan_init, FILL_NORM,
       {255 - texel(0, 2), BG, 255 - texel(2, 2)}},
  };
  for (const Case &k : cases) {
    clear();
    gr_set_fill_type(k.fill);
    grs_per_setup ps{};
    ps.clut = k.fill == FILL_SOLID ? 0x123C : reinterpret_cast<intptr_t>(clut.data());
    k.init(&texture, &ps);
    ps.du_a = F(1);
    ps.v = F(2);
    ps.p = ps.calc_p(8, 9);
    ps.ypos = 9 << 16;
    const int32_t r[3] = {8, 11, 0};
    ps.span(r, &ps, &texture);
    for (int i = 0; i < 3; i++) EXPECT_EQ(px(8 + i, 9), k.want[i]) << k.name << " " << i;
    EXPECT_EQ(px(11, 9), BG) << k.name;
  }
  gr_set_fill_type(FILL_NORM);
  // Without a clut or light table there is nothing to draw with.
  grs_per_setup none{};
  gri_opaque_clut_per_umap_hscan_init(&texture, &none);
  EXPECT_EQ(none.shell, nullptr);
  screen.ltab = nullptr;
  gri_opaque_lit_per_umap_hscan_init(&texture, &none);
  EXPECT_EQ(none.shell, nullptr);
}

TEST_F(PerTest, LitRowsAndDither) {
  // Level 300.0 reads light row 44; a level step of 0.5 changes the row
  // every second pixel.  Every kind steps u by du_a.
  grs_per_setup ps = run(gri_opaque_lit_per_umap_hscan_init, &texture, F(0.5), 0, 10, 6, F(2),
                         F(2), 0, 0, F(9), F(9), F(300), F(0.5));
  const std::pair<int, int> at[] = {{0, 10}, {1, 10}, {2, 11}, {3, 11}, {4, 12}, {5, 12}};
  const int rows[] = {44, 44, 45, 45, 46, 46};
  for (int k = 0; k < 6; k++) EXPECT_EQ(px(at[k].first, at[k].second), rows[k]) << k;
  EXPECT_EQ(ps.level, F(47));
  EXPECT_EQ(ps.u, F(2));
  // Levels wrap modulo the table's rows: 200 reads row 72.
  run(gri_opaque_lit_per_umap_hscan_init, &texture, 0, 0, 20, 1, 0, 0, 0, 0, 0, 0, F(200), 0);
  EXPECT_EQ(px(0, 20), 200 - GRD_LTAB_ROWS);

  // Dithered, rows, slope 0.25, from (10, 5): odd x + y reads row L + 64.
  clear();
  ps = run(gri_opaque_dither_per_umap_hscan_init, &texture, F(0.25), 10, 5, 6, 0, 0, 0, 0, 0,
           0, F(3), 0);
  const std::pair<int, int> d[] = {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 6}, {15, 6}};
  const int drows[] = {67, 3, 67, 3, 3, 67};
  for (int k = 0; k < 6; k++) EXPECT_EQ(px(d[k].first, d[k].second), drows[k]) << k;
  EXPECT_EQ(ps.level, F(3));  // the phase bit is gone after the run
  // Negative slope: the kind b step (one right) flips, kind a (up-right) keeps.
  clear();
  run(gri_opaque_dither_per_umap_hscan_init, &texture, F(-0.5), 10, 20, 4, 0, 0, 0, 0, 0, 0,
      F(3), 0);
  const std::pair<int, int> n[] = {{10, 20}, {11, 19}, {12, 19}, {13, 18}};
  const int nrows[] = {3, 3, 67, 67};
  for (int k = 0; k < 4; k++) EXPECT_EQ(px(n[k].first, n[k].second), nrows[k]) << k;
  // Columns, slope 0: one row down per pixel, flipping every time.
  clear();
  run(gri_opaque_dither_per_umap_vscan_init, &texture, 0, 4, 7, 3, 0, 0, 0, 0, 0, 0, F(5), 0);
  EXPECT_EQ(px(7, 4), 64 + 5);
  EXPECT_EQ(px(7, 5), 5);
  EXPECT_EQ(px(7, 6), 64 + 5);
}

// ---------------------------------------------------------------------------
// Whole polygons

// Pixels the rasteriser covers. Both scans cover them: the rows scan walks
// the same coverage transposed.
std::set<std::pair<int, int>> coverage(Poly poly) {
  std::set<std::pair<int, int>> out;
  int32_t *r = gr_rasterize(poly.list(), poly.n());
  if (!r) return out;
  for (int i = r[0]; i < r[1]; i++)
    for (int x = r[2 + 2 * (i - r[0])]; x < r[3 + 2 * (i - r[0])]; x++) out.insert({x, i});
  TempFree(r);
  return out;
}

std::vector<Poly> perspective_polygons() {
  return {
      // floor: w with y, rows at slope 0
      Poly{{10, 10, 0, 0, 0.2, 0}, {80, 10, 63, 0, 0.2, 0}, {90, 60, 63, 63, 1.0, 0},
           {2, 60, 0, 63, 1.0, 0}},
      // wall: w with x, columns
      Poly{{5, 5, 0, 0, 0.3, 0}, {90, 15, 63, 0, 1.0, 0}, {90, 55, 63, 63, 1.0, 0},
           {5, 65, 0, 63, 0.3, 0}},
      // slanted depth: rows with a positive slope
      Poly{{20, 2, 0, 0, 0.25, 5}, {70, 8, 40, 0, 0.6, 10}, {85, 66, 40, 40, 1.0, 40},
           {12, 50, 0, 40, 0.7, 20}},
      // slanted the other way: columns with a negative slope
      Poly{{3, 20, 0, 0, 1.0, 30}, {60, 3, 50, 0, 0.4, 10}, {93, 40, 50, 50, 0.2, 2},
           {40, 70, 0, 50, 0.5, 20}},
      // slope exactly 1.0 on rows: w constant along x - y
      Poly{{30, 0, 0, 0, 0.5 + 30 / 256.0, 0}, {90, 40, 63, 0, 0.5 + 50 / 256.0, 0},
           {60, 70, 63, 63, 0.5 - 10 / 256.0, 0}, {0, 30, 0, 63, 0.5 - 30 / 256.0, 0}},
  };
}

TEST_F(PerTest, PerspectiveCoverageIsTheRasterisersOnce) {
  // A tluc8 texture whose only table adds one to the canvas pixel counts
  // the writes of every pixel, through the front end, for both scans.
  std::vector<uint8_t> ones(64 * 64, 1);
  grs_bitmap tl;
  gr_init_bitmap(&tl, ones.data(), BMT_TLUC8, BMF_TRANS, 64, 64);
  std::array<uint8_t, 256> inc;
  for (int k = 0; k < 256; k++) inc[k] = static_cast<uint8_t>(k + 1);
  std::vector<uint8_t *> list(256, nullptr);
  list[1] = inc.data();
  uint8_t **old_list = grd_tluc8_list;
  grd_tluc8_list = list.data();
  int seen_rows = 0, seen_cols = 0;
  for (Poly &poly : perspective_polygons()) {
    grs_per_setup ps{};
    const int code = gri_per_umap_setup(poly.n(), poly.list(), &ps);
    ASSERT_TRUE(code == GRP_ROWS || code == GRP_COLUMNS) << code;
    (code == GRP_ROWS ? seen_rows : seen_cols)++;
    const std::vector<grs_poly_vertex> before = poly.v;
    for (grs_bitmap *bm : {&tl, &texture}) {
      clear();
      grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
      per_umap(bm, poly.n(), poly.list(), &req);
      const std::set<std::pair<int, int>> want = coverage(poly);
      ASSERT_FALSE(want.empty());
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          const bool in = want.count({x, y});
          const uint8_t p = px(x, y);
          if (bm == &tl)
            EXPECT_EQ(p, in ? BG + 1 : BG) << "slope " << ps.slope << " at " << x << "," << y;
          else
            EXPECT_EQ(p != BG, in) << "slope " << ps.slope << " at " << x << "," << y;
        }
      for (int k = 0; k < poly.n(); k++) {
        EXPECT_EQ(poly.v[k].x, before[k].x);
        EXPECT_EQ(poly.v[k].y, before[k].y);
        EXPECT_EQ(poly.p[k], &poly.v[k]);
      }
    }
  }
  EXPECT_GT(seen_rows, 0);
  EXPECT_GT(seen_cols, 0);
  grd_tluc8_list = old_list;
}

TEST_F(PerTest, RandomPolygonsCoverageAgainstTheFill) {
  // Random convex polygons with random depths: the rasteriser covers what
  // the flat fill covers; the perspective path writes each pixel of the
  // rasteriser's coverage exactly once, by rows as by columns.
  std::vector<uint8_t> ones(64 * 64, 1);
  grs_bitmap tl;
  gr_init_bitmap(&tl, ones.data(), BMT_TLUC8, BMF_TRANS, 64, 64);
  std::array<uint8_t, 256> inc;
  for (int k = 0; k < 256; k++) inc[k] = static_cast<uint8_t>(k + 1);
  std::vector<uint8_t *> list(256, nullptr);
  list[1] = inc.data();
  uint8_t **old_list = grd_tluc8_list;
  grd_tluc8_list = list.data();
  uint32_t seed = 7;
  auto rnd = [&](int m) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 10) % static_cast<uint32_t>(m));
  };
  int perspective = 0;
  for (int trial = 0; trial < 200; trial++) {
    // Corners on a circle around a random centre, clockwise on the screen.
    const double cx = 30 + rnd(36), cy = 25 + rnd(22), r = 12 + rnd(14);
    const int n = 3 + rnd(6);
    std::vector<double> ang;
    for (int k = 0; k < n; k++) ang.push_back(rnd(3600) / 3600.0 * 6.2831853);
    std::sort(ang.begin(), ang.end());
    Poly poly{};
    for (int k = 0; k < n; k++) {
      const double x = std::round((cx + r * std::cos(ang[k])) * 16) / 16;
      const double y = std::round((cy + r * std::sin(ang[k])) * 16) / 16;
      poly.v.push_back({F(x), F(y), F(rnd(64)), F(rnd(64)), F(0.1 + rnd(100) / 100.0), 0});
    }
    for (auto &q : poly.v) poly.p.push_back(&q);
    clear();
    temp_upoly(7, poly.n(), poly.list());
    const std::set<std::pair<int, int>> rows_cov = coverage(poly);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        ASSERT_EQ(px(x, y) == 7, rows_cov.count({x, y}) == 1) << trial << " at " << x << "," << y;
    grs_per_setup ps{};
    const int code = gri_per_umap_setup(poly.n(), poly.list(), &ps);
    if (code != GRP_ROWS && code != GRP_COLUMNS) continue;
    const bool in_range = code == GRP_ROWS ? ps.slope >= -0x10000 && ps.slope <= 0x10000
                                           : ps.slope >= -0x10000 && ps.slope < 0x10000;
    clear();
    grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
    per_umap(&tl, poly.n(), poly.list(), &req);
    if (!in_range) continue;
    perspective++;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        ASSERT_EQ(px(x, y), rows_cov.count({x, y}) ? 1 : 0) << trial << " at " << x << "," << y;
  }
  EXPECT_GT(perspective, 50);
  grd_tluc8_list = old_list;
}

// A floor 1 under the eye from depth 1 to 4 and 2 wide, seen through a
// 40-pixel focal length from (48, -10): a pixel (x, y) looks at depth
// Z = 64 / (y + 10) and across X = (x - 48) Z / 40.
Poly receding_floor() {
  return Poly{{38, 6, 0, 63, 0.25, 0}, {58, 6, 63, 63, 0.25, 0}, {88, 54, 63, 0, 1.0, 0},
              {8, 54, 0, 0, 1.0, 0}};
}

// Two 64 x 64 textures whose texels tell where they are: u + 1 in one,
// v + 1 in the other.
struct UvTextures {
  std::vector<uint8_t> us = std::vector<uint8_t>(64 * 64), vs = std::vector<uint8_t>(64 * 64);
  grs_bitmap ub{}, vb{};
  UvTextures() {
    for (int k = 0; k < 64 * 64; k++) {
      us[k] = static_cast<uint8_t>(k % 64 + 1);
      vs[k] = static_cast<uint8_t>(k / 64 + 1);
    }
    gr_init_bitmap(&ub, us.data(), BMT_FLAT8, 0, 64, 64);
    gr_init_bitmap(&vb, vs.data(), BMT_FLAT8, 0, 64, 64);
  }
};

TEST_F(PerTest, TexelsFollowThePerspective) {
  // The receding floor, drawn once through each texture of UvTextures.
  Poly floor = receding_floor();
  UvTextures t;
  std::vector<uint8_t> got_u, got_v;
  for (grs_bitmap *bm : {&t.ub, &t.vb}) {
    clear();
    grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
    per_umap(bm, floor.n(), floor.list(), &req);
    (bm == &t.ub ? got_u : got_v).assign(mem.begin() + PAD, mem.end() - PAD);
  }
  int checked = 0;
  for (int y = 6; y < 54; y++)
    for (int x = 0; x < W; x++) {
      if (!got_u[y * W + x]) continue;
      const double Z = 64.0 / (y + 10), X = (x - 48) * Z / 40;
      // Texels are whole parts; a line end past the texture is clamped to
      // it, which may shorten the line's steps by up to one pixel's worth.
      const double per_pixel = 31.5 * Z / 40;
      EXPECT_NEAR(got_u[y * W + x] - 1, std::floor((X + 1) * 31.5), 1.0 + per_pixel)
          << x << "," << y;
      EXPECT_NEAR(got_v[y * W + x] - 1, std::floor((Z - 1) * 21), 1.0) << x << "," << y;
      checked++;
    }
  EXPECT_GT(checked, 1500);
}

TEST_F(PerTest, FillTypes) {
  // Solid fill: an opaque texture gives the polygon in the fill colour, a
  // transparent one the fill colour where texels are not 0; clut fill: the
  // fill's clut over the texels.
  Poly poly = perspective_polygons()[0];
  const std::set<std::pair<int, int>> cov = coverage(poly);
  std::vector<uint8_t> holes = tex;
  for (size_t k = 0; k < holes.size(); k += 2) holes[k] = 0;
  grs_bitmap hb;
  gr_init_bitmap(&hb, holes.data(), BMT_FLAT8, BMF_TRANS, 64, 64);
  std::array<uint8_t, 256> cl;
  cl.fill(0x44);
  struct Case {
    const char *name;
    int fill;
    grs_bitmap *bm;
    uint8_t colour;
  } cases[] = {{"solid, opaque", FILL_SOLID, &texture, 0x33},
               {"solid, transparent", FILL_SOLID, &hb, 0x33},
               {"clut", FILL_CLUT, &texture, 0x44}};
  for (const Case &k : cases) {
    clear();
    gr_set_fill_type(k.fill);
    if (k.fill == FILL_SOLID)
      gr_set_fill_parm(0x1233);
    else
      gr_set_fill_parm(cl.data());
    temp_per_umap(k.bm, poly.n(), poly.list());
    int n = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const uint8_t p = px(x, y);
        if (!cov.count({x, y})) {
          EXPECT_EQ(p, BG) << k.name << " at " << x << "," << y;
        } else if (k.bm == &texture) {
          EXPECT_EQ(p, k.colour) << k.name << " at " << x << "," << y;
        } else {
          EXPECT_TRUE(p == k.colour || p == BG) << k.name << " at " << x << "," << y;
          n += p == k.colour;
        }
      }
    if (k.bm == &hb) {
      EXPECT_GT(n, static_cast<int>(cov.size()) / 4) << k.name;
      EXPECT_LT(n, static_cast<int>(cov.size()) * 3 / 4) << k.name;
    }
  }
  gr_set_fill_type(FILL_NORM);
}

TEST_F(PerTest, EntriesThatDrawNothing) {
  Poly poly = perspective_polygons()[2];
  struct Case {
    const char *name;
    int type, flags, op;
  } cases[] = {
      {"tluc8 without the transparent flag", BMT_TLUC8, 0, GRC_PER_HSCAN},
      {"lit transparent", BMT_FLAT8, BMF_TRANS, GRC_LIT_PER_HSCAN},
  };
  for (const Case &k : cases) {
    grs_bitmap bm;
    gr_init_bitmap(&bm, tex.data(), static_cast<uint8_t>(k.type), static_cast<uint16_t>(k.flags),
                   64, 64);
    grs_map_request req{static_cast<uint16_t>(k.op), 0, nullptr};
    per_umap(&bm, poly.n(), poly.list(), &req);
    EXPECT_EQ(std::count(mem.begin() + PAD, mem.end() - PAD, BG), W * H) << k.name;
  }
}

TEST_F(PerTest, LitShellsTakeUpTo100Corners) {
  // The 3D library hands over up to 100 corners; the lit shells keep one
  // value per corner and draw nothing for more.
  for (int n : {100, 101}) {
    Poly poly{};
    for (int k = 0; k < n; k++) {
      const double a = 6.2831853 * k / n, x = 48 + 30 * std::cos(a), y = 36 + 30 * std::sin(a);
      poly.v.push_back({F(x), F(y), F(x / 2), F(y / 2), F(0.2 + y / 80), F(3 + k % 2 * 8)});
    }
    for (auto &q : poly.v) poly.p.push_back(&q);
    clear();
    temp_lit_per_umap(&texture, poly.n(), poly.list());
    const long drawn = W * H - std::count(mem.begin() + PAD, mem.end() - PAD, BG);
    if (n <= GRD_Y_PRIME) {
      EXPECT_GT(drawn, 2000) << n;
    } else {
      EXPECT_EQ(drawn, 0) << n;
    }
  }
}

TEST_F(PerTest, LitPolygonLevelsAcrossChunks) {
  // Levels interpolate across the polygon: rows near the dark corner read
  // low rows of the light table, near the bright one high rows, and every
  // covered pixel is written.
  for (Poly &poly : perspective_polygons()) {
    clear();
    grs_map_request req{GRC_LIT_PER_HSCAN, 0, nullptr};
    per_umap(&texture, poly.n(), poly.list(), &req);
    const std::set<std::pair<int, int>> want = coverage(poly);
    fix imin = poly.v[0].i, imax = imin;
    for (auto &q : poly.v) {
      imin = std::min(imin, q.i);
      imax = std::max(imax, q.i);
    }
    for (auto [x, y] : want) {
      EXPECT_GE(px(x, y), (imin >> 16) - 1) << x << "," << y;
      EXPECT_LE(px(x, y), (imax >> 16) + 1) << x << "," << y;
    }
  }
}

TEST_F(PerTest, DitherSwitchTakesTheCheckerboardInits) {
  // Switched on, the lit entries draw light rows L + 64 on odd pixels
  // (x + y), in both scan directions; switched back, plain rows.
  for (int d = 0; d < 2; d++)
    for (Poly poly : {perspective_polygons()[0], perspective_polygons()[1]}) {
      for (int k = 0; k < poly.n(); k++) poly.v[k].i = F(3 + k % 2 * 2);  // 3.0 .. 5.0
      clear();
      if (d) gr_enable_dither();
      temp_lit_per_umap(&texture, poly.n(), poly.list());
      if (d) gr_disable_dither();
      int drawn = 0;
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          const uint8_t p = px(x, y);
          if (p == BG) continue;
          drawn++;
          EXPECT_EQ(p >= 64, d && ((x + y) & 1)) << d << " at " << x << "," << y;
          EXPECT_GE(p & 63, 3) << d << " at " << x << "," << y;
          EXPECT_LE(p & 63, 5) << d << " at " << x << "," << y;
        }
      EXPECT_GT(drawn, 1000);
    }
}

TEST_F(PerTest, ClippedPolygonsStayInsideTheCanvas) {
  // Polygons hanging over every edge, through the clipper: the guard
  // bytes around the canvas stay as they were (checked in TearDown).
  for (Poly poly : perspective_polygons())
    for (int dx : {-60, 60})
      for (int dy : {-50, 50}) {
        for (auto &q : poly.v) {
          q.x += F(dx);
          q.y += F(dy);
        }
        grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
        per_map(&texture, poly.n(), poly.list(), &req);
        for (auto &q : poly.v) {
          q.x -= F(dx);
          q.y -= F(dy);
        }
      }
}

TEST_F(PerTest, ClippedPolygonShowsTheUnclippedTexels) {
  // The receding floor, once whole and once through the clipper on every
  // side: inside the clip rectangle both show the same texels (up to the
  // rounding of a line's ends).  Clipping with u and v linear on the screen
  // moves the far edge's v by some 18 texels.
  Poly floor = receding_floor();
  UvTextures t;
  const std::vector<grs_poly_vertex> before = floor.v;
  const short L = 20, T = 15, R = 75, B = 45;
  int checked = 0;
  for (grs_bitmap *bm : {&t.ub, &t.vb}) {
    grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
    clear();
    per_umap(bm, floor.n(), floor.list(), &req);
    const std::vector<uint8_t> whole(mem.begin() + PAD, mem.end() - PAD);
    clear();
    gr_set_cliprect(L, T, R, B);
    EXPECT_EQ(per_map(bm, floor.n(), floor.list(), &req), 0);
    gr_set_cliprect(0, 0, W, H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const uint8_t got = px(x, y);
        if (x < L || x >= R || y < T || y >= B) {
          ASSERT_EQ(got, BG) << x << "," << y;
          continue;
        }
        const uint8_t want = whole[y * W + x];
        ASSERT_EQ(got != BG, want != BG) << x << "," << y;
        if (want == BG) continue;
        EXPECT_NEAR(got, want, 1.0) << (bm == &t.ub ? "u" : "v") << " at " << x << "," << y;
        checked++;
      }
  }
  EXPECT_GT(checked, 2 * 1000);
  for (int k = 0; k < floor.n(); k++) {
    EXPECT_EQ(floor.v[k].u, before[k].u);
    EXPECT_EQ(floor.v[k].v, before[k].v);
  }
}

TEST(GrPerChunks, WidePolygonInSeveralChunks) {
  // Constant-depth lines of slope 0.99 across a 1700-pixel-wide strip:
  // nearly every column opens a run, more than one 32 KB chunk holds.
  // Every pixel is still written once, and the side walkers' light levels
  // run on across a chunk's end.
  constexpr int W = 1700, H = 48;
  std::vector<uint8_t> mem(W * H, 0);
  grs_canvas c;
  grs_function_table *saved = grd_function_table_list[BMT_FLAT8];
  grs_screen *saved_screen = grd_screen;
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, W, H);
  gr_set_canvas(&c);
  std::vector<uint8_t> ltab(GRD_LTAB_ROWS * 256);
  for (size_t k = 0; k < ltab.size(); k++) ltab[k] = static_cast<uint8_t>(k / 256);
  grs_screen screen;
  std::memset(static_cast<void *>(&screen), 0, sizeof screen);
  screen.ltab = ltab.data();
  grd_screen = &screen;
  std::vector<uint8_t> ones(64 * 64, 1);
  grs_bitmap tl, flat;
  gr_init_bitmap(&tl, ones.data(), BMT_TLUC8, BMF_TRANS, 64, 64);
  gr_init_bitmap(&flat, ones.data(), BMT_FLAT8, 0, 64, 64);
  std::array<uint8_t, 256> inc;
  for (int k = 0; k < 256; k++) inc[k] = static_cast<uint8_t>(k + 1);
  std::vector<uint8_t *> list(256, nullptr);
  list[1] = inc.data();
  uint8_t **old_list = grd_tluc8_list;
  grd_tluc8_list = list.data();

  auto w = [](double x, double y) { return 0.2 + 0.8 * (y - 0.99 * x + 1683) / 1727; };
  Poly strip{{0, 4, 0, 0, w(0, 4), 0},
             {1699, 4, 63, 0, w(1699, 4), 100},
             {1699, 44, 63, 63, w(1699, 44), 100},
             {0, 44, 0, 63, w(0, 44), 0}};
  grs_per_setup ps{};
  ASSERT_EQ(gri_per_umap_setup(strip.n(), strip.list(), &ps), GRP_ROWS);
  EXPECT_GT(ps.slope, F(0.95));
  EXPECT_LT(ps.slope, F(1.0));
  Poly flipped = strip;
  gri_flip_vertex_list(flipped.n(), flipped.list());
  int32_t *r = gr_rasterize(flipped.list(), flipped.n());
  ASSERT_NE(r, nullptr);
  std::set<std::pair<int, int>> want;
  for (int i = r[0]; i < r[1]; i++)
    for (int y = r[2 + 2 * (i - r[0])]; y < r[3 + 2 * (i - r[0])]; y++) want.insert({i, y});
  gr_skew_raster(r, ps.slope);
  int32_t *rest = r;
  int chunks = 0;
  while (rest) {
    int32_t *chunk = gr_flip_raster(&rest);
    ASSERT_NE(chunk, nullptr);
    chunks++;
    TempFree(chunk);
  }
  TempFree(r);
  EXPECT_GE(chunks, 2);

  grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
  per_umap(&tl, strip.n(), strip.list(), &req);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      ASSERT_EQ(mem[y * W + x], want.count({x, y}) ? 1 : 0) << x << "," << y;

  std::fill(mem.begin(), mem.end(), 255);
  temp_lit_per_umap(&flat, strip.n(), strip.list());
  // Lines start on the top side: its pixels carry the side's level in
  // every chunk.  (A line that two chunks share starts its level again in
  // the second, so inside the strip the level is only bounded.)
  for (int x = 0; x < W - 1; x++) ASSERT_NEAR(mem[4 * W + x], 100.0 * x / 1699, 1.5) << x;
  for (auto [x, y] : want) ASSERT_LE(mem[y * W + x], 100) << x << "," << y;
  grd_tluc8_list = old_list;
  grd_screen = saved_screen;
  grd_function_table_list[BMT_FLAT8] = saved;
  grd_canvas = nullptr;
}

TEST_F(PerTest, MagnifiedSmallTextureArea) {
  uint8_t *old_blend = grd_blend, *old_half = grd_half_blend;
  const int old_levels = grd_log_blend_levels;
  grd_blend = static_cast<uint8_t *>(gr_malloc(3 * 65536));
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 256; a++)
      for (int c = 0; c < 256; c++)
        grd_blend[k * 65536 + a * 256 + c] = static_cast<uint8_t>(a + (c - a) * (k + 1) / 4);
  grd_half_blend = grd_blend + 65536;
  grd_log_blend_levels = 2;
  ASSERT_EQ(gr_init_blend_double(), 0);
  // u over texels 10.2 .. 12.9, v over 3.0 .. 5.5: the 4 x 4 area at (10, 3).
  Poly poly{{0, 0, 10.2, 3.0, 0.3, 0}, {90, 0, 12.9, 3.0, 0.3, 0},
            {90, 70, 12.9, 5.5, 1.0, 0}, {0, 70, 10.2, 5.5, 1.0, 0}};
  const std::vector<grs_poly_vertex> before = poly.v;
  grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
  per_umap(&texture, poly.n(), poly.list(), &req);
  for (int k = 0; k < poly.n(); k++) {
    EXPECT_EQ(poly.v[k].u, before[k].u) << k;
    EXPECT_EQ(poly.v[k].v, before[k].v) << k;
  }
  // Every pixel is drawn from the blended magnification of that area.
  std::set<int> area;
  for (int y = 3; y < 7; y++)
    for (int x = 10; x < 14; x++) area.insert(texel(x, y));
  int lo = *area.begin(), hi = *area.rbegin();
  for (int y = 0; y < 70; y++)
    for (int x = 0; x < 90; x++) {
      EXPECT_GE(px(x, y), lo - 1) << x << "," << y;
      EXPECT_LE(px(x, y), hi + 1) << x << "," << y;
    }
  // Tiled coordinates, whole textures away, draw the same picture, from
  // either magnifier (extents under 4, and under 8).
  for (double eu : {2.7, 6.5}) {
    auto picture = [&](int du, int dv) {
      clear();
      Poly p{{0, 0, 10.2, 3.0, 0.3, 0}, {90, 0, 10.2 + eu, 3.0, 0.3, 0},
             {90, 70, 10.2 + eu, 5.5, 1.0, 0}, {0, 70, 10.2, 5.5, 1.0, 0}};
      for (grs_poly_vertex &q : p.v) {
        q.u += du * 65536;
        q.v += dv * 65536;
      }
      per_umap(&texture, p.n(), p.list(), &req);
      return std::vector<uint8_t>(mem.begin() + PAD, mem.end() - PAD);
    };
    const std::vector<uint8_t> want = picture(0, 0);
    for (auto [du, dv] : {std::pair{64, 0}, {-64, 0}, {0, 128}, {-192, -64}})
      EXPECT_EQ(picture(du, dv), want) << eu << ": " << du << "," << dv;
  }
  gr_close_blend_double();
  grd_blend = old_blend;
  grd_half_blend = old_half;
  grd_log_blend_levels = old_levels;
}

TEST(GrPerPicture, FloorRecedingToTheHorizon) {
  // A checkered floor from the bottom of a 160 x 100 screen to just under
  // a horizon at row 20: the squares shrink toward the horizon.
  constexpr int W = 160, H = 100;
  std::vector<uint8_t> mem(W * H, 0);
  grs_canvas c;
  grs_function_table *saved = grd_function_table_list[BMT_FLAT8];
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, W, H);
  gr_set_canvas(&c);
  std::vector<uint8_t> tex(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) tex[y * 64 + x] = ((x / 8 + y / 8) & 1) ? 15 : 1;
  grs_bitmap bm;
  gr_init_bitmap(&bm, tex.data(), BMT_FLAT8, 0, 64, 64);
  // Ground points at depth z project to row 20 + 80 / z; w = 1 / z.
  const double zn = 1.0, zf = 16.0;
  auto row = [](double z) { return 20 + 80 / z; };
  auto col = [](double x, double z) { return 80 + 80 * x / z; };
  Poly floor{{col(-8, zf), row(zf), 0, 0, 1 / zf, 0},
             {col(8, zf), row(zf), 64 * 16, 0, 1 / zf, 0},
             {col(8, zn), row(zn) - 0.01, 64 * 16, 64 * 15, 1 / zn, 0},
             {col(-8, zn), row(zn) - 0.01, 0, 64 * 15, 1 / zn, 0}};
  for (auto &q : floor.v) q.w <<= 8;  // w well inside 16.16
  grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
  per_map(&bm, floor.n(), floor.list(), &req);
  // A grey ramp, so the two checker colours show in the picture.
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; i++) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i < 16 ? i * 17 : 255);
  ASSERT_TRUE(write_canvas_png("2d_persp_floor", &c, pal.data()));
  // Colour changes along a row: few near the viewer, many near the horizon.
  auto changes = [&](int y) {
    int n = 0;
    for (int x = 1; x < W; x++) n += mem[y * W + x] != mem[y * W + x - 1];
    return n;
  };
  EXPECT_GT(changes(26), 2 * changes(95));
  for (int y = 0; y < 25; y++)
    for (int x = 0; x < W; x++) ASSERT_EQ(mem[y * W + x], 0) << x << "," << y;
  grd_function_table_list[BMT_FLAT8] = saved;
  grd_canvas = nullptr;
}

}  // namespace
