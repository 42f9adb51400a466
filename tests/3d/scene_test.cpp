// Polygons filled by a reference rasteriser behind the polygon slots:
// clipped neighbours meet without gaps, and a small lit scene is written
// out as a picture.
#include <array>

#include "g3draw_fixture.h"
#include "g3light.h"
#include "test_png.h"

namespace {

class Scene : public Draw3D {
 public:
  void SetUp() override {
    Draw3D::SetUp();
    saved_light = g3d_light_state;
  }
  void TearDown() override {
    g3d_light_state = saved_light;
    Draw3D::TearDown();
  }

  // Every polygon slot fills its corners into the canvas in its colour.
  void fill_canvas() {
    poly_hook() = [this](int, int color, int n, grs_poly_vertex** vpl) {
      fill_convex(W, H, n, vpl, [&](int x, int y) { pixels[y * W + x] = uint8_t(color); });
    };
  }
  // Every polygon slot counts the times each pixel is covered.
  void count_coverage(std::vector<int>& counts) {
    counts.assign(W * H, 0);
    poly_hook() = [&counts](int, int, int n, grs_poly_vertex** vpl) {
      fill_convex(W, H, n, vpl, [&](int x, int y) { counts[y * W + x]++; });
    };
  }

  g3s_light_state saved_light{};
};

TEST_F(Scene, ClippedNeighboursShareTheirEdgeWithoutGapsOrOverlap) {
  // Quads cut by the left and top sides, and by the near plane and the
  // right side; each is drawn whole and as two triangles on a diagonal.
  const double quads[][4][3] = {
      {{-6, -1, 3}, {-1, 5, 4}, {2, 1, 3.5}, {-2, -2, 2}},
      {{1, -1, -1}, {3, 1, 3}, {-1, 1, 4}, {-1.3, -1, 2}},
      {{-3.7, -0.3, 1.1}, {0.2, 2.9, 1.7}, {5.3, 0.4, 2.9}, {0.1, -4.4, 2.3}},
  };
  for (const auto& q : quads) {
    SCOPED_TRACE(q[0][0]);
    g3s_point* p[4];
    for (int k = 0; k < 4; k++) p[k] = pt(q[k][0], q[k][1], q[k][2]);
    std::vector<int> whole, halves;
    count_coverage(whole);
    ASSERT_EQ(g3_draw_poly(1, 4, p), 0);
    count_coverage(halves);
    g3s_point* t1[3] = {p[0], p[1], p[2]};
    g3s_point* t2[3] = {p[0], p[2], p[3]};
    ASSERT_EQ(g3_draw_poly(1, 3, t1), 0);
    ASSERT_EQ(g3_draw_poly(1, 3, t2), 0);
    int covered = 0, differ = 0, twice = 0;
    for (int k = 0; k < W * H; k++) {
      covered += whole[k];
      differ += whole[k] != halves[k];
      twice += halves[k] > 1;
    }
    EXPECT_GT(covered, 1000);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(twice, 0);
  }
}

TEST_F(Scene, LitPolygonsCrossingTheViewEdges) {
  // Palette: sky, then three hues of 24 light rows each.
  std::array<uint8_t, 768> pal{};
  pal[0] = 120, pal[1] = 170, pal[2] = 230;
  const int hue[3][3] = {{90, 200, 70}, {230, 120, 60}, {200, 200, 210}};
  for (int h = 0; h < 3; h++)
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 3; c++)
        pal[3 * (16 + 24 * h + r) + c] = uint8_t(hue[h][c] * (r + 1) / 24);

  g3s_light_state& ls = g3d_light_state;
  ls.light_flags = G3_LIGHT_DIFFUSE;
  ls.diffuse_weight = fx(0.9);
  ls.ambient = fx(0.3);
  ls.ltab_shift = 4;
  ls.ltab_max = 0x17FFF;
  g3s_vector sun = {fx(0.3), fx(0.8), fx(-0.5)};
  g3_vec_normalize(&sun);
  g3_set_light_src(&sun);

  const g3s_angles look = {static_cast<fixang>(0x0600), 0, 0};
  const g3s_vector eye = {fx(1), fx(2.5), fx(-7)};
  g3_set_view_angles(F1, &eye, &look, G3_ORDER_XYZ);
  g3_eval_light_obj_cen(&eye);

  struct Face {
    int hue;
    std::vector<std::array<double, 3>> corners;
  };
  // A ground reaching behind the eye, a wall through the right edge and a
  // block whose faces are culled by the facing test.
  const Face faces[] = {
      {0, {{-40, 0, -20}, {-40, 0, 60}, {40, 0, 60}, {40, 0, -20}}},
      {1, {{5, 0, 3}, {5, 4, 3}, {20, 4, 6}, {20, 0, 6}}},
      {2, {{-3, 0, 2}, {-3, 2, 2}, {-1, 2, 2}, {-1, 0, 2}}},
      {2, {{-1, 0, 2}, {-1, 2, 2}, {-1, 2, 4}, {-1, 0, 4}}},
      {2, {{-3, 2, 2}, {-3, 2, 4}, {-1, 2, 4}, {-1, 2, 2}}},
      {2, {{-3, 0, 4}, {-3, 2, 4}, {-3, 2, 2}, {-3, 0, 2}}},
      {1, {{-14, 5, 1}, {-14, 14, 1}, {-2, 14, 3}, {-2, 5, 3}}},
  };
  fill_canvas();
  int drawn = 0;
  for (const Face& f : faces) {
    std::vector<g3s_vector> v;
    for (const auto& c : f.corners) v.push_back({fx(c[0]), fx(c[1]), fx(c[2])});
    g3s_vector n;
    g3_compute_unit_normal(&v[0], &v[1], &v[2], &n);
    // Corners run clockwise seen from the front, so n points outward.
    const fix light = g3_light(&n, &v[0]);
    const int row = (light >> ls.ltab_shift) >> 8;
    ASSERT_GE(row, 0);
    ASSERT_LT(row, 24);
    std::vector<g3s_point*> p(v.size());
    g3_transform_list(v.data(), p.data(), int(v.size()));
    if (g3_check_draw_poly(16 + 24 * f.hue + row, int(p.size()), p.data()) == 0) drawn++;
    g3_free_list(int(p.size()), p.data());
  }
  EXPECT_GE(drawn, 4);
  EXPECT_LT(drawn, int(std::size(faces)));
  for (const DrawCall& c : draw_calls())
    for (const grs_poly_vertex& v : c.v) {
      EXPECT_GE(v.x, 0);
      EXPECT_LE(v.x, fx(W));
      EXPECT_GE(v.y, 0);
      EXPECT_LE(v.y, fx(H));
    }
  // The ground covers the whole bottom row.
  int ground = 0;
  for (int x = 0; x < W; x++) ground += pixels[(H - 1) * W + x] >= 16;
  EXPECT_EQ(ground, W);
  EXPECT_TRUE(write_canvas_png("3d-lit-scene", &canvas, pal.data()));
}

}  // namespace
