// The terrain pass's rules: level placement, distance exponent, haze row,
// perspective decision, and the per-level filling and pass over a small
// land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "axiscamera.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "matrix33.h"
#include "mesh.h"
#include "palette.h"
#include "pelorobjs.h"
#include "renderer.h"
#include "screenfix.h"
#include "tile.h"
#include "transform.h"
#include "window.h"
#include "world.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(double v) { return R(static_cast<fix>(v * 65536.0)); }

// Detail setting 4 with the rewrite of levels 8..10 for a middle band.
std::vector<int> setting4() {
  int q[11] = {8, 2, 4, 5, 7, 7, 7, 7, 8, 0, 0};
  world_rewrite_quality(q, 5);
  return std::vector<int>(q, q + 11);
}

struct Placement {
  ImageCoOrd origin[11], cell[11];
};

Placement place(const ImageCoOrd& eye, const QVec3& forward, const std::vector<int>& q, int lo, int hi) {
  Placement p;
  Land::place_levels(p.origin, p.cell, eye, forward, q.data(), lo, hi);
  return p;
}

// A unit direction from two angles, in 16.16.
QVec3 direction(double heading, double pitch) {
  return QVec3(F(std::cos(pitch) * std::cos(heading)), F(std::cos(pitch) * std::sin(heading)), F(std::sin(pitch)));
}

}  // namespace

TEST(PlaceLevels, PropertiesOverRandomEyesAndDirections) {
  std::mt19937 rng(32);
  std::uniform_int_distribution<int> pos(-5000, 5000);
  std::uniform_real_distribution<double> angle(-M_PI, M_PI), pitch(-M_PI / 2, M_PI / 2);
  const std::vector<int> q = setting4();
  for (int trial = 0; trial < 4000; trial++) {
    const ImageCoOrd eye(pos(rng), pos(rng));
    const QVec3 fwd = direction(angle(rng), pitch(rng));
    const int lo = 2 + trial % 5, hi = 8 + trial % 3;
    const Placement p = place(eye, fwd, q, lo, hi);
    const int sign[2] = {fwd.x.raw() >= 0 ? 1 : -1, fwd.y.raw() >= 0 ? 1 : -1};
    for (int L = lo; L <= hi; L++) {
      const int g = 1 << L, side = 2 * q[L] * g;
      SCOPED_TRACE("trial " + std::to_string(trial) + " level " + std::to_string(L));
      const int o[2] = {p.origin[L].x, p.origin[L].y}, c[2] = {p.cell[L].x, p.cell[L].y};
      const int e[2] = {eye.x, eye.y};
      for (int a = 0; a < 2; a++) {
        // The eye cell holds the eye.
        ASSERT_GE(c[a], 0);
        ASSERT_LT(c[a], 2 * q[L]);
        ASSERT_LE(o[a] + c[a] * g, e[a]);
        ASSERT_GT(o[a] + (c[a] + 1) * g, e[a]);
        if (L == hi) continue;
        // Inside the coarser square, its corner on a coarser vertex, at
        // least one coarser facet clear of the coarser square's front edge.
        const int G = 2 * g, oc = L + 1 <= hi ? (a ? p.origin[L + 1].y : p.origin[L + 1].x) : 0;
        const int coarse_side = 2 * q[L + 1] * G;
        ASSERT_EQ((o[a] - oc) % G, 0);
        const int low_margin = o[a] - oc, high_margin = oc + coarse_side - (o[a] + side);
        ASSERT_GE(low_margin, 0);
        ASSERT_GE(high_margin, 0);
        ASSERT_GE(sign[a] > 0 ? high_margin : low_margin, G);
      }
    }
  }
}

TEST(PlaceLevels, StraightDownOnlyCentresLevelLookPushesAhead) {
  const std::vector<int> q = setting4();
  const ImageCoOrd eye(1000, -700);
  for (double dz : {1.0, -1.0}) {
    const Placement p = place(eye, QVec3(R(0), R(0), F(dz)), q, 2, 10);
    for (int L = 2; L <= 10; L++) {
      // Centred to within the rounding and the even corner.
      const int g = 1 << L;
      EXPECT_LE(std::abs(p.origin[L].x + q[L] * g - eye.x), 2 * g) << L;
      EXPECT_LE(std::abs(p.origin[L].y + q[L] * g - eye.y), 2 * g) << L;
    }
  }
  // Looking level along +x (land), the coarse squares lie ahead.
  const Placement ahead = place(eye, QVec3(F(1), R(0), R(0)), q, 2, 10);
  for (int L = 5; L <= 10; L++) EXPECT_GT(ahead.origin[L].x + q[L] * (1 << L) - eye.x, 2 * (1 << L)) << L;
}

TEST(PlaceLevels, EyeOnAGridLineLookingAhead) {
  // One level (no look-ahead room, nothing coarser): the corner is only
  // made even. Level 2, q 4, looking straight down along +x's sign.
  const std::vector<int> q = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  const QVec3 down(R(0), R(0), F(-1));
  struct Case {
    int x, origin, cell;
  } cases[] = {
      {8, -8, 4},   // on the line: C = 2, cell q
      {9, -8, 4},   // C = 3, cell q - 1, then made even
      {12, -8, 5},  // on the line: C = 3, cell q, made even
      {13, 0, 3},   // one beyond: C one higher, cell q - 1
  };
  for (const Case& c : cases) {
    const Placement p = place(ImageCoOrd(c.x, 0), down, q, 2, 2);
    EXPECT_EQ(p.origin[2].x, c.origin) << c.x;
    EXPECT_EQ(p.cell[2].x, c.cell) << c.x;
  }
}

TEST(TerrainRules, DistanceExponent) {
  const struct {
    int64_t r2;
    int e;
  } cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 1}, {15, 1}, {16, 2}, {4096, 6}, {int64_t(1) << 31, 15},
               {int64_t(1) << 40, 20}};
  for (const auto& c : cases) EXPECT_EQ(land_distance_exponent(c.r2), c.e) << c.r2;
}

TEST(TerrainRules, HazeRowFromTheFormula) {
  // t = r2 * 256 / 65536; none while the square-root table gives 0 (r2
  // below 4096, 64 world units), the last row from t = 1.0 (4096 units).
  const struct {
    int64_t r2;
    int row;
  } cases[] = {{0, -1},
               {4095, -1},
               {4096, 4},  // sqrt(1 / 4096) = 1 / 64
               {int64_t(1) << 20, 64},  // t = 1 / 16, sqrt 1 / 4
               {(int64_t(1) << 24) - 1, 256},  // the table's root of 4095 / 4096 is 1.0
               {int64_t(1) << 24, 256},
               {int64_t(1) << 40, 256}};
  for (const auto& c : cases) EXPECT_EQ(land_haze_row(c.r2, 256), c.row) << c.r2;
  // Against the table itself over a range of distances.
  for (int64_t r2 = 4096; r2 < (int64_t(1) << 24); r2 += 9973) {
    const int t = int((r2 * 256) >> 16);
    EXPECT_EQ(land_haze_row(r2, 256), sqrt_table[t >> 4].raw() >> 8) << r2;
  }
}

TEST(TerrainRules, PerspectiveDecision) {
  const ImageCoOrd origin(-16, -16), eye(0, 0);  // q 4 at level 2: S = 16, midpoints 16 away
  EXPECT_EQ(land_per_map(F(500.0), 2, 2, origin, 4, eye, 1000), 0);  // exactly 500.0
  EXPECT_EQ(land_per_map(R(fix_from_int(500) - 1), 2, 2, origin, 4, eye, 1000), 1);
  EXPECT_EQ(land_per_map(F(499.0), 3, 2, origin, 4, eye, 257), 1);  // 16^2 = 256 < 257
  EXPECT_EQ(land_per_map(F(499.0), 3, 2, origin, 4, eye, 256), 0);
  EXPECT_EQ(land_per_map(F(499.0), 3, 2, origin, 4, ImageCoOrd(15, 0), 257), 1);  // the east midpoint 1 away
  EXPECT_EQ(land_per_map(F(10.0), 4, 2, origin, 4, eye, 100000), 0);
  // Far squares do not overflow.
  EXPECT_EQ(land_per_map(F(10.0), 3, 2, ImageCoOrd(-2000000000, 0), 4, eye, 1000), 0);
}
