#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flight_fixture.h"
#include "flightinfo.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "pelorobjs.h"
#include "resets.h"
#include "tow.h"

namespace {

constexpr int kMapTiles = 4;  // the map repeats every 3072 m

QVec3 V(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }

class Tow : public FlightFixture {
 protected:
  void SetUp() override {
    FlightFixture::SetUp();
    h.repeat = F(kMapTiles * 768);
    InitObjSystem(kMapTiles, kMapTiles);
  }
  void TearDown() override {
    FreeObjSystem();
    FlightFixture::TearDown();
  }

  // The tow plane's scripted path: straight from a start point, turning
  // onto a second velocity at a time.
  QVec3 tow_start = V(0, 0, 0), tow_vel = V(0, 0, 0), turn_vel = V(0, 0, 0);
  double t = 0, tape_end = 1e9, turn_at = 1e9;

  // The glider level at 500 m, flying along -x, on tow behind the tow
  // plane 45 m ahead (on its scripted path), as the flight start leaves
  // it.
  void start_tow(double speed = 30) {
    FlugZeugBau(Grob103A);
    Fixpoint start[6][2] = {{F(1000), D(-speed)}, {F(-500), R(0)}, {F(500), R(0)},
                            {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    throttle_setting = F(128);  // the airbrakes shut
    tow_start = V(1000 - 45, -500, 503);
    h.tape_playing = true;
    place_tape();
    CreateRope();
    MOVRA_toe_plane = F(100);
    MOVRA_tow_release = 0;
  }

  void place_tape() {
    h.tape_pos = tow_start + tow_vel * D(std::min(t, turn_at)) + turn_vel * D(std::max(0.0, t - turn_at));
    h.tape_vel = t < turn_at ? tow_vel : turn_vel;
  }

  // One frame of 1966 raw as the flight loop runs it: the tape moves on
  // (at its end the handler lets the rope go), the physics steps, the
  // block and the rope follow, and a release is handled once.
  void frame() {
    t += 1966 / 65536.0;
    place_tape();
    if (t >= tape_end && h.tape_playing) {
      h.tape_playing = false;
      DeleteRope();
    }
    soliton_lite(R(1966));
    flugbau_update_info(&fbd_info);
    UpdateAllObjs(0);
    if (MOVRA_tow_release == 100) {
      DeleteRope();
      MOVRA_tow_release = 101;
    }
  }

  static QVec3 glider() { return QVec3(S[0][0][0], S[0][1][0], S[0][2][0]); }
  double rope_length() const { return dbl((h.tape_pos - glider()).length()); }
};

}  // namespace

// Behind a tow plane flying straight at 34 m/s, the glider (at 30 m/s) is
// pulled along: for 20 s it follows at about the rope's length and soon at
// the tow plane's speed, where alone it falls far behind.
TEST_F(Tow, GliderFollowsTheTowPlane) {
  tow_vel = V(-34, 0, 0);
  start_tow();
  for (int f = 0; f < 20 * 33; ++f) {
    frame();
    ASSERT_EQ(MOVRA_tow_release, 0) << "frame " << f;
    ASSERT_GT(rope_length(), 35) << "frame " << f;
    ASSERT_LT(rope_length(), 55) << "frame " << f;
    if (f > 5 * 33) {
      ASSERT_NEAR(dbl(S[0][0][1]), -34, 1.5) << "frame " << f;
    }
  }
  // It rides up behind the tow plane but stays near its height.
  EXPECT_NEAR(dbl(S[0][2][0]), dbl(h.tape_pos.z), 40);
  EXPECT_EQ(fbd_info.on_tow, 1);
  EXPECT_EQ(ObjCount(), 8);
  EXPECT_EQ(h.count("sfx"), 0);

  // Alone, from the same start, the glider falls behind.
  reset_flight_globals();
  FreeObjSystem();
  InitObjSystem(kMapTiles, kMapTiles);
  t = 0;
  start_tow();
  DeleteRope();
  for (int f = 0; f < 20 * 33; ++f)
    frame();
  EXPECT_GT(rope_length(), 80);
}

// Each way the tow ends: the rope's force limit (the tow plane turns away
// hard), the release key, and the end of the tape. The rope's objects
// go, sound 1221 plays once, the frame loop raises the counter to 101, and
// the glider is pulled no more.
TEST_F(Tow, Releases) {
  enum { kForce, kKey, kTapeEnd };
  for (int how : {kForce, kKey, kTapeEnd}) {
    SCOPED_TRACE(how);
    reset_flight_globals();
    FreeObjSystem();
    InitObjSystem(kMapTiles, kMapTiles);
    h.calls.clear();
    t = 0;
    tape_end = how == kTapeEnd ? 3 : 1e9;
    tow_vel = V(-34, 0, 0);
    turn_at = how == kForce ? 1.5 : 1e9;
    turn_vel = V(-34, 40, 0);  // a hard turn away
    start_tow();
    int released = -1;
    for (int f = 0; f < 5 * 33; ++f) {
      if (how == kKey && f == 60)
        DeleteRope();  // the space bar
      frame();
      if (released < 0 && MOVRA_tow_release != 0)
        released = f;
    }
    ASSERT_GE(released, 0);
    if (how == kKey) {
      EXPECT_EQ(released, 60);
    } else if (how == kTapeEnd) {
      EXPECT_NEAR(released, 3 * 65536 / 1966, 1);
    } else {
      EXPECT_GT(released, 1.5 * 65536 / 1966);
      EXPECT_LT(released, 2 * 65536 / 1966);
    }
    EXPECT_EQ(MOVRA_tow_release, 101);
    EXPECT_EQ(MOVRA_toe_plane.val, 0);
    EXPECT_EQ(rope_there, 0);
    EXPECT_EQ(ObjCount(), 0);
    EXPECT_EQ(h.count("sfx 1221"), 1);
    EXPECT_EQ(fbd_info.on_tow, 0);
    // No pull: the rope's force is not evaluated any more.
    Fixpoint rope[3] = {F(9), F(9), F(9)}, unused[3];
    toe_plane_mechanicals(0, rope, unused);
    EXPECT_EQ(rope[0].val, 9 << 16);
  }
}

// The segments lie along the rope from the hook (segment 0) to the tow
// plane (segment 7), each at the middle of its eighth and drawn as that
// eighth; ends across the map's seam make a short rope.
TEST_F(Tow, SegmentsAlongTheRope) {
  struct Case {
    const char* name;
    QVec3 hook, tow_plane;
    QVec3 near_end;  // the tow plane as the rope sees it
  } cases[] = {
      {"straight ahead", V(100, -200, 300), V(60, -200, 316), V(60, -200, 316)},
      {"across the seam", V(3070, -200, 300), V(20, -200, 300), V(3092, -200, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rope_there = 0;
    CreateRope();
    ASSERT_EQ(ObjCount(), 8);
    fbd_info.tow_hook = c.hook;
    fbd_info.tow_plane = c.tow_plane;
    h.lines.clear();
    UpdateAllObjs(0);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      _PelorObj* seg = RopeSegs[i];
      EXPECT_EQ(seg->flags & ~OBJ_MULTI_CELL, 0xD200);
      EXPECT_EQ(seg->size.val, (16 << 16 | 0x4000) / 3);  // 16.25 m in world units
      QVec3 p;
      GetObjPos(seg, p);
      const QVec3 mid = c.hook + (c.near_end - c.hook) * D((2 * i + 1) / 16.0);
      EXPECT_NEAR(dbl(p.x), dbl(mid.x), 0.01);
      EXPECT_EQ(seg->repeat_x, dbl(mid.x) >= 3072 ? 1 : 0);  // wrapped into the map
      EXPECT_NEAR(dbl(p.z), dbl(mid.z), 0.01);
      RenderRope(seg, nullptr);
      ASSERT_EQ(h.lines.size(), static_cast<size_t>(i + 1));
      const HeadlessPhysics::Line& l = h.lines.back();
      EXPECT_EQ(l.colour, 4);
      const QVec3 from = c.hook + (c.near_end - c.hook) * D(i / 8.0);
      EXPECT_NEAR(dbl(l.a.x), dbl(from.x), 0.01);
      EXPECT_NEAR(dbl(l.b.x) - dbl(l.a.x), dbl(c.near_end.x - c.hook.x) / 8, 0.01);
      EXPECT_NEAR(dbl(l.b.z) - dbl(l.a.z), dbl(c.near_end.z - c.hook.z) / 8, 0.01);
    }
    EXPECT_NEAR(dbl(h.lines.back().b.x), dbl(c.near_end.x), 0.01);
    CreateRope();  // a second one is no second rope
    EXPECT_EQ(ObjCount(), 8);
    DeleteRope();
    EXPECT_EQ(ObjCount(), 0);
    DeleteRope();
    EXPECT_EQ(h.count("sfx 1221"), 1);
    h.calls.clear();
  }
}

// The rope's pull from where the tow plane is and how fast the two part.
TEST_F(Tow, RopeForce) {
  struct Case {
    const char* name;
    QVec3 glider, glider_vel, tow_plane;
    double pull_x;  // toward the tow plane at -x; -32768 the most there is
    bool tape = true;  // false: no tow plane plays
  } cases[] = {
      {"40 m behind, at rest", V(1040, -500, 300), V(0, 0, 0), V(1000, -500, 300), -20},
      {"60 m behind, at rest", V(1060, -500, 300), V(0, 0, 0), V(1000, -500, 300), 0},
      {"60 m behind, parting at 1 m/s", V(1060, -500, 300), V(1, 0, 0), V(1000, -500, 300),
       -(12.649 - 2 * (60.0 / 60 - 50.0 / 60)) * 60},
      {"overtaking beyond 50 m", V(1060, -500, 300), V(-3, 0, 0), V(1000, -500, 300), 0},
      // Across the seam: the tow plane 3072 m off is 40 m ahead.
      {"across the seam", V(3080, -500, 300), V(0, 0, 0), V(3080 - 40 - 3072, -500, 300), -20},
      // Far out the terms pass the 16.16 range: the pull is held at the
      // most there is, and closing is no pull, where wrapped terms gave
      // any pull at all.
      {"1000 m behind, parting at 2 m/s", V(2000, -500, 300), V(2, 0, 0), V(1000, -500, 300),
       -(12.649 * 2 - 2 * (1 - 50.0 / 1000)) * 1000},
      {"1000 m behind, parting at 3 m/s", V(2000, -500, 300), V(3, 0, 0), V(1000, -500, 300), -32768},
      {"600 m behind, parting at 30 m/s", V(1600, -500, 300), V(30, 0, 0), V(1000, -500, 300), -32768},
      {"1200 m behind, parting at 30 m/s", V(2200, -500, 300), V(30, 0, 0), V(1000, -500, 300), -32768},
      {"300 m behind, closing at 10 m/s", V(1300, -500, 300), V(-10, 0, 0), V(1000, -500, 300), 0},
      {"1000 m behind, closing at 30 m/s", V(2000, -500, 300), V(-30, 0, 0), V(1000, -500, 300), 0},
      // No tow plane: the world's origin is no rope's end.
      {"no tape, 1160 m from the origin, leaving it", V(1000, -500, 300), V(1, 0, 0), V(0, 0, 0), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MOVRA_tow_release = 0;
    h.tape_playing = c.tape;
    h.tape_pos = c.tow_plane;
    h.tape_vel = V(0, 0, 0);
    for (int j = 0; j < 3; ++j) {
      A[0][j][0] = j == 0 ? c.glider.x : j == 1 ? c.glider.y : c.glider.z;
      A[0][j][1] = j == 0 ? c.glider_vel.x : j == 1 ? c.glider_vel.y : c.glider_vel.z;
    }
    Fixpoint rope[3] = {F(9), F(9), F(9)}, torque[3] = {F(9), F(9), F(9)};
    toe_plane_mechanicals(0, rope, torque);
    if (c.pull_x == -32768)
      EXPECT_EQ(rope[0].val, FIX_SAT_NEG);
    else
      EXPECT_NEAR(dbl(rope[0]), c.pull_x, 0.05 + 0.002 * std::fabs(c.pull_x));
    EXPECT_EQ(rope[1].val, 0);
    EXPECT_EQ(rope[2].val, 0);
    EXPECT_EQ(torque[0].val | torque[1].val | torque[2].val, 0);
  }
}
