/*
 * Steps bodies whose accelerations the test dictates, so the results of the integrator can be
 * checked to the raw unit without any aerodynamics. A test zeroes the shared state, shapes one or
 * more bodies, sets accel and calls soliton_lite, which calls back into test_idof for the
 * accelerations. Position, rate and acceleration of a coordinate sit at indices 0, 1 and 2 of the
 * state. Other tests call the crash recovery, spin and kill routines directly on the same globals.
 * Because the state is global, each test or table case has to start from a fresh reset.
 */
#include <gtest/gtest.h>

#include "flight_reset.h"
#include "flugbau.h"
#include "movra.h"
#include "physics.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

int calls[MOVRA_BODIES];
Fixpoint accel[MOVRA_COORDS];  // what the test body's function writes

// Writes every coordinate, including those a body has marked empty, which lets a test prove that
// the integrator ignores them.
void test_idof(int b) {
  ++calls[b];
  for (int c = 0; c < MOVRA_COORDS; ++c)
    S[b][c][2] = accel[c];
}

class Movra : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_flight_globals();
    std::fill_n(calls, MOVRA_BODIES, 0);
    std::fill_n(accel, MOVRA_COORDS, R(0));
  }
  void TearDown() override { reset_flight_globals(); }

  // An aircraft-shaped body at rest, level, with the test's function.
  static void make_body(int b, int coords = MOVRA_COORDS) {
    // Coordinates from coords upward get the empty marker in all three slots; the rest start at
    // zero.
    for (int c = 0; c < MOVRA_COORDS; ++c)
      for (int j = 0; j < 3; ++j)
        S[b][c][j] = R(c < coords ? 0 : MOVRA_EMPTY);
    // A first quaternion component of 1 with the others 0 is the level attitude and has unit norm;
    // left at 0 it would trigger the crash request.
    S[b][3][0] = F(1);
    idof_functions[b] = test_idof;
  }
};

}  // namespace

TEST_F(Movra, EmptyAtLoadAndAfterInitialize) {
  for (int b = 0; b < MOVRA_BODIES; ++b) {
    EXPECT_FALSE(MOVRA_live(S[b][0][0])) << b;
    EXPECT_EQ(I[b][30].val, 0);
    EXPECT_EQ(I[b][29].val, MOVRA_EMPTY);
  }
  // Stepping the empty engine touches nothing and calls nothing.
  soliton_lite(R(1966));
  EXPECT_EQ(S[0][0][0].val, MOVRA_EMPTY);
  EXPECT_EQ(lagrange_multiplier.val, 0xa0000);
}

// value + h·v + ½h²a and v + h·a, exactly, with h, v and a exact in 16.16.
TEST_F(Movra, ConstantAccelerationIsExact) {
  make_body(0);
  S[0][0][0] = F(100);
  S[0][0][1] = F(3);
  S[0][1][1] = -F(8);
  accel[0] = F(2);
  accel[1] = R(-0x18000);  // -1.5
  accel[2] = -F(10);
  const Fixpoint h = R(0x4000);  // 0.25
  soliton_lite(h);
  EXPECT_EQ(S[0][0][0].val, (F(100) + R(0xC000) + R(0x1000)).val);  // 100 + 0.75 + 0.0625
  EXPECT_EQ(S[0][0][1].val, R(0x38000).val);                        // 3.5
  EXPECT_EQ(S[0][1][0].val, (-F(2) - R(0xC00)).val);                // -2 - 0.046875
  EXPECT_EQ(S[0][1][1].val, (-F(8) - R(0x6000)).val);
  EXPECT_EQ(S[0][2][0].val, -R(0x5000).val);                        // -0.3125
  EXPECT_EQ(S[0][2][1].val, R(-0x28000).val);
  // Half the step of 0x4000: a normal step leaves the timestamp at its midpoint.
  EXPECT_EQ(MOVRA_global_timestamp.val, 0x2000);
  // One step evaluates the body's function twice.
  EXPECT_EQ(calls[0], 2);
  EXPECT_EQ(MOVRA_global_do_crash, 0);
}

// The Part's edge cases as one table of set-ups and what must hold after.
TEST_F(Movra, StepEdgeCases) {
  // Each setup runs on freshly reset state, and its check runs after a single step of 1966 raw,
  // about 0.03.
  struct Case {
    const char* name;
    void (*setup)();
    void (*check)();
  } cases[] = {
      {"crash request: nothing moves, timestamp is the step",
       [] {
         make_body(0);
         S[0][0][1] = F(5);
         MOVRA_global_do_crash = 100;
       },
       [] {
         EXPECT_EQ(S[0][0][0].val, 0);
         EXPECT_EQ(calls[0], 0);
         EXPECT_EQ(MOVRA_global_timestamp.val, 1966);
         EXPECT_EQ(MOVRA_global_do_crash, 100);
       }},
      {"a live body after an empty slot is never stepped",
       [] {
         make_body(0);
         S[1][0][0] = R(MOVRA_EMPTY);
         make_body(2);
         // A rate of 5 would shift the position by about 0.15 if this body were stepped.
         S[2][0][1] = F(5);
       },
       [] {
         EXPECT_EQ(calls[0], 2);
         EXPECT_EQ(calls[2], 0);
         EXPECT_EQ(S[2][0][0].val, 0);
       }},
      {"a body stops at its first empty coordinate",
       [] {
         make_body(0, 7);
         S[0][7][1] = F(1);  // empty coordinates keep whatever they hold
         // The test function still stores this 3 in empty coordinate 8, so the zero checked below
         // shows it was not picked up.
         accel[8] = F(3);
       },
       [] {
         EXPECT_EQ(S[0][7][0].val, MOVRA_EMPTY);
         EXPECT_EQ(S[0][7][1].val, 0x10000);
         EXPECT_EQ(k[0][0][8].val, 0);
       }},
      {"squared norm 0.9 is corrected in the step (by the passes alone)",
       [] {
         make_body(0);
         S[0][3][0] = R(62173);  // sqrt(0.9)
         // With the multiplier at zero, only the correction passes can pull the norm back. The
         // error starts at 0.1, about 6554 raw, and must end within 3276, about 0.05.
         lagrange_multiplier = R(0);
       },
       [] {
         Fixpoint n = R(0);
         for (int i = 3; i <= 6; ++i)
           n += S[0][i][0] * S[0][i][0];
         EXPECT_LE(std::abs(0x10000 - n.val), 3276);
         EXPECT_EQ(MOVRA_global_do_crash, 0);
       }},
      {"a zero quaternion cannot be corrected: crash request, last good attitude back",
       [] {
         make_body(0);
         S[0][3][0] = R(0);
         // The saved state is indexed by coordinate, then value or rate; both must come back,
         // hence one distinctive number in each.
         save[3][0] = F(1);
         save[5][1] = R(0x1234);
       },
       [] {
         EXPECT_EQ(MOVRA_global_do_crash, 100);
         EXPECT_EQ(S[0][3][0].val, 0x10000);
         EXPECT_EQ(S[0][5][1].val, 0x1234);
       }},
      {"the engine rate never ends a step negative",
       [] {
         make_body(0);
         S[0][11][1] = F(1);
         // Unclamped, the rate would be about 1 - 0.03 × 1000 = -29.
         accel[11] = -F(1000);
       },
       [] { EXPECT_EQ(S[0][11][1].val, 0); }},
      {"during a crash the attitude is left alone",
       [] {
         make_body(0);
         // The same zero quaternion that raises a crash request above; here the flag must suppress
         // both the request and the restore.
         S[0][3][0] = R(0);
         crd_incrash = 1;
       },
       [] {
         EXPECT_EQ(MOVRA_global_do_crash, 0);
         EXPECT_EQ(S[0][3][0].val, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture resets only once per test, so without this call a crash flag or saved attitude
    // would leak into the next case.
    SetUp();
    c.setup();
    soliton_lite(R(1966));
    c.check();
  }
}

// The pitch-rate bound: 20.0 passes, 2 raw above fails; 10.0 for the glider.
// Steps of 1 raw keep the quaternion's norm (and the check's input) exact.
TEST_F(Movra, PitchRateBoundPerType) {
  struct Case {
    int type;
    fix rate;  // pitch rate = 2 × e2 rate at e0 = 1
    bool fails;
  } cases[] = {
      {Extra300S, 20 << 16, false}, {Extra300S, (20 << 16) + 2, true}, {SU31, -(20 << 16), false},
      {Pitts, -(20 << 16) - 2, true}, {Grob103A, 10 << 16, false},      {Grob103A, (10 << 16) + 2, true},
  };
  for (const Case& c : cases) {
    SetUp();
    MOVRA_plane = c.type;
    make_body(0);
    // Halving is exact because the rates are even: (20 << 16) + 2 becomes (10 << 16) + 1, the
    // smallest excess this component can hold.
    S[0][5][1] = R(c.rate / 2);
    save[3][0] = F(1);
    soliton_lite(R(1));
    EXPECT_EQ(MOVRA_global_do_crash, c.fails ? 100 : 0) << c.type << " " << c.rate;
    if (c.fails) {  // the last good attitude: level, at rest
      EXPECT_EQ(S[0][5][1].val, 0);
    }
  }
}

TEST_F(Movra, PhoenixCrashClampsRates) {
  make_body(0);
  save[3][0] = F(1);
  // The rates are read from the saved state, not the current one, and limited to ±5: roll 8
  // becomes 5, yaw -6 becomes -5, and pitch -2 passes unchanged.
  save[4][1] = F(4);   // roll 8
  save[5][1] = -F(1);  // pitch -2
  save[6][1] = -F(3);  // yaw -6
  phoenix_crash();
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  EXPECT_EQ(beta.val, 5 << 16);
  EXPECT_EQ(alpha.val, -2 << 16);
  EXPECT_EQ(gamma.val, -5 << 16);
}

TEST_F(Movra, FudgeSpin) {
  make_body(0);
  fudge_spin();
  EXPECT_EQ(S[0][3][1].val, 0);
  EXPECT_EQ(S[0][4][1].val, 0);
  // A body at rest is given minimum pitch and yaw rates but no roll; quaternion rates are half the
  // body rates when level.
  EXPECT_EQ(S[0][5][1].val, 0x4000);  // ½ × +0.5
  EXPECT_EQ(S[0][6][1].val, 3276);    // ½ × +0.099991
  // Negative small rates go to the negative minimum; large ones stay.
  make_body(0);
  MOVRA_set_quaternion_rates(S[0], F(2), -R(0x100), F(3));
  fudge_spin();
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  EXPECT_EQ(beta.val, 2 << 16);
  EXPECT_EQ(alpha.val, -0x8000);
  EXPECT_EQ(gamma.val, 3 << 16);
}

TEST_F(Movra, KillClosesTheGap) {
  EXPECT_EQ(MOVRA_kill(0), -1);
  EXPECT_EQ(S[0][0][0].val, MOVRA_EMPTY);
  for (int b = 0; b < 3; ++b) {
    make_body(b);
    // Distinct positions 1, 2 and 3 identify the bodies after the shift: killing slot 1 must leave
    // 1 and 3 in slots 0 and 1.
    S[b][0][0] = F(b + 1);
    I[b][30] = F(4);
  }
  EXPECT_EQ(MOVRA_kill(1), 0);
  EXPECT_EQ(S[0][0][0].val, 1 << 16);
  EXPECT_EQ(S[1][0][0].val, 3 << 16);
  EXPECT_EQ(S[2][0][0].val, MOVRA_EMPTY);  // what slot 3 held
  EXPECT_EQ(S[19][0][0].val, MOVRA_EMPTY);
  EXPECT_EQ(I[19][30].val, 0);
  // An index past slot 19 is refused with the same -1 as an empty slot.
  EXPECT_EQ(MOVRA_kill(20), -1);
}
