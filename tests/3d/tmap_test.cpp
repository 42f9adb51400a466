// Texture-mapped polygons from working points.
#include <gtest/gtest.h>

#include "g3model.h"
#include "g3tmap.h"
#include "tmap.h"

namespace {

class Tmap : public G3Draw {
 protected:
  uint8_t texels[64 * 32] = {};
  grs_bitmap tex{};
  g3s_point* p[4] = {};

  void SetUp() override {
    G3Draw::SetUp();
    look_from(0);
    texels[0] = 9;
    gr_init_bitmap(&tex, texels, BMT_FLAT8, 0, 64, 32);
    tex.wlog = 6;
    tex.hlog = 5;
  }
  // Corners in the game's coordinates (y is the depth).
  void corners(std::initializer_list<g3s_vector> v) {
    int k = 0;
    for (const g3s_vector& c : v) {
      p[k] = g3_transform_point(&c);
      ASSERT_NE(p[k], nullptr);
      p[k]->u = static_cast<int16_t>(0x40 * k);
      p[k]->v = static_cast<int16_t>(0x20 * k);
      k++;
    }
  }
};

TEST(TmapTexel, KeepsInsideTheEdgeItApproaches) {
  struct Case {
    int16_t uv;  // 8.8 whole textures
    int log;
    fix texel;
  } cases[] = {
      {256, 6, fx(64) - 64}, {0, 6, 64},          {-256, 6, -fx(64) + 64},
      {128, 5, fx(16) - 32}, {512, 6, fx(128) - 64}, {1, 0, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(g3_tmap_texel(fix_from_int(c.uv), c.log), c.texel) << c.uv;
}

TEST_F(Tmap, DepthRangeChoosesLinearOrPerspective) {
  struct Case {
    int (*entry)(int, g3s_point**, grs_bitmap*);
    double far;
    int slot;
  } cases[] = {
      {g3_draw_per_tmap, 17.0, 58},         {g3_draw_per_tmap, 17.5, 96},
      {g3_draw_floor_tmap, 17.0, 58},       {g3_draw_floor_tmap, 17.5, 48},
      {g3_draw_wall_tmap, 17.5, 42},        {g3_draw_lit_per_tmap, 17.0, 70},
      {g3_draw_lit_per_tmap, 17.5, 108},    {g3_draw_lit_floor_tmap, 17.5, 50},
      {g3_draw_lit_wall_tmap, 17.5, 44},    {g3_draw_lin_tmap, 40.0, 58},
      {g3_draw_lit_lin_tmap, 40.0, 70},
  };
  for (const Case& c : cases) {
    drawn().clear();
    g3_start_frame_size(kW, kH, F1);
    corners({{fx(-1), fx(16), fx(-1)}, {fx(1), fx(16), fx(-1)}, {0, fx(c.far), fx(1)}});
    EXPECT_EQ(c.entry(3, p, &tex), 0);
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(drawn()[0].slot, c.slot) << c.far;
    const bool per = c.slot != 58 && c.slot != 70;
    EXPECT_EQ(drawn()[0].v[0].w, per ? fix_div(G3_TMAP_W_NUMERATOR, fx(16)) : 0);
  }
  // A looser tolerance: a quarter of the nearest depth.
  flat8_per_ltol = 2;
  drawn().clear();
  corners({{fx(-1), fx(16), fx(-1)}, {fx(1), fx(16), fx(-1)}, {0, fx(19.5), fx(1)}});
  EXPECT_EQ(g3_draw_per_tmap(3, p, &tex), 0);
  flat8_per_ltol = 4;
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].slot, 58);
}

TEST_F(Tmap, VerticesCarryTexelsAndLight) {
  corners({{fx(-1), fx(10), fx(-1)}, {fx(1), fx(10), fx(-1)}, {0, fx(10), fx(1)}});
  p[1]->u = 256;
  p[1]->v = 256;
  p[2]->i = 0x0180;
  EXPECT_EQ(g3_draw_lit_lin_tmap(3, p, &tex), 0);
  ASSERT_EQ(drawn().size(), 1u);
  const auto& v = drawn()[0].v;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].u, 64);  // 0 keeps one unit inside
  EXPECT_EQ(v[1].u, fx(64) - 64);
  EXPECT_EQ(v[1].v, fx(32) - 32);
  EXPECT_EQ(v[2].i, 0x018000);
  EXPECT_EQ(v[0].x, p[0]->sx);
  EXPECT_EQ(v[0].y, p[0]->sy);
}

TEST_F(Tmap, TexturesMustBePowersOfTwo) {
  corners({{fx(-1), fx(10), fx(-1)}, {fx(1), fx(10), fx(-1)}, {0, fx(10), fx(1)}});
  EXPECT_EQ(g3_draw_lin_tmap(3, p, &tex), 0);
  grs_bitmap odd = tex;
  odd.w = 48;
  EXPECT_EQ(g3_draw_lin_tmap(3, p, &odd), 0x10);
  grs_bitmap rsd = tex;
  rsd.type = BMT_RSD8;
  rsd.align = 0;
  EXPECT_EQ(g3_draw_lin_tmap(3, p, &rsd), 0x10);  // no unpack buffer in this program
  EXPECT_EQ(drawn().size(), 1u);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(p[k]->flags & G3_PF_UV_REF, 0);
    EXPECT_EQ(p[k]->u, 0x40 * k);
  }
}

TEST_F(Tmap, RejectedPolygonsKeepTheirCoordinates) {
  corners({{fx(-30), fx(5), 0}, {fx(-31), fx(5), fx(1)}, {fx(-30), fx(6), fx(1)}, {fx(-31), fx(6), 0}});
  EXPECT_EQ(g3_draw_per_tmap(3, p, &tex), 0x10);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(p[k]->u, 0x40 * k);
    EXPECT_EQ(p[k]->flags & G3_PF_UV_REF, 0);
  }
  // A quad without a facing test writes its corners all the same.
  EXPECT_EQ(g3_draw_lin_tmap_quad(2, 3, p, &tex), 0x10);
  EXPECT_EQ(p[1]->u, 512);
  EXPECT_EQ(p[2]->v, 768);
  EXPECT_EQ(p[3]->u, 0);
  const g3s_vector o = {0, 0, F1}, u = {F1, 0, 0}, v = {0, F1, 0};
  EXPECT_EQ(g3_draw_lin_tmap_vec(3, p, &tex, &o, &u, &v), 0x10);
  EXPECT_EQ(p[1]->u, 512);  // tested before computing
  EXPECT_TRUE(drawn().empty());
}

// Corners clockwise on the screen face the eye.
TEST_F(Tmap, QuadsRepeatTheirTextureAndCheckTheirFacing) {
  corners({{fx(-1), fx(10), fx(1)}, {fx(1), fx(10), fx(1)}, {fx(1), fx(10), fx(-1)}, {fx(-1), fx(10), fx(-1)}});
  EXPECT_EQ(g3_check_draw_lin_tmap(2, 3, p, &tex), 0);
  ASSERT_EQ(drawn().size(), 1u);
  const auto& v = drawn()[0].v;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].u, fx(128) - 64);
  EXPECT_EQ(v[1].v, 32);
  EXPECT_EQ(v[2].v, fx(96) - 32);
  EXPECT_EQ(v[3].u, 64);

  g3s_point* back[4] = {p[3], p[2], p[1], p[0]};
  for (g3s_point* q : back) q->u = 0x1234;
  EXPECT_EQ(g3_check_draw_per_tmap(1, 1, back, &tex), 0x10);
  for (g3s_point* q : back) EXPECT_EQ(q->u, 0x1234);
  EXPECT_EQ(g3_draw_per_tmap_quad(1, 1, back, &tex), 0);  // no test: drawn
}

TEST_F(Tmap, TextureVectorsGiveCoordinatesInThePlane) {
  corners({{fx(-1), fx(10), fx(1)}, {fx(1), fx(10), fx(1)}, {fx(1), fx(12), fx(-1)}, {fx(-1), fx(12), fx(-1)}});
  const g3s_vector o = {p[0]->x, p[0]->y, p[0]->z};
  const g3s_vector u = {p[1]->x - o.x, p[1]->y - o.y, p[1]->z - o.z};
  const g3s_vector v = {p[3]->x - o.x, p[3]->y - o.y, p[3]->z - o.z};
  EXPECT_EQ(g3_draw_per_tmap_vec(4, p, &tex, &o, &u, &v), 0);
  const int want[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(p[k]->u, want[k][0], 1) << k;
    EXPECT_NEAR(p[k]->v, want[k][1], 1) << k;
  }
}

TEST_F(Tmap, ClippedPolygonsGiveBackTheirPoints) {
  corners({{fx(-30), fx(10), fx(-1)}, {fx(1), fx(10), fx(-1)}, {0, fx(10), fx(1)}});
  EXPECT_EQ(g3_draw_lin_tmap(3, p, &tex), 0);
  ASSERT_EQ(drawn().size(), 1u);
  fix left = 0x7FFFFFFF;
  for (const auto& v : drawn()[0].v) left = std::min(left, v.x);
  EXPECT_EQ(left, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(p[k]->flags & G3_PF_UV_REF, 0);
    EXPECT_EQ(p[k]->u, 0x40 * k);
    EXPECT_EQ(p[k]->v, 0x20 * k);
  }
}

TEST(TmapEntries, LinearAndPerspectiveSwitch) {
  EXPECT_EQ(g3_tmap_func, &g3_draw_per_tmap);
  EXPECT_EQ(g3_lit_tmap_func, &g3_draw_lit_per_tmap);
  g3_set_tmaps_linear();
  EXPECT_EQ(g3_tmap_func, &g3_draw_lin_tmap);
  EXPECT_EQ(g3_lit_tmap_func, &g3_draw_lit_lin_tmap);
  g3_reset_tmaps();
  EXPECT_EQ(g3_tmap_func, &g3_draw_per_tmap);
  EXPECT_EQ(g3_lit_tmap_func, &g3_draw_lit_per_tmap);
}

}  // namespace
