/*
 * Adds up the forces and turning moments on one aircraft body in the trial state A[b]. Each
 * surface routine builds the air speed at six elements from wind and body motion, has elements
 * turn it into circulations and forces, and adds those to the shared T_ sums. The scratch arrays
 * are reused, so a routine must take its sums before the next one runs. Order matters too: the
 * fuselage leaves fuselage_coupling for the wing halves, and the horizontal tail leaves
 * tail_coupling for the fin.
 */
#include "forces.h"

#include "aerotab.h"
#include "air.h"
#include "fastmat.h"
#include "flugbau.h"
#include "gear.h"
#include "movra.h"
#include "pilot.h"
#include "propeller.h"
#include "tow.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
constexpr Fixpoint one_half = R(0x8000), one = F(1), minus_one = F(-1);
constexpr Fixpoint small = R(0x28f);  // keeps every flow-angle denominator off 0
constexpr int entry = AERO_ZERO_SIDESLIP;

// The attitude of the body being evaluated, and its rates.
Fixpoint e0, e1, e2, e3, ed0, ed1, ed2, ed3;

// Shared per-element scratch, reused surface after surface.
Fixpoint Vf_Y[6], Vf_Z[6];
Fixpoint V_alpha_Z[6], V_beta_Z[6], V_beta_Y[6], V_gamma_X[6], V_gamma_Y[6];
Fixpoint gamma_[6], w[6], tau[6], drag[6], E[6], i_[6], j_[6], k_[6];
Fixpoint moment[6];

// A fixang taken as a turn in (-half, +half], to radians.
Fixpoint radians(fixang a) {
  // Taking 1 off before the signed cast and adding it back puts 0x8000 at +32768, half a turn up,
  // instead of -32768. A quarter turn, 0x4000, reads as 0.25 and comes out near 1.57.
  const int32_t turn = static_cast<int16_t>(static_cast<uint16_t>(a - 1)) + 1;
  return R(turn) * Fixpoint::two_pi;
}
Fixpoint arcsin(Fixpoint x) { return radians(fix_asin(x.val)); }
Fixpoint arctan2(Fixpoint y, Fixpoint x) { return radians(fix_atan2(y.val, x.val)); }
Fixpoint root(Fixpoint v) { return R(fix_sqrt(v.val)); }
Fixpoint sum(const Fixpoint* v) {
  Fixpoint s = R(0);
  stuffvec(&s, v);
  return s;
}
// Σ a[n]·b[n], each product on its own.
Fixpoint sum_of(const Fixpoint* a, const Fixpoint* b) {
  mulvec(a, b, moment);
  return sum(moment);
}

// Turns the element pairs (z[n], x[n]) of n = from..to by the angle of
// sine s and cosine c, both from the values before.
void turn(Fixpoint* z, Fixpoint* x, int from, int to, Fixpoint s, Fixpoint c) {
  for (int n = from; n <= to; ++n) {
    const Fixpoint Z = z[n], X = x[n];
    z[n] = Z * c + X * s;
    x[n] = (-Z) * s + X * c;
  }
}
// The ailerons' turn of elements 4 and 5, m (1 or -1) giving the sense.
void turn_aileron(Fixpoint* z, Fixpoint* x, Fixpoint m) {
  // With m = -1 both sine terms change sign, which is a turn by the opposite angle, so the two
  // wing halves deflect against each other.
  for (int n = 4; n <= 5; ++n) {
    const Fixpoint Z = z[n], X = x[n];
    z[n] = Z * cos_aileron + (X * m) * sin_aileron;
    x[n] = ((-Z) * m) * sin_aileron + X * cos_aileron;
  }
}

// The element procedure of one surface: circulations, the stall rule,
// induced and effective normal velocities, and the element forces i (drag),
// j (side) and k (lift), turned by the flow angle. Vc null: the scalar
// vc for every element.
void elements(const Fixpoint (*BC)[6], const Fixpoint (*CP)[6], const Fixpoint* Vn, const Fixpoint* Vc, Fixpoint vc,
              Fixpoint beta, Fixpoint sa, Fixpoint ca, Fixpoint a, Fixpoint b) {
  const Fixpoint rho = vector_constant;
  Fixpoint sb, cb;
  MOVRA_sincos(beta, sb, cb);
  mult(gamma_, BC, Vn);
  // Clipped before w is formed, so the induced velocities follow the stalled values. The clipped
  // gamma_ is read again by fuselage and horizontal_tail for their couplings.
  clipvec_nl(viscosity, one_half * viscosity, gamma_);
  mult(w, CP, gamma_);
  subvec(Vn, w, tau);
  mulvec(gamma_, tau, drag);
  if (Vc)
    mulvec(gamma_, Vc, E);
  else
    scalevec(vc, gamma_, E);
  // a scales drag and side force, b scales lift, so a caller can raise one and cut the other.
  // Without slip sb is 0 and j_ vanishes.
  scalevec(((-a) * cb) * rho, drag, i_);
  scalevec((a * sb) * rho, drag, j_);
  scalevec((b * cb) * rho, E, k_);
  rotvec(ca, -sa, i_, k_);
}

Fixpoint mean(const Fixpoint* v, int m, int n) { return one_half * (v[m] + v[n]); }

// Treats the fuselage as a surface on edge, as fin does for the tail: lift k_ acts along -y and
// side force j_ along z. l_fuselage counts toward the tail, which fixes the signs of rate and
// moment terms alike.
void fuselage() {
  scalevec(alpha_dot, l_fuselage, V_alpha_Z);
  scalevec(gamma_dot, l_fuselage, V_gamma_Y);
  vecconstsub(Vl_Y, V_gamma_Y, Vf_Y);
  vecconstadd(Vl_Z, V_alpha_Z, Vf_Z);
  const Fixpoint get_beta_Vz = mean(Vf_Z, 0, 5), get_alpha_Vy = mean(Vf_Y, 0, 5);
  const Fixpoint get_beta_Vxz = root(Vl_X * Vl_X + get_beta_Vz * get_beta_Vz);
  // small also keeps the ratio below 1 for the arcsine: with Vl_X near 0 and a mean Vz of 10 it is
  // 10 / 10.01.
  fuselage_beta = arcsin(get_beta_Vz / (get_beta_Vxz + small));
  fuselage_alpha = arctan2(-get_alpha_Vy, Vl_X + small);
  Fixpoint sa, ca;
  MOVRA_sincos(fuselage_alpha, sa, ca);
  for (Fixpoint& v : Vf_Y)
    v = -v;
  elements(fuselage_BC[entry], fuselage_CP[entry], Vf_Y, nullptr, Vl_X, fuselage_beta, sa, ca, one, one);

  const Fixpoint g = -wing_fairing_goodness;
  qfill3(g * dotp(fuselage_flow[entry][0], gamma_), g * dotp(fuselage_flow[entry][1], gamma_),
         g * dotp(fuselage_flow[entry][2], gamma_), fuselage_coupling);
  T_X += sum(i_);
  T_Y -= sum(k_);
  T_Z += sum(j_);
  T_alpha_temp -= sum_of(l_fuselage, j_);
  T_gamma_temp -= sum_of(l_fuselage, k_);
}

// l_htail counts toward the nose, opposite to l_fuselage, so alpha_dot * l_htail is subtracted
// from the air speed while l_htail * k_ is added to the pitch moment. Changing one sign without
// the other would turn pitch damping into a driving moment.
void horizontal_tail() {
  scalevec(alpha_dot, l_htail, V_alpha_Z);
  scalevec(beta_dot, s_htail, V_beta_Z);
  scalevec(gamma_dot, s_htail, V_gamma_X);
  vecconstadd(Vl_X, V_gamma_X, Vht_X);
  // The propeller wash follows body 0's engine speed in the state S, not in the trial state A.
  vecconstadd(htail_long_blow * S[0][11][1], Vht_X, Vht_X);
  vecconstsub(Vl_Z, V_alpha_Z, Vht_Z);
  subvec(Vht_Z, V_beta_Z, Vht_Z);
  const Fixpoint get_beta_Vx = mean(Vht_X, 0, 5), get_alpha_Vz = mean(Vht_Z, 0, 5);
  const Fixpoint get_beta_Vxy = root(get_beta_Vx * get_beta_Vx + Vl_Y * Vl_Y);
  htail_beta = arcsin(Vl_Y / (get_beta_Vxy + small));
  htail_alpha = arctan2(get_alpha_Vz, get_beta_Vxy + small) + htail_aoi;
  Fixpoint sa, ca;
  MOVRA_sincos(htail_alpha, sa, ca);
  // The flow angles above use the air before these turns. All six elements turn by the tail's
  // fixed setting, then 3 to 5 by the elevator as well.
  turn(Vht_Z, Vht_X, 0, 5, sin_htail_aoi, cos_htail_aoi);
  turn(Vht_Z, Vht_X, 3, 5, sin_elevator, cos_elevator);
  elements(htail_BC[entry], htail_CP[entry], Vht_Z, Vht_X, R(0), htail_beta, sa, ca, surface_viscosity_factor,
           boundary_plane);

  qfill2345(tail_fairing_goodness * dotp(htail_flow[entry][0], gamma_),
            tail_fairing_goodness * dotp(htail_flow[entry][1], gamma_), tail_coupling);
  T_X += sum(i_);
  T_Y += sum(j_);
  T_Z += sum(k_);
  T_alpha_temp += sum_of(l_htail, k_);
  T_beta_temp += sum_of(s_htail, k_);
  T_gamma_temp -= sum_of(s_htail, i_);
  T_gamma_temp -= sum_of(l_htail, j_);
}

void fin() {
  scalevec(alpha_dot, l_vtail, V_alpha_Z);
  scalevec(beta_dot, h_vtail, V_beta_Y);
  scalevec(gamma_dot, l_vtail, V_gamma_Y);
  vecconstsub(Vl_X, tail_coupling, Vt_X);
  vecconstadd(vtail_long_blow * S[0][11][1], Vt_X, Vt_X);
  vecconstadd(Vl_Y, V_beta_Y, Vt_Y);
  subvec(Vt_Y, V_gamma_Y, Vt_Y);
  vecconstadd(Vl_Z, V_alpha_Z, Vt_Z);
  const Fixpoint get_beta_Vz = mean(Vt_Z, 0, 5), get_beta_Vx = mean(Vt_X, 3, 4),
                 get_alpha_Vy = mean(Vt_Y, 0, 5);
  const Fixpoint get_beta_Vxz = root(get_beta_Vx * get_beta_Vx + get_beta_Vz * get_beta_Vz);
  vtail_beta = arcsin(get_beta_Vz / (get_beta_Vxz + small));
  vtail_alpha = arctan2(-get_alpha_Vy, get_beta_Vx + small);
  Fixpoint sa, ca;
  MOVRA_sincos(vtail_alpha, sa, ca);
  for (Fixpoint& v : Vt_Y)
    v = -v;
  // The rudder: elements 3 and 5 (4 is not deflected).
  turn(Vt_Y, Vt_X, 3, 3, sin_rudder, cos_rudder);
  turn(Vt_Y, Vt_X, 5, 5, sin_rudder, cos_rudder);
  elements(vtail_BC[entry], vtail_CP[entry], Vt_Y, Vt_X, R(0), vtail_beta, sa, ca, one, one);

  T_X += sum(i_);
  T_Y -= sum(k_);
  T_Z += sum(j_);
  T_alpha_temp -= sum_of(l_vtail, j_);
  T_alpha_temp += sum_of(h_vtail, i_);
  T_beta_temp += sum_of(h_vtail, k_);
  T_gamma_temp -= sum_of(l_vtail, k_);
}

// side +1: the half on +y; -1 its mirror image.
void wing(int side) {
  // On the -y half the spanwise position is mirrored, so the terms with s_wing and the coupling
  // change sign below, while those with l_wing keep theirs.
  scalevec(alpha_dot, l_wing, V_alpha_Z);
  scalevec(beta_dot, s_wing, V_beta_Z);
  scalevec(gamma_dot, s_wing, V_gamma_X);
  if (side > 0) {
    vecconstadd(Vl_X, V_gamma_X, Vw_X);
    subvec(Vw_X, fuselage_coupling, Vw_X);
    vecconstsub(Vl_Z, V_alpha_Z, Vw_Z);
    subvec(Vw_Z, V_beta_Z, Vw_Z);
  } else {
    vecconstsub(Vl_X, V_gamma_X, Vw_X);
    addvec(Vw_X, fuselage_coupling, Vw_X);
    vecconstsub(Vl_Z, V_alpha_Z, Vw_Z);
    addvec(Vw_Z, V_beta_Z, Vw_Z);
  }
  const Fixpoint get_beta_Vx = side > 0 ? mean(Vw_X, 0, 5) : -one_half * (Vw_X[0] + Vw_X[5]);
  const Fixpoint get_beta_Vxy = root(get_beta_Vx * get_beta_Vx + Vl_Y * Vl_Y);
  const Fixpoint get_alpha_Vz = mean(Vw_Z, 0, 5);
  wing_beta = arcsin(Vl_Y / (get_beta_Vxy + small));
  wing_alpha = arctan2(get_alpha_Vz, get_beta_Vxy + small);
  Fixpoint sa, ca;
  MOVRA_sincos(wing_alpha, sa, ca);
  // wing_beta keeps the unscaled angle; elements gets the scaled one. With a factor of 2.5, 1.4
  // rad becomes 3.5 and is cut to 3.
  Fixpoint slip = wing_beta * wing_beta_factor;
  if (slip > F(3))
    slip = F(3);

  const bool glider = MOVRA_plane == Grob103A;
  if (glider) {
    Fixpoint si, ci;
    MOVRA_sincos(MOVRA_sailplane_aoi, si, ci);
    turn(Vw_Z, Vw_X, 0, 5, si, ci);
  }
  turn_aileron(Vw_Z, Vw_X, side > 0 ? one : minus_one);

  Fixpoint a = surface_viscosity_factor, b = boundary_plane;
  if (glider) {  // the airbrakes open as the throttle closes
    // 0x201 is 513/65536, so throttle 128 gives t just over 1 and d almost 0, and throttle 64
    // gives t about 0.501. At throttle 0, d equals MOVRA_db_fac; drag is then scaled by 1 + d and
    // lift by 1 - d.
    const Fixpoint t = throttle_setting * R(0x201);
    const Fixpoint d = MOVRA_db_fac * (one - t);
    a = (d + one) * surface_viscosity_factor;
    b = (one - d) * boundary_plane;
  }
  elements(wing_BC[entry], wing_CP[entry], Vw_Z, Vw_X, R(0), slip, sa, ca, a, b);

  T_X += sum(i_);
  T_Y += sum(j_);
  T_Z += sum(k_);
  T_alpha_temp += sum_of(l_wing, k_);
  if (side > 0) {
    T_beta_temp += sum_of(s_wing, k_);
    T_gamma_temp -= sum_of(s_wing, i_);
  } else {
    T_beta_temp -= sum_of(s_wing, k_);
    T_gamma_temp += sum_of(s_wing, i_);
  }
  T_gamma_temp -= sum_of(l_wing, j_);
}

void globalize(Fixpoint& x, Fixpoint& y, Fixpoint& z) {
  Fixpoint m[3][3];
  MOVRA_quaternion_matrix(e0, e1, e2, e3, m);
  MOVRA_matrix_apply(m, x, y, z);
}

void localize(Fixpoint& x, Fixpoint& y, Fixpoint& z) {
  Fixpoint m[3][3];
  MOVRA_quaternion_matrix(e0, e1, e2, e3, m);
  MOVRA_matrix_apply_transposed(m, x, y, z);
}

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

}  // namespace

void Extra_300S_idof(int b) {
  const Fixpoint(*a)[3] = A[b];
  e0 = a[3][0], e1 = a[4][0], e2 = a[5][0], e3 = a[6][0];
  ed0 = a[3][1], ed1 = a[4][1], ed2 = a[5][1], ed3 = a[6][1];
  T_X = T_Y = T_Z = T_alpha_temp = T_beta_temp = T_gamma_temp = R(0);
  MOVRA_body_rates(a, beta_dot, alpha_dot, gamma_dot);
  if (alpha_dot > F(5))
    alpha_dot = F(3);

  const Fixpoint pos[3] = {a[0][0], a[1][0], a[2][0]};
  Fixpoint wind[3], lift[3];
  airmass(pos, wind);
  add_thermals(pos, lift);
  // Wind and lift less the body's own velocity, still in world axes here. Flight toward the nose
  // (-x) makes Vl_X positive once localized.
  Vl_X = -a[0][1] + wind[0] + lift[0];
  Vl_Y = -a[1][1] + wind[1] + lift[1];
  Vl_Z = -a[2][1] + wind[2] + lift[2];
  localize(Vl_X, Vl_Y, Vl_Z);
  if (fabs(Vl_X) < R(65))
    Vl_X = R(65);

  fuselage();
  horizontal_tail();
  fin();
  wing(+1);
  wing(-1);

  if (MOVRA_plane != Grob103A) {
    integrate_on_propeller(R(0x1999));
    T_X += F_X;
    T_gamma_temp += T_G;
  } else {
    omega_engine = R(0);  // not the last powered aircraft's, on the dials and in tapes
  }

  Fixpoint force[3], torque[3];
  airplane_mechanicals(b, force, torque);
  // The torque comes about x, y, z, so roll is first; the inverse inertias in I[b][22..24] have
  // pitch first.
  T_beta_temp += torque[0];
  T_alpha_temp += torque[1];
  T_gamma_temp += torque[2];
  T_X += force[0];
  T_Y += force[1];
  T_Z += force[2];

  pilot(b);
  // Must come before globalize, while T_Z is still along body z. The rope's pull is not included.
  G_load = I[b][21] * T_Z;
  globalize(T_X, T_Y, T_Z);

  if (MOVRA_toe_plane.val > 0) {
    Fixpoint rope[3] = {R(0), R(0), R(0)}, unused[3];
    toe_plane_mechanicals(b, rope, unused);
    T_X += rope[0];
    T_Y += rope[1];
    T_Z += rope[2];
    // The pull was added in world axes; the limit test and the moments need body axes. The moment
    // signs put the rope's point tow_radius ahead of the origin on the x axis.
    localize(rope[0], rope[1], rope[2]);
    const Fixpoint limit = F(300);
    // Only the sideways and vertical parts are tested, not the pull along the fuselage. This
    // evaluation's moments are still applied after a release.
    if (fabs(rope[1]) > limit || fabs(rope[2]) > limit) {
      MOVRA_tow_release = 100;
      DeleteRope();
    }
    T_alpha_temp += tow_radius * rope[2];
    T_gamma_temp += (-tow_radius) * rope[1];
  }

  T_alpha_temp *= I[b][22];
  T_beta_temp *= I[b][23];
  T_gamma_temp *= I[b][24];
}
