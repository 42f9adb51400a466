// The fly-by, fairground, follow, random-cut, stationary and crash cameras.
#include <cmath>
#include <map>

#include "breakobj.h"
#include "cams_fixture.h"
#include "crash.h"
#include "qzrand.h"

namespace {

using Models = CamsFixture;

const QVec3 kHigh = V(1000, -2000, 600);

// The stationary camera gives no offset and leaves the orientation be.
TEST_F(Models, StationaryKeepsTheOrientation) {
  StationaryChasePlaneModel m;
  Placed p;
  p.orientation = ZRotationMatrix33(F(1));
  const Matrix33 before = p.orientation;
  m.ComputeChasePlaneInfo(F(2), kHigh, V(50, 0, 0), IdentityMatrix33(), p.offset, p.orientation, p.los, p.distance,
                          V(0, 0, 0));
  EXPECT_EQ(p.offset, V(0, 0, 0));
  EXPECT_EQ(p.los, F(0));
  EXPECT_EQ(p.distance, F(0));
  EXPECT_EQ(p.orientation.m[0][1], before.m[0][1]);
  EXPECT_EQ(m.last_time, F(2));
}

// A fly-by point: 0.5 to 1.5 s ahead along the velocity, up to 16 off in
// each axis, from four draws; the camera looks at the aircraft and the
// line-of-sight speed is the velocity along the look.
TEST_F(Models, FlyByPointFromFourDraws) {
  qz_srand(99);
  int d[4];
  for (int& x : d) x = qz_rand() % 256;
  const double r1 = d[0] / 128.0 - 1, r2 = d[1] / 128.0 - 1, r3 = d[2] / 128.0 - 1, r4 = d[3] / 128.0 - 1;
  qz_srand(99);
  FlyByChasePlaneModel m;
  const Placed p = frame(m, F(7), kHigh, V(40, 10, 0));
  EXPECT_NEAR(dbl(p.offset.x), 40 * (1 + r4 / 2) + 16 * r3, 1e-3);
  EXPECT_NEAR(dbl(p.offset.y), 10 * (1 + r4 / 2) + 16 * r2, 1e-3);
  EXPECT_NEAR(dbl(p.offset.z), 16 * r1, 1e-3);
  EXPECT_EQ(m.start_time, F(7));
  const QVec3 camera = kHigh + p.offset;
  EXPECT_GT(cosine(-col(p.orientation, 0), kHigh - camera), 0.9999);
  const double los = cosine(kHigh - camera, V(40, 10, 0)) * len(V(40, 10, 0));
  EXPECT_NEAR(dbl(p.los), los, 0.01);
}

// Flying past: the camera stands while the aircraft passes it, and no point
// is kept longer than 2 s.
TEST_F(Models, FlyByPointNeverKeptOver2s) {
  FlyByChasePlaneModel m;
  QVec3 pos = kHigh;
  const QVec3 vel = V(60, 0, 0);
  QVec3 camera = pos;
  int points = 0;
  for (int i = 0; i <= 200; ++i) {
    const Fixpoint t = D(0.05 * i);
    pos = kHigh + vel * t;
    const Fixpoint start = m.start_time;
    const Placed p = frame(m, t, pos, vel);
    if (m.start_time != start || i == 0) {
      ++points;
      camera = pos + p.offset;
    } else {
      // Between choices the camera stays where it was set down.
      EXPECT_NEAR(len((pos + p.offset) - camera), 0, 1e-3);
    }
    EXPECT_LE(t - m.start_time, F(2));
  }
  EXPECT_GE(points, 5);  // 10 s in points of just over 2 s
}

// The map's wrap moves the camera with the aircraft, except on the frame a
// point is chosen: that one was chosen at the wrapped place.
TEST_F(Models, FlyByFollowsTheWrap) {
  FlyByChasePlaneModel m;
  const QVec3 vel = V(50, 0, 0);
  Placed p = frame(m, F(0), kHigh, vel);
  const QVec3 camera = kHigh + p.offset;
  const QVec3 shift = V(-6144, 0, 0);
  p = frame(m, D(0.5), kHigh + shift, vel, IdentityMatrix33(), shift);
  EXPECT_EQ(kHigh + shift + p.offset, camera + shift);

  // A new point falls due on the wrap's frame: placed at the aircraft.
  p = frame(m, D(2.6), kHigh, vel, IdentityMatrix33(), shift);
  EXPECT_EQ(m.start_time, D(2.6));
  EXPECT_LT(len(p.offset), 130);
}

// The crash fly-by watches a piece: the first at the start, a random one
// every 2 s and at each press of the view button, which also re-places the
// camera on the next frame.
TEST_F(Models, CrashFlyByPieces) {
  numBreakObjs = 5;
  CrashFlyBy m;
  EXPECT_EQ(crashFocus, 0);
  frame(m, F(0), kHigh, V(10, 0, 0));
  const QVec3 first = m.camera_position;

  chase_loop.simulation_time_step = R(kOneInputStep);
  qz_srand(31);
  const int piece = qz_rand() % 5;
  qz_srand(31);
  view(0, 0, false, true);
  frame(m, D(0.5), kHigh, V(10, 0, 0));
  EXPECT_EQ(crashFocus, piece);
  EXPECT_EQ(m.first_frame, 1);
  // Holding the button picks no more pieces; the next frame places anew.
  frame(m, D(0.6), kHigh, V(10, 0, 0));
  EXPECT_EQ(crashFocus, piece);
  EXPECT_EQ(m.start_time, D(0.6));
  EXPECT_NE(m.camera_position, first);

  // Released and pressed again: another pick.
  view(0, 0);
  frame(m, D(0.7), kHigh, V(10, 0, 0));
  EXPECT_EQ(m.edge, 0);
  view(0, 0, false, true);
  frame(m, D(0.8), kHigh, V(10, 0, 0));
  EXPECT_EQ(m.edge, 1);
  EXPECT_EQ(m.first_frame, 1);

  // Switched away from: back to the pieces' centre.
  m.clean_up();
  EXPECT_EQ(crashFocus, -1);
}

// After 2 s the crash fly-by flags a new point and takes another piece.
TEST_F(Models, CrashFlyByEvery2s) {
  numBreakObjs = 3;
  CrashFlyBy m;
  frame(m, F(0), kHigh, V(10, 0, 0));
  frame(m, F(2), kHigh, V(10, 0, 0));
  EXPECT_EQ(m.first_frame, 0);
  qz_srand(5);
  const int piece = qz_rand() % 3;
  qz_srand(5);
  frame(m, D(2.05), kHigh, V(10, 0, 0));
  EXPECT_EQ(m.first_frame, 1);
  EXPECT_EQ(crashFocus, piece);
  frame(m, D(2.1), kHigh, V(10, 0, 0));
  EXPECT_EQ(m.start_time, D(2.1));
}

// With no crash pieces the crash cameras take none (there is nothing to
// take a piece number modulo) and the focus stays where the crash put it.
TEST_F(Models, NoPiecesNoFocusChange) {
  numBreakObjs = 0;
  minRelObj = 3;
  chase_loop.simulation_time_step = R(kOneInputStep);
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_FLY_BY);
  EXPECT_EQ(crashFocus, -2);
  view(0, 0, false, true);
  for (int i = 0; i < 60; ++i) {
    frame(*cur, D(0.1 * i), kHigh, V(10, 0, 0));
    view(0, 0, false, i % 2 == 0);
  }
  EXPECT_EQ(crashFocus, -2);
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_ORBITAL);
  EXPECT_EQ(crashFocus, -2);
  for (int i = 60; i < 80; ++i) {
    frame(*cur, D(0.1 * i), kHigh, V(10, 0, 0));
    view(0, 0, false, i % 2 == 0);
  }
  EXPECT_EQ(crashFocus, -2);
  ChasePlaneModel::switch_to_no_model(cur);
  EXPECT_EQ(crashFocus, -2);
}

// The fairground camera stands on the line from the aircraft's near point
// (the plane radius toward the anchor) to the anchor, 100 to the left of
// the flight path and 2.5 above the ground.
TEST_F(Models, FairgroundFactorEnds) {
  h.base = F(40);
  airplane_radius = F(12);
  const QVec3 pos = V(0, 0, 300);
  const QVec3 vel = V(50, 0, 0);
  struct Case {
    double factor;
  } cases[] = {{0}, {1}, {0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    FairGroundModel m;
    m.factor = D(c.factor);
    const Placed p = frame(m, F(0), pos, vel);
    // Ahead 1.5 x factor seconds, then 100 to the left (+y for +x flight).
    const double ax = 50 * 1.5 * c.factor;
    EXPECT_NEAR(dbl(m.anchor.x), ax, 1e-3);
    EXPECT_NEAR(dbl(m.anchor.y), 100, 1e-3);
    EXPECT_NEAR(dbl(m.anchor.z), 42.5, 1e-3);
    const QVec3 toward = m.anchor - pos;
    const double n = len(toward);
    const QVec3 near = pos + V(12 * dbl(toward.x) / n, 12 * dbl(toward.y) / n, 12 * dbl(toward.z) / n);
    const QVec3 expected = near + (m.anchor - near) * D(c.factor);
    EXPECT_NEAR(len((pos + p.offset) - expected), 0, 0.01);
    if (c.factor == 0) {
      EXPECT_NEAR(len(p.offset), 12, 1e-3);
    }
    if (c.factor == 1) {
      EXPECT_NEAR(len((pos + p.offset) - m.anchor), 0, 1e-3);
    }
    EXPECT_GT(cosine(-col(p.orientation, 0), -p.offset), 0.9999);
  }
}

// Below 1 m/s there is no flight path: the anchor goes 100 to the
// aircraft's own side (minus its second column).
TEST_F(Models, FairgroundSideWhenSlow) {
  const Matrix33 yawed = ZRotationMatrix33(D(M_PI / 2));  // second column -x
  const QVec3 pos = V(0, 0, 50);
  struct Case {
    QVec3 vel;
    double ax, ay;
  } cases[] = {{V(0, 0, 0), 100, 0}, {V(0.5, 0.5, 0), 100.375, 0.375}, {V(0, 2, 0), -100, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(dbl(c.vel.y));
    FairGroundModel m;
    frame(m, F(0), pos, c.vel, yawed);
    EXPECT_NEAR(dbl(m.anchor.x), c.ax, 0.02);
    EXPECT_NEAR(dbl(m.anchor.y), c.ay, 0.02);
    EXPECT_NEAR(dbl(m.anchor.z), 2.5, 1e-3);
  }
}

// The factor moves geometrically with the vertical axis and stays in
// 0..1.0; the button asks for a new anchor on the next frame.
TEST_F(Models, FairgroundInputs) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  FairGroundModel m;
  frame(m, F(0), kHigh, V(50, 0, 0));
  view(0, 127);
  for (int i = 1; i < 200; ++i) frame(m, R(kOneInputStep * i), kHigh, V(50, 0, 0));
  EXPECT_EQ(m.factor, F(1));
  view(0, -128);
  for (int i = 200; i < 1000; ++i) frame(m, R(kOneInputStep * i), kHigh, V(50, 0, 0));
  EXPECT_EQ(m.factor, F(0));
  view(0, 0, false, true);
  frame(m, F(40), kHigh, V(50, 0, 0));
  EXPECT_EQ(m.first_frame, 1);
  frame(m, F(41), kHigh + V(500, 0, 0), V(50, 0, 0));
  EXPECT_EQ(m.first_frame, 0);
  EXPECT_NEAR(dbl(m.anchor.x), 1500, 1e-3);  // anew, beside the aircraft
}

// The line-of-sight speed counts the camera's own motion along the line;
// a second placement at the same time takes the camera as standing.
TEST_F(Models, FairgroundLineOfSightSpeed) {
  FairGroundModel m;
  m.factor = F(0);  // the camera rides with the aircraft
  const QVec3 vel = V(50, 0, 0);
  frame(m, F(0), kHigh, vel);
  Placed p = frame(m, F(1), kHigh + vel, vel);
  // Riding along (plus a small swing toward the fixed anchor).
  EXPECT_LT(std::fabs(dbl(p.los)), 5.0);
  p = frame(m, F(1), kHigh + vel, vel);
  const QVec3 look = -col(p.orientation, 0);
  EXPECT_NEAR(dbl(p.los), cosine(look, vel) * 50, 0.01);
}

// When the map's wrap moves the aircraft a whole repeat, the anchor goes
// with it: the camera keeps its place beside the aircraft.
TEST_F(Models, FairgroundAcrossTheWrap) {
  h.repeat = F(6144);
  FairGroundModel m;
  const QVec3 vel = V(50, 0, 0);
  const QVec3 edge = V(6100, -3000, 200);
  Placed p = frame(m, F(0), edge, vel);
  const QVec3 before = p.offset;
  p = frame(m, D(0.02), edge + vel * D(0.02) - V(6144, 0, 0), vel);
  EXPECT_LT(len(p.offset - before), 1.0);
  EXPECT_LT(len(p.offset), 200);
}

// The crash orbit: radius 7..250, rate within +-6, elevation 12..72 degrees.
TEST_F(Models, CrashOrbitLimits) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  numBreakObjs = 4;
  minRelObj = 3;
  CrashOrbital m;
  EXPECT_EQ(crashFocus, 3);
  EXPECT_NEAR(dbl(m.height), 20 * std::sin(M_PI / 4), 0.01);
  Fixpoint t = F(0);
  auto hold = [&](int hh, int vv, bool button, int frames) {
    view(hh, vv, false, button);
    for (int i = 0; i < frames; ++i) frame(m, t += R(kOneInputStep), kHigh, V(0, 0, 0));
  };
  hold(0, 0, false, 1);
  hold(127, 127, false, 200);
  EXPECT_EQ(m.orbit_rate, F(6));
  EXPECT_NEAR(dbl(m.elevation), M_PI / 15, 1e-4);  // 12 degrees
  hold(-128, -128, false, 300);
  EXPECT_EQ(m.orbit_rate, F(-6));
  EXPECT_NEAR(dbl(m.elevation), 2 * M_PI / 5, 1e-4);  // 72 degrees
  EXPECT_NEAR(dbl(m.height), 20 * std::sin(2 * M_PI / 5), 0.01);
  hold(0, 127, true, 200);
  EXPECT_EQ(m.radius, F(250));
  // The height waits for the next change of elevation.
  EXPECT_NEAR(dbl(m.height), 20 * std::sin(2 * M_PI / 5), 0.01);
  EXPECT_NEAR(dbl(m.horizontal), 250 * std::cos(2 * M_PI / 5), 0.05);
  hold(0, -128, true, 400);
  EXPECT_EQ(m.radius, F(7));
  EXPECT_EQ(crashFocus, 3);  // the button with an axis picks no piece
}

// The crash orbit circles at its rate; the button alone picks a piece.
TEST_F(Models, CrashOrbitCirclesAndPicks) {
  numBreakObjs = 6;
  CrashOrbital m;
  const QVec3 wreck = V(300, -300, 20);
  Placed p = frame(m, F(0), wreck, V(0, 0, 0));
  EXPECT_NEAR(dbl(p.offset.x), 20 * std::cos(M_PI / 4), 1e-3);
  EXPECT_NEAR(dbl(p.offset.y), 0, 1e-3);
  p = frame(m, F(2), wreck, V(0, 0, 0));
  EXPECT_NEAR(std::atan2(dbl(p.offset.y), dbl(p.offset.x)), 0.8, 2e-3);
  EXPECT_GT(cosine(-col(p.orientation, 0), -p.offset), 0.9999);
  EXPECT_EQ(p.los, F(0));

  chase_loop.simulation_time_step = R(kOneInputStep);
  qz_srand(8);
  const int piece = qz_rand() % 6;
  qz_srand(8);
  view(0, 0, false, true);
  frame(m, F(3), wreck, V(0, 0, 0));
  EXPECT_EQ(crashFocus, piece);
  EXPECT_EQ(m.first_frame, 1);
}

// The follow camera's delay stays within 0.1 and 0.5 s.
TEST_F(Models, FollowDelayClamps) {
  chase_loop.simulation_time_step = R(kOneInputStep);
  FollowChasePlaneModel m;
  Fixpoint t = F(0);
  frame(m, t, kHigh, V(30, 0, 0));
  view(0, 127, true);
  for (int i = 0; i < 100; ++i) frame(m, t += R(kOneInputStep), kHigh + V(30, 0, 0) * t, V(30, 0, 0));
  EXPECT_EQ(m.delay, R(32768));
  view(0, -128, false, true);  // the button alone also counts
  for (int i = 0; i < 100; ++i) frame(m, t += R(kOneInputStep), kHigh + V(30, 0, 0) * t, V(30, 0, 0));
  EXPECT_EQ(m.delay, R(6553));
}

// In steady flight the follow camera rides the path delay seconds behind,
// with the aircraft's attitude of then; standing still it sits one plane
// radius out along the aircraft's first column.
TEST_F(Models, FollowRidesThePath) {
  FollowChasePlaneModel m;
  const Matrix33 climbing = YRotationMatrix33(D(-0.3));
  const QVec3 vel = V(40, 0, 40 * std::tan(0.3));
  Placed p;
  for (int i = 0; i <= 120; ++i) {
    const Fixpoint t = D(i / 60.0);
    p = frame(m, t, kHigh + vel * t, vel, climbing);
  }
  EXPECT_NEAR(dbl(p.offset.x), -40 * 0.3, 0.05);
  EXPECT_NEAR(dbl(p.offset.z), -40 * std::tan(0.3) * 0.3, 0.05);
  EXPECT_GT(cosine(col(p.orientation, 0), col(climbing, 0)), 0.9999);

  FollowChasePlaneModel still;
  const Matrix33 yawed = ZRotationMatrix33(D(0.7));
  for (int i = 0; i <= 60; ++i) p = frame(still, D(i / 30.0), kHigh, V(0, 0, 0), yawed);
  EXPECT_NEAR(dbl(p.offset.x), 10 * std::cos(0.7), 0.01);
  EXPECT_NEAR(dbl(p.offset.y), 10 * std::sin(0.7), 0.01);
  EXPECT_NEAR(dbl(p.offset.z), 0, 0.01);
  EXPECT_EQ(still.camera_position, kHigh + p.offset);
}

// The history takes a sample whenever the newest is more than 0.1 s old,
// round a ring of 50, and the search finds its way round the ring.
TEST_F(Models, FollowHistoryRing) {
  FollowChasePlaneModel m;
  const QVec3 vel = V(40, 0, 0);
  Placed p;
  for (int i = 0; i <= 600; ++i) {  // 10 s at 60 a second: past the ring's 5 s
    const Fixpoint t = D(i / 60.0);
    p = frame(m, t, kHigh + vel * t, vel);
    const int newest = (m.write_index + 49) % 50;
    EXPECT_LE(t - m.times[newest], D(0.1));
    EXPECT_NEAR(dbl(p.offset.x), -40 * 0.3, 0.05);
  }
}

// The random cut shows a wingman, an orbit, a fly-by or a follow camera,
// each about a quarter of the time, by rand() modulo 14 (1, 2, 4, 8; other
// values draw again), a new one every 2 s.
TEST_F(Models, RandomCutChoices) {
  ChasePlaneModel::switch_to_model(cur, MODEL_RANDOM_CUT);
  auto* cut = static_cast<MTVChasePlaneModel*>(cur);
  std::map<int, int> seen;
  qz_srand(2024);
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    cut->change_model(F(i));
    ++seen[cut->sub_model->model_type()];
  }
  ASSERT_EQ(seen.size(), 4u);
  for (int type : {MODEL_WINGMAN, MODEL_ORBITAL, MODEL_FLY_BY, MODEL_FOLLOW}) {
    SCOPED_TRACE(type);
    EXPECT_GT(seen[type], n * 0.22);
    EXPECT_LT(seen[type], n * 0.28);
  }
}

// The draws in order: k, the zoom, then the wingman's three angles or the
// orbit's rate and three angles; the distance never below the plane radius.
TEST_F(Models, RandomCutDrawOrder) {
  ChasePlaneModel::switch_to_model(cur, MODEL_RANDOM_CUT);
  auto* cut = static_cast<MTVChasePlaneModel*>(cur);
  qz_srand(555);
  struct Expect {
    int type;
    double distance;
  };
  std::vector<Expect> expected;
  for (int i = 0; i < 300; ++i) {
    for (;;) {
      const int k = qz_rand() % 14;
      const double zoom = std::max(2 + (qz_rand() % 1024) / 64.0, 10.0);
      if (k == 1) {
        for (int j = 0; j < 3; ++j) qz_rand();
        expected.push_back({MODEL_WINGMAN, zoom});
      } else if (k == 2) {
        for (int j = 0; j < 4; ++j) qz_rand();
        expected.push_back({MODEL_ORBITAL, zoom});
      } else if (k == 4) {
        expected.push_back({MODEL_FLY_BY, 0});
      } else if (k == 8) {
        expected.push_back({MODEL_FOLLOW, 0});
      } else {
        continue;
      }
      break;
    }
  }
  qz_srand(555);
  for (const Expect& e : expected) {
    cut->change_model(F(0));
    ASSERT_EQ(cut->sub_model->model_type(), e.type);
    if (e.distance > 0) {
      EXPECT_EQ(dbl(static_cast<WingmanChasePlaneModel*>(cut->sub_model)->distance), e.distance);
    }
  }
}

// The random cut cuts every 2 s and shows what its sub-model places.
TEST_F(Models, RandomCutEvery2s) {
  ChasePlaneModel::switch_to_model(cur, MODEL_RANDOM_CUT);
  auto* cut = static_cast<MTVChasePlaneModel*>(cur);
  int cuts = 0;
  const ChasePlaneModel* last = nullptr;
  Fixpoint change = F(0);
  for (int i = 0; i <= 300; ++i) {
    const Fixpoint t = D(i / 30.0);
    const Placed p = frame(*cur, t, kHigh + V(40, 0, 0) * t, V(40, 0, 0));
    if (cut->next_change_time != change) {
      ++cuts;
      change = cut->next_change_time;
      EXPECT_EQ(change, t + F(2));
    }
    last = cut->sub_model;
    EXPECT_EQ(cur->offset, p.offset);
    EXPECT_EQ(last->last_time, t);
  }
  EXPECT_EQ(cuts, 5);  // 0, just after 2, 4, 6 and 8 s
  EXPECT_NE(last, nullptr);
  cur->tabbed();
  EXPECT_EQ(cur->first_frame, 1);
}

}  // namespace
