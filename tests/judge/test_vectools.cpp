// The angle tools on the edge cases that the judge and the lessons meet.
#include <cmath>

#include "judge_fixture.h"
#include "vectools.h"

namespace {

// got is computed while the table is built, before any check runs, so a failure is traced to its
// call only through name. want and tol are in the unit the function returns, degrees or radians,
// so they mean nothing across rows.
struct AngleCase {
  const char* name;
  Fixpoint got;
  double want;
  double tol;
};

}  // namespace

TEST(VecTools, EdgeCases) {
  const QVec3 v = V3(3, -4, 12);
  // The flag mirrors the level angle about the vertical: 180 - 45 = 135 for (1,0,1). Differences
  // wrap to the shorter way round: 721 is two turns and 1 degree, and 3 and -3 are 6 radians
  // apart, more than pi, which leaves 2 pi - 6, about 0.283. The long vectors have a dot product
  // of 9,000,000, far beyond the 32767 a 16.16 value can hold, so it cannot be formed directly.
  const AngleCase cases[] = {
      {"level (1,0,1)", level_angle(V3(1, 0, 1)), 45, 0.05},
      {"level (1,0,1) inverted", level_angle(V3(1, 0, 1), 1), 135, 0.05},
      {"level straight down", level_angle(V3(0, 0, -1)), -90, 0.05},
      {"level (-1,0,0)", level_angle(V3(-1, 0, 0)), 0, 0},
      {"level (-1,0,0) inverted", level_angle(V3(-1, 0, 0), 1), 180, 0.01},
      {"level rad of a climb of 30", level_angle_rad(V3(std::sqrt(3.0), 0, 1), 0), M_PI / 6, 0.001},
      {"vertical angle straight up", vertical_angle(V3(0, 0, 5), 0), 0, 0},
      {"vertical angle level", vertical_angle(V3(0, 2, 0), 0), 90, 0.05},
      {"vertical angle flagged", vertical_angle(V3(0, 2, 0), 1), -90, 0.05},
      {"vertical angle rad of 45 down", vertical_angle_rad(V3(1, 0, -1), 0), 3 * M_PI / 4, 0.001},
      {"angle diff deg 179 -179", abs_angle_diff_deg(F(179), F(-179)), 2, 0},
      {"angle diff deg 180 0", abs_angle_diff_deg(F(180), F(0)), 180, 0},
      {"angle diff deg -180 0", abs_angle_diff_deg(F(-180), F(0)), 180, 0},
      {"angle diff deg 721 0", abs_angle_diff_deg(F(721), F(0)), 1, 0},
      {"angle diff rad 3 -3", abs_angle_diff_rad(F(3), F(-3)), 2 * M_PI - 6, 0.0001},
      {"angle between itself", angle_between(v, v), 0, 0.3},
      {"angle between opposite", angle_between(v, -v), 180, 0.05},
      {"angle between square", angle_between(V3(1, 0, 0), V3(0, 0, 7)), 90, 0.05},
      {"angle between long vectors", angle_between(V3(3000, 0, 0), V3(3000, 3000, 0)), 45, 0.05},
      {"angle between a zero vector", angle_between(V3(0, 0, 0), v), 0, 0},
      {"degrees of pi", vt_radians_to_degrees(VT_PI), 180, 0},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One raw step is 1/65536, about 0.000015, so the added 1e-9 only absorbs rounding in double
    // and a tolerance of 0 still asks for the exact raw value.
    EXPECT_NEAR(dbl(c.got), c.want, c.tol + 1e-9);
  }
}

// The half turn counts positive; the value just past it is just above -pi.
TEST(VecTools, FixangToRadians) {
  // The values fit the signed angle times 205887 (pi in raw units) over 32768, rounded down.
  // 0xC000 is -16384, giving -102943.5 and so -102944, while 0x4000 gives 102943.
  EXPECT_EQ(vt_fixang_to_radians(0x8000).val, 205887);
  EXPECT_EQ(vt_fixang_to_radians(0x8001).val, -205881);
  EXPECT_EQ(vt_fixang_to_radians(0x0000).val, 0);
  EXPECT_EQ(vt_fixang_to_radians(0x4000).val, 102943);
  EXPECT_EQ(vt_fixang_to_radians(0xC000).val, -102944);
  // One unit below zero is -6.28 raw; rounding down makes it -7, not -6.
  EXPECT_EQ(vt_fixang_to_radians(0xFFFF).val, -7);
}

// The inputs are chosen for their squares: already 300 squared is 90000, which overflows 16.16,
// and (3000, -4000, 0) has length 5000. A zero vector has no direction and must come back as zero,
// which also covers a point aimed at itself.
TEST(VecTools, Normalisers) {
  struct Case {
    const char* name;
    QVec3 got, want;
    double tol;
  } cases[] = {
      {"300 along x", safe_slow_normalise(V3(300, 0, 0)), V3(1, 0, 0), 0},
      {"large mixed", safe_slow_normalise(V3(3000, -4000, 0)), V3(0.6, -0.8, 0), 0.005},
      {"small", safe_slow_normalise(V3(0, 0.6, 0.8)), V3(0, 0.6, 0.8), 0.005},
      {"zero stays zero", safe_slow_normalise(V3(0, 0, 0)), V3(0, 0, 0), 0},
      {"point to itself", get_direction_from_to(V3(5, 6, 7), V3(5, 6, 7)), V3(0, 0, 0), 0},
      {"point to another", get_direction_from_to(V3(1, 1, 1), V3(1, 1001, 1)), V3(0, 1, 0), 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(dbl(c.got.x), dbl(c.want.x), c.tol + 1e-9);
    EXPECT_NEAR(dbl(c.got.y), dbl(c.want.y), c.tol + 1e-9);
    EXPECT_NEAR(dbl(c.got.z), dbl(c.want.z), c.tol + 1e-9);
  }
}
