// The spring-following cameras and the view inputs.
#include <cmath>

#include "cams_fixture.h"
#include "crash.h"

namespace {

using Wingman = CamsFixture;

const QVec3 kHigh = V(1000, -2000, 600);

// A frame at the time the previous one had (a stopped clock) springs the
// camera by the frame's step, as a frame one step later would; a clock that
// went back leaves the offset alone.
TEST_F(Wingman, SpringTimeStep) {
  chase_loop.simulation_time_step = D(0.1);
  WingmanChasePlaneModel stopped, moving, back;
  for (WingmanChasePlaneModel* m : {&stopped, &moving, &back}) {
    m->plane_radius = F(1);
    frame(*m, F(5), kHigh, V(40, 0, 0));
    m->offset = V(2, 3, -1);  // knocked off its rest place
  }
  frame(stopped, F(5), kHigh, V(42, 0, 0));
  frame(moving, F(5) + D(0.1), kHigh, V(42, 0, 0));
  EXPECT_EQ(stopped.offset, moving.offset);
  EXPECT_NE(stopped.offset, V(2, 3, -1));
  // Spring toward (8, 0, 0) by 2.0 x 0.1, less the velocity lead.
  EXPECT_NEAR(dbl(moving.offset.x), 2 + (8 - 2) * 0.2 - 2.0 / 6, 1e-3);

  frame(back, F(4), kHigh, V(60, 0, 0));
  EXPECT_EQ(back.offset, V(2, 3, -1));
  EXPECT_EQ(back.last_velocity, V(40, 0, 0));
}

// At rest the camera sits its distance along the orientation's first
// column and looks back at the aircraft; a jump in velocity pushes it
// against the motion, and it comes back.
TEST_F(Wingman, RestPlaceAndLead) {
  chase_loop.simulation_time_step = D(0.05);
  WingmanChasePlaneModel m;
  m.plane_radius = F(5);
  Placed p = frame(m, F(0), kHigh, V(30, 0, 0));
  EXPECT_EQ(p.offset, V(8, 0, 0));
  EXPECT_EQ(p.distance, F(8));
  EXPECT_EQ(p.los, F(0));
  EXPECT_GT(cosine(-col(p.orientation, 0), -p.offset), 0.9999);
  EXPECT_EQ(m.camera_position, kHigh + p.offset);

  p = frame(m, D(0.05), kHigh, V(30, 6, 0));
  EXPECT_LT(dbl(p.offset.y), -0.9);
  for (int i = 2; i < 200; ++i) p = frame(m, D(0.05 * i), kHigh, V(30, 6, 0));
  EXPECT_NEAR(dbl(p.offset.x), 8, 0.01);
  EXPECT_NEAR(dbl(p.offset.y), 0, 0.01);
}

// The spring never lets the camera nearer than the plane radius.
TEST_F(Wingman, NeverNearerThanThePlaneRadius) {
  WingmanChasePlaneModel m(IdentityMatrix33(), F(8));
  m.plane_radius = F(12);
  frame(m, F(0), kHigh, V(0, 0, 0));
  const Placed p = frame(m, D(0.1), kHigh, V(0, 0, 0));
  EXPECT_NEAR(len(p.offset), 12, 1e-3);
}

// Forced under the terrain, the camera climbs the sphere of its distance to
// 2.1 over the ground, looks at the aircraft, and rests there afterwards.
TEST_F(Wingman, UnderTheTerrainClimbsAndRestsThere) {
  chase_loop.simulation_time_step = D(0.05);
  h.base = F(100);
  WingmanChasePlaneModel m;  // 8 east of the aircraft, level with it
  m.plane_radius = F(5);
  const QVec3 low = V(0, 0, 101);
  Placed p = frame(m, F(0), low, V(0, 0, 0));
  const QVec3 camera = low + p.offset;
  EXPECT_NEAR(dbl(camera.z), 102.1, 1e-3);
  EXPECT_NEAR(len(p.offset), 8, 1e-2);
  EXPECT_GT(cosine(-col(p.orientation, 0), low - camera), 0.9999);
  const QVec3 raised = p.offset;
  EXPECT_GT(cosine(col(m.orientation, 0), raised), 0.9999);

  // The ground falls away: the camera stays in the raised direction.
  h.base = F(0);
  for (int i = 1; i < 60; ++i) p = frame(m, D(0.05 * i), low, V(0, 0, 0));
  EXPECT_GT(cosine(p.offset, raised), 0.9999);
  EXPECT_NEAR(len(p.offset), 8, 1e-2);
}

// A camera under the ground at the far end of a zoom climbs only to the top
// of its sphere: the horizontal part vanishes instead of going imaginary.
TEST_F(Wingman, SphereClimbTopsOut) {
  WingmanChasePlaneModel m;
  m.offset = V(3, 4, 0);
  m.distance = F(5);
  m.below_ground_check(F(7), kHigh);
  EXPECT_EQ(m.offset, V(0, 0, 7));
  m.offset = V(3, 4, 0);
  m.below_ground_check(F(3), kHigh);
  EXPECT_NEAR(dbl(m.offset.x), 2.4, 2e-3);
  EXPECT_NEAR(dbl(m.offset.y), 3.2, 2e-3);
  EXPECT_EQ(m.offset.z, F(3));
  EXPECT_EQ(m.camera_position, kHigh + m.offset);
}

// Zooming stays within the plane radius and 128, for the wingman, the
// random cut's orbit and the player's wingman alike.
TEST_F(Wingman, ZoomWithinPlaneRadiusAnd128) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  WingmanChasePlaneModel wingman;
  OrbitalChasePlaneModel orbital(IdentityMatrix33(), F(12), F(1));
  RelWingmanModel rel(0, 0);
  WingmanChasePlaneModel* models[] = {&wingman, &orbital, &rel};
  for (WingmanChasePlaneModel* m : models) {
    m->plane_radius = F(9);
    frame(*m, F(0), kHigh, V(0, 0, 0));
    view(0, 127, false, true);
    for (int i = 1; i < 400; ++i) frame(*m, R(kOneInputStep * i), kHigh, V(0, 0, 0));
    EXPECT_EQ(m->distance, F(128));
    view(0, -128, false, true);
    for (int i = 400; i < 800; ++i) frame(*m, R(kOneInputStep * i), kHigh, V(0, 0, 0));
    EXPECT_EQ(m->distance, F(9));
  }
}

// Without the button the two axes turn the wingman about its third and
// second columns, one input unit 51/65536 rad a step; with it, h rolls about
// the line of sight.
TEST_F(Wingman, ViewInputsTurnTheWingman) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  WingmanChasePlaneModel m;
  frame(m, F(0), kHigh, V(0, 0, 0));
  view(100, 0);
  for (int i = 1; i <= 10; ++i) frame(m, R(kOneInputStep * i), kHigh, V(0, 0, 0));
  // 10 steps of 100 units about z.
  const double angle = 10 * 100 * 51 / 65536.0;
  EXPECT_NEAR(dbl(m.orientation.m[1][0]), std::sin(angle), 2e-3);
  EXPECT_NEAR(dbl(m.orientation.m[0][0]), std::cos(angle), 2e-3);

  WingmanChasePlaneModel rolled;
  view(0, 0);
  frame(rolled, F(0), kHigh, V(0, 0, 0));
  view(100, 0, false, true);
  for (int i = 1; i <= 10; ++i) frame(rolled, R(kOneInputStep * i), kHigh, V(0, 0, 0));
  // The line of sight is kept; the up column turns about it.
  EXPECT_NEAR(dbl(rolled.orientation.m[0][0]), 1.0, 1e-3);
  EXPECT_NEAR(dbl(rolled.orientation.m[1][2]), std::sin(angle), 2e-3);
}

// The view inputs act 30 times a second of the frame's step, the fraction
// carried, so a second of input turns a camera as far at 30, 120 or 7
// frames a second.
TEST_F(Wingman, InputsFollowTimeNotFrames) {
  const int rates[] = {30, 120, 7};
  for (int rate : rates) {
    SCOPED_TRACE(rate);
    RelWingmanModel m(0, 0);
    const Fixpoint step = F(1) / F(rate);
    chase_loop.simulation_time_step = step;
    view(0, 0);
    frame(m, F(0), kHigh, V(0, 0, 0));
    view(10, 0);
    for (int i = 1; i <= rate; ++i) frame(m, step * F(i), kHigh, V(0, 0, 0));
    // 29 or 30 steps of 10 units (the carry may hold the last one back).
    const int units = m.azimuth.val / 51;
    EXPECT_GE(units, 290);
    EXPECT_LE(units, 300);
  }
}

// While no whole step is due the axes rest, but holding still counts: the
// orbit does not orbit on its own while the player holds the view.
TEST_F(Wingman, HeldBetweenSteps) {
  chase_loop.simulation_time_step = R(100);  // far less than a step
  OrbitalChasePlaneModel m(IdentityMatrix33(), F(12), F(1));
  frame(m, F(0), kHigh, V(0, 0, 0));
  view(50, 0);
  frame(m, R(100), kHigh, V(0, 0, 0));
  EXPECT_EQ(m.auto_orbit, 0);
  const Matrix33 held = m.orientation;
  frame(m, R(200), kHigh, V(0, 0, 0));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.orientation.m[i][j], held.m[i][j]);
  view(0, 0);
  frame(m, R(300), kHigh, V(0, 0, 0));
  EXPECT_EQ(m.auto_orbit, 1);
}

// The random cut's orbit turns about its third column at about a radian a
// second per unit of rate, turn for turn the same whatever the frame rate,
// also about a tilted column.
TEST_F(Wingman, OrbitPaceIndependentOfFrameRate) {
  const Matrix33 tilted = XRotationMatrix33(D(0.5)) * YRotationMatrix33(D(0.4));
  const Matrix33 starts[] = {IdentityMatrix33(), tilted};
  for (const Matrix33& start : starts) {
    const int rates[] = {30, 280, 7};
    Matrix33 ends[3];
    for (int k = 0; k < 3; ++k) {
      OrbitalChasePlaneModel m(start, F(12), F(1));
      chase_loop.simulation_time_step = F(0);
      frame(m, F(0), kHigh, V(0, 0, 0));
      const Fixpoint step = F(1) / F(rates[k]);
      chase_loop.simulation_time_step = step;
      for (int i = 1; i <= rates[k]; ++i) frame(m, step * F(i), kHigh, V(0, 0, 0));
      ends[k] = m.orientation;
    }
    // 30 x 2184 and 280 x 234 are the same time to the raw unit.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(ends[1].m[i][j], ends[0].m[i][j]);
    // 7 x 9362 is 30 raw units longer: at most a turn apart.
    EXPECT_GT(cosine(col(ends[2], 0), col(ends[0], 0)), 0.9999);
    // Nearly 1280 units of 51/65536 rad: 0.996 rad.
    EXPECT_NEAR(std::acos(cosine(col(ends[0], 0), col(start, 0))), 1280 * 51 / 65536.0, 0.05);
  }
}

// The player's wingman starts 10 out, 22.5 degrees above; aircraft-fixed it
// turns with the aircraft, else it keeps its place in world axes.
TEST_F(Wingman, RelativeWingmanPlaces) {
  chase_loop.simulation_time_step = D(0.05);
  RelWingmanModel world(0, 0), fixed(1, 0);
  const Matrix33 yawed = ZRotationMatrix33(D(M_PI / 2));
  Placed pw = frame(world, F(0), kHigh, V(0, 0, 0), yawed);
  Placed pf = frame(fixed, F(0), kHigh, V(0, 0, 0), yawed);
  EXPECT_NEAR(dbl(pw.offset.x), 10 * std::cos(M_PI / 8), 2e-3);
  EXPECT_NEAR(dbl(pw.offset.y), 0, 2e-3);
  EXPECT_NEAR(dbl(pw.offset.z), 10 * std::sin(M_PI / 8), 2e-3);
  EXPECT_NEAR(dbl(pf.offset.x), 0, 2e-3);
  EXPECT_NEAR(dbl(pf.offset.y), 10 * std::cos(M_PI / 8), 2e-3);
  EXPECT_NEAR(dbl(pf.offset.z), 10 * std::sin(M_PI / 8), 2e-3);
  EXPECT_EQ(world.gain, F(1));
  EXPECT_EQ(fixed.gain, R(21845));

  // The aircraft turns back: the fixed one follows, the other stays.
  for (int i = 1; i < 40; ++i) {
    pw = frame(world, D(0.05 * i), kHigh, V(0, 0, 0));
    pf = frame(fixed, D(0.05 * i), kHigh, V(0, 0, 0));
  }
  EXPECT_NEAR(dbl(pf.offset.x), 10 * std::cos(M_PI / 8), 0.02);
  EXPECT_NEAR(dbl(pf.offset.y), 0, 0.02);
  EXPECT_NEAR(dbl(pw.offset.x), 10 * std::cos(M_PI / 8), 0.02);
}

// The player's wingman's inputs: elevation within -pi/2..pi/3, the orbit
// rate within +-6, roll and zoom with the button, the gain 1/3 while held.
TEST_F(Wingman, RelativeWingmanInputs) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  RelWingmanModel m(0, 1);
  frame(m, F(0), kHigh, V(0, 0, 0));
  view(127, 127);
  for (int i = 1; i < 200; ++i) frame(m, R(kOneInputStep * i), kHigh, V(0, 0, 0));
  EXPECT_EQ(m.elevation, R(68629));
  EXPECT_EQ(m.orbit_rate, F(6));
  EXPECT_EQ(m.gain, R(21845));
  view(-128, -128);
  for (int i = 200; i < 600; ++i) frame(m, R(kOneInputStep * i), kHigh, V(0, 0, 0));
  EXPECT_EQ(m.elevation, R(-102943));
  EXPECT_EQ(m.orbit_rate, F(-6));
  const Fixpoint azimuth = m.azimuth;

  RelWingmanModel plain(0, 0);
  view(0, 0);
  frame(plain, F(0), kHigh, V(0, 0, 0));
  view(10, 0, false, true);
  frame(plain, R(kOneInputStep), kHigh, V(0, 0, 0));
  EXPECT_EQ(plain.roll, R(-510));
  EXPECT_EQ(plain.azimuth, F(0));
  EXPECT_EQ(plain.gain, R(21845));
  view(0, 0);
  frame(plain, R(2 * kOneInputStep), kHigh, V(0, 0, 0));
  EXPECT_EQ(plain.gain, F(1));
  // The orbiting one's azimuth ran on with its rate, not with h.
  EXPECT_NE(azimuth, F(0));
}

// The crash pan-back stands off by the pieces' spread times 4/pi, never
// nearer than 5, turned a quarter turn about y.
TEST_F(Wingman, CrashPanBackDistance) {
  chase_loop.simulation_time_step = D(0.05);
  struct Case {
    double spread, distance;
  } cases[] = {{0, 5}, {3, 5}, {10, 40 / M_PI}, {40, 160 / M_PI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spread);
    crash_radius = D(c.spread);
    CrashPanBack m;
    EXPECT_NEAR(dbl(m.orientation.m[2][0]), -std::sqrt(0.5), 1e-3);
    frame(m, F(0), kHigh, V(0, 0, 0));
    frame(m, D(0.05), kHigh, V(0, 0, 0));
    EXPECT_NEAR(dbl(m.distance), c.distance, 1e-2);
  }
}

}  // namespace
