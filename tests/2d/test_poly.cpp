// Polygon fill: coverage, the kinds under each fill type, shading,
// dithering, crossed sides, and the height maps.
#include <array>
#include <vector>

#include "mapfix.h"
#include "poly.h"

namespace {

// Draws small polygons on the test canvas and compares rows and single pixels with values worked
// out by hand. The fixture supplies lookup tables whose results are easy to recognise, and the
// tests pass vertex lists to the fill entries, changing fill type, clip rectangle, dithering or
// tables first. The height map tests build on the same fixture but swap the canvas's rectangle and
// polygon routines for recorders, so they can check the order and arguments of calls. A last test
// fills a light table on its own, without a canvas.
class PolyFill : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k);
    for (int k = 0; k < 256; k++) tluc[k] = static_cast<uint8_t>(k ^ 0x0F);
    tlist.fill(nullptr);
  }
  // A square with every vertex at level lev.
  vlist square(double x0, double y0, double x1, double y1, double lev = 0) {
    return vlist{vtx(x0, y0, 0, 0, lev), vtx(x1, y0, 0, 0, lev), vtx(x1, y1, 0, 0, lev),
                 vtx(x0, y1, 0, 0, lev)};
  }
  std::array<uint8_t, 256> clut{}, tluc{};
  std::array<uint8_t *, 256> tlist{};
};

TEST_F(PolyFill, SpanRoundsUpBothEnds) {
  // The left edge 3.2 rounds up to 4 and the right edge 7.0 stays 7. The end is exclusive, so
  // pixels 4, 5 and 6 are drawn.
  vlist p = square(3.2, 0, 7.0, 1);
  temp_upoly(9, p.n(), p.list());
  EXPECT_TRUE(row_is(0, 4, 7));
  EXPECT_TRUE(row_empty(1));
  EXPECT_EQ(px(4, 0), 9);
}

TEST_F(PolyFill, SquareFromEitherStartCoversTenByTen) {
  for (int start = 0; start < 2; start++) {
    clear();
    vlist p = square(0, 0, 10, 10);
    // Start 1 makes (10, 0) the first vertex. The outline and its winding stay the same, so the
    // coverage must too.
    std::rotate(p.p.begin(), p.p.begin() + start, p.p.end());
    temp_upoly(3, p.n(), p.list());
    for (int y = 0; y < 10; y++) EXPECT_TRUE(row_is(y, 0, 10)) << "start " << start << " row " << y;
    EXPECT_TRUE(row_empty(10));
  }
  EXPECT_TRUE(frame_intact());
}

TEST_F(PolyFill, VertexOnScanlineStartsThere) {
  vlist a{vtx(2, 3), vtx(8, 3), vtx(8, 6), vtx(2, 6)};
  temp_upoly(1, a.n(), a.list());
  EXPECT_TRUE(row_empty(2));
  EXPECT_TRUE(row_is(3, 2, 8));
  EXPECT_TRUE(row_empty(6));
  clear();
  // A top at 10.25 rounds up to 11, so row 10 stays empty, whereas the whole top at 3 above
  // includes its own row.
  vlist b{vtx(2, 10.25), vtx(8, 10.25), vtx(8, 13), vtx(2, 13)};
  temp_upoly(1, b.n(), b.list());
  EXPECT_TRUE(row_empty(10));
  EXPECT_TRUE(row_is(11, 2, 8));
}

// Kind x fill type -> the pixel drawn over a background of BG.
TEST_F(PolyFill, KindsUnderFillTypes) {
  const uint8_t c = 17;
  // Expected values come from the tables. A shaded pixel at level 5 with colour 17 is 5 * 3 + 17 =
  // 32, but under a clut the level itself is looked up, giving 255 - 5 = 250 whatever the colour.
  // With a translucency table the background goes through that table first and then through the
  // clut, if there is one.
  struct row {
    const char *name;
    int kind, fill;
    bool table;  // grd_tluc8_list[17] set
    int want;    // -1: nothing drawn
  } cases[] = {
      {"flat normal", GRP_FLAT, FILL_NORM, false, c},
      {"flat xor draws as normal", GRP_FLAT, FILL_XOR, false, c},
      {"flat blend draws as normal", GRP_FLAT, FILL_BLEND, false, c},
      {"flat clut", GRP_FLAT, FILL_CLUT, false, 255 - c},
      {"tluc without table is opaque", GRP_TLUC, FILL_NORM, false, c},
      {"tluc without table, clut", GRP_TLUC, FILL_CLUT, false, 255 - c},
      {"tluc with table", GRP_TLUC, FILL_NORM, true, BG ^ 0x0F},
      {"tluc with table, clut", GRP_TLUC, FILL_CLUT, true, 255 - (BG ^ 0x0F)},
      {"shaded level 5", GRP_SHADED, FILL_NORM, false, (5 * 3 + c) & 255},
      {"shaded level 5, clut", GRP_SHADED, FILL_CLUT, false, 255 - 5},
      {"shaded tluc without tables", GRP_SHADED_TLUC, FILL_NORM, false, (5 * 3 + c) & 255},
      {"shaded tluc without tables, clut", GRP_SHADED_TLUC, FILL_CLUT, false, 255 - 5},
      {"rgb normal draws nothing", GRP_RGB, FILL_NORM, false, -1},
      {"rgb clut draws nothing", GRP_RGB, FILL_CLUT, false, -1},
      {"flat solid", GRP_FLAT, FILL_SOLID, false, 0x42},
      {"shaded solid", GRP_SHADED, FILL_SOLID, false, 0x42},
      {"rgb solid", GRP_RGB, FILL_SOLID, false, 0x42},
      {"tluc solid", GRP_TLUC, FILL_SOLID, true, 0x42},
      {"shaded tluc solid", GRP_SHADED_TLUC, FILL_SOLID, false, 0x42},
  };
  // Indexed by the row's kind, so this order has to match the values of the GRP constants.
  grt_poly entries[] = {temp_upoly, temp_uspoly, temp_ucpoly, temp_utpoly, temp_ustpoly};
  for (const row &r : cases) {
    clear();
    tlist.fill(nullptr);
    if (r.table) tlist[c] = tluc.data();
    grd_tluc8_list = tlist.data();
    gr_set_fill_type(r.fill);
    // The parameter's meaning depends on the fill type: a plain colour for a solid fill, the
    // address of a 256-byte table for a clut fill.
    gr_set_fill_parm(r.fill == FILL_SOLID ? static_cast<intptr_t>(0x42)
                                          : reinterpret_cast<intptr_t>(clut.data()));
    // Covers columns 1 to 4 of rows 1 to 3, all at level 5. The kinds without shading ignore the
    // level.
    vlist p = square(1, 1, 5, 4, 5.0);
    entries[r.kind](c, p.n(), p.list());
    if (r.want < 0) {
      EXPECT_EQ(drawn(), std::vector<bool>(W * H, false)) << r.name;
    } else {
      EXPECT_TRUE(row_is(1, 1, 5) || r.want == BG) << r.name;
      EXPECT_EQ(px(2, 2), r.want) << r.name;
      EXPECT_EQ(px(1, 3), r.want) << r.name;
    }
    gr_set_fill_type(FILL_NORM);
  }
}

TEST_F(PolyFill, ShadedLevelsStepAcrossSpan) {
  // The level climbs from 0 at x = 0 to 4 at x = 4, one per pixel. With colour 0 the light table
  // gives level * 3, so the row reads 0, 3, 6, 9.
  vlist p{vtx(0, 0, 0, 0, 0), vtx(4, 0, 0, 0, 4), vtx(4, 1, 0, 0, 4), vtx(0, 1, 0, 0, 0)};
  temp_uspoly(0, p.n(), p.list());
  for (int x = 0; x < 4; x++) EXPECT_EQ(px(x, 0), x * 3) << x;
}

TEST_F(PolyFill, LevelsBeyondTheTableWrapIntoIt) {
  // Level 300 reads row 300 & 255 = 44 of the 256-row table.
  vlist p = square(0, 0, 2, 1, 300.0);
  temp_uspoly(1, p.n(), p.list());
  EXPECT_EQ(px(0, 0), (44 * 3 + 1) & 255);
}

TEST_F(PolyFill, DitherIsAScreenCheckerboard) {
  gr_enable_dither();
  // Pixels with an even x + y keep level 5 and give 15; odd ones read 64 rows further on, level
  // 69, and give 207. Thus (10, 20) and (11, 21) are plain while (11, 20) and (10, 19) are raised.
  vlist p = square(8, 18, 14, 23, 5.0);
  temp_uspoly(0, p.n(), p.list());
  EXPECT_EQ(px(10, 20), 5 * 3);
  EXPECT_EQ(px(11, 20), 69 * 3);
  EXPECT_EQ(px(11, 21), 5 * 3);
  EXPECT_EQ(px(10, 19), 69 * 3);
  gr_disable_dither();
  clear();
  temp_uspoly(0, p.n(), p.list());
  EXPECT_EQ(px(11, 20), 5 * 3);
}

TEST_F(PolyFill, ShadedTranslucentReadsLoadedTables) {
  // Two tables of 256 bytes lie end to end, one per level, and are indexed by the background
  // pixel. Level 1 picks the second, which adds 2; level 9 is held to that same last table.
  std::vector<uint8_t> tables(2 * 256);
  for (int k = 0; k < 256; k++) {
    tables[k] = static_cast<uint8_t>(k + 1);
    tables[256 + k] = static_cast<uint8_t>(k + 2);
  }
  grd_tluc8_table_base = tables.data();
  grd_tluc8_table_count = 2;
  vlist p = square(0, 0, 3, 1, 1.0);
  temp_ustpoly(0, p.n(), p.list());
  EXPECT_EQ(px(0, 0), BG + 2);
  // A level past the loaded tables reads the last one.
  clear();
  vlist q = square(0, 0, 3, 1, 9.0);
  temp_ustpoly(0, q.n(), q.list());
  EXPECT_EQ(px(0, 0), BG + 2);
}

TEST_F(PolyFill, CrossedSidesKeepRowsAbove) {
  // A bow tie: the sides cross at y = 5.
  vlist p{vtx(0, 0), vtx(10, 0), vtx(0, 10), vtx(10, 10)};
  temp_upoly(7, p.n(), p.list());
  EXPECT_TRUE(row_is(0, 0, 10));
  EXPECT_TRUE(row_is(4, 4, 6));
  for (int y = 5; y < 11; y++) EXPECT_TRUE(row_empty(y)) << y;
}

TEST_F(PolyFill, MissingTablesDrawNothing) {
  screen.ltab = nullptr;
  vlist p = square(0, 0, 4, 4, 2.0);
  temp_uspoly(3, p.n(), p.list());
  gr_set_fill_type(FILL_CLUT);
  // A null clut must stop both the flat and the shaded fill; the shaded call before it had a
  // normal fill but no light table.
  gr_set_fill_parm(static_cast<intptr_t>(0));
  temp_upoly(3, p.n(), p.list());
  temp_uspoly(3, p.n(), p.list());
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(PolyFill, ClippedEntriesAnswerWhetherAnythingWasLeft) {
  // The right and bottom limits are exclusive. The second square is cut to columns 10 to 29 and
  // rows 10 to 19 and still answers 0; 0x10 is the answer when nothing is left.
  gr_set_cliprect(10, 10, 30, 30);
  vlist outside = square(0, 0, 8, 8);
  EXPECT_EQ(temp_poly(4, outside.n(), outside.list()), 0x10);
  vlist across = square(5, 5, 40, 20, 1.0);
  EXPECT_EQ(temp_spoly(4, across.n(), across.list()), 0);
  EXPECT_TRUE(row_empty(9));
  EXPECT_TRUE(row_is(10, 10, 30));
  EXPECT_TRUE(row_is(19, 10, 30));
  EXPECT_TRUE(row_empty(20));
  EXPECT_EQ(px(10, 10), 3 + 4);
}

// ---------------------------------------------------------------------------
// Height maps

struct vox_spy {
  // Static because the canvas table takes plain function pointers, which carry no object. Tests
  // clear it between drawings to count afresh.
  static inline std::vector<std::array<int, 5>> calls;
  static int rect(short l, short t, short r, short b) {
    // The rectangle call has no colour argument, so the colour is taken from the canvas at the
    // moment of the call.
    calls.push_back({l, t, r, b, grd_canvas->gc.fcolor});
    return 0;
  }
  static int poly(int color, int n, grs_poly_vertex **v) {
    // Only the first vertex is kept, cut from 16.16 fixed point to whole pixels; the last slot is
    // padding.
    calls.push_back({color, n, v[0]->x >> 16, v[0]->y >> 16, 0});
    return 0;
  }
};

class HeightMap : public PolyFill {
 protected:
  void SetUp() override {
    PolyFill::SetUp();
    // The table is changed in place, so a full copy is taken before the recorders go in and put
    // back in TearDown. Otherwise later tests would record calls instead of drawing.
    saved_ = *grd_canvas_table;
    grd_canvas_table->rect = vox_spy::rect;
    grd_canvas_table->poly = vox_spy::poly;
    vox_spy::calls.clear();
  }
  void TearDown() override {
    *grd_canvas_table = saved_;
    PolyFill::TearDown();
  }
  grs_canvas_table saved_;
};

TEST_F(HeightMap, RectOrderByQuadrant) {
  // Texels (0, 0), (1, 0), (0, 1) and (1, 1) get colours 1 to 4, so a list of colours tells the
  // visiting order. Quadrant 2 goes forward in both directions, 0 backward in both, 1 reverses the
  // rows and 3 the columns.
  texture col(2, 2, [](int u, int v) { return 1 + u + 2 * v; });
  texture ht(2, 2, [](int, int) { return 0; });
  fix xs[3] = {fx(0), fx(10), fx(10)}, ys[3] = {fx(0), fx(0), fx(10)}, disp[2] = {0, 0};
  struct row {
    int quadrant;
    std::vector<int> colours;
  } cases[] = {{2, {1, 2, 3, 4}}, {0, {4, 3, 2, 1}}, {1, {3, 4, 1, 2}}, {3, {2, 1, 4, 3}}};
  for (const row &r : cases) {
    vox_spy::calls.clear();
    gen_vox_rect(xs, ys, disp, r.quadrant, &col.bm, &ht.bm, 2, 2);
    std::vector<int> got;
    for (auto &c : vox_spy::calls) got.push_back(c[4]);
    EXPECT_EQ(got, r.colours) << "quadrant " << r.quadrant;
  }
  // Texel (1, 1) sits at (10, 10); a texel of colour 0 draws nothing.
  texture holes(2, 2, [](int u, int v) { return u == v ? 0 : 5; });
  vox_spy::calls.clear();
  // The coloured texels are (1, 0) and (0, 1). The first lies at (10, 0), and the 3 by 4 size
  // makes its rectangle end at (13, 4).
  gen_vox_rect(xs, ys, disp, 2, &holes.bm, &ht.bm, 3, 4);
  ASSERT_EQ(vox_spy::calls.size(), 2u);
  EXPECT_EQ(vox_spy::calls[0], (std::array<int, 5>{10, 0, 13, 4, 5}));
}

TEST_F(HeightMap, QuadsNeedFourColouredCorners) {
  fix xs[3] = {fx(0), fx(20), fx(20)}, ys[3] = {fx(0), fx(0), fx(20)}, disp[2] = {0, fx(-1)};
  texture ht(3, 3, [](int, int) { return 2; });
  texture full(3, 3, [](int, int) { return 6; });
  // Three by three texels are the corners of two by two quads, hence four calls. The centre texel
  // belongs to all four, so clearing it below removes them all.
  gen_vox_poly(xs, ys, disp, 2, &full.bm, &ht.bm);
  EXPECT_EQ(vox_spy::calls.size(), 4u);
  vox_spy::calls.clear();
  texture hole(3, 3, [](int u, int v) { return u == 1 && v == 1 ? 0 : 6; });
  gen_vox_poly(xs, ys, disp, 2, &hole.bm, &ht.bm);
  EXPECT_EQ(vox_spy::calls.size(), 0u);
  // A map 81 texels across is refused as a whole, although all its texels are coloured.
  texture wide(81, 2, [](int, int) { return 6; });
  texture wide_ht(81, 2, [](int, int) { return 0; });
  gen_vox_poly(xs, ys, disp, 2, &wide.bm, &wide_ht.bm);
  EXPECT_EQ(vox_spy::calls.size(), 0u);
}

TEST_F(HeightMap, QuadsAreClockwiseInEveryQuadrant) {
  *grd_canvas_table = saved_;
  // Rows run up the screen, as on a map seen from above.
  fix xs[3] = {fx(4), fx(24), fx(24)}, ys[3] = {fx(24), fx(24), fx(4)}, disp[2] = {0, 0};
  texture ht(3, 3, [](int, int) { return 0; });
  texture full(3, 3, [](int, int) { return 6; });
  for (int q = 0; q < 4; q++) {
    clear();
    gen_vox_poly(xs, ys, disp, q, &full.bm, &ht.bm);
    // Anticlockwise quads would draw nothing (their sides cross).
    EXPECT_TRUE(row_is(10, 4, 24)) << q;
  }
}

}  // namespace

namespace {

TEST(LightTable, RowsPastTheGivenOnesRepeatTheLast) {
  std::vector<uint8_t> rows(3 * 256);
  // Row r holds r + 1 throughout, so a table entry tells which source row it came from.
  for (int k = 0; k < 3 * 256; k++) rows[k] = static_cast<uint8_t>(k / 256 + 1);
  std::vector<uint8_t> table(GRD_LTAB_ROWS * 256);
  gr_fill_light_table(table.data(), rows.data(), 3);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[2 * 256 + 9], 3);
  EXPECT_EQ(table[3 * 256], 3);
  EXPECT_EQ(table[(GRD_LTAB_ROWS - 1) * 256 + 255], 3);
  // With no rows given there is no last one to repeat, and the entry for colour 77 is 77 itself.
  gr_fill_light_table(table.data(), rows.data(), 0);
  EXPECT_EQ(table[(GRD_LTAB_ROWS - 1) * 256 + 77], 77);
}

}  // namespace
