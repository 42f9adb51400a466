#include <gtest/gtest.h>

#include "airplane.h"
#include "flight_reset.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "propeller.h"
#include "resets.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

class Propeller : public ::testing::Test {
 protected:
  void SetUp() override { reset_flight_globals(); }
  void TearDown() override { reset_flight_globals(); }

  static void air(Fixpoint x, Fixpoint y, Fixpoint z, Fixpoint omega) {
    Vl_X = x;
    Vl_Y = y;
    Vl_Z = z;
    A[0][11][1] = omega;
    prop_factor = F(1);
  }
};

// Holds the aircraft in the air at rest with only the propeller working:
// the engine runs up to where its drive meets the propeller's load.
void propeller_only(int b) {
  Vl_X = R(65);
  Vl_Y = Vl_Z = R(0);
  integrate_on_propeller(R(0x1999));
  T_X = T_Y = T_Z = R(0);
  T_alpha_temp = T_beta_temp = T_gamma_temp = R(0);
  for (int c = 0; c < 3; ++c)
    S[b][c][2] = R(0);
  for (int c = 7; c <= 10; ++c)
    S[b][c][2] = R(0);
}

}  // namespace

TEST_F(Propeller, StillAndStoppedGivesNothing) {
  struct Case {
    const char* name;
    int type;
    fix omega;
    fix vx;
  } cases[] = {
      {"stopped in still air", Extra300S, 0, 0},
      {"turning backwards counts as stopped", Pitts, -(50 << 16), 0},
      {"the glider's blades make nothing", Grob103A, 200 << 16, 30 << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlugZeugBau(c.type);
    air(R(c.vx), R(0), R(0), R(c.omega));
    F_X = T_G = prop_drag = R(123);
    integrate_on_propeller(R(0x1999));
    EXPECT_EQ(F_X.val, 0);
    EXPECT_EQ(T_G.val, 0);
    EXPECT_EQ(prop_drag.val, 0);
    EXPECT_EQ(F_Y.val | F_Z.val | T_A.val | T_B.val | alpha_engine.val, 0);
    EXPECT_GE(omega_engine.val, 0);
  }
  EXPECT_EQ(omega_engine.val, 200 << 16);
}

// Thrust forward (negative x) and a load against the engine, both growing
// with the engine speed; pure axial flow gives (almost) no yaw moment, a
// sideways wind does.
TEST_F(Propeller, StaticThrustAndLoad) {
  for (int type = Extra300S; type <= SU31; ++type) {
    SCOPED_TRACE(type);
    FlugZeugBau(type);
    Fixpoint last_thrust = R(0), last_load = R(0), axial_moment = R(0);
    for (int omega : {50, 100, 200, 300}) {
      air(R(65), R(0), R(0), F(omega));
      integrate_on_propeller(R(0x1999));
      EXPECT_LT(F_X, last_thrust) << omega;
      EXPECT_LT(prop_drag, last_load) << omega;
      EXPECT_LT(std::abs(T_G.val), std::abs(F_X.val) / 100) << omega;
      last_thrust = F_X;
      last_load = prop_drag;
      if (omega == 200)
        axial_moment = T_G;
    }
    air(R(65), R(0), F(10), F(200));
    integrate_on_propeller(R(0x1999));
    EXPECT_GT(std::abs(T_G.val), 20 * std::abs(axial_moment.val));
  }
}

// A stopped propeller in fast axial flow drags backwards and drives the
// engine round. The flow's quotient in the arcsine is 1 or a hair above it
// (the root can come out below |Vl_X|): held to a right angle.
TEST_F(Propeller, WindmillsInAxialFlow) {
  FlugZeugBau(Extra300S);
  for (fix vx : {100 << 16, (100 << 16) + 0x4d00, 37 << 16}) {
    SCOPED_TRACE(vx);
    air(R(vx), R(0), R(0), R(0));
    integrate_on_propeller(R(0x1999));
    EXPECT_GT(F_X.val, 0);
    EXPECT_GT(prop_drag.val, 0);
  }
}

// The engine with the propeller as its only load settles faster with more
// throttle, under the friction-only bound 10 × 133 / 4 (Extra).
TEST_F(Propeller, EngineSpeedGrowsWithThrottle) {
  Fixpoint last_speed = R(0), last_thrust = R(0);
  for (int throttle : {0, 32, 64, 128}) {
    SCOPED_TRACE(throttle);
    reset_flight_globals();
    FlugZeugBau(Extra300S);
    airplane_forces = propeller_only;
    throttle_setting = F(throttle);
    S[0][11][1] = F(0);
    for (int i = 0; i < 300; ++i)
      soliton_lite(R(1966));
    const Fixpoint speed = S[0][11][1];
    EXPECT_GT(speed, last_speed);
    EXPECT_LT(speed, R(0x14c8000));  // 332.5
    EXPECT_LT(F_X, last_thrust + R(1));
    // Settled: the engine's acceleration is near 0.
    EXPECT_LT(std::abs(S[0][11][2].val), 0x10000);
    last_speed = speed;
    last_thrust = F_X;
  }
  EXPECT_LT(last_thrust.val, 0);
}
