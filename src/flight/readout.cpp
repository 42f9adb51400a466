/*
 * Turns the shared flight state into instrument values and splits a rotation matrix into Euler
 * angles. The read-outs are plain scalings of the state. get_euler_angles peels off one rotation
 * at a time with find_sine, patches up a half turn that is left, then multiplies the angles back
 * together to judge the result.
 */
#include "readout.h"

#include "forces.h"
#include "movra.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint tol = R(655);
constexpr Fixpoint pi = R(0x3243F);
constexpr Fixpoint one = R(0x10000);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
// tol is about 0.01; callers that divide by 4 first accept up to about 0.04.
bool small(Fixpoint v) { return fabs(v) < tol; }
Fixpoint& el(Matrix33& m, int i) { return m.m[i / 3][i % 3]; }

}  // namespace

Fixpoint indicated_airspeed_kts() { return Vl_X * R(0x23B64); }
Fixpoint G_meter() { return G_load * R(0x1A1F); }
Fixpoint vertical_speed_kts() { return S[0][2][1] * R(0x1EAC0); }
Fixpoint altitude_feet() { return R(0x347AE) * S[0][2][0] - field_elevation; }
Fixpoint side_slip_none() { return R(0x3333) * Vl_Y + Fixpoint::from_int(10); }
Fixpoint engine_RPM() { return R(0x97D70) * omega_engine; }

bool damn_close_to_zero(Fixpoint x) { return small(x); }

Fixpoint find_sine(Fixpoint a, Fixpoint b, Fixpoint& s, Fixpoint& c) {
  const Fixpoint r = R(fix_sqrt((a * a + b * b).val));
  // Refuses only vectors shorter than about 0.0006, before the division by r.
  if (fabs(Fixpoint::from_int(16) * r) < tol) {
    s = R(0);
    c = one;
    return R(0);
  }
  const Fixpoint inv = one / r;
  s = -b * inv;
  c = a * inv;
  return fixang_to_radians(fix_atan2(s.val, c.val));
}

Fixpoint find_theta(Fixpoint a, Fixpoint b) {
  // A b this near 0 gives 0 whatever the sign of a.
  if (small(b))
    return R(0);
  return -fixang_to_radians(fix_atan2(b.val, a.val));
}

bool get_euler_angles(Matrix33 m, Fixpoint& ax, Fixpoint& ay, Fixpoint& az) {
  Matrix33 W = m;
  Fixpoint s, c;
  az = find_sine(-el(W, 0), el(W, 3), s, c);
  W = ZRotationMatrix33(-az) * W;
  ay = find_sine(-el(W, 7), el(W, 1), s, c);
  W = YRotationMatrix33(-ay) * W;

  bool ok = true;
  ax = R(0);  // a residual that is no rotation about x leaves none
  const Fixpoint four = Fixpoint::from_int(4);
  if (fabs(el(W, 6)) < fabs(el(W, 7))) {
    if (small(el(W, 6) / four)) {
      ax = find_sine(-el(W, 4), el(W, 7), s, c);
      W = XRotationMatrix33(-ax) * W;
    } else {
      ok = false;
    }
  } else if (small(el(W, 7) / four)) {
    // With no turn about x the ay step above found nothing, so the y turn is taken here. The
    // identity goes this way: half turns about z and y leave diag(1, -1, -1), and ax gets the
    // third.
    const Fixpoint o = find_sine(el(W, 0), el(W, 6), s, c);
    W = YRotationMatrix33(-o) * W;
    ay += o;
  } else {
    ok = false;
  }

  // Two diagonal elements at -1: a half turn about the third axis is left.
  const int halves = small(el(W, 0) + one) + small(el(W, 4) + one) + small(el(W, 8) + one);
  if (halves == 2) {
    if (small(el(W, 0) - one)) {
      ax += pi;
    } else if (small(el(W, 4) - one)) {
      ay += pi;
      // Moving a half turn about y to the left past the x rotation reverses the sign of ax.
      ax = -ax;
    } else if (small(el(W, 8) - one)) {
      az += pi;
      ay = -ay;
      ax = -ax;
    }
  }

  const Matrix33 back = ZRotationMatrix33(az) * YRotationMatrix33(ay) * XRotationMatrix33(ax) * IdentityMatrix33();
  const Fixpoint two = Fixpoint::from_int(2);
  for (int i = 0; i < 9; ++i)
    if (!small((back.m[i / 3][i % 3] - m.m[i / 3][i % 3]) / two))
      ok = false;
  return ok;
}
