#include <gtest/gtest.h>

#include <cmath>

#include "airplane.h"
#include "flight_reset.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "readout.h"
#include "resets.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
Fixpoint D(double d) { return Fixpoint::from_double(d); }
double dbl(Fixpoint v) { return v.to_double(); }

// Forces a test sets, handed over by the force model stand-in.
Fixpoint force[3], torque[3], load;
void test_forces(int b) {
  T_X = force[0];
  T_Y = force[1];
  T_Z = force[2];
  T_alpha_temp = torque[0];
  T_beta_temp = torque[1];
  T_gamma_temp = torque[2];
  prop_drag = load;
  for (int c = 7; c <= 10; ++c)
    S[b][c][2] = R(0);
}

class Airplane : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_flight_globals();
    for (int i = 0; i < 3; ++i)
      force[i] = torque[i] = R(0);
    load = R(0);
  }
  void TearDown() override { reset_flight_globals(); }

  // The aircraft of a type at the given angles and body rates, at rest.
  static void build(int type, double pitch = 0, double roll = 0, double yaw = 0) {
    FlugZeugBau(type);
    Fixpoint start[6][2] = {{F(0), R(0)}, {F(0), R(0)}, {F(500), R(0)},
                            {D(pitch), R(0)}, {D(roll), R(0)}, {D(yaw), R(0)}};
    MOVRA_reset_airplane_state(start);
  }
};

// The quaternion of Z(yaw) Y(pitch) X(roll), in doubles.
void reference_quaternion(double pitch, double roll, double yaw, double q[4]) {
  const double a = pitch / 2, b = roll / 2, c = yaw / 2;
  q[0] = std::cos(c) * std::cos(a) * std::cos(b) + std::sin(c) * std::sin(a) * std::sin(b);
  q[1] = std::cos(c) * std::cos(a) * std::sin(b) - std::sin(c) * std::sin(a) * std::cos(b);
  q[2] = std::cos(c) * std::sin(a) * std::cos(b) + std::sin(c) * std::cos(a) * std::sin(b);
  q[3] = -std::cos(c) * std::sin(a) * std::sin(b) + std::sin(c) * std::cos(a) * std::cos(b);
}

}  // namespace

TEST_F(Airplane, BuildWritesBodyZero) {
  // Crash pieces in slots 0..2 before the build.
  for (int b = 0; b < 3; ++b)
    for (int c = 0; c < MOVRA_COORDS; ++c)
      S[b][c][0] = F(b);
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(type);
    FlugZeugBau(type);
    EXPECT_EQ(I[0][20].val, 80 << 16);
    EXPECT_EQ(I[0][21].val, 0x333);  // 1/80
    EXPECT_EQ(I[0][22].val, Ia.val);
    EXPECT_EQ(I[0][29].val, 10 << 16);
    EXPECT_EQ(I[0][30].val, 3 << 16);
    EXPECT_EQ(I[0][19].val, MOVRA_EMPTY);
    EXPECT_EQ(idof_functions[0], airplane_idof);
    EXPECT_FALSE(MOVRA_live(S[1][0][0]));
    EXPECT_EQ(S[1][1][0].val, MOVRA_EMPTY);
    // The default start: (900, 100, 800), 10 m/s south, yaw pi/2.
    EXPECT_EQ(S[0][0][0].val, 900 << 16);
    EXPECT_EQ(A[0][1][1].val, -10 << 16);
    EXPECT_NEAR(dbl(S[0][3][0]), std::sqrt(0.5), 2e-4);
    EXPECT_EQ(S[0][4][0].val, 0);
    EXPECT_EQ(S[0][5][0].val, 0);
    EXPECT_NEAR(dbl(S[0][6][0]), std::sqrt(0.5), 2e-4);
    EXPECT_EQ(A[0][6][0].val, S[0][6][0].val);
    for (int c = 7; c <= 11; ++c)
      EXPECT_EQ(S[0][c][0].val | S[0][c][1].val, 0) << c;
  }
}

// Start attitudes to quaternions, with their rates, against the exact
// formula and against the engine's own rotation matrices.
TEST_F(Airplane, StartAttitudesToQuaternions) {
  struct Case {
    double pitch, roll, yaw;
    double pitch_rate, roll_rate, yaw_rate;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},         {0, 0, M_PI_2, 0, 0, 0},    {0, 0, M_PI, 0, 0, 0},
      {0.5, 0, 0, 1.5, 0, 0},     {0, -1.2, 0, 0, -2, 0.25},  {0.3, 0.7, -2.1, 0.5, 1, -1},
      {-1.4, 3.0, 1.0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll << " " << c.yaw);
    build(Extra300S);
    Fixpoint start[6][2] = {{F(1), F(2)}, {F(3), F(4)}, {F(5), F(6)},
                            {D(c.pitch), D(c.pitch_rate)}, {D(c.roll), D(c.roll_rate)}, {D(c.yaw), D(c.yaw_rate)}};
    S[0][11][1] = F(7);
    S[0][8][0] = F(1);
    MOVRA_reset_airplane_state(start);
    double q[4];
    reference_quaternion(c.pitch, c.roll, c.yaw, q);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(dbl(S[0][3 + i][0]), q[i], 3e-4) << i;
      EXPECT_EQ(A[0][3 + i][0].val, S[0][3 + i][0].val);
    }
    Fixpoint beta, alpha, gamma;
    MOVRA_body_rates(S[0], beta, alpha, gamma);
    EXPECT_NEAR(dbl(alpha), c.pitch_rate, 2e-3);
    EXPECT_NEAR(dbl(beta), c.roll_rate, 2e-3);
    EXPECT_NEAR(dbl(gamma), c.yaw_rate, 2e-3);
    EXPECT_EQ(S[0][2][1].val, 6 << 16);
    EXPECT_EQ(S[0][8][0].val, 0);            // head back at rest
    EXPECT_EQ(S[0][11][1].val, 7 << 16);     // engine untouched
    // The attitude turns body axes as Z(yaw) Y(pitch) X(roll) does.
    Fixpoint m[3][3];
    MOVRA_quaternion_matrix(S[0][3][0], S[0][4][0], S[0][5][0], S[0][6][0], m);
    const Matrix33 want = ZRotationMatrix33(D(c.yaw)) * YRotationMatrix33(D(c.pitch)) * XRotationMatrix33(D(c.roll));
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(dbl(m[r][k]), dbl(want.m[r][k]), 2e-3) << r << k;
  }
  // Level with no rates is exact.
  build(Extra300S);
  EXPECT_EQ(S[0][3][0].val, 0x10000);
  for (int i = 3; i <= 6; ++i)
    EXPECT_EQ(S[0][i][1].val, 0);
}

TEST_F(Airplane, EvaluationAccelerations) {
  airplane_forces = test_forces;
  build(Extra300S);
  force[0] = F(80);
  force[2] = F(800);
  torque[0] = F(2);   // pitch
  torque[1] = F(-4);  // roll
  torque[2] = F(6);   // yaw
  MOVRA_gyro_terms = 0;
  for (int c = 0; c < MOVRA_COORDS; ++c)
    A[0][c][1] = S[0][c][1];
  airplane_idof(0);
  EXPECT_EQ(S[0][0][2].val, (R(0x333) * F(80)).val);
  EXPECT_EQ(S[0][1][2].val, 0);
  EXPECT_EQ(S[0][2][2].val, (R(0x333) * F(800) - F(10)).val);  // lift against gravity
  // Level and at rest: the torques reach the quaternion halved, unchanged.
  EXPECT_EQ(S[0][3][2].val, 0);
  EXPECT_EQ(S[0][4][2].val, -2 << 16);
  EXPECT_EQ(S[0][5][2].val, 1 << 16);
  EXPECT_EQ(S[0][6][2].val, 3 << 16);
  // The air at the start-of-step height: thinner at 500 m.
  EXPECT_EQ(vector_constant.val, (R(0x13333) * prop_factor).val);
  EXPECT_NEAR(dbl(prop_factor), std::pow(1 - 0.006485 * 500 / 288.15, 5), 1e-3);
}

// The engine equation and the propeller couplings.
TEST_F(Airplane, EngineAndCouplings) {
  airplane_forces = test_forces;
  struct Result {
    Fixpoint engine_acc, t_alpha, t_beta;
  };
  auto run = [](int type, int gyro, Fixpoint throttle, Fixpoint idle, Fixpoint omega) {
    build(type);
    MOVRA_gyro_terms = gyro;
    throttle_setting = throttle;
    MOVRA_engine_idle = idle;
    MOVRA_set_quaternion_rates(S[0], F(0), F(0), F(1));  // yawing at 1 rad/s
    S[0][11][1] = omega;
    for (int c = 0; c < MOVRA_COORDS; ++c)
      A[0][c][1] = S[0][c][1];
    airplane_idof(0);
    return Result{S[0][11][2], T_alpha_temp, T_beta_temp};
  };
  const Fixpoint omega = F(200);
  load = -F(3);

  // Zero throttle and idle: engine_I × (−engine_delta × omega + load).
  Result r = run(Extra300S, 0, F(0), F(0), omega);
  EXPECT_EQ(r.engine_acc.val, (engine_I * (-engine_delta * omega + load)).val);
  EXPECT_LT(r.engine_acc.val, 0);
  EXPECT_EQ(r.t_alpha.val, 0);
  EXPECT_EQ(r.t_beta.val, 0);

  // Couplings on: G and E with opposite signs on the SU31.
  const Result extra = run(Extra300S, 1, F(128), F(5), omega);
  EXPECT_EQ(extra.engine_acc.val,
            (engine_I * (-engine_delta * omega + throttle_energy * (F(128) + F(5)) + load)).val);
  const Fixpoint G = (gyro_scale * Ia * gamma_dot * omega) / engine_I;
  const Fixpoint E = engine_beta_coupling * Ib * (-engine_delta * omega + throttle_energy * F(128));
  EXPECT_NE(G.val, 0);
  EXPECT_NE(E.val, 0);
  EXPECT_EQ(extra.t_alpha.val, (-G).val);
  EXPECT_EQ(extra.t_beta.val, E.val);
  const Result su = run(SU31, 1, F(128), F(5), omega);
  const Fixpoint Gs = (gyro_scale * Ia * gamma_dot * omega) / engine_I;
  const Fixpoint Es = engine_beta_coupling * Ib * (-engine_delta * omega + throttle_energy * F(128));
  EXPECT_EQ(su.t_alpha.val, Gs.val);
  EXPECT_EQ(su.t_beta.val, (-Es).val);
  EXPECT_GT(su.t_alpha.val, 0);
  EXPECT_LT(extra.t_alpha.val, 0);

  // The glider: engine held at rest, no couplings, even with full throttle.
  const Result grob = run(Grob103A, 1, F(128), F(5), omega);
  EXPECT_EQ(grob.engine_acc.val, 0);
  EXPECT_EQ(S[0][11][1].val, 0);
  EXPECT_EQ(A[0][11][1].val, 0);
  EXPECT_EQ(grob.t_alpha.val, 0);
  EXPECT_EQ(grob.t_beta.val, 0);

  // A negative engine speed is cut to 0 before the evaluation.
  run(Pitts, 1, F(0), F(0), -F(5));
  EXPECT_EQ(S[0][11][1].val, 0);
}

// The aircraft through the integrator with no forces: it falls freely for
// the two evaluations of every step, its attitude kept.
TEST_F(Airplane, FallsFreelyThroughTheIntegrator) {
  build(Decathlon);
  int calls = 0;
  static int* counter;
  counter = &calls;
  airplane_forces = [](int b) {
    ++*counter;
    test_forces(b);
  };
  for (int i = 0; i < 10; ++i)
    soliton_lite(R(0x1000));  // 1/16 s
  EXPECT_EQ(calls, 20);
  // h = 1/16 and a = -10 are exact: z = 500 - 5 t² at t = 10/16.
  EXPECT_EQ(S[0][2][0].val, (F(500) - R(0x1F400)).val);  // 1.953125 down
  EXPECT_EQ(S[0][2][1].val, -0x64000);                   // -6.25 m/s
  EXPECT_EQ(S[0][3][0].val, 0x10000);
  EXPECT_EQ(MOVRA_global_do_crash, 0);
}

TEST_F(Airplane, ReadOutFactors) {
  struct Case {
    const char* name;
    Fixpoint (*readout)();
    void (*set)();
    fix want;
  } cases[] = {
      {"airspeed", indicated_airspeed_kts, [] { Vl_X = F(1); }, 0x23B64},
      {"airspeed 50 m/s", indicated_airspeed_kts, [] { Vl_X = F(50); }, (F(50) * R(0x23B64)).val},
      {"g meter", G_meter, [] { G_load = F(1); }, 0x1A1F},
      {"g meter at gravity", G_meter, [] { G_load = F(10); }, 0x10536},  // 1.0204 g
      {"vertical speed", vertical_speed_kts, [] { S[0][2][1] = F(1); }, 0x1EAC0},
      {"altitude at 0", altitude_feet, [] { S[0][2][0] = F(0); field_elevation = F(120); }, -120 << 16},
      {"altitude", altitude_feet, [] { S[0][2][0] = F(100); field_elevation = F(28); }, (R(0x347AE) * F(100) - F(28)).val},
      {"side slip", side_slip_none, [] { Vl_Y = F(5); }, (R(0x3333) * F(5) + F(10)).val},
      {"engine at reset speed", engine_RPM, [] { omega_engine = R(0xF25C41); }, (R(0x97D70) * R(0xF25C41)).val},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_flight_globals();
    S[0][2][0] = S[0][2][1] = F(0);
    c.set();
    EXPECT_EQ(c.readout().val, c.want);
  }
  omega_engine = R(0xF25C41);
  EXPECT_NEAR(dbl(engine_RPM()), 2300, 0.1);
}

TEST_F(Airplane, EulerAngles) {
  Fixpoint s, c;
  EXPECT_EQ(find_sine(R(0), R(0), s, c).val, 0);
  EXPECT_EQ(s.val, 0);
  EXPECT_EQ(c.val, 0x10000);
  EXPECT_NEAR(dbl(find_sine(F(1), R(0), s, c)), 0, 1e-4);
  EXPECT_NEAR(dbl(find_sine(R(0), F(-1), s, c)), M_PI_2, 1e-3);

  // Every rotation comes apart into angles that make it again.
  struct Case {
    double ax, ay, az;
  } cases[] = {{0, 0, 0},   {0, 0, 0.7}, {0, 0, -2.5},   {0.7, 0, 0}, {0, 0.7, 0},   {M_PI, 0, 0},
               {0, M_PI, 0}, {0, 0, M_PI}, {0.3, -0.4, 1.2}, {-2, 1.1, 0.1}, {2.9, 0.2, -3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ax << " " << k.ay << " " << k.az);
    const Matrix33 m = ZRotationMatrix33(D(k.az)) * YRotationMatrix33(D(k.ay)) * XRotationMatrix33(D(k.ax));
    Fixpoint ax, ay, az;
    EXPECT_TRUE(get_euler_angles(m, ax, ay, az));
    const Matrix33 back = ZRotationMatrix33(az) * YRotationMatrix33(ay) * XRotationMatrix33(ax);
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(dbl(back.m[r][j]), dbl(m.m[r][j]), 0.02) << r << j;
  }
  // A pure turn about z keeps its angle up to a half turn taken out and put
  // back on the other axes.
  Fixpoint ax, ay, az;
  get_euler_angles(ZRotationMatrix33(D(0.7)), ax, ay, az);
  EXPECT_NEAR(std::remainder(dbl(az) - 0.7, M_PI), 0, 2e-3);

  Matrix33 zero(R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0));
  EXPECT_FALSE(get_euler_angles(zero, ax, ay, az));
  Matrix33 stretched = ZRotationMatrix33(D(0.4));
  stretched.m[2][2] = F(2);
  EXPECT_FALSE(get_euler_angles(stretched, ax, ay, az));
}

// The first-hoop restart ends on any attitude it is given, and flies off at
// the record's speed whatever the attitude's length was.
TEST_F(Airplane, FirstHoopRestart) {
  struct Case {
    const char* name;
    double q[4];
    bool fallback;  // ends level at identity
    double speed = 10;
  } cases[] = {
      {"unit, level", {1, 0, 0, 0}, false},
      {"squared norm 0.9", {0.9486833, 0, 0, 0}, false},
      {"yawed, long", {0.8, 0, 0, 0.8}, false},
      {"damaged: twice unit length", {2, 0, 0, 0}, false, 50},
      {"damaged: long, yawed", {1.2, 0, 0, -0.9}, false, 50},
      {"all zero (a course made from nothing)", {0, 0, 0, 0}, true},
      {"too short to grow", {0.00002, 0, 0, 0}, true},
      {"damaged: far too long", {100, -100, 100, 50}, true},
  };
  auto& seen = physics_services();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(Extra300S);
    MOVRA_hoop_record rec{};
    for (int i = 0; i < 4; ++i) {
      rec.quat[2 * i] = D(c.q[i]);
      rec.quat[2 * i + 1] = R(0x100 * i);
    }
    rec.pos[0] = F(10);
    rec.pos[1] = F(-20);
    rec.pos[2] = F(300);
    rec.speed = D(c.speed);
    rec.repeat[0] = 2;
    rec.repeat[1] = -1;
    MOVRA_reset_airplane_state_for_first_hoop(&rec);
    Fixpoint n = R(0);
    for (int i = 3; i <= 6; ++i)
      n += S[0][i][0] * S[0][i][0];
    EXPECT_LE(std::abs(n.val - 0x10000), 327);
    EXPECT_EQ(S[0][2][0].val, 300 << 16);
    int16_t rx, ry;
    seen.get_aircraft_repeat(rx, ry);
    EXPECT_EQ(rx, 2);
    EXPECT_EQ(ry, -1);
    if (c.fallback) {
      EXPECT_EQ(S[0][3][0].val, 0x10000);
      EXPECT_EQ(S[0][5][1].val, 0);
      EXPECT_EQ(S[0][0][1].val, -10 << 16);
      EXPECT_EQ(S[0][1][1].val, 0);
    } else {
      EXPECT_EQ(S[0][5][1].val, 0x200);  // rates as stored
      // Along the nose of the stored attitude made unit, at the speed
      // recorded (within the renormalisation's tolerance).
      const double len2 = c.q[0] * c.q[0] + c.q[3] * c.q[3];
      const double want_x = -c.speed * (c.q[0] * c.q[0] - c.q[3] * c.q[3]) / len2;
      const double want_y = -c.speed * 2 * c.q[0] * c.q[3] / len2;
      const double tol = 0.01 + 0.004 * c.speed;
      EXPECT_NEAR(dbl(S[0][0][1]), want_x, tol);
      EXPECT_NEAR(dbl(S[0][1][1]), want_y, tol);
      EXPECT_EQ(S[0][2][1].val, 0);
      EXPECT_NEAR(std::hypot(dbl(S[0][0][1]), dbl(S[0][1][1])), c.speed, tol);
    }
  }
}

TEST_F(Airplane, HoopOrientationRoundTrip) {
  build(SU31, 0.4, -1.1, 2.0);
  MOVRA_set_quaternion_rates(S[0], F(1), F(-2), R(0x8000));
  Fixpoint before[4][2];
  for (int i = 0; i < 4; ++i) {
    before[i][0] = S[0][3 + i][0];
    before[i][1] = S[0][3 + i][1];
  }
  MOVRA_hoop_record rec{};
  MOVRA_save_initial_hoop_orientation(&rec);
  EXPECT_EQ(rec.quat[3].val, before[1][1].val);
  build(SU31);  // level again
  MOVRA_reset_airplane_state_for_first_hoop(&rec);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(dbl(S[0][3 + i][0]), dbl(before[i][0]), 0.005) << i;
    EXPECT_EQ(S[0][3 + i][1].val, before[i][1].val) << i;
  }
}
