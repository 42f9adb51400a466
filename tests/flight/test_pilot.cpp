#include <gtest/gtest.h>

#include <cmath>

#include "airplane.h"
#include "flight_reset.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "pilot.h"
#include "resets.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
double dbl(Fixpoint v) { return v.to_double(); }

// Only the head moves: the body force is what the test holds.
Fixpoint body_force_z;
void head_only(int b) {
  T_X = T_Y = R(0);
  T_Z = body_force_z;
  pilot(b);
  T_Z = F(800);  // holds the aircraft up
  T_alpha_temp = T_beta_temp = T_gamma_temp = prop_drag = R(0);
}

class Pilot : public ::testing::Test {
 protected:
  HeadlessPhysics seen;
  PhysicsServices* was = nullptr;
  void SetUp() override {
    reset_flight_globals();
    was = set_physics_services(&seen);
  }
  void TearDown() override {
    set_physics_services(was);
    reset_flight_globals();
  }
};

}  // namespace

TEST_F(Pilot, Constants) {
  EXPECT_EQ(I_a.val, 0x3200e);
  EXPECT_EQ(I_b.val, 0x3200e);
  EXPECT_EQ(delta_y.val, 100 << 16);
  EXPECT_EQ(delta_z.val, 0x8d6c00);  // 141.421875
  EXPECT_EQ(delta_a.val, 0x5a800);   // 5.65625
  EXPECT_EQ(delta_b.val, 4 << 16);
}

// A steady 50 m/s² along body z (80 × 50 N) settles the head 0.125 m
// down; a head slammed to 1.0 rad pitch settles at half its command of 25.
TEST_F(Pilot, HeadUnderLoadAndCommands) {
  FlugZeugBau(Extra300S);
  airplane_forces = head_only;
  body_force_z = F(4000);
  head_slam_p_y(F(1), R(0));
  EXPECT_EQ(S[0][9][0].val, 1 << 16);
  EXPECT_EQ(pilot_pitch_control.val, 25 << 16);
  for (int i = 0; i < 200; ++i)  // 6 s
    soliton_lite(R(1966));
  EXPECT_NEAR(dbl(S[0][8][0]), -0.125 * 80 * dbl(I[0][21]), 2e-3);
  EXPECT_NEAR(dbl(S[0][7][0]), 0, 1e-4);
  EXPECT_NEAR(dbl(S[0][9][0]), 0.5, 2e-3);
  EXPECT_NEAR(dbl(S[0][10][0]), 0, 1e-4);
  // The eye sits half the offset lower.
  Fixpoint x = R(0), y = R(0), z = R(0);
  pilot_head_coords(x, y, z, 0);
  EXPECT_EQ(x.val, omega_h.val);
  EXPECT_NEAR(dbl(z), dbl(lambda_h) - 0.0625, 1e-3);

  head_slam_home(-1, -1);
  EXPECT_EQ(pilot_pitch_control.val, 25 << 16);
  head_slam_home(0, 0);
  EXPECT_EQ(pilot_pitch_control.val, 0);
}

TEST_F(Pilot, HeadAxesGain) {
  motion[4] = 100;
  seen.head_inputs = false;
  for (int i = 1; i <= 22; ++i) {
    process_head_inputs(F(1));
    if (i == 21) {
      EXPECT_EQ(hm_scale_fac.val, 257);
    }
  }
  EXPECT_EQ(hm_scale_fac.val, 263);
  process_head_inputs(F(1));
  EXPECT_EQ(hm_scale_fac.val, 263);
  EXPECT_EQ(pilot_pitch_control.val, 0);  // outside the cockpit view
  seen.head_inputs = true;
  process_head_inputs(F(1));
  EXPECT_EQ(pilot_pitch_control.val, (R(263) * F(100)).val);
  motion[4] = 0;
  process_head_inputs(F(1));
  EXPECT_EQ(hm_scale_fac.val, 131);
}

TEST_F(Pilot, HeadRotation) {
  S[0][9][0] = R(0);
  S[0][10][0] = Fixpoint::from_double(M_PI_2);
  Fixpoint a = F(1), b = R(0), c = R(0);
  pilot_head_rotation(a, b, c, 5);  // always body 0's head
  EXPECT_NEAR(dbl(a), 0, 1e-3);
  EXPECT_NEAR(dbl(b), 1, 1e-3);
  EXPECT_EQ(c.val, 0);
}

// Blood builds above 50 m/s², greys then blacks the screen, and drains.
TEST_F(Pilot, GreyOutAndRecovery) {
  G_load = F(50);
  update_physiology(F(1));
  EXPECT_EQ(blood_level.val, 0);

  G_load = Fixpoint::from_double(68.6);
  update_physiology(F(1));
  EXPECT_NEAR(dbl(blood_level), 3.72, 0.01);
  EXPECT_EQ(seen.last_black.val, 0);
  EXPECT_NEAR(dbl(seen.last_grey), 0.372, 0.001);
  for (int i = 0; i < 10; ++i)
    update_physiology(R(0x4000));
  EXPECT_NEAR(dbl(blood_level), 3.72 * 3.5, 0.05);
  EXPECT_EQ(seen.last_grey.val, 1 << 16);
  EXPECT_GT(seen.last_black.val, 0);

  blood_level = F(15);
  G_load = F(50);
  update_physiology(F(1));
  EXPECT_EQ(seen.last_grey.val, 1 << 16);
  EXPECT_EQ(seen.last_black.val, (R(0x1999) * F(15) - F(1)).val);  // 0.49986

  // Heavy load holds at 50 (full black); back to 1 g it drains to -1.
  G_load = F(500);
  for (int i = 0; i < 10; ++i)
    update_physiology(F(1));
  EXPECT_EQ(blood_level.val, 50 << 16);
  EXPECT_EQ(seen.last_black.val, 1 << 16);
  G_load = F(10);
  for (int i = 0; i < 10; ++i)
    update_physiology(F(1));
  EXPECT_EQ(blood_level.val, -1 << 16);
  EXPECT_EQ(seen.last_grey.val, 0);
  EXPECT_EQ(seen.last_black.val, 0);

  blood_level = F(30);
  crd_incrash = 1;
  update_physiology(F(1));
  EXPECT_EQ(seen.calls.back(), "grayout 0 0");
}
