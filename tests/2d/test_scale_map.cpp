// Scale maps through the scanline shell: sampling, the bodies, solid fill
// and requests that reach past the bitmap.
#include <string>

#include "scale_map.h"
#include "uvmapfix.h"

namespace {

class ScaleMap : public UvMapTest {};

TEST_F(ScaleMap, SamplingByNearestLowerTexel) {
  texture t(16, 16, [](int u, int v) { return 1 + u + 16 * v; });
  struct size_case {
    int w, h;
    int (*col)(int x);
    int (*row)(int y);
  };
  const size_case cases[] = {
      {16, 16, [](int x) { return x; }, [](int y) { return y; }},
      {32, 32, [](int x) { return x / 2; }, [](int y) { return y / 2; }},
      {8, 8, [](int x) { return 2 * x; }, [](int y) { return 2 * y; }},
      {16, 32, [](int x) { return x; }, [](int y) { return y / 2; }},
  };
  for (const size_case &c : cases) {
    clear();
    temp_scale_umap(&t.bm, 3, 2, static_cast<short>(c.w), static_cast<short>(c.h));
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const bool in = x >= 3 && x < 3 + c.w && y >= 2 && y < 2 + c.h;
        const int want = in ? static_cast<uint8_t>(1 + c.col(x - 3) + 16 * c.row(y - 2)) : BG;
        ASSERT_EQ(px(x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
      }
  }
}

TEST_F(ScaleMap, ClippedRequestShowsTheSameTexels) {
  // Doubled at (-3, -5) and clipped to the canvas: the visible part is the
  // unclipped picture's.
  texture t(16, 16, [](int u, int v) { return 1 + u + 15 * v; });
  EXPECT_EQ(temp_scale_map(&t.bm, -3, -5, 32, 32), 1 | 2);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const bool in = x < 29 && y < 27;
      ASSERT_EQ(px(x, y), in ? t.bits[((y + 5) / 2) * 16 + (x + 3) / 2] : BG) << x << "," << y;
    }
}

TEST_F(ScaleMap, Bodies) {
  // Texels 0 and 5 alternate; clut[0] is 100, so a clut body that looked at
  // the colour instead of the texel would write it.
  texture t(4, 4, [](int u, int) { return u % 2 ? 5 : 0; });
  const std::vector<uint8_t> zero_first{0, 5, 0, 5}, bg_first{BG, 5, BG, 5};
  struct body_case {
    const char *name;
    int fill;
    bool trans, clut;
    std::vector<uint8_t> want;
  };
  const std::vector<body_case> cases = {
      {"opaque", FILL_NORM, false, false, {0, 5, 0, 5}},
      {"transparent", FILL_NORM, true, false, {BG, 5, BG, 5}},
      {"opaque clut", FILL_NORM, false, true, {100, 105, 100, 105}},
      {"transparent clut", FILL_NORM, true, true, {BG, 105, BG, 105}},
      {"fill clut", FILL_CLUT, false, false, {100, 105, 100, 105}},
      {"fill clut, transparent", FILL_CLUT, true, false, {BG, 105, BG, 105}},
      // The blend fill's parameter is an opacity: the clut is the request's.
      {"clut under the blend fill", FILL_BLEND, false, true, {100, 105, 100, 105}},
      {"transparent clut under the blend fill", FILL_BLEND, true, true, {BG, 105, BG, 105}},
      {"solid, transparent: the silhouette", FILL_SOLID, true, false, {BG, 9, BG, 9}},
      {"solid, opaque: the rectangle", FILL_SOLID, false, false, {9, 9, 9, 9}},
      {"solid, opaque rsd8: the rectangle", FILL_SOLID, false, false, {9, 9, 9, 9}},
  };
  for (const body_case &c : cases) {
    clear();
    as(t, c.name == std::string("solid, opaque rsd8: the rectangle") ? BMT_RSD8 : BMT_FLAT8,
       c.trans);
    gr_set_fill_type(c.fill);
    if (c.fill == FILL_CLUT) gr_set_fill_parm(plus100);
    if (c.fill == FILL_SOLID) gr_set_fill_parm(static_cast<intptr_t>(9));
    if (c.fill == FILL_BLEND) gr_set_fill_parm(static_cast<intptr_t>(0x8000));
    if (c.clut)
      temp_clut_scale_umap(&t.bm, 0, 0, 4, 4, plus100);
    else
      temp_scale_umap(&t.bm, 0, 0, 4, 4);
    for (int y = 0; y < 4; y++) EXPECT_EQ(row(y, 0, 4), c.want) << c.name << " row " << y;
    EXPECT_TRUE(row_empty(4)) << c.name;
    gr_set_fill_type(FILL_NORM);
  }
}

TEST_F(ScaleMap, EmptyRectangles) {
  texture t(4, 4, [](int, int) { return 1; });
  temp_scale_umap(&t.bm, 5, 5, 0, 4);
  temp_scale_umap(&t.bm, 5, 5, 4, 0);
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(ScaleMap, TexelPositionsPastTheBitmapClamp) {
  // u to 1.5 widths, v from a negative row, and a mirrored request.
  texture t(8, 8, [](int u, int v) { return 1 + u + 8 * v; });
  vlist a{vtx(0, 0, 0, -2), vtx(12, 12, 12, 10)};
  map(&t.bm, GRC_SCALE, a);
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(px(11, 0), 8);
  EXPECT_EQ(px(11, 11), 64);
  clear();
  vlist m{vtx(0, 0, 8, 0), vtx(8, 1, 0, 1)};
  map(&t.bm, GRC_SCALE, m);
  // u 8, 7, ..., 1: the first pixel takes the far edge's column, not the
  // one past it.
  EXPECT_EQ(row(0, 0, 8), (std::vector<uint8_t>{8, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_TRUE(frame_intact());
}

}  // namespace
