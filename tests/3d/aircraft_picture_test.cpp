// The sample aircraft as the model tool builds it, lit and drawn through
// the 2D library's own fillers into a 640 x 480 frame: its picture goes to
// aircraft-lit.png in the test's working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "2d.h"
#include "g3fixture.h"
#include "g3interp.h"
#include "g3light.h"
#include "modelbuild.h"
#include "pl_png.h"
#include "qzbytes.h"

namespace {

constexpr int kW = 640, kH = 480, kGuard = 4096;
constexpr uint8_t kSky = 1, kGuardByte = 0xEE;
// Colour ramps of 16 shades, one per model colour (fuselage, wing, tail);
// the model colours are the brightest shade.
constexpr int kRamp = 16, kRamps = 3;
constexpr int ramp_base(int part) { return 16 + kRamp * part; }

class AircraftPicture : public G3 {
 protected:
  void SetUp() override {
    G3::SetUp();
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    saved_screen_ = grd_screen;
    ASSERT_EQ(gri_init(), 0);
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    mem_.assign(kW * kH + 2 * kGuard, kGuardByte);
    std::fill(mem_.begin() + kGuard, mem_.end() - kGuard, kSky);
    gr_init_canvas(&canvas_, pixels(), BMT_FLAT8, kW, kH);
    gr_set_canvas(&canvas_);
    // Light-table row r shows a ramp's colour at shade r (the brightest
    // from row 15 on); other colours stay as they are.
    ltab_.resize(256 * 256);
    for (int r = 0; r < 256; r++)
      for (int c = 0; c < 256; c++) {
        const int part = (c - 16) / kRamp;
        const bool in_ramp = c >= 16 && part < kRamps;
        ltab_[r * 256 + c] =
            static_cast<uint8_t>(in_ramp ? ramp_base(part) + std::min(r, kRamp - 1) : c);
      }
    std::memset(static_cast<void*>(&screen_), 0, sizeof screen_);
    screen_.ltab = ltab_.data();
    grd_screen = &screen_;
    start(700, 1, 3, 2);
    g3_start_frame_size(kW, kH, F1);
    for (int p = 0; p < kRamps; p++) vcolor_tab[p] = static_cast<uint8_t>(ramp_base(p) + kRamp - 1);
    g3s_light_state& ls = g3d_light_state;
    ls.light_flags = G3_LIGHT_DIFFUSE;
    ls.light_table = ltab_.data();
    ls.ambient = fx(0.25);
    ls.diffuse_weight = fx(0.75);
    ls.light_source = {fx(0.3), fx(-0.6), fx(0.74)};  // over the eye's shoulder
  }
  void TearDown() override {
    g3d_light_state.light_flags = 0;
    g3d_light_state.light_table = nullptr;
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_screen = saved_screen_;
    grd_canvas = nullptr;
    G3::TearDown();
  }
  uint8_t* pixels() { return mem_.data() + kGuard; }

  std::vector<uint8_t> mem_;
  grs_canvas canvas_{};
  grs_screen screen_{};
  std::vector<uint8_t> ltab_;

 private:
  grs_function_table* saved_table_ = nullptr;
  grs_screen* saved_screen_ = nullptr;
};

// The model's points, from the point list its main sequence opens with.
std::vector<g3s_vector> model_points(const std::vector<uint8_t>& m) {
  uint32_t at = GetLE32(&m[78]);
  if (at == 0) at = G3_MODEL_HEADER_SIZE + 6 * (2 * m[71] + m[73]);
  std::vector<g3s_vector> pts;
  if (at + 6 > m.size() || GetLE16(&m[at]) != 3) return pts;
  const unsigned n = GetLE16(&m[at + 2]);
  for (unsigned k = 0; k < n && at + 6 + 12 * (k + 1) <= m.size(); k++) {
    const uint8_t* v = &m[at + 6 + 12 * k];
    pts.push_back({static_cast<fix>(GetLE32(v)), static_cast<fix>(GetLE32(v + 4)),
                   static_cast<fix>(GetLE32(v + 8))});
  }
  return pts;
}

TEST_F(AircraftPicture, LitThroughThe2DFillersStaysInsideItsProjection) {
  const std::vector<uint8_t> m = modelbuild::aircraft_model();
  g3s_model model;
  ASSERT_EQ(g3_check_model(m.data(), m.size(), &model), 0);
  const std::vector<g3s_vector> pts = model_points(m);
  ASSERT_EQ(pts.size(), GetLE16(&m[66])) << "the model opens with its point list";

  // Three-quarter view from above and ahead, the eye 12 m off.
  const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
  const g3s_vector eye = {0, fx(-12), 0};
  g3_set_view_matrix(fx(0.5), &eye, &id);
  const g3s_vector pos = {0, 0, 0};
  const g3s_angles angles = {0x0C00, 0, 0x1800};
  g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (const g3s_vector& v : pts) {
    g3s_point* q = g3_transform_point(&v);
    ASSERT_TRUE(q && g3_project_point(q));
    lo_x = std::min(lo_x, q->sx / 65536.0), hi_x = std::max(hi_x, q->sx / 65536.0);
    lo_y = std::min(lo_y, q->sy / 65536.0), hi_y = std::max(hi_y, q->sy / 65536.0);
    g3_free_point(q);
  }
  // Wholly in the frame, and big in it.
  ASSERT_GT(lo_x, 0);
  ASSERT_LT(hi_x, kW);
  ASSERT_GT(lo_y, 0);
  ASSERT_LT(hi_y, kH);
  ASSERT_GT(hi_x - lo_x, kW / 3);
  g3_interpret_object(model, nullptr);
  g3_end_object();
  g3_end_frame();

  std::vector<uint8_t> pal(768, 0);
  pal[3 * kSky] = 150, pal[3 * kSky + 1] = 190, pal[3 * kSky + 2] = 235;
  const int tint[kRamps][3] = {{230, 60, 40}, {250, 210, 60}, {90, 110, 200}};
  for (int p = 0; p < kRamps; p++)
    for (int s = 0; s < kRamp; s++)
      for (int ch = 0; ch < 3; ch++)
        pal[3 * (ramp_base(p) + s) + ch] = static_cast<uint8_t>(tint[p][ch] * (s + 1) / kRamp);
  EXPECT_TRUE(plat_write_png8("aircraft-lit.png", kW, kH, pixels(), kW, pal.data()));

  int part_pixels[kRamps] = {}, stray = 0, outside = 0;
  std::set<int> shades[kRamps];
  int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const int c = pixels()[y * kW + x];
      if (c == kSky) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      if (x < std::floor(lo_x) || x > std::ceil(hi_x) || y < std::floor(lo_y) || y > std::ceil(hi_y))
        outside++;
      const int part = (c - 16) / kRamp;
      if (c < 16 || part >= kRamps) {
        stray++;
        continue;
      }
      part_pixels[part]++;
      shades[part].insert(c);
    }
  EXPECT_EQ(outside, 0) << "pixels beyond the projection's box";
  EXPECT_EQ(stray, 0) << "pixels in no part's colours";
  for (int p = 0; p < kRamps; p++) {
    EXPECT_GT(part_pixels[p], 300) << "part " << p;
    // Lit: faces turned differently to the light take different shades,
    // and none is the unlit model colour's full brightness everywhere.
    EXPECT_GE(shades[p].size(), 2u) << "part " << p;
  }
  // The picture reaches its projection's extremes.
  EXPECT_LE(std::abs(x0 - lo_x), 2.0);
  EXPECT_LE(std::abs(x1 - hi_x), 2.0);
  EXPECT_LE(std::abs(y0 - lo_y), 2.0);
  EXPECT_LE(std::abs(y1 - hi_y), 2.0);
  for (int k = 0; k < kGuard; k++) {
    ASSERT_EQ(mem_[k], kGuardByte) << "before the frame, " << kGuard - k;
    ASSERT_EQ(mem_[kGuard + kW * kH + k], kGuardByte) << "after the frame, " << k;
  }
}

}  // namespace
