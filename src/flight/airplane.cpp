/*
 * Sets up body 0 as the aircraft and works out its accelerations. make_airplane fills the state
 * arrays S and A and the parameter row I[0], then installs airplane_idof as the body's derivative
 * function. On each call that function runs the force model, whose results arrive through shared
 * globals, and writes the third column of S from them and the state in A.
 */
#include "airplane.h"

#include "aerotab.h"
#include "air.h"
#include "flugbau.h"
#include "forces.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint half = R(0x8000);

void sincos_half(Fixpoint angle, Fixpoint& s, Fixpoint& c) { MOVRA_sincos(angle * half, s, c); }

}  // namespace

// A yaw of 90 degrees alone has a half-angle sine and cosine of 0.707 and gives e = {0.707, 0, 0,
// 0.707}.
void MOVRA_quaternion_of_angles(Fixpoint pitch, Fixpoint roll, Fixpoint yaw, Fixpoint e[4]) {
  Fixpoint sa, ca, sb, cb, sc, cc;
  sincos_half(pitch, sa, ca);
  sincos_half(roll, sb, cb);
  sincos_half(yaw, sc, cc);
  e[0] = cc * ca * cb + sc * sa * sb;
  e[1] = cc * ca * sb - sc * sa * cb;
  e[2] = cc * sa * cb + sc * ca * sb;
  e[3] = -cc * sa * sb + sc * ca * cb;
}

void MOVRA_set_attitude(Fixpoint pitch, Fixpoint roll, Fixpoint yaw, Fixpoint pitch_rate, Fixpoint roll_rate,
                        Fixpoint yaw_rate) {
  Fixpoint e[4];
  MOVRA_quaternion_of_angles(pitch, roll, yaw, e);
  for (int i = 0; i < 4; ++i)
    S[0][3 + i][0] = A[0][3 + i][0] = e[i];
  // The rates depend on the quaternion, so the loop above has to store it first. Roll goes before
  // pitch in this call.
  MOVRA_set_quaternion_rates(S[0], roll_rate, pitch_rate, yaw_rate);
}

int make_airplane(Fixpoint state[][3], Fixpoint* params) {
  compile_airplane();
  for (int c = 0; c < 3; ++c) {
    S[0][c][0] = A[0][c][0] = state[c][0];
    S[0][c][1] = A[0][c][1] = state[c][1];
  }
  MOVRA_set_attitude(state[3][0], state[4][0], state[5][0], state[3][1], state[4][1], state[5][1]);
  for (int c = 7; c <= 11; ++c)
    S[0][c][0] = S[0][c][1] = R(0);
  // params[j] lands in entry 20 + j: p[21] in airplane_idof is params[1], p[29] is params[9].
  for (int j = 0; j < 10; ++j)
    I[0][20 + j] = params[j];
  I[0][30] = Fixpoint::from_int(MOVRA_KIND_AIRCRAFT);
  idof_functions[0] = airplane_idof;
  for (int c = 0; c <= 6; ++c)
    equation_of_motion[0][c] = null_function;
  S[1][0][0] = S[1][1][0] = R(MOVRA_EMPTY);
  return 0;
}

void airplane_idof(int b) {
  Fixpoint(*s)[3] = S[b];
  const Fixpoint(*a)[3] = A[b];
  const Fixpoint* p = I[b];
  const bool glider = MOVRA_plane == Grob103A;

  // Called for the prop_factor and vector_constant it sets, ahead of the force model; the returned
  // ratio is dropped.
  air_density(s[2][0]);
  if (glider)
    A[b][11][1] = A[b][11][2] = s[11][1] = s[11][2] = R(0);
  if (s[11][1].val < 0)
    s[11][1] = R(0);

  airplane_forces(b);

  s[0][2] = p[21] * T_X;
  s[1][2] = p[21] * T_Y;
  s[2][2] = p[21] * T_Z - p[29];

  MOVRA_body_rates(a, beta_dot, alpha_dot, gamma_dot);

  const Fixpoint omega = a[11][1];
  // The glider's engine stays at rest: no drive and no acceleration.
  if (!glider) {
    // Engine speed levels off where p[27] * omega equals the throttle and idle drive plus
    // prop_drag.
    s[11][2] = p[26] * (-p[27] * omega + p[28] * (throttle_setting + MOVRA_engine_idle) + prop_drag);
    if (s[11][1].val < 0)
      s[11][1] = R(0);
  }

  // These couplings must be added before the quaternion step below, which takes the three angular
  // terms as they stand. The SU31 gets both with opposite signs.
  if (MOVRA_gyro_terms && !glider) {
    const Fixpoint G = (gyro_scale * p[22] * gamma_dot * omega) / p[26];
    const Fixpoint E = engine_beta_coupling * p[23] * (-p[27] * omega + p[28] * throttle_setting);
    if (MOVRA_plane == SU31) {
      T_alpha_temp += G;
      T_beta_temp -= E;
    } else {
      T_alpha_temp -= G;
      T_beta_temp += E;
    }
  }

  MOVRA_quaternion_accelerations(a, s, beta_dot, alpha_dot, gamma_dot, T_beta_temp, T_alpha_temp, T_gamma_temp);
}
