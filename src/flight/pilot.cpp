/*
 * Models the pilot's head as damped springs driven by the aircraft's forces and the head commands,
 * and turns sustained load into grey-out and black-out. pilot() reads the trial state in A and
 * writes accelerations to S for the integrator, while the commands build up between calls in
 * shared globals.
 */
#include "pilot.h"

#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
constexpr Fixpoint one = F(1);
Fixpoint root(Fixpoint v) { return R(fix_sqrt(v.val)); }

}  // namespace

// In this order at start-up; the roots are the fix library's, which round.
const Fixpoint m_h = F(2);
const Fixpoint m_b = R(0x6666);
// This is already a reciprocal, 1 / (2 x 0.4 x 0.4), about 3.1, so pilot() multiplies by it
// instead of dividing.
const Fixpoint I_a = one / (m_h * m_b * m_b);
const Fixpoint I_b = I_a;
const Fixpoint kappa_y = F(500);
const Fixpoint kappa_z = F(1000);
const Fixpoint kappa_a = F(100);
const Fixpoint kappa_b = F(50);
const Fixpoint delta_y = root(F(20) * kappa_y);
const Fixpoint delta_z = root(F(20) * kappa_z);
const Fixpoint delta_a = root((one / I_a) * kappa_a);
const Fixpoint delta_b = root((one / I_b) * kappa_b);

void pilot(int b) {
  const Fixpoint(*a)[3] = A[b];
  const Fixpoint aY = I[b][21] * T_Y, aZ = I[b][21] * T_Z;
  // The minus sign throws the head against the aircraft's own acceleration; the spring and damper
  // terms then pull it back to centre.
  S[b][7][2] = -aY - m_b * (kappa_y * a[7][0] + delta_y * a[7][1]);
  S[b][8][2] = -aZ - m_b * (kappa_z * a[8][0] + delta_z * a[8][1]);
  // A dt of one makes the head commands grow per evaluation, not per second.
  process_head_inputs(one);
  S[b][9][2] = I_a * (F(2) * pilot_pitch_control - kappa_a * a[9][0] - delta_a * a[9][1]);
  S[b][10][2] = I_b * (F(-2) * pilot_yaw_control - kappa_b * a[10][0] - delta_b * a[10][1]);
}

void process_head_inputs(Fixpoint dt) {
  if (physics_services().accept_head_inputs()) {
    pilot_pitch_control += (dt * hm_scale_fac) * F(motion[4]);
    pilot_yaw_control += (dt * hm_scale_fac) * F(motion[5]);
  }
  // The gain climbs from 131 in steps of 6 and stops at 263 after 22 calls; it falls back only
  // when both axes are centred.
  if (motion[4] == 0 && motion[5] == 0)
    hm_scale_fac = R(0x83);
  else if (hm_scale_fac < R(0x106))
    hm_scale_fac += R(6);
}

extern "C" void head_slam_home(int pitch, int yaw) {
  // An argument of -1 leaves that axis alone. Only the command is cleared, so the springs bring
  // the head back gradually.
  if (pitch != -1)
    pilot_pitch_control = R(0);
  if (yaw != -1)
    pilot_yaw_control = R(0);
}

void head_slam_p_y(Fixpoint pitch, Fixpoint yaw) {
  S[0][9][0] = pitch;
  pilot_pitch_control = F(25) * pitch;
  S[0][10][0] = -yaw;
  pilot_yaw_control = F(25) * yaw;
}

void pilot_head_coords(Fixpoint& x, Fixpoint& y, Fixpoint& z, int b) {
  const Fixpoint half = R(0x8000);
  x += omega_h;
  y += half * S[b][7][0];
  z = (z + lambda_h) + half * S[b][8][0];
}

void pilot_head_rotation(Fixpoint& a, Fixpoint& b, Fixpoint& c, int) {
  Fixpoint st, ct, sp, cp;
  MOVRA_sincos(S[0][9][0], st, ct);
  MOVRA_sincos(S[0][10][0], sp, cp);
  // The inputs are copied first because a and b are overwritten while later lines still need them.
  const Fixpoint x = a, y = b, z = c;
  a = x * (ct * cp) - y * sp + z * (cp * st);
  b = x * (ct * sp) + y * cp + z * (st * sp);
  c = -x * st + z * ct;
}

void update_physiology(Fixpoint dt) {
  blood_level += (dt * (G_load - F(50))) * R(0x3333);
  if (blood_level > F(50))
    blood_level = F(50);
  if (blood_level < F(-1))
    blood_level = F(-1);
  // The factor is about a tenth: a level of 5 gives half grey, 10 full grey, 15 full grey with
  // half black, and 20 or more full black.
  Fixpoint grey = R(0x1999) * blood_level;
  if (grey.val < 0)
    grey = R(0);
  Fixpoint black = R(0);
  if (grey > one) {
    black = grey - one;
    grey = one;
  }
  if (black > one)
    black = one;
  if (crd_incrash)
    physics_services().do_gray_out(0, 0);
  else
    physics_services().do_gray_out(grey.val, black.val);
}
