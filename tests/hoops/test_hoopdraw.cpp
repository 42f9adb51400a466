// A hoop drawn: six solid tetrahedra round the ring seen face on, the lit
// one in colour 51 and the others in the hoop's colour; far away a single
// point in its colour + 2.
#include <functional>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "hooptest.h"
#include "inputvars.h"

namespace {

class HoopDraw : public HoopTest {
 protected:
  void SetUp() override {
    HoopTest::SetUp();
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    lay_course(4);
    hoop_course_start();
  }
  void TearDown() override {
    g3_shutdown();
    HoopTest::TearDown();
  }

  // The hoop's view from distance d along its first axis, the view's
  // forward axis against it: the angles that put the centre in the middle
  // of the screen with the ring's plane across the view.
  bool view(MemCanvas& c, double d) {
    const QVec3 centre = V(hoop_x(0), 0, 800);
    for (int a = 0; a < 64; a++) {
      start(c, V(hoop_x(0) + d, 0, 800), fixang((a & 3) << 14), fixang((a >> 2 & 3) << 14), fixang((a >> 4) << 14));
      const fix zc = depth(centre), zy = depth(V(hoop_x(0), 30, 800)), zz = depth(V(hoop_x(0), 0, 830));
      g3s_point* p = g3_transform_point(ptr(g3v(centre)));
      const bool middle = p && !(p->codes & G3_CC_BEHIND) && std::abs(p->sx - (c.w << 15)) < 0x20000 &&
                          std::abs(p->sy - (c.h << 15)) < 0x20000;
      if (p) g3_free_point(p);
      if (middle && zc > 0 && std::abs(zy - zc) < 0x100 && std::abs(zz - zc) < 0x100) return true;
      g3_end_frame();
    }
    return false;
  }
  static g3s_vector g3v(const QVec3& v) { return {v.x.raw(), v.y.raw(), v.z.raw()}; }
  static const g3s_vector* ptr(const g3s_vector& v) { return &v; }
  static void start(MemCanvas& c, const QVec3& eye, fixang x, fixang y, fixang z) {
    gr_set_canvas(&c.canvas);
    g3_start_frame_size(c.w, c.h, FIX_UNIT);
    const g3s_vector at = g3v(eye);
    const g3s_angles angles = {x, y, z};
    g3_set_view_angles(FIX_UNIT, &at, &angles, 0);
  }
  static fix depth(const QVec3& v) {
    const g3s_vector w = g3v(v);
    g3s_point* p = g3_transform_point(&w);
    const fix z = p ? p->z : 0;
    if (p) g3_free_point(p);
    return z;
  }

  // The canvas's 4-connected groups of inked pixels, each the set of its
  // colours.
  static std::vector<std::vector<int>> blobs(MemCanvas& c) {
    std::vector<int> seen(c.pixels.size(), 0);
    std::vector<std::vector<int>> out;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        if (!c.at(x, y) || seen[size_t(y * c.w + x)]) continue;
        std::vector<int> colours;
        std::vector<std::pair<int, int>> todo = {{x, y}};
        seen[size_t(y * c.w + x)] = 1;
        while (!todo.empty()) {
          auto [px, py] = todo.back();
          todo.pop_back();
          colours.push_back(c.at(px, py));
          const int n[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
          for (const auto& s : n) {
            const int qx = px + s[0], qy = py + s[1];
            if (qx < 0 || qy < 0 || qx >= c.w || qy >= c.h || !c.at(qx, qy) || seen[size_t(qy * c.w + qx)]) continue;
            seen[size_t(qy * c.w + qx)] = 1;
            todo.push_back({qx, qy});
          }
        }
        out.push_back(colours);
      }
    return out;
  }
};

bool all_in(const std::vector<int>& colours, int from, int to) {
  for (int c : colours)
    if (c < from || c > to) return false;
  return true;
}

}  // namespace

TEST_F(HoopDraw, AHoopSeenFaceOnIsSixTetrahedraWithTheLitOneInColour51) {
  ASSERT_EQ(hoop_rec(0)->colour, 14) << "an unflown start hoop";
  ASSERT_EQ(hoop_get_hot_tri(0), 5) << "at clock 0 the last one is lit";
  MemCanvas c(640, 480);
  ASSERT_TRUE(view(c, 300));
  RenderAHoop(hoop_rec(0)->obj, nullptr);
  g3_end_frame();
  const auto groups = blobs(c);
  ASSERT_EQ(groups.size(), 6u);
  int lit = 0, plain = 0;
  for (const auto& g : groups) {
    if (all_in(g, 51, 54)) lit++;
    if (all_in(g, 14, 17)) plain++;
  }
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(plain, 5);

  // A quarter second later the lit one has moved on; hoop 1 is never lit.
  sim_C_time = 0x4000;
  EXPECT_EQ(hoop_get_hot_tri(0), 4);
  EXPECT_EQ(hoop_get_hot_tri(1), -1);
}

TEST_F(HoopDraw, AFarHoopIsOnePointInItsColourPlusTwo) {
  MemCanvas c(640, 480);
  ASSERT_TRUE(view(c, 30000));
  RenderAHoop(hoop_rec(0)->obj, nullptr);
  g3_end_frame();
  const auto groups = blobs(c);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], std::vector<int>{16});
}
