#include <gtest/gtest.h>

#include <cmath>

#include "flight_reset.h"
#include "flugbau.h"
#include "forces.h"
#include "gear.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "resets.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
double dbl(Fixpoint v) { return v.to_double(); }

class Gear : public ::testing::Test {
 protected:
  HeadlessPhysics ground;
  PhysicsServices* was = nullptr;
  void SetUp() override {
    reset_flight_globals();
    ground.base = F(100);
    was = set_physics_services(&ground);
  }
  void TearDown() override {
    set_physics_services(was);
    reset_flight_globals();
  }

  // Level, at (0, 0, z) with velocity v, the working state a copy.
  static void place(Fixpoint z, Fixpoint vx = R(0), Fixpoint vy = R(0), Fixpoint vz = R(0), double pitch = 0) {
    Fixpoint start[6][2] = {{F(0), vx}, {F(0), vy}, {z, vz}, {Fixpoint::from_double(pitch), R(0)}, {R(0), R(0)},
                            {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    beta_dot = alpha_dot = gamma_dot = R(0);
  }
};

}  // namespace

TEST_F(Gear, HighAboveTheGroundNoForce) {
  FlugZeugBau(Extra300S);
  place(F(100) + F(2) * tail_wheel_offset);
  for (int k = 0; k < 8; ++k)
    powder_puff[k][3] = F(-1000);
  Fixpoint f[3] = {F(1), F(1), F(1)}, t[3] = {F(1), F(1), F(1)};
  airplane_mechanicals(0, f, t);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(f[i].val | t[i].val, 0);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(powder_puff[k][3].val, 0);
  EXPECT_EQ(ground.count("crash"), 0);
}

// One contact point at a time (the others lifted far above the airframe),
// sunk 0.1 m below the wheel radius, moving at (2, -3) m/s over the ground.
TEST_F(Gear, ContactKinds) {
  struct Case {
    const char* name;
    int type, point;
    int rbrake, lbrake;
    double fx, fy;  // the friction's share in body x and y
  } cases[] = {
      {"tail wheel, rudder centred: no rolling drag, double side", Extra300S, 0, 0, 0, 0, 2 * 45},
      {"free main wheel", Decathlon, 1, 0, 0, -30 * 0.2, 4 * 45},
      {"braked main wheel", Pitts, 1, 1, 0, -30 * 5, 5 * 45},
      {"other brake only: wheel 1 still free", Pitts, 1, 0, 1, -30 * 0.2, 4 * 45},
      {"glider skid rolls free", Grob103A, 2, 0, 0, -30 * 0.2, 4 * 45},
      {"glider tail skid", Grob103A, 0, 0, 0, 0, 2 * 45},
      {"hard point (wing tip): plain friction", SU31, 6, 0, 0, -30, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_flight_globals();
    FlugZeugBau(c.type);
    for (int k = 0; k < 8; ++k)
      if (k != c.point)
        mechanical_structure[k][2] = F(50);
    key_rbrake = c.rbrake;
    key_lbrake = c.lbrake;
    const Fixpoint z = F(100) + I[0][25] - R(0x1999) - mechanical_structure[c.point][2];
    place(z, F(2), F(-3));
    Fixpoint f[3], t[3];
    airplane_mechanicals(0, f, t);
    EXPECT_NEAR(dbl(f[0]), c.fx, 0.2);
    EXPECT_NEAR(dbl(f[1]), c.fy, 0.2);
    EXPECT_NEAR(dbl(f[2]), 80.0, 0.2);  // 800 × 0.1
    // Sliding faster than 1 m/s leaves a dust record at the point.
    EXPECT_EQ(powder_puff[c.point][3].val, -1000 << 16);
    EXPECT_NEAR(dbl(powder_puff[c.point][2]), 100.2, 1e-4);
    EXPECT_EQ(do_me_do_me, 0);
  }
}

// Standing still: the touching points carry 800 × their penetration, no
// records, nothing hard touches.
TEST_F(Gear, RestingOnLevelGround) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    FlugZeugBau(type);
    place(F(100) + main_wheel_height);  // mains 0.15 deep: the wheel radius
    Fixpoint f[3], t[3];
    airplane_mechanicals(0, f, t);
    EXPECT_GT(f[2].val, 0);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(powder_puff[k][3].val, 0) << k;
    EXPECT_EQ(do_me_do_me, 0);
  }
}

// Deeper than the load limit: the flag, and -2000 at every point touching
// from there on; the spinner's strike stops the engine.
TEST_F(Gear, HardLandingNoseFirst) {
  for (int type = 0; type < MOVRA_NUM_TYPES * 2; ++type) {
    const int strong = type / MOVRA_NUM_TYPES;
    SCOPED_TRACE(testing::Message() << "type " << type % MOVRA_NUM_TYPES << " strong " << strong);
    reset_flight_globals();
    FlugZeugBau(type % MOVRA_NUM_TYPES);
    MOVRA_load_limit = F(strong ? 20 : 10);
    throttle_setting = F(128);
    motion[3] = -128;
    PELOR_current_throttle = 9;
    S[0][11][1] = A[0][11][1] = F(240);
    // Nose down 60 degrees (the nose is at -x), the spinner 2 m under the
    // ground.
    const double pitch = -1.0472;
    const Fixpoint nose_drop = spinner_location * Fixpoint::from_double(std::sin(-pitch));
    place(F(100) - F(2) + nose_drop, R(0), R(0), F(-5), pitch);
    Fixpoint f[3], t[3];
    airplane_mechanicals(0, f, t);
    EXPECT_EQ(do_me_do_me, strong ? 0 : 1);
    EXPECT_EQ(powder_puff[3][3].val, strong ? 0 : -2000 << 16);
    EXPECT_EQ(throttle_setting.val, 0);
    EXPECT_EQ(S[0][11][1].val | A[0][11][1].val, 0);
    EXPECT_EQ(motion[3], 0);
    EXPECT_EQ(PELOR_current_throttle, 0);
  }
}

// Found more than half a metre deep, the reference point is put back on
// the ground and its sinking turned into a slow rise.
TEST_F(Gear, PutBackOnTheSurface) {
  FlugZeugBau(Pitts);
  place(F(99), R(0), R(0), F(-10));
  Fixpoint f[3], t[3];
  airplane_mechanicals(0, f, t);
  EXPECT_EQ(S[0][2][0].val, 100 << 16);
  EXPECT_EQ(A[0][2][0].val, 100 << 16);
  EXPECT_EQ(S[0][2][1].val, (F(-10) * R(-0x1999)).val);
  EXPECT_EQ(A[0][2][1].val, S[0][2][1].val);
}
