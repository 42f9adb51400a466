// The path's bend from the samples: three-point curvature, bend direction,
// the plane of the window and the spin measure. Speeds and chords are
// squared in 64 bits: in 16.16 the squares wrap above about 181 m/s or
// 181 m, and a wrapped sum loses the plane's direction.
#include "fixwide.h"
#include "history.h"
#include "vectools.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
constexpr Fixpoint one = Fixpoint::from_int(1);
constexpr Fixpoint two = Fixpoint::from_int(2);
constexpr Fixpoint guard = Fixpoint::from_raw(6553);  // 0.1
constexpr wide flat = 655;                          // about 0.01

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

// A 16.16 vector held in 64 bits.
struct WVec {
  wide x, y, z;
};

WVec wide_cross(const QVec3& a, const QVec3& b) {
  return {w_mul(a.y.val, b.z.val) - w_mul(a.z.val, b.y.val), w_mul(a.z.val, b.x.val) - w_mul(a.x.val, b.z.val),
          w_mul(a.x.val, b.y.val) - w_mul(a.y.val, b.x.val)};
}

wide wide_length(const WVec& v) {
  // Halved until the squares fit; the length is doubled back.
  WVec s = v;
  int k = 0;
  const wide limit = wide{1} << 30;
  while (s.x > limit || s.x < -limit || s.y > limit || s.y < -limit || s.z > limit || s.z < -limit) {
    s = {s.x / 2, s.y / 2, s.z / 2};
    ++k;
  }
  return w_sqrt(w_mul(s.x, s.x) + w_mul(s.y, s.y) + w_mul(s.z, s.z)) << k;
}

}  // namespace

Fixpoint compute_curvature(const QVec3& prev, const QVec3& mid, const QVec3& next, Fixpoint t_mid,
                           Fixpoint t_next) {
  const QVec3 a = w_unit(prev - mid);
  QVec3 b = w_unit(next - mid);
  if (w_length(cross(b, a)) < guard) b = w_unit(w_unit(b + QVec3(zero, zero, one)));
  const QVec3 n = w_unit(cross(a, b));
  Fixpoint nl = w_length(n);
  if (nl.val < flat) nl = one;
  const Fixpoint nz = n.z / nl;
  Fixpoint s2 = one - nz * nz;
  if (s2.val < 0) s2 = zero;

  const wide h = w_of((t_mid + t_next) / two);
  const QVec3 chord = (next - prev);
  const wide vx = w_div(w_of(chord.x / two), h), vy = w_div(w_of(chord.y / two), h),
             vz = w_div(w_of(chord.z / two), h);
  const QVec3 second = (next - mid) - (mid - prev);
  const wide wx = w_div(w_of(second.x), h), wy = w_div(w_of(second.y), h), wz = w_div(w_of(second.z), h);

  wide k;
  const wide h2 = w_mul(vx, vx) + w_mul(vy, vy);
  const wide hl = w_sqrt(h2);
  if (s2.val < flat) {
    k = w_div(w_div(w_mul(vx, wy) - w_mul(vy, wx), hl), h2);
  } else {
    wide v2 = h2 + w_mul(vz, vz);
    if (v2 < flat) v2 = FIX_UNIT;
    const wide v = w_sqrt(v2);
    // Straight up or down the horizontal speed is 0 and so is the bend
    // along it: that term is 0, not a saturated 0 / 0, or a straight
    // vertical climb would read as bent at every sample.
    const wide along = w_div(w_mul(vz, w_mul(vx, wx) + w_mul(vy, wy)), v2);
    k = w_div(w_div(w_mul(wz, hl), v2), v) - (along == 0 ? 0 : w_div(along, w_mul(v, hl)));
  }
  return fabs(w_sat(k));
}

Fixpoint AircraftHistory::find_curvature(int i) {
  if (i == 0) return zero;
  slot[i].mean_step = (slot[i].time_step + slot[i + 1].time_step) / two;
  return compute_curvature(slot[i - 1].position, slot[i].position, slot[i + 1].position, slot[i].time_step,
                           slot[i + 1].time_step);
}

QVec3 AircraftHistory::tangent_plane(int i) {
  const QVec3 d = (slot[i + 1].position - slot[i].position) - (slot[i].position - slot[i - 1].position);
  const Fixpoint t = slot[i + 1].time_step;
  return make_unit(QVec3(d.x / t, d.y / t, d.z / t));
}

QVec3 AircraftHistory::fitted_plane() const {
  WVec sum{0, 0, 0};
  for (int i = 1; i <= 3; ++i) {
    const QVec3 d = slot[i].position - slot[i - 1].position;
    const QVec3 e = slot[npoints - 1].position - slot[npoints - 1 - i].position;
    WVec c = wide_cross(d, e);
    if (wide_length(c) < guard.val) {
      // Chords too nearly parallel to say which way the path bends: the late
      // chord is tipped a unit further the way it already leans from the
      // early one, so the normal lies level and across the path, and is
      // weighted fivefold against the unit chords.
      const QVec3 du = w_unit(d), eu = w_unit(e);
      const Fixpoint tip = eu.z >= du.z ? one : -one;
      const QVec3 p = cross(du, w_unit(eu + QVec3(zero, zero, tip))) * Fixpoint::from_int(5);
      c = {w_of(p.x), w_of(p.y), w_of(p.z)};
    }
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  const wide l = wide_length(sum);
  if (l == 0) return QVec3(zero, zero, zero);
  return QVec3(w_sat(w_div(sum.x, l)), w_sat(w_div(sum.y, l)), w_sat(w_div(sum.z, l)));
}

Fixpoint curvature_between(AircraftState& a, AircraftState& b) {
  Fixpoint distance = (a.position - b.position).length();
  if (distance.val < 656) distance = Fixpoint::from_raw(655);
  return abs_angle_diff_rad(b.d_pitch_pi(), a.d_pitch_pi()) / distance;
}

Fixpoint AircraftHistory::return_spin_curvature_test_stuff(int a, int i, int j) const {
  const QVec3 pa(slot[a].x_axis.x, slot[a].x_axis.y, zero);
  const QVec3 pi(slot[i].x_axis.x, slot[i].x_axis.y, zero);
  const QVec3 pj(slot[j].x_axis.x, slot[j].x_axis.y, zero);
  const Fixpoint least = Fixpoint::from_raw(19660);  // 0.3
  if (w_length(pa) < least && w_length(pi) < least && w_length(pj) < least) return zero;
  return compute_curvature(pa, pi, pj, slot[i].time_step, slot[j].time_step);
}
