// Path geometry on flights of the path builder: the three-point curvature
// against h/R, the plane of the window, the pitch curvature of two samples
// and the spin measure.
#include <algorithm>
#include <cmath>

#include "judge_fixture.h"

using pathbuild::ArcOpts;
using pathbuild::Flight;
using pathbuild::Sampling;
using pathbuild::Start;

namespace {

// The history after a flight's first samples, one full window and a
// further n, taken every step from time from.
FedHistory fed(const Flight& fl, double step, int n, double from = 0) {
  Sampling s;
  s.step = step;
  s.from = from;
  const std::vector<JudgeFrame> frames = fl.frames(s);
  FedHistory f;
  for (int i = 0; i < n && i < static_cast<int>(frames.size()); ++i) f.feed(frames[i]);
  return f;
}

double raw(double v) { return v * 65536; }

}  // namespace

TEST(Geometry, CollinearPointsAnswerZero) {
  EXPECT_EQ(compute_curvature(V3(0, 0, 0), V3(5, 1, 2), V3(10, 2, 4), D(0.1), D(0.1)).val, 0);
  Start s;
  s.pitch = 0.3;
  Flight fl(s);
  fl.line(3);
  const FedHistory f = fed(fl, 0.1, 21);
  for (int k = 1; k < 8; ++k) EXPECT_LE(f.h.slot[k].curvature.val, 1) << k;
}

// The curvature is h/R in a vertical plane, whatever the speed; (h/R) sin
// of the tilt of a tilted plane; in a level plane 0 while the guard fires,
// h/R beyond about 5.7 degrees a sample.
TEST(Geometry, CurvatureOfCircles) {
  struct Case {
    const char* name;
    double speed, radius, step, bank;  // bank tilts the pull's plane
    double want, tol;                  // raw
  } cases[] = {
      {"vertical, 100 m every 0.05 s", 50, 100, 0.05, 0, raw(0.05 / 100), 2},
      {"vertical at 150 m/s", 150, 100, 0.05, 0, raw(0.05 / 100), 2},
      {"vertical at 200 m/s", 200, 400, 0.1, 0, raw(0.1 / 400), 2},
      {"tilted 30 degrees", 50, 100, 0.05, M_PI / 3, raw(0.5 * 0.05 / 100), 2},
      {"flat, 1.4 degrees a sample", 50, 100, 0.05, M_PI / 2, 0, 1},
      {"flat, 14 degrees a sample", 50, 10, 0.05, M_PI / 2, raw(0.05 / 10), 8},
      {"50 m loop at the judge's step", 50, 50, 0.1, 0, raw(0.1 / 50), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start s;
    s.speed = c.speed;
    s.bank = c.bank;
    Flight fl(s);
    fl.arc(c.radius, std::max(1.2, 16 * c.step * c.speed / c.radius));
    const FedHistory f = fed(fl, c.step, 14);
    ASSERT_EQ(f.h.is_full(), 1);
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(f.h.slot[k].curvature.val, c.want, c.tol) << k;
    EXPECT_NEAR(f.h.curvature().val, c.want, c.tol);
  }
}

// Sampled exactly at the vertical the horizontal speed is 0 and that one
// sample's curvature is off (the bend's vertical part vanishes there); the
// trimmed mean drops it.
TEST(Geometry, VerticalSampleIsAbsorbed) {
  const double R0 = 100, step = 0.05, want = raw(step / R0);
  // Points of the circle itself, symmetric about the top of the pull.
  auto at = [&](int i) {
    const double psi = M_PI / 2 + (i - 4) * 50 * step / R0;
    return frame_at(V3(R0 * std::sin(psi), 0, R0 * (1 - std::cos(psi))), step);
  };
  FedHistory f;
  for (int i = 1; i <= 7; ++i) f.feed(at(i - 7));  // a window before
  for (int i = 1; i <= 7; ++i) f.feed(at(i));
  ASSERT_EQ(f.h.is_full(), 1);
  int off = 0;
  for (int k = 1; k < 8; ++k) off += std::abs(f.h.slot[k].curvature.val - want) > want / 2;
  EXPECT_EQ(off, 1);
  EXPECT_GT(std::abs(f.h.slot[4].curvature.val - want), want / 2);  // the vertical one
  EXPECT_NEAR(f.h.curvature().val, want, 2);
}

// A straight vertical path is straight.
TEST(Geometry, StraightUpIsStraight) {
  Start s;
  s.pitch = M_PI / 2;
  Flight up(s);
  up.line(2);
  const FedHistory f = fed(up, 0.1, 14);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(f.h.slot[k].curvature.val, 0) << k;
}

// The plane's normal: -y for a pull-up travelling +x, +y for a push-over,
// +z for a level circle turning from +x to +y; of unit length, also where
// the chords are 2 km long and their squares pass the 16.16 range.
TEST(Geometry, FittedPlane) {
  struct Case {
    const char* name;
    double speed, radius, step;
    bool push, level;
    double x, y, z;
  } cases[] = {
      {"pull-up", 50, 100, 0.1, false, false, 0, -1, 0},
      {"push-over", 50, 100, 0.1, true, false, 0, 1, 0},
      {"level circle", 50, 100, 0.1, false, true, 0, 0, 1},
      {"pull-up, 2 km chords", 200, 10000, 10, false, false, 0, -1, 0},
      {"push-over, 2 km chords", 200, 10000, 10, true, false, 0, 1, 0},
      {"level circle, 2 km chords", 200, 10000, 10, false, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start s;
    s.speed = c.speed;
    Flight fl(s);
    if (c.level)
      fl.turn(c.radius, 1.5);
    else
      fl.arc(c.radius, 1.5, ArcOpts{.push = c.push});
    const FedHistory f = fed(fl, c.step, 7);
    ASSERT_EQ(f.h.is_full(), 1);
    const QVec3 n = f.h.fitted_plane();
    EXPECT_NEAR(dbl(n.x), c.x, 0.01);
    EXPECT_NEAR(dbl(n.y), c.y, 0.01);
    EXPECT_NEAR(dbl(n.z), c.z, 0.01);
    EXPECT_NEAR(dbl(n.length()), 1.0, 0.01);
  }
}

// Without a measurable bend the normal lies level and across the path;
// straight up it is zero.
TEST(Geometry, FittedPlaneOfStraightPaths) {
  Start s;
  s.heading = 0.4;
  Flight level(s);
  level.line(1);
  const QVec3 n = fed(level, 0.1, 7).h.fitted_plane();
  EXPECT_NEAR(dbl(n.z), 0, 0.01);
  EXPECT_NEAR(std::abs(dbl(n.x) * std::cos(0.4) + dbl(n.y) * std::sin(0.4)), 0, 0.01);
  EXPECT_NEAR(dbl(n.length()), 1.0, 0.01);

  s.pitch = M_PI / 2;
  Flight up(s);
  up.line(1);
  EXPECT_EQ(fed(up, 0.1, 7).h.fitted_plane(), QVec3(F(0), F(0), F(0)));
}

TEST(Geometry, TangentPlaneIsTheBend) {
  Flight fl;
  fl.arc(80, 1.0);
  const FedHistory f = fed(fl, 0.1, 7);
  // Early in a pull from level the path bends up.
  for (int k = 2; k < 4; ++k) {
    EXPECT_GT(dbl(f.h.slot[k].bend.z), 0.95) << k;
    EXPECT_NEAR(dbl(f.h.slot[k].bend.length()), 1.0, 0.01);
  }
  // The newest sample still holds the acceleration it was given.
  EXPECT_NEAR(dbl(f.h.slot[7].bend.length()), 50.0 * 50 / 80, 0.05);
}

TEST(Geometry, CurvatureBetween) {
  AircraftState a, b;
  a.position = b.position = V3(10, 20, 30);
  a.velocity = V3(50, 0, 0);
  b.velocity = V3(50 * std::cos(0.1), 0, 50 * std::sin(0.1));
  // Divided by 655 raw, not by zero.
  EXPECT_NEAR(dbl(curvature_between(a, b)), dbl(D(0.1) / R(655)), 0.02);
  b.position = V3(15, 20, 30);
  EXPECT_NEAR(dbl(curvature_between(a, b)), 0.1 / 5, 0.001);
}

// The horizontal parts of the noses as points: within about 17 degrees of
// vertical they are all shorter than 0.3 and the measure is 0.
TEST(Geometry, SpinMeasure) {
  AircraftHistory h;
  for (int i = 0; i < 8; ++i) {
    const double yaw = 0.5 * i, down = 75 * M_PI / 180;
    h.slot[i].x_axis = V3(-std::cos(down) * std::cos(yaw), -std::cos(down) * std::sin(yaw), std::sin(down));
    h.slot[i].time_step = D(0.1);
  }
  EXPECT_EQ(h.return_spin_curvature_test_stuff(0, 1, 2).val, 0);
  EXPECT_EQ(h.return_spin_curvature_test_stuff(3, 4, 5).val, 0);
  // Nose 45 degrees down, turning 150 degrees a sample: a level circle of
  // noses turning more than the guard, so the level curvature h/r.
  for (int i = 0; i < 8; ++i) {
    const double yaw = 150 * M_PI / 180 * i, r = 0.5;
    h.slot[i].x_axis = V3(r * std::cos(yaw), r * std::sin(yaw), -std::sqrt(1 - r * r));
    h.slot[i].time_step = D(0.2);
  }
  const double want = 2 * 0.2 / (0.5 * (1 + std::cos(150 * M_PI / 180)));
  EXPECT_NEAR(dbl(h.return_spin_curvature_test_stuff(0, 1, 2)), want, 0.05);
  EXPECT_GT(want, 4.0);
  EXPECT_LT(want, 10.0);
}

TEST(Geometry, FindCurvatureOfSlotZeroIsZero) {
  FedHistory f;
  for (int i = 0; i < 9; ++i) f.feed(frame_at(V3(i, 0, 0.1 * i * i)));
  const Fixpoint mean = f.h.slot[0].mean_step;
  EXPECT_EQ(f.h.find_curvature(0).val, 0);
  EXPECT_EQ(f.h.slot[0].mean_step.val, mean.val);
}
