#include <gtest/gtest.h>

#include <cmath>

#include "aerotab.h"
#include "airplane.h"
#include "flight_reset.h"
#include "flugbau.h"
#include "forces.h"
#include "gear.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "propeller.h"
#include "resets.h"
#include "pelorobjs.h"
#include "tow.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
Fixpoint D(double d) { return Fixpoint::from_double(d); }
double dbl(Fixpoint v) { return v.to_double(); }

class Forces : public ::testing::Test {
 protected:
  HeadlessPhysics world;
  PhysicsServices* was = nullptr;
  void SetUp() override {
    reset_flight_globals();
    was = set_physics_services(&world);
  }
  void TearDown() override {
    set_physics_services(was);
    reset_flight_globals();
  }

  // Level at 800 m, velocity v (world axes), the engine stopped; the
  // working state a copy of it.
  static void fly(int type, double vx, double vy, double vz, double pitch = 0) {
    FlugZeugBau(type);
    Fixpoint start[6][2] = {{F(0), D(vx)}, {F(0), D(vy)}, {F(800), D(vz)},
                            {D(pitch), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    S[0][11][1] = A[0][11][1] = R(0);
    for (int c = 7; c <= 10; ++c)
      A[0][c][1] = R(0);
  }
  // At angle of attack alpha (rad) and airspeed v, level attitude.
  static void at_alpha(int type, double v, double alpha) {
    fly(type, -v * std::cos(alpha), 0, -v * std::sin(alpha));
  }
  // The set controls' sines and cosines, as the flight-model step makes them.
  static void controls(double aileron, double elevator, double rudder) {
    offsetx = D(aileron);
    offsety = D(elevator);
    control_angle = D(rudder);
    MOVRA_sincos(offsetx, sin_aileron, cos_aileron);
    MOVRA_sincos(-offsety, sin_elevator, cos_elevator);
    MOVRA_sincos(-control_angle, sin_rudder, cos_rudder);
  }
};

}  // namespace

TEST_F(Forces, AtRestInCalmAirNothing) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    fly(type, 0, 0, 0);
    Extra_300S_idof(0);
    EXPECT_EQ(Vl_X.val, 65);
    EXPECT_EQ(Vl_Y.val | Vl_Z.val, 0);
    // No force but the raw units the tail's incidence turns out of the
    // 65-raw airspeed floor.
    for (Fixpoint v : {T_X, T_Y, T_Z, T_alpha_temp, T_beta_temp, T_gamma_temp, G_load})
      EXPECT_LE(std::abs(v.val), 0x40);
    EXPECT_EQ(fuselage_alpha.val, 0);
  }
}

TEST_F(Forces, PitchRateSeenByTheSurfaces) {
  struct Case {
    fix rate, seen;
  } cases[] = {{0x58000, 3 << 16}, {5 << 16, 5 << 16}, {-7 << 16, -7 << 16}};
  for (const Case& c : cases) {
    fly(Extra300S, -30, 0, 0);
    MOVRA_set_quaternion_rates(A[0], R(0), R(c.rate), R(0));
    Extra_300S_idof(0);
    EXPECT_EQ(alpha_dot.val, c.seen) << c.rate;
  }
}

// Along an angle-of-attack sweep at 40 m/s the load along body z rises to
// a peak and falls off behind it. (The circulations there stay far below
// the stall limit; the limit brought within reach cuts the lift down.)
TEST_F(Forces, StallInAnAngleOfAttackSweep) {
  auto load_at = [](int type, int deg) {
    at_alpha(type, 40, deg * M_PI / 180);
    Extra_300S_idof(0);
    return dbl(G_load);
  };
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    double peak = -1e9, last = 0;
    int peak_at = -1;
    for (int deg = 0; deg <= 80; deg += 4) {
      last = load_at(type, deg);
      if (last > peak) {
        peak = last;
        peak_at = deg;
      }
    }
    EXPECT_GT(peak, 20.0);  // more than 2 g on the way
    EXPECT_GT(peak_at, 8);
    EXPECT_LT(peak_at, 72);
    EXPECT_LT(last, 0.9 * peak);

    const double unclipped = load_at(type, 20);
    viscosity = R(0x4000);
    EXPECT_LT(load_at(type, 20), 0.25 * unclipped);
    viscosity = R(0x7d08000);
  }
}

// Level, no rates, no sideslip, no aileron: the two wing halves lift alike
// and their roll and yaw moments cancel. Aileron either way rolls either
// way; elevator and rudder likewise pitch and yaw.
TEST_F(Forces, SymmetryAndControlSigns) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    at_alpha(type, 40, 0.08);
    controls(0, 0, 0);
    Extra_300S_idof(0);
    EXPECT_GT(G_load.val, 0);
    EXPECT_LE(std::abs(T_beta_temp.val), 2);
    EXPECT_LE(std::abs(T_gamma_temp.val), 2);
    const Fixpoint pitch0 = T_alpha_temp;

    Fixpoint roll[2], pitch[2], yaw[2];
    for (int s = 0; s < 2; ++s) {
      const double sign = s ? -1 : 1;
      at_alpha(type, 40, 0.08);
      controls(sign * 0.2, 0, 0);
      Extra_300S_idof(0);
      roll[s] = T_beta_temp;
      at_alpha(type, 40, 0.08);
      controls(0, sign * 0.2, 0);
      Extra_300S_idof(0);
      pitch[s] = T_alpha_temp - pitch0;
      at_alpha(type, 40, 0.08);
      controls(0, 0, sign * 0.2);
      Extra_300S_idof(0);
      yaw[s] = T_gamma_temp;
    }
    EXPECT_LT(static_cast<int64_t>(roll[0].val) * roll[1].val, 0);
    EXPECT_LT(static_cast<int64_t>(pitch[0].val) * pitch[1].val, 0);
    EXPECT_LT(static_cast<int64_t>(yaw[0].val) * yaw[1].val, 0);
  }
}

// Which elements each control turns.
TEST_F(Forces, ControlRouting) {
  Fixpoint tail_z[6], fin_y[6], fin_x[6], wing_z[6];
  auto run = [&](double aileron, double elevator, double rudder) {
    at_alpha(Pitts, 30, 0.05);
    controls(aileron, elevator, rudder);
    Extra_300S_idof(0);
  };
  run(0, 0, 0);
  std::copy(Vht_Z, Vht_Z + 6, tail_z);
  std::copy(Vt_Y, Vt_Y + 6, fin_y);
  std::copy(Vt_X, Vt_X + 6, fin_x);
  std::copy(Vw_Z, Vw_Z + 6, wing_z);
  run(0.2, 0.15, 0.25);
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(Vht_Z[n] != tail_z[n], n >= 3) << "elevator " << n;
    EXPECT_EQ(Vt_Y[n] != fin_y[n], n == 3 || n == 5) << "rudder " << n;
    EXPECT_EQ(Vt_X[n] != fin_x[n], n == 3 || n == 5) << "rudder " << n;
    EXPECT_EQ(Vw_Z[n] != wing_z[n], n >= 4) << "aileron " << n;
  }
}

// The glider's airbrakes: a closed throttle more drag, less lift.
TEST_F(Forces, GliderAirbrakes) {
  Fixpoint lift[2], drag[2];
  for (int open = 0; open < 2; ++open) {
    at_alpha(Grob103A, 25, 0.06);
    throttle_setting = F(open ? 0 : 128);
    omega_engine = F(240);  // what a powered aircraft flown before left
    Extra_300S_idof(0);
    EXPECT_EQ(omega_engine.val, 0);
    lift[open] = G_load;
    drag[open] = T_X;  // level: world x is body x, the air blowing toward +x
  }
  EXPECT_LT(lift[1], lift[0]);
  EXPECT_GT(drag[1], drag[0]);
  EXPECT_EQ(F_X.val, 0);  // no propeller call for the glider
}

// The rope across or up the glider beyond 300 N lets go; along it never.
// Either way this evaluation still takes its force and moments.
TEST_F(Forces, TowRelease) {
  struct Case {
    const char* name;
    double tow_x, tow_z, vz;  // the tow plane's place and climb rate
    bool releases;
  } cases[] = {
      {"ahead, 40 m: a pull along the body", -40, 0, 0, false},
      {"above and climbing away fast", 0, 20, 30, true},
      {"above, close: a gentle pull up", 0, 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fly(Grob103A, 0, 0, 0);
    MOVRA_toe_plane = F(100);
    MOVRA_tow_release = 0;
    InitObjSystem(4, 4);
    rope_there = 0;  // the last case's objects went with the last object system
    CreateRope();
    world.calls.clear();
    F_X = F(1);
    world.tape_playing = true;
    world.tape_pos = QVec3(D(c.tow_x), F(0), F(800) + D(c.tow_z));
    world.tape_vel = QVec3(F(0), F(0), D(c.vz));
    Fixpoint rope[3] = {R(0), R(0), R(0)}, unused[3];
    toe_plane_mechanicals(0, rope, unused);
    Extra_300S_idof(0);
    EXPECT_EQ(MOVRA_tow_release, c.releases ? 100 : 0);
    EXPECT_EQ(rope_there, c.releases ? 0 : 1);
    EXPECT_EQ(MOVRA_toe_plane.val, c.releases ? 0 : 100 << 16);
    EXPECT_EQ(world.count("sfx"), c.releases ? 1 : 0);
    EXPECT_EQ(ObjCount(), c.releases ? 0 : 8);
    FreeObjSystem();
    // Level and nearly at rest: the rope is (almost) all the force there is.
    EXPECT_NEAR(dbl(T_X), dbl(rope[0]), 0.05 * std::abs(dbl(rope[0])) + 0.5);
    EXPECT_NEAR(dbl(T_Z), dbl(rope[2]), 0.05 * std::abs(dbl(rope[2])) + 0.5);
    EXPECT_EQ(std::abs(rope[2].val) > (300 << 16), c.releases);
  }
  // Released: the rope pulls no more.
  MOVRA_tow_release = 100;
  Fixpoint rope[3] = {F(9), F(9), F(9)}, unused[3];
  toe_plane_mechanicals(0, rope, unused);
  EXPECT_EQ(rope[0].val, 9 << 16);
}

// The propeller wash on the tail comes from body 0's engine whatever body
// is evaluated.
TEST_F(Forces, WashFromBodyZerosEngine) {
  fly(Extra300S, -30, 0, 0);
  for (int c = 0; c < MOVRA_COORDS; ++c)
    for (int j = 0; j < 3; ++j) {
      S[1][c][j] = S[0][c][j];
      A[1][c][j] = A[0][c][j];
    }
  for (int j = 20; j <= 30; ++j)
    I[1][j] = I[0][j];
  S[1][11][1] = A[1][11][1] = F(250);
  Extra_300S_idof(1);
  const Fixpoint still = Vht_X[0];
  S[0][11][1] = F(100);
  Extra_300S_idof(1);
  EXPECT_NEAR(dbl(Vht_X[0] - still), dbl(htail_long_blow * F(100) * cos_htail_aoi), 1e-3);
}

// Every type, set down on level ground with the engine off, settles on its
// gear in 10 s: no vertical motion left, no crash, the touching points'
// penetrations together carrying the weight (800 × Σd = 80 × 10). Only the
// glider, on its centreline skids, may lean onto a wing tip.
TEST_F(Forces, GroundRest) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    reset_flight_globals();
    world.base = F(100);
    FlugZeugBau(type);
    MOVRA_engine_idle = R(0);
    Fixpoint start[6][2] = {{F(0), R(0)}, {F(0), R(0)}, {F(100) + main_wheel_height + R(0x1000), R(0)},
                            {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    S[0][11][1] = R(0);
    for (int i = 0; i < 333; ++i)
      soliton_lite(R(1966));
    EXPECT_EQ(MOVRA_global_do_crash, 0);
    EXPECT_EQ(do_me_do_me, 0);
    EXPECT_NEAR(dbl(S[0][2][1]), 0, 0.01);
    Fixpoint m[3][3];
    MOVRA_quaternion_matrix(S[0][3][0], S[0][4][0], S[0][5][0], S[0][6][0], m);
    double depth = 0;
    for (int k = 0; k < 8; ++k) {
      Fixpoint x = mechanical_structure[k][0], y = mechanical_structure[k][1], z = mechanical_structure[k][2];
      MOVRA_matrix_apply(m, x, y, z);
      const double d = dbl(wheel) - (dbl(z + S[0][2][0]) - 100);
      if (d > 0) {
        depth += d;
        // The glider may lean onto a wing tip.
        const bool tip = type == Grob103A && k >= 6;
        EXPECT_TRUE(mechanical_structure[k][3].val != 0 || tip) << "hard point " << k << " touches";
      }
      EXPECT_NE(powder_puff[k][3].val, -2000 << 16);
    }
    EXPECT_NEAR(depth, 1.0, 0.05);
  }
}

// In symmetric flight the forces are those of the wing halves and the
// horizontal tail (with the propeller's wash on it, and its thrust): the
// evaluation agrees with the same element procedure worked in double
// precision on the compiled tables, for every type, at an angle of attack
// either side of the glide's and with the glider's airbrakes. A dropped or
// doubled term, a sign, a lost density or a misplaced control shows here.
TEST_F(Forces, SymmetricFlightAgainstDoublePrecision) {
  const int e = AERO_ZERO_SIDESLIP;
  // Circulations, stall rule, induced and effective normal velocities, the
  // element forces turned by the flow angle; adds Σi, Σk and the pitch
  // moment Σl·k.
  auto surface = [](const Fixpoint (*BC)[6], const Fixpoint (*CP)[6], const double* Vn, const double* Vc,
                    double alpha, double a, double b, double rho, const Fixpoint* l, double& X, double& Z,
                    double& M) {
    double g[6];
    for (int r = 0; r < 6; ++r) {
      g[r] = 0;
      for (int c = 0; c < 6; ++c)
        g[r] += dbl(BC[r][c]) * Vn[c];
      if (std::fabs(g[r]) > 2000.5)
        g[r] = std::copysign(1000.25, g[r]);
    }
    for (int r = 0; r < 6; ++r) {
      double w = 0;
      for (int c = 0; c < 6; ++c)
        w += dbl(CP[r][c]) * g[c];
      const double i = -a * rho * g[r] * (Vn[r] - w), k = b * rho * g[r] * Vc[r];
      const double ki = k * std::cos(alpha) + i * std::sin(alpha);
      X += i * std::cos(alpha) - k * std::sin(alpha);
      Z += ki;
      M += dbl(l[r]) * ki;
    }
  };
  // Turns the pair (z, x) by the angle of sine s and cosine c.
  auto turn = [](double& z, double& x, double s, double c) {
    const double Z = z, X = x;
    z = Z * c + X * s;
    x = -Z * s + X * c;
  };
  struct Case {
    int type;
    double alpha, elevator;
    int throttle;
  } cases[] = {
      {Extra300S, 0.05, 0, 128}, {Extra300S, -0.12, -0.15, 128}, {Decathlon, 0.05, 0, 128},
      {Decathlon, -0.12, -0.15, 128}, {Pitts, 0.05, 0, 128},     {Pitts, -0.12, -0.15, 128},
      {SU31, 0.05, 0, 128},      {SU31, -0.12, -0.15, 128},      {Grob103A, 0.05, 0, 128},
      {Grob103A, -0.12, -0.15, 128}, {Grob103A, -0.12, -0.15, 0},
  };
  const double v = 50, omega = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.alpha << " " << c.throttle);
    at_alpha(c.type, v, c.alpha);
    controls(0, c.elevator, 0);
    throttle_setting = F(c.throttle);
    const bool glider = c.type == Grob103A;
    if (!glider)
      S[0][11][1] = A[0][11][1] = F(omega);
    Extra_300S_idof(0);

    const double rho = dbl(vector_constant), vx = v * std::cos(c.alpha), vz = v * std::sin(c.alpha);
    double X = glider ? 0 : dbl(F_X), Z = 0, M = 0;
    // Horizontal tail: the wash, the incidence, the elevator on 3..5.
    double Vn[6], Vc[6];
    const double wash = glider ? 0 : dbl(htail_long_blow) * omega, aoi = dbl(htail_aoi);
    for (int n = 0; n < 6; ++n) {
      Vn[n] = vz, Vc[n] = vx + wash;
      turn(Vn[n], Vc[n], std::sin(aoi), std::cos(aoi));
      if (n >= 3)
        turn(Vn[n], Vc[n], std::sin(-c.elevator), std::cos(-c.elevator));
    }
    surface(htail_BC[e], htail_CP[e], Vn, Vc, std::atan2(vz, vx + wash + 0.01) + aoi, dbl(surface_viscosity_factor),
            dbl(boundary_plane), rho, l_htail, X, Z, M);
    // Both wing halves alike; the glider's wing set at its incidence, and
    // its airbrakes opening as the throttle closes.
    double a = dbl(surface_viscosity_factor), b = dbl(boundary_plane);
    const double inc = glider ? dbl(MOVRA_sailplane_aoi) : 0;
    if (glider) {
      const double d = 0.6 * (1 - c.throttle * (0x201 / 65536.0));
      a *= 1 + d, b *= 1 - d;
    }
    for (int n = 0; n < 6; ++n) {
      Vn[n] = vz, Vc[n] = vx;
      turn(Vn[n], Vc[n], std::sin(inc), std::cos(inc));
    }
    for (int side = 0; side < 2; ++side)
      surface(wing_BC[e], wing_CP[e], Vn, Vc, std::atan2(vz, vx + 0.01), a, b, rho, l_wing, X, Z, M);

    // Level attitude: world axes are body axes.
    EXPECT_NEAR(dbl(T_X), X, 0.01 * std::fabs(X) + 0.5);
    EXPECT_NEAR(dbl(T_Z), Z, 0.01 * std::fabs(Z) + 0.5);
    EXPECT_NEAR(dbl(T_alpha_temp), M * dbl(I[0][22]), 0.01 * std::fabs(M * dbl(I[0][22])) + 0.05);
    EXPECT_NEAR(dbl(T_Y), 0, 0.5);
  }
}
