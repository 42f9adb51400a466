// Opaque true-linear mappers: coverage, texel choice and wrap, lit rows,
// dithering, the span limit, and missing tables.
#include <vector>

#include "lin_opaque.h"
#include "mapfix.h"

namespace {

class TrueLin : public MapTest {
 protected:
  // Texel (u, v) of an 8 x 8 texture holds its index u + 8 v, plus one.
  texture tex{8, 8, [](int u, int v) { return 1 + u + 8 * v; }};
  static int texel(int u, int v) { return 1 + ((u + 8 * v) & 63); }
};

TEST_F(TrueLin, NothingWhenAllCornersShareAScanline) {
  vlist p{vtx(1, 3.2), vtx(9, 3.5), vtx(4, 3.9)};
  temp_lin_umap(&tex.bm, p.n(), p.list());
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(TrueLin, RightAndBottomEdgesAreExclusive) {
  vlist p{vtx(0, 0, 0, 0), vtx(4, 0, 4, 0), vtx(0, 4, 0, 4)};
  temp_lin_umap(&tex.bm, p.n(), p.list());
  EXPECT_TRUE(row_is(0, 0, 4));
  EXPECT_TRUE(row_is(1, 0, 3));
  EXPECT_TRUE(row_is(3, 0, 1));
  EXPECT_TRUE(row_empty(4));
  EXPECT_TRUE(frame_intact());
}

// u = x + du0, v = y + dv0 over a quad: each pixel shows texel (x + du0, y
// + dv0), wrapping into the next row past the right end and to the first
// row past the last; rows of width 0 (the apex) change nothing below them.
TEST_F(TrueLin, TexelsFollowThePlaneAndWrap) {
  struct row {
    double du0, dv0;
  } cases[] = {{0, 0}, {6, 0}, {6, 7}, {-3, -9}, {61, 250}};
  for (const row &r : cases) {
    clear();
    vlist p{vtx(10, 2, 10 + r.du0, 2 + r.dv0), vtx(20, 12, 20 + r.du0, 12 + r.dv0),
            vtx(10, 22, 10 + r.du0, 22 + r.dv0), vtx(0, 12, r.du0, 12 + r.dv0)};
    temp_lin_umap(&tex.bm, p.n(), p.list());
    int seen = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (px(x, y) != BG) {
          seen++;
          ASSERT_EQ(px(x, y), texel(x + static_cast<int>(r.du0), y + static_cast<int>(r.dv0)))
              << r.du0 << "," << r.dv0 << " at " << x << "," << y;
        }
    EXPECT_EQ(seen, 200);
  }
}

TEST_F(TrueLin, ClutMember) {
  uint8_t identity[256], swap[256];
  for (int k = 0; k < 256; k++) {
    identity[k] = static_cast<uint8_t>(k);
    swap[k] = static_cast<uint8_t>(k ^ 0x80);
  }
  vlist p{vtx(3, 1, 0, 0), vtx(30, 5, 9, 3), vtx(12, 20, 2, 11)};
  temp_lin_umap(&tex.bm, p.n(), p.list());
  const std::vector<uint8_t> plain = pixels();
  clear();
  temp_clut_lin_umap(&tex.bm, p.n(), p.list(), identity);
  EXPECT_EQ(pixels(), plain);
  clear();
  temp_clut_lin_umap(&tex.bm, p.n(), p.list(), swap);
  for (size_t k = 0; k < plain.size(); k++)
    if (plain[k] != BG) {
      ASSERT_EQ(pixels()[k], plain[k] ^ 0x80);
    }
  // Under the clut fill type every linear entry goes through the fill clut.
  clear();
  gr_set_fill_type(FILL_CLUT);
  gr_set_fill_parm(swap);
  temp_lin_umap(&tex.bm, p.n(), p.list());
  for (size_t k = 0; k < plain.size(); k++)
    if (plain[k] != BG) {
      ASSERT_EQ(pixels()[k], plain[k] ^ 0x80);
    }
}

TEST_F(TrueLin, LitRowsAcrossASpan) {
  texture black(8, 8, [](int, int) { return 0; });
  gr_set_clut_lit_tol(0);
  struct row {
    double right_i;
    int first, last;
  } cases[] = {{20.0, 10, 19}, {20.5, 11, 20}};
  for (const row &r : cases) {
    clear();
    vlist p{vtx(0, 0, 0, 0, 10), vtx(10, 0, 0, 0, r.right_i), vtx(10, 1, 0, 0, r.right_i),
            vtx(0, 1, 0, 0, 10)};
    temp_lit_lin_umap(&black.bm, p.n(), p.list());
    for (int x = 0; x < 10; x++)
      EXPECT_EQ(px(x, 0), (r.first + x) * 3) << r.right_i << " pixel " << x;
    EXPECT_EQ(px(9, 0), r.last * 3);
  }
  gr_set_clut_lit_tol(2 * 65536);
}

TEST_F(TrueLin, DitheredRowsInACheckerboard) {
  texture black(8, 8, [](int, int) { return 0; });
  gr_set_clut_lit_tol(0);
  gr_enable_dither();
  vlist p{vtx(2, 2, 0, 0, 5), vtx(12, 2, 0, 0, 5), vtx(12, 9, 0, 0, 5), vtx(2, 9, 0, 0, 5)};
  temp_lit_lin_umap(&black.bm, p.n(), p.list());
  for (int y = 2; y < 9; y++)
    for (int x = 2; x < 12; x++) ASSERT_EQ(px(x, y), ((x + y) & 1 ? 69 : 5) * 3) << x << "," << y;
  gr_disable_dither();
  gr_set_clut_lit_tol(2 * 65536);
}

TEST_F(TrueLin, MissingTablesDrawNothing) {
  vlist p{vtx(0, 0, 0, 0, 1), vtx(10, 0, 0, 0, 9), vtx(0, 10, 0, 0, 4)};
  temp_clut_lin_umap(&tex.bm, p.n(), p.list(), nullptr);
  screen.ltab = nullptr;
  gr_set_clut_lit_tol(0);
  temp_lit_lin_umap(&tex.bm, p.n(), p.list());
  gr_set_clut_lit_tol(2 * 65536);
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

// A canvas wide enough for the lit members' span limit.
class WideTrueLin : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    wide.assign(1100 * 4, BG);
    gr_init_canvas(&wc, wide.data(), BMT_FLAT8, 1100, 4);
    gr_set_canvas(&wc);
  }
  std::vector<uint8_t> wide;
  grs_canvas wc;
};

TEST_F(WideTrueLin, LitSpanOf1024StopsThePolygon) {
  texture black(8, 8, [](int, int) { return 0; });
  gr_set_clut_lit_tol(0);
  // Row 1 is 1023 wide, row 2 2046.
  vlist p{vtx(0, 0, 0, 0, 1), vtx(3069, 3, 0, 0, 1), vtx(0, 3, 0, 0, 1)};
  gri_opaque_lit_true_lin_umap_init(&black.bm, 3, p.list(), nullptr);
  EXPECT_EQ(wide[1100 + 0], 3);
  EXPECT_EQ(wide[1100 + 1022], 3);
  EXPECT_EQ(wide[1100 + 1023], BG);
  EXPECT_EQ(wide[2200], BG);
  gr_set_clut_lit_tol(2 * 65536);
}

}  // namespace
