/*
 * Measures roll, turn, loop and spin from a ring of flight samples, and manages the state that the
 * figure recognisers share. Rates are built from the differences between neighbouring slots, with
 * the largest and smallest step dropped before dividing by time. init() arms a recogniser and
 * gives it full marks, then take_start() and take_end() record where a figure began and ended.
 * SuperManeuver owns one recogniser of each kind and resets the first four together.
 */
#include "maneuver.h"

#include "fixwide.h"
#include "vectools.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
const QVec3 zero_vec(zero, zero, zero);
constexpr Fixpoint deg180 = Fixpoint::from_int(180);
constexpr Fixpoint deg360 = Fixpoint::from_int(360);

// The result lies from -pi up to but not including pi, so pi itself comes back as -pi.
Fixpoint reduce_pi(Fixpoint a) {
  while (a < -VT_PI) a += VT_TWO_PI;
  while (a >= VT_PI) a -= VT_TWO_PI;
  return a;
}

Fixpoint atan2_rad(Fixpoint y, Fixpoint x) { return vt_fixang_to_radians(fix_atan2(y.val, x.val)); }
Fixpoint atan2_deg(Fixpoint y, Fixpoint x) { return vt_radians_to_degrees(atan2_rad(y, x)); }
// Both z components shrink towards 0 as the nose nears vertical, where bank loses its meaning;
// get_roll() changes method there.
Fixpoint bank(const AircraftState& s) { return atan2_rad(s.y_axis.z, s.z_axis.z); }
Fixpoint degrees_to_radians(Fixpoint d) { return d * VT_PI / deg180; }

// The trimmed sum of a rate's steps, scaled back to all of them, over their time.
Fixpoint trimmed_rate(Fixpoint sum, Fixpoint largest, Fixpoint smallest, int steps, Fixpoint time) {
  // With 10 steps, the 8 that remain are scaled by 10/8 = 1.25 to match a time that still covers
  // all 10. At least three steps are needed, since two make the divisor 0.
  const Fixpoint factor = Fixpoint::from_int(steps) / Fixpoint::from_int(steps - 2);
  return ((sum - largest - smallest) * factor) / time;
}

}  // namespace

Maneuver::Maneuver()
    : is_ready(0),
      started(0),
      is_doing(0),
      is_done(0),
      start_position(zero_vec),
      start_x(zero_vec),
      start_y(zero_vec),
      start_z(zero_vec),
      end_position(zero_vec),
      end_x(zero_vec),
      end_y(zero_vec),
      end_z(zero_vec),
      sample_count(0),
      start_velocity(zero_vec),
      work{IdentityMatrix33(), IdentityMatrix33(), IdentityMatrix33()},
      roll_rate_value(zero),
      rolled_angle(zero),
      roll_rate_error(zero),
      spin(zero),
      spare{zero, zero, zero, zero, zero},
      loop_angle(zero),
      length(zero),
      path_direction(zero_vec),
      spare_scalar(zero),
      running_score(zero),
      horizontal_seen(0),
      vertical_seen(0),
      reference_curvature(zero),
      start_radius(zero),
      radius_error(zero),
      curvature_error(zero),
      reference_normal(zero_vec),
      radius_sum(zero) {
  init();
}

// Fields not set here, such as loop_angle, radius_sum and path_direction, keep their last values
// until a recogniser's start fills them again.
void Maneuver::init() {
  is_ready = 1;
  started = is_doing = is_done = 0;
  start_position = start_x = start_y = start_z = zero_vec;
  end_position = end_x = end_y = end_z = zero_vec;
  sample_count = 1;
  running_score = Fixpoint::from_int(10);
  roll_rate_value = rolled_angle = spin = zero;
  for (Fixpoint& s : spare) s = zero;
  length = spare_scalar = reference_curvature = start_radius = curvature_error = zero;
  horizontal_seen = vertical_seen = 0;
}

void Maneuver::take_start(const AircraftState& s, bool unit_axes) {
  start_position = s.position;
  start_x = unit_axes ? make_unit(s.x_axis) : s.x_axis;
  start_y = unit_axes ? make_unit(s.y_axis) : s.y_axis;
  start_z = unit_axes ? make_unit(s.z_axis) : s.z_axis;
}

void Maneuver::take_end(const AircraftState& s, bool unit_axes) {
  end_position = s.position;
  end_x = unit_axes ? make_unit(s.x_axis) : s.x_axis;
  end_y = unit_axes ? make_unit(s.y_axis) : s.y_axis;
  end_z = unit_axes ? make_unit(s.z_axis) : s.z_axis;
}

Fixpoint get_roll(const AircraftState& a, const AircraftState& b) {
  const int pitch = vt_radians_to_degrees(a.o_pitch_pi()).val / FIX_UNIT;  // truncated
  const int p = pitch < 0 ? -pitch : pitch;
  // Truncation decides the edge: a pitch of 45.9 degrees counts as 45 and still uses bank, while
  // 46 to 134, nose up or down, uses the canopy's heading.
  if (p < 46 || p > 134) return reduce_pi(bank(a) - bank(b));
  const Fixpoint ha = atan2_deg(a.z_axis.x, a.z_axis.y), hb = atan2_deg(b.z_axis.x, b.z_axis.y);
  // The reduction handles the seam at 180 degrees: headings of 170 and -170 differ by 340, which
  // becomes -20.
  const Fixpoint d = reduce_pi(degrees_to_radians(ha - hb));
  return pitch >= 0 ? d : -d;
}

Fixpoint Maneuver::roll_rate(const AircraftHistory& h) {
  Fixpoint largest = Fixpoint::from_int(-32000), smallest = Fixpoint::from_int(32000);
  Fixpoint sum = zero, time = zero;
  int steps = 0;
  // The two passes run on either side of the write index and never compare slot w - 1 with slot w.
  // With w = 6 the second pass takes the pairs ending at slots 1, 2 and 3.
  const int w = h.write_index();
  for (int i = w + 1; i < AircraftHistory::npoints && i < w + 5; ++i) {
    const Fixpoint r = reduce_pi(get_roll(h.slot[i - 1], h.slot[i]));
    if (r > largest) largest = r;
    if (r < smallest) smallest = r;
    sum += r;
    time += h.slot[i].time_step;
    ++steps;
  }
  for (int k = 1; k < w - 2; ++k) {
    Fixpoint r = get_roll(h.slot[k - 1], h.slot[k]);
    // The extremes of this pass are taken before the reduction.
    if (r > largest) largest = r;
    if (r < smallest) smallest = r;
    // get_roll() already stays within pi either way, so this only turns an exact pi into -pi.
    r = reduce_pi(r);
    sum += r;
    time += h.slot[k].time_step;
    ++steps;
  }
  // The rate is also stored, so each call replaces roll_rate_value even when the caller only wants
  // to test the result.
  roll_rate_value = trimmed_rate(sum, largest, smallest, steps, time);
  return roll_rate_value;
}

Fixpoint Maneuver::turn_rate(const AircraftHistory& h) {
  Fixpoint largest = Fixpoint::from_int(-32000), smallest = Fixpoint::from_int(32000);
  Fixpoint sum = zero, time = zero;
  int steps = 0;
  auto step = [&](int i) {
    const AircraftState& cur = h.slot[i - 1];
    const AircraftState& next = h.slot[i];
    Fixpoint d = atan2_deg(cur.x_axis.x, cur.x_axis.y) - atan2_deg(next.x_axis.x, next.x_axis.y);
    // Two headings differ by at most a full circle, so one correction is enough: 170 less -170 is
    // 340, then -20.
    if (d < -deg180) d += deg360;
    if (d >= deg180) d -= deg360;
    const Fixpoint r = reduce_pi(degrees_to_radians(d));
    if (r > largest) largest = r;
    if (r < smallest) smallest = r;
    sum += r;
    time += next.time_step;
    ++steps;
  };
  // Every neighbouring pair except the one across the write index is used: npoints - 2 steps, or
  // npoints - 1 when w is 0.
  const int w = h.write_index();
  for (int i = w + 1; i < AircraftHistory::npoints; ++i) step(i);
  for (int k = 1; k < w; ++k) step(k);
  return trimmed_rate(sum, largest, smallest, steps, time);
}

void Maneuver::update_rolled_angle(const AircraftHistory& h) {
  const QVec3& z7 = h.slot[AircraftHistory::npoints - 1].z_axis;
  // The lengths are divisors, so start_z must have been set by a start first. The arc cosine
  // carries no sign, so rolls to the left and to the right both add to the total.
  const wide c = w_div(w_div(w_dot(start_z, z7), w_of(start_z.length())), w_of(z7.length()));
  rolled_angle += vt_acos(w_sat(c));
}

Fixpoint Maneuver::update_loop_angle(const AircraftHistory& h) {
  const QVec3 u = h.up_dir();
  Fixpoint a = level_angle(h.slot[AircraftHistory::npoints - 1].velocity, u.z.val < 0);
  // Keeps the angle in one positive turn: -90 degrees becomes 270, stored as three halves of pi.
  if (a.val < 0) a += deg360;
  loop_angle = a * VT_PI / deg180;
  return loop_angle;
}

unsigned char Maneuver::is_spinning(const AircraftHistory& h) {
  const Fixpoint lo = Fixpoint::from_int(4), hi = Fixpoint::from_int(10);
  Fixpoint v = zero;
  for (int i = 1; i <= AircraftHistory::npoints - 2; ++i) {
    v = h.return_spin_curvature_test_stuff(i - 1, i, i + 1);
    // Stops at the first three neighbouring slots whose value lies strictly between 4 and 10. If
    // none does, v holds the last value tried and the range test below fails too.
    if (v > lo && v < hi) break;
  }
  return v > lo && v < hi && h.path_direction().z < Fixpoint::from_raw(-FIX_UNIT / 2);
}

Fixpoint Maneuver::tumble_rate(const AircraftHistory&) { return zero; }

SuperManeuver::SuperManeuver() {
  man[LEVEL] = std::make_unique<LevelManeuver>();
  man[LOOP] = std::make_unique<LoopManeuver>();
  man[ROLL] = std::make_unique<RollManeuver>();
  man[SPIN] = std::make_unique<SpinManeuver>();
  man[TURN] = std::make_unique<TurnManeuver>();
  man[TUMBLE] = std::make_unique<TumbleManeuver>();
  // init() clears only the driven kinds' flags, so the others need this first clearing. The
  // recognisers must exist before init() is called, because it goes through their pointers.
  for (unsigned char& s : started) s = 0;
  init();
}

void SuperManeuver::clear_ends() {
  start_position = end_position = zero_vec;
  start_x = start_y = start_z = zero_vec;
  end_x = end_y = end_z = zero_vec;
}

void SuperManeuver::init() {
  clear_ends();
  // Relies on the driven kinds coming first in the enum; a new kind placed among them changes
  // which recognisers are reset.
  for (int j = 0; j < driven; ++j) {
    man[j]->init();
    started[j] = 0;
  }
}
