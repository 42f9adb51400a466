/*
 * Sums blade lift and drag over five rings by five sectors of the disc, taking each element at its
 * midpoint. Each call first clears the shared totals and takes the engine speed from A. The inner
 * loop then adds up the axial force, the engine load and the yaw moment, which stay in globals for
 * the caller.
 */
#include "propeller.h"

#include "flugbau.h"
#include "forces.h"
#include "movra.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint Pi = R(0x3243b);  // the propeller's own pi

}  // namespace

void integrate_on_propeller(Fixpoint k) {
  const Fixpoint five = Fixpoint::from_int(5);
  const Fixpoint dr = Radius / five;
  const Fixpoint dtheta = (Fixpoint::from_int(2) * Pi) / five;
  const Fixpoint w = dr * dtheta;

  F_X = F_Y = F_Z = T_A = T_B = T_G = prop_drag = alpha_engine = R(0);
  // A negative engine speed counts as 0.
  omega_engine = A[0][11][1].val < 0 ? R(0) : A[0][11][1];

  const Fixpoint KL = lift_efficency * k * w * prop_factor;
  const Fixpoint KD = -drag_efficency * k * w * prop_factor;

  for (int j = 0; j < 5; ++j) {
    // Mid-radius of ring j: j = 2 gives 2.5 * dr, half of Radius.
    const Fixpoint r = R((j << 16) + 0x8000) * dr;
    const Fixpoint beta = pitch_o - (r * one_by_r) * pitch_delta;
    Fixpoint sb, cb;
    MOVRA_sincos(beta, sb, cb);
    const Fixpoint u = r * omega_engine;
    for (int i = 0; i < 5; ++i) {
      const Fixpoint theta = alpha_engine + R((i << 16) + 0x8000) * dtheta;
      Fixpoint st, ct;
      MOVRA_sincos(theta, st, ct);
      const Fixpoint t = Vl_Z * ct - Vl_Y * st - u;
      const Fixpoint V = R(fix_sqrt((t * t + Vl_X * Vl_X).val));
      // V can come out a little below |Vl_X| (or 0): the arcsine holds its
      // argument to -1..1.
      const Fixpoint phi = fixang_to_radians(fix_asin((Vl_X / V).val));
      const Fixpoint a = phi - beta;
      const Fixpoint L = KL * a * V;
      const Fixpoint D = KD * a * V;
      const Fixpoint Ax = L * cb - D * sb;
      const Fixpoint Q = L * sb + D * cb;
      F_X += Ax;
      prop_drag += Q;
      // Thrust acts at the lever r * ct, halved here.
      T_G += R(-0x8000) * Ax * (r * ct);
    }
  }
}
