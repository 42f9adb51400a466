// Polygons drawn through the 2D library's own fillers onto a canvas cut
// from a larger bitmap: whatever the corners, nothing is written outside
// the canvas.
#include <cstring>
#include <random>

#include "g3draw_fixture.h"

namespace {

class Guarded : public Draw3D {
 public:
  static constexpr int CW = 64, CH = 48, G = 32;  // canvas and guard band
  static constexpr int BW = CW + 2 * G, BH = CH + 2 * G;
  static constexpr uint8_t kGuard = 0xEE;

  void SetUp() override {
    Draw3D::SetUp();
    ASSERT_EQ(gri_init(), 0);
    saved_table = grd_function_table_list[BMT_FLAT8];
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    bits.assign(BW * BH, kGuard);
    gr_init_canvas(&whole, bits.data(), BMT_FLAT8, BW, BH);
    gr_init_sub_canvas(&whole, &inner, G, G, CW, CH);
    for (int y = 0; y < CH; y++) std::memset(&bits[(G + y) * BW + G], 0, CW);
    gr_set_canvas(&inner);  // the real tables, not the recorders
    g3_start_frame_size(CW, CH, F1);
  }
  void TearDown() override {
    gr_set_canvas(&canvas);
    gr_close_canvas(&inner);
    gr_close_canvas(&whole);
    grd_function_table_list[BMT_FLAT8] = saved_table;
    Draw3D::TearDown();
  }

  static g3s_point* raw(fix x, fix y, fix z) {
    g3s_point* p = g3_alloc_point();
    p->x = x;
    p->y = y;
    p->z = z;
    p->flags = 0;
    p->u = p->v = 0;
    p->i = 0;
    p->uv_ref = nullptr;
    code_point(p);
    if (p->z > 0) g3_project_point(p);
    return p;
  }

  int guard_bytes_written() const {
    int n = 0;
    for (int y = 0; y < BH; y++)
      for (int x = 0; x < BW; x++) {
        const bool inside = x >= G && x < G + CW && y >= G && y < G + CH;
        if (!inside && bits[y * BW + x] != kGuard) n++;
      }
    return n;
  }
  int canvas_pixels(uint8_t colour) const {
    int n = 0;
    for (int y = 0; y < CH; y++)
      for (int x = 0; x < CW; x++) n += bits[(G + y) * BW + G + x] == colour;
    return n;
  }

  std::vector<uint8_t> bits;
  grs_canvas whole{}, inner{};
  grs_function_table* saved_table = nullptr;
};

// A thin face of a far-off hoop seen edge on, its corners almost at the
// ends of the fix range: their differences need 33 bits. It crosses the
// view from top to bottom.
TEST_F(Guarded, FaceWithCornersNearTheEndsOfTheRangeStaysOnTheCanvas) {
  g3s_point* p[3] = {raw(153626958, 2135278674, 30144721), raw(-168266362, -2134378945, 31488209),
                     raw(-166543347, -2134378945, 27457745)};
  ASSERT_TRUE(g3_check_poly_facing(p[0], p[1], p[2]));
  EXPECT_EQ(g3_check_draw_poly(9, 3, p), 0);
  EXPECT_EQ(guard_bytes_written(), 0);
  EXPECT_GT(canvas_pixels(9), 0);
}

// Triangles of every size about the eye, flat, translucent and shaded,
// each through both of its fillers: none writes outside the canvas.
TEST_F(Guarded, TrianglesAllAboutTheEyeStayOnTheCanvas) {
  int (*const draw[])(int, int, g3s_point**) = {g3_draw_poly, g3_draw_tpoly, g3_draw_spoly, g3_draw_stpoly};
  std::mt19937 rng(72);
  int drawn = 0;
  for (int k = 0; k < 4000; k++) {
    // Scales from a raw unit to the whole range.
    const int shift = int(rng() % 32);
    auto coord = [&] { return static_cast<fix>(static_cast<int32_t>(rng()) >> shift); };
    g3s_point* p[3];
    for (auto& q : p) {
      const fix x = coord(), y = coord();
      q = raw(x, y, coord());
    }
    shad_clip = int(k & 1);
    drawn += draw[k / 2 % 4](k % 200, 3, p) == 0;
    g3_free_list(3, p);
    ASSERT_EQ(guard_bytes_written(), 0) << k;
  }
  EXPECT_GT(drawn, 500);
}

}  // namespace
