// The polygon shells and their protocol, the clipper, the linear entries'
// choice of path, gradients, the clut shortcut and scale clipping.
#include <string>
#include <vector>

#include "fix.h"
#include "mapfix.h"
#include "tmpalloc.h"

namespace {

// A family that records what the shell hands it.
struct recorder {
  // The log and the base are static because the function table takes plain function pointers,
  // which carry no object. A test sets names_base before it draws.
  static inline std::vector<std::string> log;
  static inline grs_poly_vertex *names_base = nullptr;

  // Turns a vertex's place in the test's array into a letter, so the shell must pass pointers to
  // the original vertices and not to copies.
  static char name(const grs_poly_vertex *v) {
    return static_cast<char>('A' + (v - names_base));
  }
  static void init(grs_map_state *ms, grs_poly_vertex **) {
    // The count is not yet a number of rows here: the tests expect 159, or 160 with BMF_TRANS,
    // while the loop is later given the height of its band.
    log.push_back("init k=" + std::to_string(ms->count) + " row=" + std::to_string(ms->row));
    ms->loop = loop;
    ms->left_edge = ms->right_edge = edge;
  }
  static void edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
    log.push_back(std::string(side ? "left " : "right ") + name(*start) + name(*end));
    // The real edge setup still runs, so the shell carries on with a properly filled state.
    gri_x_edge(ms, end, start, side);
  }
  static int loop(grs_map_state *ms) {
    log.push_back("loop " + std::to_string(ms->count));
    // After a zero the shell goes on to the next band, as the two loops of the triangle test show.
    return 0;
  }
  static void lin_init(grs_bitmap *, int n, grs_poly_vertex **vpl, uint8_t *clut) {
    std::string s = "tri";
    for (int k = 0; k < n; k++) s += name(vpl[k]);
    if (clut) s += " clut";
    log.push_back(s);
  }
};

struct clut_probe {
  // Starts at -1 so that an init that was not called can be told from one that got a null clut,
  // which reads 0.
  static inline intptr_t seen = -1;
  static void init(grs_map_state *ms, grs_poly_vertex **) { seen = ms->clut; }
};

struct lin_probe {
  static inline const uint8_t *clut = nullptr;
  static inline int calls = 0;
  static void init(grs_bitmap *, int, grs_poly_vertex **, uint8_t *c) {
    clut = c;
    calls++;
  }
};

class Shell : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    // The tests overwrite slots of the global table, so a full copy is taken here and put back in
    // TearDown.
    saved_ = pelor_aligned_flat8_function_table;
    recorder::log.clear();
  }
  void TearDown() override {
    pelor_aligned_flat8_function_table = saved_;
    grd_bilin_always = 0;
    MapTest::TearDown();
  }
  // Returns a reference into the live table: what a test stores through it is what the shell
  // calls.
  grs_function_column &col(int fill) {
    return pelor_aligned_flat8_function_table.fill[fill].col[BMT_FLAT8];
  }
  void record_scan_ops() {
    for (int f = 0; f < FILL_TYPES; f++)
      for (auto &i : col(f).lin_init) i = recorder::init;
  }
  grs_function_table saved_;
};

TEST_F(Shell, SquareSidesFromEitherStart) {
  record_scan_ops();
  texture t(8, 8, [](int, int) { return 1; });
  for (int start : {0, 1}) {
    vlist p{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
    recorder::names_base = p.v.data();
    // Rotates the pointers and not the vertices, so the letters stay put. Both orders must give
    // the same sides, A down to D on the left and B down to C on the right.
    std::rotate(p.p.begin(), p.p.begin() + start, p.p.end());
    recorder::log.clear();
    grs_map_request req{GRC_LIN, 0, nullptr};
    h_umap(&t.bm, p.n(), p.list(), &req);
    EXPECT_EQ(recorder::log,
              (std::vector<std::string>{"init k=159 row=0", "left AD", "right BC", "loop 10"}))
        << "start " << start;
  }
}

TEST_F(Shell, TriangleInTwoBands) {
  record_scan_ops();
  texture t(8, 8, [](int, int) { return 1; });
  // A row belongs to a band from the ceiling of its top y up to the ceiling of its bottom y. AC
  // covers rows 2 to 9, which is 8 rows, and CB covers 10 to 19. AB spans both bands, so the right
  // edge is set up once.
  vlist p{vtx(10, 2), vtx(20, 20), vtx(2, 9.5)};
  recorder::names_base = p.v.data();
  grs_map_request req{GRC_LIN, 0, nullptr};
  t.bm.flags = BMF_TRANS;
  h_umap(&t.bm, p.n(), p.list(), &req);
  EXPECT_EQ(recorder::log, (std::vector<std::string>{"init k=160 row=2", "left AC", "right AB",
                                                     "loop 8", "left CB", "loop 10"}));
}

TEST_F(Shell, FlatPolygonAndMissingInitDrawNothing) {
  texture t(8, 8, [](int, int) { return 1; });
  // All three y values round up to 4, so the polygon covers no row and not even the init is
  // called.
  vlist flat{vtx(0, 3.5), vtx(10, 3.2), vtx(5, 3.9)};
  grs_map_request req{GRC_LIN, 0, nullptr};
  record_scan_ops();
  h_umap(&t.bm, flat.n(), flat.list(), &req);
  EXPECT_TRUE(recorder::log.empty());
  // An op with gr_null in its slot: the shell stops at the first band.
  vlist sq{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
  req.op = GRC_FLOOR;
  h_umap(&t.bm, sq.n(), sq.list(), &req);
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(Shell, ClutChoice) {
  using probe = clut_probe;
  for (int f = 0; f < FILL_TYPES; f++) col(f).lin_init[4] = probe::init;
  texture t(8, 8, [](int, int) { return 1; });
  vlist p{vtx(0, 0), vtx(4, 0), vtx(4, 4)};
  // Only the addresses of these tables are compared, so they are left unfilled.
  uint8_t given[256], dflt[256], fill[256];
  screen.clut = dflt;
  struct row {
    int fill_type;
    uint8_t *req_clut;
    const uint8_t *want;
  } cases[] = {{FILL_NORM, given, given}, {FILL_NORM, nullptr, dflt}, {FILL_CLUT, given, fill}};
  for (const row &r : cases) {
    gr_set_fill_type(r.fill_type);
    gr_set_fill_parm(fill);
    grs_map_request req{GRC_CLUT_LIN, GRM_CLUT, r.req_clut};
    probe::seen = -1;
    h_umap(&t.bm, p.n(), p.list(), &req);
    EXPECT_EQ(probe::seen, reinterpret_cast<intptr_t>(r.want)) << r.fill_type;
  }
}

// ---------------------------------------------------------------------------
// Clipper

class Clip : public MapTest {
 protected:
  // The fixture owns the clipped list and frees it on the next call or in TearDown, so out_ must
  // not be kept across two calls. With four fields u and v are interpolated; six are needed for i.
  int clip(vlist &p, int fields = 4) {
    if (out_) TempFree(out_);
    out_ = nullptr;
    return gr_clip_poly(p.n(), fields, p.list(), &out_);
  }
  void TearDown() override {
    if (out_) TempFree(out_);
    MapTest::TearDown();
  }
  bool all_inside(int m) const {
    const grs_clip &k = canvas.gc.clip;
    // The bounds are inclusive, since a cut vertex lies exactly on the clip edge. With m = 0 the
    // list is not touched.
    for (int j = 0; j < m; j++)
      if (out_[j]->x < k.left || out_[j]->x > k.right || out_[j]->y < k.top || out_[j]->y > k.bot)
        return false;
    return true;
  }
  grs_poly_vertex **out_ = nullptr;
};

TEST_F(Clip, Cases) {
  gr_set_cliprect(10, 10, 50, 40);
  // The diamond loses each of its 4 corners and gets two cut points for each, 8 in all. A triangle
  // can gain one corner per side, 3 + 4 = 7. A coordinate of 8192.0 in size drops the whole
  // polygon even though part of it is in view, while 8191.99 is still clipped.
  struct row {
    const char *name;
    std::vector<grs_poly_vertex> v;
    int want;
  } cases[] = {
      {"inside", {vtx(20, 20), vtx(30, 20), vtx(25, 30)}, 3},
      {"wholly left", {vtx(0, 20), vtx(5, 20), vtx(5, 30)}, 0},
      {"wholly below", {vtx(20, 41), vtx(30, 41), vtx(25, 45)}, 0},
      {"diamond over all sides", {vtx(30, -5), vtx(65, 25), vtx(30, 55), vtx(-5, 25)}, 8},
      {"triangle with seven corners", {vtx(3, 1), vtx(70, 22), vtx(28, 48)}, 7},
      {"x at 8191.99", {vtx(20, 20), vtx(8191.99, 20), vtx(25, 30)}, 4},
      {"x at 8192.0", {vtx(20, 20), vtx(8192.0, 20), vtx(25, 30)}, 0},
      {"y at -8192.0", {vtx(20, 20), vtx(30, -8192.0), vtx(25, 30)}, 0},
  };
  for (row &r : cases) {
    vlist p(r.v);
    const int m = clip(p);
    EXPECT_EQ(m, r.want) << r.name;
    EXPECT_TRUE(all_inside(m)) << r.name;
  }
}

TEST_F(Clip, BoundaryVertexIsEmittedTwice) {
  gr_set_cliprect(10, 10, 50, 40);
  // The third vertex lies on the left edge and the fourth beyond it. The third is emitted once as
  // an inside vertex and again as the point where the side to the fourth crosses the edge.
  vlist p{vtx(30, 20), vtx(30, 30), vtx(10, 30), vtx(0, 20)};
  const int m = clip(p);
  int at = 0;
  for (int j = 0; j < m; j++) at += out_[j]->x == fx(10) && out_[j]->y == fx(30);
  EXPECT_EQ(at, 2);
}

TEST_F(Clip, CrossingCarriesFieldsFromTheGreaterX) {
  gr_set_cliprect(10, 0, 50, 40);
  // The cut at x = 10 falls halfway along sides that run from x = 0 to 20, so u, going from 0 to
  // 8, must be 4 there, and i, going from 0 to 4, must be 2.
  vlist p{vtx(0, 0, 0, 0, 0), vtx(20, 0, 8, 0, 4), vtx(20, 10, 8, 0, 4), vtx(0, 10, 0, 0, 0)};
  const int m4 = clip(p, 4);
  ASSERT_EQ(m4, 4);
  bool found = false;
  for (int j = 0; j < m4; j++)
    if (out_[j]->x == fx(10)) {
      EXPECT_EQ(out_[j]->u, fx(4));
      EXPECT_EQ(out_[j]->i, 0) << "i is not carried with four fields";
      found = true;
    }
  EXPECT_TRUE(found);
  // This second call frees the first list, so the vertices are looked up again in the new one.
  ASSERT_EQ(clip(p, 6), 4);
  for (int j = 0; j < 4; j++)
    if (out_[j]->x == fx(10)) {
      EXPECT_EQ(out_[j]->i, fx(2));
    }
}

// Negative overflow saturates to 0x80000001, the mirror of 0x7FFFFFFF, yet an exact quotient of
// INT32_MIN is returned as it is. The plain numbers are raw units: -7 * 3 / 4 is -5.25 and gives
// -5.
TEST(FixMulDiv, ExactWhenTheQuotientFitsSaturatedOtherwise) {
  struct row {
    fix a, b, c, want;
  } cases[] = {
      {fx(3), fx(4), fx(2), fx(6)},
      {fx(-3), fx(4), fx(2), fx(-6)},
      {7, 3, 2, 10},                              // truncated
      {-7, 3, 4, -5},                             // toward zero
      // Small results whose divisor is near the product's size.
      {-3, 5, 3, -5},
      {-5, 1, 3, -1},
      {-1, 1, 2, 0},
      {-5, 1, 4, -1},
      {5, 1, 2, 2},
      // A divisor of +-1 is the product itself when it fits.
      {7, 3, 1, 21},
      {7, 3, -1, -21},
      {-0x4000, 0x20000, 1, INT32_MIN},           // the most negative fits
      {0x7FFFFFFF, -1, -1, 0x7FFFFFFF},
      // Results that do not fit, and a zero divisor, saturate by sign.
      {0x10000, 0x8000, 1, 0x7FFFFFFF},           // 2^31, one past the top
      {0x40000000, 0x40000000, 1, 0x7FFFFFFF},
      {-0x40000000, 0x40000000, 1, static_cast<fix>(0x80000001)},
      {0x40000000, 0x40000000, -3, static_cast<fix>(0x80000001)},
      {-0x40000000, 0x40000000, -3, 0x7FFFFFFF},
      {5, 1, 0, 0x7FFFFFFF},
      {-5, 1, 0, static_cast<fix>(0x80000001)},
  };
  for (const row &r : cases)
    EXPECT_EQ(fix_mul_div(r.a, r.b, r.c), r.want) << r.a << " * " << r.b << " / " << r.c;
}

// ---------------------------------------------------------------------------
// Linear entries

class Linear : public Shell {
 protected:
  // Fills the slots for the triangle path, where record_scan_ops fills those for the scanline
  // path; the form of the log entries then tells which one an entry took.
  void record_true_lin() {
    for (int f = 0; f < FILL_TYPES; f++)
      for (auto &i : col(f).true_lin_init) i = recorder::lin_init;
  }
};

TEST_F(Linear, FanOfTriangles) {
  record_true_lin();
  texture t(64, 64, [](int, int) { return 1; });
  vlist p{vtx(10, 0), vtx(20, 5), vtx(20, 15), vtx(10, 20), vtx(0, 10)};
  recorder::names_base = p.v.data();
  temp_lin_umap(&t.bm, p.n(), p.list());
  // Five corners make 5 - 2 = 3 triangles, all sharing the first vertex and keeping the order of
  // the list.
  EXPECT_EQ(recorder::log, (std::vector<std::string>{"triABC", "triACD", "triADE"}));
}

TEST_F(Linear, ScanlinePathWhenAskedOrRowsNotPowerOfTwo) {
  record_true_lin();
  record_scan_ops();
  vlist p{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
  recorder::names_base = p.v.data();
  texture t64(64, 64, [](int, int) { return 1; });
  grd_bilin_always = 1;
  temp_lin_umap(&t64.bm, p.n(), p.list());
  EXPECT_EQ(recorder::log.front(), "init k=159 row=0");
  grd_bilin_always = 0;

  // With 48 texels a row neither recorded path is reached under FILL_NORM, by the plain entry or
  // the lit one. The same polygon under FILL_CLUT does reach the scanline init.
  texture t48(48, 48, [](int, int) { return 1; });
  recorder::log.clear();
  temp_lin_umap(&t48.bm, p.n(), p.list());
  vlist lit{vtx(0, 0, 0, 0, 0), vtx(10, 0, 0, 0, 4), vtx(10, 10, 0, 0, 4), vtx(0, 10, 0, 0, 0)};
  temp_lit_lin_umap(&t48.bm, lit.n(), lit.list());
  EXPECT_TRUE(recorder::log.empty());
  gr_set_fill_type(FILL_CLUT);
  temp_lin_umap(&t48.bm, p.n(), p.list());
  // Checked first because front() on an empty vector is undefined.
  ASSERT_FALSE(recorder::log.empty());
  EXPECT_EQ(recorder::log.front(), "init k=159 row=0");
}

TEST_F(Linear, OpaqueTextureOnScanlinePathDrawsNothingWithTheGameTable) {
  texture t(64, 64, [](int, int) { return 1; });
  vlist p{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
  // No recorder is installed here, so the call goes to whatever the table itself holds for an
  // opaque texture on this path.
  grd_bilin_always = 1;
  temp_lin_umap(&t.bm, p.n(), p.list());
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(Linear, LitShortcutThroughALightRow) {
  using probe = lin_probe;
  // The true-linear slots are counted from GRC_TRUE_LIN, hence the difference.
  col(FILL_NORM).true_lin_init[GRC_CLUT_TRUE_LIN - GRC_TRUE_LIN] = probe::init;
  texture t(64, 64, [](int, int) { return 1; });
  // The levels spread over 1.9, which is close enough to draw with one light row as a clut. That
  // is row 10, the lowest level, and not the average of about 11. A spread of exactly 2.0 is
  // refused below, and so is an empty list.
  vlist close{vtx(0, 0, 0, 0, 10.0), vtx(10, 0, 0, 0, 11.5), vtx(0, 10, 0, 0, 11.9)};
  EXPECT_EQ(gr_check_clut_lit(close.n(), close.list()), ltab.data() + 10 * 256);
  temp_lit_lin_umap(&t.bm, close.n(), close.list());
  EXPECT_EQ(probe::calls, 1);
  EXPECT_EQ(probe::clut, ltab.data() + 10 * 256);
  vlist wide{vtx(0, 0, 0, 0, 10.0), vtx(10, 0, 0, 0, 12.0), vtx(0, 10, 0, 0, 10.0)};
  EXPECT_EQ(gr_check_clut_lit(wide.n(), wide.list()), nullptr);
  EXPECT_EQ(gr_check_clut_lit(0, wide.list()), nullptr);
}

TEST(TmapSettings, Tolerances) {
  // The flat8 tolerances come out 8 lower than the values given: 12 and 13 become 4 and 5, and
  // further down 15 and 9 become 7 and 1.
  gr_set_per_tol(12, 13);
  EXPECT_EQ(flat8_per_ltol, 4);
  EXPECT_EQ(flat8_per_wftol, 5);
  gr_set_per_detail_level(0);
  EXPECT_EQ(flat8_per_ltol, 0);
  EXPECT_EQ(gr_clut_lit_tol, 4 * FIX_UNIT);
  gr_set_per_detail_level_param(15, 9, 7, 1);
  gr_set_per_detail_level(1);
  EXPECT_EQ(flat8_per_ltol, 7);
  EXPECT_EQ(flat8_per_wftol, 1);
  EXPECT_EQ(gr_clut_lit_tol, 7);
  // The last argument names the level being changed, here 1, so level 2 keeps its own values.
  gr_set_per_detail_level_param(3, 4, 2 * FIX_UNIT, 1);
  gr_set_per_detail_level(2);
  EXPECT_EQ(flat8_per_ltol, 4);
  EXPECT_EQ(gr_clut_lit_tol, 0);
  gr_set_per_tol(4, 5);
  // The tolerance is a global that outlives this test. LitShortcutThroughALightRow accepts a
  // spread of 1.9 and refuses 2.0, so it would fail with the 0 left by level 2.
  gr_set_clut_lit_tol(2 * FIX_UNIT);
}

TEST_F(Linear, Gradients) {
  grs_map_state ms{};
  // After the call ms.left holds the change per pixel in x and ms.right the change per pixel in y:
  // u gains 10 over 10 pixels across, v gains 20 over 10 rows.
  vlist p{vtx(0, 0, 0, 0), vtx(10, 0, 10, 0), vtx(0, 10, 0, 20)};
  gr_calc_uv_deltas(&ms, p.list());
  EXPECT_EQ(ms.left.du, fx(1));
  EXPECT_EQ(ms.left.dv, 0);
  EXPECT_EQ(ms.right.du, 0);
  EXPECT_EQ(ms.right.dv, fx(2));
  vlist q{vtx(0, 0, 0, 0), vtx(8, 4, 4, 8), vtx(-4, 8, 10, 2)};
  gr_calc_uv_deltas(&ms, q.list());
  // The plane through the three points: u = -0.1 x + 1.2 y.
  const double det = 8.0 * 8 - 4.0 * -4;
  EXPECT_NEAR(ms.left.du / 65536.0, (4.0 * 8 - 10.0 * 4) / det, 1e-3);
  EXPECT_NEAR(ms.right.du / 65536.0, (8.0 * 10 - -4.0 * 4) / det, 1e-3);
}

// ---------------------------------------------------------------------------
// Scale clipping

TEST_F(Linear, ScaleClipCodes) {
  // The code has one bit per side cut: 1 left, 2 top, 4 right, 8 bottom, and 0x10 alone when
  // nothing is left. A box that merely touches the left or right edge counts as outside. In the
  // first case 64 pixels show 32 texels, so cutting 16 pixels on the left moves u to 8.
  gr_set_cliprect(0, 0, 40, 30);
  struct row {
    double ax, ay, bx, by, u, v;
    int code;
    double au, av;
  } cases[] = {
      {-16, 0, 48, 10, 32, 10, 1 | 4, 8, 0},
      {-16, 0, 16, 10, 32, 10, 1, 16, 0},
      {5, 20, 15, 40, 10, 20, 8, 0, 0},
      {30, 5, 50, 15, 20, 10, 4, 0, 0},
      {30, 20, 50, 40, 20, 20, 12, 0, 0},
      {5, -10, 15, 10, 10, 20, 2, 0, 10},
      {40, 0, 50, 10, 10, 10, 0x10, 0, 0},
      {-10, 0, 0, 10, 10, 10, 0x10, 0, 0},
  };
  for (const row &r : cases) {
    grs_poly_vertex a = vtx(r.ax, r.ay), b = vtx(r.bx, r.by, r.u, r.v);
    EXPECT_EQ(gri_scale_clip(&a, &b), r.code) << r.ax << "," << r.ay;
    // For a box that is wholly outside, a's u and v are not part of what is promised.
    if (r.code != 0x10) {
      EXPECT_EQ(a.u, fx(r.au));
      EXPECT_EQ(a.v, fx(r.av));
    }
  }
  texture t(32, 8, [](int, int) { return 1; });
  EXPECT_EQ(temp_scale_map(&t.bm, -16, 0, 64, 8), 1 | 4);
}

}  // namespace

namespace {

// Floors have no family behind them: nothing is drawn, and w comes back
// as given when it had to be scaled down, linear in y otherwise.
TEST_F(Shell, FloorDrawsNothingAndMakesWLinear) {
  texture t(8, 8, [](int, int) { return 1; });
  vlist far{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
  for (auto &v : far.v) v.w = fx(3.0) + v.y;
  const std::vector<grs_poly_vertex> before = far.v;
  temp_floor_umap(&t.bm, far.n(), far.list());
  for (int k = 0; k < far.n(); k++) EXPECT_EQ(far.v[k].w, before[k].w);
  vlist near{vtx(0, 0), vtx(10, 0), vtx(10, 10), vtx(0, 10)};
  near.v[0].w = fx(1.0);
  // This 1.5 disagrees with the 1.0 at the other end of the same row, so the call must replace it.
  near.v[1].w = fx(1.5);
  near.v[2].w = fx(2.0);
  near.v[3].w = fx(2.0);
  temp_floor_umap(&t.bm, near.n(), near.list());
  EXPECT_EQ(near.v[1].w, fx(1.0));
  // 65536 / 10 is 6553, and ten such steps add 65530, so w ends 6 units short of 2.0.
  EXPECT_EQ(near.v[3].w, fx(1.0) + 10 * (fx(1.0) / 10));  // the step is truncated
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

}  // namespace
