// The kinds of figure: straight segments, loops, rolls, spins, and the
// turn and tumble recognisers that a record carries but nothing drives.
#include "maneuver.h"
#include "vectools.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
constexpr Fixpoint one = Fixpoint::from_int(1);
constexpr Fixpoint ten = Fixpoint::from_int(10);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

// Plain 16.16 products can overflow on long vectors; plane_score() passes it unit normals, which
// stay in range.
Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The names are string literals, so the pointers handed out stay valid for the whole run.
const signed char* text(const char* s) { return reinterpret_cast<const signed char*>(s); }

}  // namespace

// --- straight segments

unsigned char LevelManeuver::starting(const AircraftHistory& h) {
  // is_ready allows one start per arming: it is dropped below and comes back with init(). The
  // limit, raw 65, is about 0.00099, or a radius near 1000.
  if (h.curvature() >= limit || !is_ready) {
    started = 0;
    return 0;
  }
  take_start(h.slot[0], true);
  is_ready = 0;
  started = 1;
  horizontal_seen = h.horizontal();
  vertical_seen = h.vertical();
  sample_count = 1;
  path_direction = h.path_direction();
  return 1;
}

unsigned char LevelManeuver::doing(const AircraftHistory& h) {
  // The loop limit is raw 3, so a gentle curve of raw 4 to 64 counts as straight here and as bent
  // for the loop recogniser at the same time.
  if (h.curvature() >= limit) {
    is_doing = 0;
    return 0;
  }
  started = 0;
  is_doing = 1;
  horizontal_seen = horizontal_seen || h.horizontal();
  vertical_seen = vertical_seen || h.vertical();
  // starting() stores the direction as the history gives it; from the first pass here on it has
  // unit length.
  path_direction = make_unit(h.path_direction());
  return 1;
}

unsigned char LevelManeuver::done(const AircraftHistory& h) {
  // On the same history this has to be asked before doing(), which clears is_doing once the path
  // bends and would leave no end to report. The other kinds have the same order.
  if (h.curvature() > limit && is_doing == 1) {
    is_doing = 0;
    is_done = 1;
    take_end(h.slot[0], true);
    horizontal_seen = horizontal_seen || h.horizontal();
    vertical_seen = vertical_seen || h.vertical();
    // A level segment is often a kilometre: the overflow-safe length.
    length = (end_position - start_position).length();
    return 1;
  }
  is_done = 0;
  return 0;
}

Fixpoint LevelManeuver::score(const AircraftHistory&) { return ten; }
const signed char* LevelManeuver::mnemonic() const { return text("Level"); }

// --- loops

LoopManeuver::LoopManeuver() : centre(zero, zero, zero) {}

unsigned char LoopManeuver::starting(const AircraftHistory& h) {
  const Fixpoint c = h.curvature();
  // The smallest curvature that passes is raw 4, whose reciprocal is 16384 and fits in 16.16. Raw
  // 2 would give 32768, which does not.
  if (!(c > limit && is_ready)) {
    started = 0;
    return 0;
  }
  is_ready = 0;
  started = 1;
  take_start(h.slot[0], true);
  sample_count = 1;
  reference_curvature = c;
  start_radius = c.val != 0 ? one / c : zero;
  // The start's own radius is left out. Each bent pass adds one radius and one count, so
  // radius_sum holds sample_count - 1 radii.
  radius_sum = zero;
  reference_normal = make_unit(make_unit(h.fitted_plane()));
  start_velocity = h.view().velocity();
  loop_angle = zero;
  return 1;
}

unsigned char LoopManeuver::doing(const AircraftHistory& h) {
  const Fixpoint c = h.curvature();
  if (c > limit) {
    started = 0;
    is_doing = 1;
    if (c.val != 0) {
      ++sample_count;
      radius_sum += one / c;
    }
    // The reference is taken again from the second bent window after the start.
    if (sample_count == 3) reference_curvature = c;
    // On the third count the reference has just been set to c, so this call finds no curvature
    // error and takes no curve marks.
    score(h);
  } else {
    is_doing = 0;
  }
  // Runs on straight windows as well, so loop_angle follows the velocity even after the bend has
  // ended.
  update_loop_angle(h);
  return is_doing;
}

unsigned char LoopManeuver::done(const AircraftHistory& h) {
  if (h.curvature() < limit && is_doing) {
    is_doing = 0;
    is_done = 1;
    take_end(h.slot[0], true);
    return 1;
  }
  is_done = 0;
  return 0;
}

Fixpoint LoopManeuver::score(const AircraftHistory& h) {
  // Not a plain read: while is_doing is 1, each call takes marks off again and moves both
  // references. Outside that state it only returns the marks left.
  if (is_doing == 1) {
    const Fixpoint curve = curve_score(h);
    const Fixpoint plane = plane_score(h);
    const Fixpoint rolling = roll_rate_value > RollManeuver::limit ? Fixpoint::from_raw(FIX_UNIT / 2) : zero;
    // plane_score() may already have set the score to 0; the marks then take it below, and the
    // next line brings it back to 0.
    running_score -= curve + plane + rolling;
    if (running_score.val < 0) running_score = zero;
  }
  return running_score;
}

Fixpoint LoopManeuver::curve_score(const AircraftHistory& h) {
  const Fixpoint c = h.curvature();
  const Fixpoint k = reference_curvature;
  // Both c and k must be non-zero. doing() calls only above the limit, and k starts from such a
  // curvature and is only blended with others.
  const Fixpoint inv_c = one / c;
  radius_error = (inv_c - one / k) / inv_c;
  curvature_error = (c - k) / c;
  // With k = 0.010 and c = 0.025 the error is 0.6: 2 marks, and the reference becomes (0.020 +
  // 0.025) / 3 = 0.015. The bands end at about 0.2, 0.4, 0.5, 0.7 and 0.9, and the larger the
  // error, the more the reference moves towards c.
  const Fixpoint a = fabs(curvature_error);
  const Fixpoint three = Fixpoint::from_int(3), two = Fixpoint::from_int(2), four = Fixpoint::from_int(4);
  Fixpoint mark;
  if (a.val < 13107) {
    mark = zero;
    reference_curvature = (three * k + c) / four;
  } else if (a.val < 26214) {
    mark = one;
    reference_curvature = (three * k + c) / four;
  } else if (a.val < FIX_UNIT / 2) {
    mark = Fixpoint::from_raw(98304);  // 1.5
    reference_curvature = (three * k + c) / four;
  } else if (a.val < 45875) {
    mark = two;
    reference_curvature = (two * k + c) / three;
  } else if (a.val < 58982) {
    mark = Fixpoint::from_raw(144179);  // 2.2
    reference_curvature = (k + c) / two;
  } else {
    mark = four;
    reference_curvature = (k + c) / two;
  }
  return mark;
}

Fixpoint LoopManeuver::plane_score(const AircraftHistory& h) {
  const QVec3 fitted = h.fitted_plane();
  QVec3 n = make_unit(make_unit(fitted));
  const QVec3 m = make_unit(make_unit(reference_normal));
  reference_normal = m;
  // A cross product shorter than about 0.1 means the normals lie within some 6 degrees of one
  // line, either way round. They are then treated as equal, giving an angle of 0 and no mark.
  if (cross(m, n).length().val < 6553) n = m;
  const Fixpoint along = dot(m, n), against = dot(m, -n);
  // A plane's normal may point to either side, so the negative cosine is taken and the angle
  // folded back below. Planes 20 degrees apart give -0.94, then 160 degrees, then 20, which costs
  // half a mark.
  const Fixpoint d = along < against ? along : against;
  const Fixpoint c = d / (n.length() * m.length());
  // This figure's own pi, a little below the angle tools'.
  Fixpoint angle = vt_acos(c) * Fixpoint::from_int(180) / Fixpoint::from_raw(205881);
  if (angle > Fixpoint::from_int(90)) angle = Fixpoint::from_int(180) - angle;
  Fixpoint mark;
  if (angle < Fixpoint::from_int(15))
    mark = zero;
  else if (angle < Fixpoint::from_int(30))
    mark = Fixpoint::from_raw(FIX_UNIT / 2);
  else
    mark = one;
  // More than 45 degrees out of plane loses the whole figure: later passes only subtract, so the
  // score stays 0 until init().
  if (angle > Fixpoint::from_int(45)) running_score = zero;
  if (running_score.val < 0) running_score = zero;
  // Adds the fitted vector as the history gave it, not n, so its length decides how far the
  // reference turns.
  reference_normal = make_unit(m + fitted);
  return mark;
}

const signed char* LoopManeuver::mnemonic() const { return text("Looping"); }

// --- rolls

RollManeuver::RollManeuver() : extra{zero, zero, zero, zero} {}

unsigned char RollManeuver::starting(const AircraftHistory& h) {
  const Fixpoint r = roll_rate(h);
  // The magnitude is tested, so rolls either way count; the limit, raw 1310, is about 0.02.
  if (!(fabs(r) > limit && is_ready)) {
    started = 0;
    return 0;
  }
  is_ready = 0;
  started = 1;
  // Only the axes are kept from slot 0; the position is replaced next.
  take_start(h.slot[0], true);
  // Between complete windows the newest sample is the one that showed the roll.
  start_position = h.slot[h.last_index()].position;
  roll_rate_value = r;
  rolled_angle = r * Fixpoint::from_int(AircraftHistory::npoints - 1);
  return 1;
}

unsigned char RollManeuver::doing(const AircraftHistory& h) {
  const Fixpoint r = roll_rate(h);
  if (fabs(r) <= limit) {
    is_doing = 0;
    return 0;
  }
  started = 0;
  is_doing = 1;
  score(h);
  roll_rate_value = r;
  update_rolled_angle(h);
  return 1;
}

unsigned char RollManeuver::done(const AircraftHistory& h) {
  const Fixpoint r = roll_rate(h);
  if (fabs(r) < limit && is_doing) {
    is_doing = 0;
    is_done = 1;
    take_end(h.slot[0], true);
    return 1;
  }
  is_done = 0;
  return 0;
}

Fixpoint RollManeuver::score(const AircraftHistory& h) {
  const Fixpoint n = roll_rate(h);
  // doing() calls this only after the rate has passed the limit, so the divisor is not 0 there.
  roll_rate_error = (roll_rate_value - n) / roll_rate_value;
  if (running_score.val < 0) running_score = zero;
  return running_score;
}

const signed char* RollManeuver::mnemonic() const { return text("Rolling"); }

// --- spins

unsigned char SpinManeuver::starting(const AircraftHistory& h) {
  // Tested first so that a recogniser already used skips the scan of the whole history.
  if (!is_ready) {
    started = 0;
    return 0;
  }
  if (is_spinning(h)) {
    is_ready = 0;
    started = 1;
    // false keeps the axes as stored, unlike the level, loop and roll kinds, which make them unit
    // length.
    take_start(h.slot[0], false);
    spin = zero;
    return 1;
  }
  started = 0;
  return 0;
}

unsigned char SpinManeuver::doing(const AircraftHistory& h) {
  if (is_spinning(h)) {
    started = 0;
    is_doing = 1;
    spin = zero;
    return 1;
  }
  is_doing = 0;
  return 0;
}

unsigned char SpinManeuver::done(const AircraftHistory& h) {
  // A spin ends as soon as one window fails the test; there is no grace period for a brief gap.
  if (!is_doing || is_spinning(h)) {
    is_done = 0;
    return 0;
  }
  is_done = 1;
  is_doing = 0;
  take_end(h.slot[0], false);
  return 1;
}

Fixpoint SpinManeuver::score(const AircraftHistory&) { return ten; }
const signed char* SpinManeuver::mnemonic() const { return text("Spinning"); }

// --- tumbles (never driven)

unsigned char TumbleManeuver::ready(const AircraftHistory& h) {
  is_ready = tumble_rate(h).val == 0;
  return is_ready;
}

unsigned char TumbleManeuver::starting(const AircraftHistory& h) {
  // tumble_rate() returns 0 for any history, so ready() arms each time and this branch is not
  // entered.
  if (is_ready && tumble_rate(h).val != 0) {
    started = 1;
    is_ready = 0;
    start_position = h.slot[0].position;
    start_x = h.slot[0].x_axis;
    return 1;
  }
  started = 0;
  return 0;
}

unsigned char TumbleManeuver::doing(const AircraftHistory& h) {
  if (tumble_rate(h).val == 0) {
    is_doing = 0;
  } else {
    started = 0;
    is_doing = 1;
  }
  return is_doing;
}

unsigned char TumbleManeuver::done(const AircraftHistory& h) {
  if (is_doing && tumble_rate(h).val == 0) {
    is_doing = 0;
    is_done = 1;
    end_position = h.slot[0].position;
    end_x = h.slot[0].x_axis;
    return 1;
  }
  is_done = 0;
  return 0;
}

Fixpoint TumbleManeuver::score(const AircraftHistory&) { return ten; }
const signed char* TumbleManeuver::mnemonic() const { return text("Tumbling"); }

// --- turns (never driven)

unsigned char TurnManeuver::ready(const AircraftHistory& h) {
  // Arms and disarms on each call, where the driven kinds are armed only by init().
  is_ready = h.curvature() < limit;
  return is_ready;
}

unsigned char TurnManeuver::starting(const AircraftHistory& h) {
  // The same window cannot be both below and above the limit, so ready() must have seen a
  // straighter window before this one. The limit, raw 3276, is about 0.05, a radius near 20.
  started = h.curvature() > limit && is_ready;
  return started;
}

unsigned char TurnManeuver::doing(const AircraftHistory& h) {
  is_doing = h.curvature() > limit;
  return is_doing;
}

unsigned char TurnManeuver::done(const AircraftHistory& h) {
  if (h.curvature() < limit && is_doing) {
    is_doing = 0;
    is_done = 1;
    take_end(h.slot[0], true);
    return 1;
  }
  is_done = 0;
  return 0;
}

Fixpoint TurnManeuver::score(const AircraftHistory&) { return one; }
const signed char* TurnManeuver::mnemonic() const { return text("Turning"); }
