#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "fastvessa.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return R(Fr(v)); }
SubPixelImageCoOrd S(double x, double y) { return SubPixelImageCoOrd(F(x), F(y)); }

TEST(IntLog2, Table) {
  const struct {
    unsigned a;
    int want;
  } cases[] = {{0, 0},   {1, 0},    {2, 1},     {3, 2},      {4, 2},         {5, 3},
               {255, 8}, {256, 8},  {257, 8},   {300, 8},    {511, 8},       {513, 10},
               {769, 11}, {65536, 16}, {65537, 16}, {1u << 30, 30}, {0xFFFFFFFFu, 32}};
  for (const auto& c : cases) EXPECT_EQ(IntLog2(c.a), c.want) << c.a;
  // Never more than one away from the rounded-up logarithm.
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const unsigned a = rng() >> (rng() % 32);
    int up = 0;
    while (up < 32 && (uint64_t{1} << up) < a) ++up;
    EXPECT_LE(std::abs(IntLog2(a) - up), 1) << a;
  }
}

// Operands near 2^30 raw: the pre-shift keeps the products in range, and
// the sign agrees with exact arithmetic wherever the exact value is not
// within the shift's rounding of 0.
TEST(ComputeDotSign, AgreesWithExactArithmetic) {
  std::mt19937 rng(116);
  std::uniform_int_distribution<fix> big(-(1 << 30), 1 << 30);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const fix ax = big(rng), ay = big(rng), bx = big(rng), by = big(rng), nx = big(rng), ny = big(rng);
    const __int128 exact = __int128(int64_t{ay} - by) * ny + __int128(int64_t{ax} - bx) * nx;
    // Each operand loses up to 2^9 raw units to the shift.
    const __int128 slack = __int128(1) << 42;
    if (exact > -slack && exact < slack) continue;
    ++checked;
    ASSERT_EQ(ComputeDotSign(R(ax), R(ay), R(bx), R(by), R(nx), R(ny)), exact >= 0 ? 1 : -1) << i;
  }
  EXPECT_GT(checked, 19000);
  // Small operands are not shifted; exactly 0 counts as +1.
  EXPECT_EQ(ComputeDotSign(F(1), F(1), F(1), F(1), F(3), F(4)), 1);
  EXPECT_EQ(ComputeDotSign(F(0), F(2), F(0), F(1), F(0), F(-1)), -1);
}

TEST(IntersectBoxAndLine, Cases) {
  const SubPixelImageCoOrd box = S(640, 480);
  SubPixelImageCoOrd first = S(-1, -1), second = S(-1, -1);
  SubPixelImageCoOrd n = S(0, -1);  // up, toward the sky
  EXPECT_EQ(IntersectBoxAndLine(box, S(320, 240), n, &first, &second), 0);
  EXPECT_EQ(first, S(0, 240));  // the sky on the clockwise side from first
  EXPECT_EQ(second, S(640, 240));
  n = S(0, -1);
  EXPECT_EQ(IntersectBoxAndLine(box, S(320, 600), n, &first, &second), 1);
  EXPECT_EQ(first, S(0, 0));
  EXPECT_EQ(second, S(0, 0));
  n = S(0, -1);
  EXPECT_EQ(IntersectBoxAndLine(box, S(320, -10), n, &first, &second), -1);
  EXPECT_EQ(first, box);
  // A long normal is scaled down by 128 in place.
  n = S(0, -200);
  EXPECT_EQ(IntersectBoxAndLine(box, S(100, 100), n, &first, &second), 0);
  EXPECT_EQ(n, SubPixelImageCoOrd(F(0), R(Fr(-200) >> 7)));
  // Through the top and right edges, the sky toward the corner.
  n = S(1, -1);
  EXPECT_EQ(IntersectBoxAndLine(box, S(600, 0), n, &first, &second), 0);
  EXPECT_EQ(first, S(600, 0));
  EXPECT_EQ(second, S(640, 40));
  // Touching only the corner (0, 0): the centre's side decides, nothing written.
  first = second = S(-1, -1);
  n = S(-1, -1);
  EXPECT_EQ(IntersectBoxAndLine(box, S(0, 0), n, &first, &second), -1);
  n = S(1, -1);
  EXPECT_EQ(IntersectBoxAndLine(box, S(640, 0), n, &first, &second), -1);
  EXPECT_EQ(first, S(-1, -1));
}

// fastvessa through a recording canvas table.
struct Fill {
  int colour, n;
  std::vector<std::pair<int, int>> pts;  // whole pixels
};
std::vector<Fill> fills;
int spy_poly(int c, int n, grs_poly_vertex** v) {
  Fill f{c, n, {}};
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(v[i]->x & 0xFFFF, 0);
    EXPECT_EQ(v[i]->y & 0xFFFF, 0);
    f.pts.push_back({v[i]->x >> 16, v[i]->y >> 16});
  }
  fills.push_back(f);
  return 0;
}
void spy_clear(int c) { fills.push_back({c, 0, {}}); }

class Horizon : public ::testing::Test {
 protected:
  static constexpr int kSky = 11, kGround = 22;
  void SetUp() override {
    saved_ = grd_driver_canvas_table;
    saved_canvas_ = grd_canvas;
    pixels_.assign(640 * 480, 0);
    gr_init_canvas(&canvas_, pixels_.data(), BMT_FLAT8, 640, 480);
    table_ = flat8_canvas_table;
    table_.poly = spy_poly;
    table_.clear = spy_clear;
    fills.clear();
    fastvessa_set_colors(kSky, kGround);
  }
  void TearDown() override {
    grd_driver_canvas_table = saved_;
    grd_canvas = saved_canvas_;
  }
  // The eye looks along direction, rolled; the camera's view is the inverse
  // rotation, as the world view sets it.
  void draw(const QVec3& direction, Fixpoint roll) {
    const DirectionMatrix33 eye(direction, roll);
    MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), Transform(eye.transpose()));
    // gr_push_canvas selects the canvas's own table; spy on it afterwards.
    gr_set_canvas(&canvas_);
    grd_driver_canvas_table = &table_;
    grs_canvas_table* keep = grd_canvas_table_list[BMT_FLAT8];
    grd_canvas_table_list[BMT_FLAT8] = &table_;
    fastvessa(&canvas_, eye, cam);
    grd_canvas_table_list[BMT_FLAT8] = keep;
    EXPECT_EQ(cam.shift, -1);
    EXPECT_EQ(grd_canvas, &canvas_);  // the previous canvas is back
  }
  static QVec3 pitched(double degrees) {
    const double r = degrees * 3.14159265358979 / 180;
    return QVec3(F(std::cos(r)), F(0), F(std::sin(r)));
  }
  std::vector<uint8_t> pixels_;
  grs_canvas canvas_{};
  grs_canvas_table table_{};
  grs_canvas_table* saved_ = nullptr;
  grs_canvas* saved_canvas_ = nullptr;
};

TEST_F(Horizon, Level) {
  draw(QVec3(F(1), F(0), F(0)), F(0));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].colour, kSky);
  EXPECT_EQ(fills[0].pts, (std::vector<std::pair<int, int>>{{0, 240}, {0, 0}, {640, 0}, {640, 240}}));
  EXPECT_EQ(fills[1].colour, kGround);
  EXPECT_EQ(fills[1].pts, (std::vector<std::pair<int, int>>{{640, 240}, {640, 480}, {0, 480}, {0, 240}}));
}

TEST_F(Horizon, StraightUpOrDown) {
  draw(QVec3(F(0), F(0), F(1)), F(0));
  draw(QVec3(F(0), F(0), F(-1)), F(0));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].n, 0);  // cleared
  EXPECT_EQ(fills[0].colour, kSky);
  EXPECT_EQ(fills[1].n, 0);
  EXPECT_EQ(fills[1].colour, kGround);
  // Nearly straight down, the horizon well above the window: all ground.
  fills.clear();
  draw(pitched(-70), F(0));
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, kGround);
}

TEST_F(Horizon, PitchMovesTheLine) {
  // 10 degrees down: the horizon 360 tan(10) = 63.5 pixels above the centre.
  draw(pitched(-10), F(0));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].colour, kSky);
  ASSERT_EQ(fills[0].n, 4);
  EXPECT_NEAR(fills[0].pts[0].second, 240 - 63, 2);
}

// Looking down so the horizon lies near the top-right corner, rolled so it
// crosses the top and right edges: the sky is the corner triangle. Looking
// up with the opposite roll puts the ground there and the sky is the
// pentagon.
TEST_F(Horizon, RolledThroughTopAndRight) {
  const Fixpoint roll = F(53.13 * 3.14159265358979 / 180);
  draw(pitched(-40), -roll);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].colour, kSky);
  ASSERT_EQ(fills[0].n, 3);
  EXPECT_EQ(fills[0].pts[1], (std::pair<int, int>{640, 0}));
  EXPECT_EQ(fills[0].pts[0].second, 0);    // A on the top edge
  EXPECT_EQ(fills[0].pts[2].first, 640);   // B on the right edge
  EXPECT_EQ(fills[1].colour, kGround);
  EXPECT_EQ(fills[1].n, 5);

  fills.clear();
  draw(pitched(40), roll + F(3.14159265358979));
  ASSERT_EQ(fills.size(), 2u);
  // The pair search finds the ground's points first: the ground triangle is
  // filled first, then the sky pentagon.
  EXPECT_EQ(fills[0].colour, kGround);
  EXPECT_EQ(fills[0].n, 3);
  EXPECT_EQ(fills[1].colour, kSky);
  EXPECT_EQ(fills[1].n, 5);
}

}  // namespace
