// The figure steps of rolls, turns, rolling turns, knife-edge and inverted
// flight, the half Cuban lines, hammerheads, tail slides, snaps and spins.
// Rolls, snaps, turns and spins are followed in eighths of a turn.
#include <cstdint>

#include "instrsvc.h"
#include "instructor.h"
#include "lesson.h"
#include "vectools.h"

namespace {

int whole(Fixpoint v) { return fix_int(v.raw()); }
int magnitude(int v) { return v < 0 ? -v : v; }
Fixpoint degrees(int d) { return Fixpoint::from_int(d); }
Fixpoint fmag(Fixpoint v) { return v < Fixpoint::from_raw(0) ? -v : v; }
int sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// False when either value is zero, so a stopped roll or turn is not reported as going the wrong
// way.
bool opposite(int64_t a, int64_t b) { return sign(a) * sign(b) < 0; }

Fixpoint heading_rad(const QVec3& v) { return vt_fixang_to_radians(fix_atan2(v.x.raw(), v.y.raw())); }
Fixpoint heading_deg(const QVec3& v) { return vt_radians_to_degrees(heading_rad(v)); }

Fixpoint degrees_to_radians(int d) { return Fixpoint::from_raw(fix(int64_t(d) * VT_PI.raw() / 180)); }

Fixpoint into_two_pi(Fixpoint a) {
  while (a < Fixpoint::from_raw(0)) a += VT_TWO_PI;
  while (a >= VT_TWO_PI) a -= VT_TWO_PI;
  return a;
}

// Brings the angle into 0 up to but not including 360.
Fixpoint into_360(Fixpoint a) {
  const Fixpoint full = degrees(360);
  while (a < Fixpoint::from_raw(0)) a += full;
  while (a >= full) a -= full;
  return a;
}

constexpr int kStatusRow = 0, kRollRow = 1, kPitchRow = 2, kYawRow = 3, kRateRow = 5;
// Outside any real bank or heading: the check it is passed to is left out.
constexpr int kNoTarget = 721;
constexpr Fixpoint kRollStarted = Fixpoint::from_raw(13107);   // 0.2
constexpr Fixpoint kRateAgainst = Fixpoint::from_raw(3276);    // 0.05
constexpr Fixpoint kSlowestRate = Fixpoint::from_raw(262);     // 0.004
constexpr Fixpoint kSnapStarted = Fixpoint::from_raw(32768);   // 0.5
constexpr Fixpoint kSpinning = Fixpoint::from_raw(9175);       // 0.14
constexpr Fixpoint kShortHold = Fixpoint::from_raw(39321);     // 0.6 s
constexpr Fixpoint kShortLine = Fixpoint::from_raw(32768);     // 0.5 s
constexpr Fixpoint kShortPass = Fixpoint::from_int(1);
constexpr Fixpoint kSpinLost = Fixpoint::from_int(1);
// About 86 degrees. A smaller angle late in a figure means that the count has passed the full turn
// and begun again.
constexpr Fixpoint kWrapAngle = Fixpoint::from_raw(98304);     // 1.5 rad
constexpr Fixpoint kEighthPi = Fixpoint::from_raw(205887);     // 3.14159
constexpr int kDegreePi = 205880;
constexpr int kRateSampleAngle = 65;
constexpr int kShortInvertedCost = 15, kShortKnifeEdgeCost = 10, kInvertedPassCost = 40;

}  // namespace

// Jumps of several eighths may carry the step past the script's arrays:
// that ends the script.
int Lesson::eighths(int eighth, Fixpoint angle, bool snap) {
  const Fixpoint tol = Fixpoint::from_raw(fix(int64_t(get_tolerance()) * kDegreePi / 180));
  // The boundary k eighths ahead, reached early by the tolerance. At eighth 2 with tolerance 10
  // the boundaries are 125, 170, 215 and 260 degrees.
  auto x = [&](int k) { return kEighthPi * Fixpoint::from_int(eighth + k) / Fixpoint::from_int(4) - tol; };
  int reached = eighth;
  if (angle <= x(1)) {
    // From eighth 5 on, an angle this small has wrapped. A snap may pass several eighths between
    // two calls, so it goes straight to 8; a slow roll is moved on by one.
    if (eighth >= 5 && angle < kWrapAngle) {
      if (snap) {
        step += 8 - eighth;
        reached = 8;
      } else {
        step++;
        reached = eighth + 1;
      }
    }
  } else {
    // At eighth 2 with tolerance 10, 150 degrees advances by one and 200 by two. Past the fourth
    // boundary nothing moves, so a slight roll backwards at the start, reading about 350, is not
    // taken for progress.
    for (int k = 1; k <= 3; k++)
      if (angle < x(k + 1)) {
        step += k;
        reached = eighth + k;
        break;
      }
  }
  if (step < 0 || step >= LESSON_STEPS) step = over;
  return reached;
}

void Lesson::general_start_roll_comment(int from, int now_at) {
  good(kStatusRow, 9);
  kept_roll_rate = get_roll_rate();
  // Both a change of bank beyond three tolerances and a real rate are needed, so neither a drift
  // nor a twitch of the stick starts the roll.
  if (abs_angle_diff_deg(degrees(from), degrees(now_at)) > degrees(3 * get_tolerance()) &&
      fmag(kept_roll_rate) > kRollStarted) {
    step++;
    // Scaled up before the fraction is dropped: a rate of 0.2 becomes about 102 instead of 0,
    // which keeps its sign. The product is formed in 64 bits and clamped to fit.
    const int64_t d = int64_t(kept_roll_rate.raw()) * 512;
    roll_direction = rate_direction = fix_int(fix(d > FIX_MAX ? FIX_MAX : d < -int64_t(FIX_MAX) ? -FIX_MAX : d));
    // -1 is reserved by general_rolling_comment to mean that the rate has been sampled, so a true
    // start bank of -1 is stored as 0.
    roll_start_bank = from == -1 ? 0 : from;
  }
}

void Lesson::general_continue_roll_comment(int) {
  const Fixpoint r = Fixpoint::from_int(rate_direction) / get_roll_rate();
  // A negative ratio means rolling against the wanted direction. Within the tolerance it is
  // overlooked; past it the pilot is warned, and past 90 degrees the attempt ends. The step cannot
  // advance in that direction.
  if (r < Fixpoint::from_raw(0)) {
    const Fixpoint off = abs_angle_diff_deg(degrees(segment_start_bank), degrees(bank));
    if (off > degrees(get_tolerance())) {
      bad(kRateRow, 13);
      if (off > degrees(90)) say_abort(7);
      return;
    }
  }
  general_start_roll_comment(segment_start_bank, bank);
}

// angle is the roll position in radians, supplied by the caller because level and vertical rolls
// measure it differently. Returns the eighth reached and moves step by the same amount.
int Lesson::general_rolling_comment(int eighth, int pitch, Fixpoint angle) {
  const int t = get_tolerance();
  good(kStatusRow, 11);
  roll_pitch_comment(t, pitch);
  const Fixpoint rate = get_roll_rate();
  // The small threshold keeps a roll that has almost stopped from being called a reversal.
  if (opposite(rate.raw(), rate_direction) && fmag(rate) > kRateAgainst) bad(kRateRow, 13);
  // The rate is sampled once the roll is well under way; from then on the
  // arrow asks for that rate to be kept.
  if (roll_start_bank != -1) {
    if (abs_angle_diff_deg(vt_radians_to_degrees(angle), degrees(roll_start_bank)) > degrees(kRateSampleAngle)) {
      kept_roll_rate = rate;
      // Keeps a very slow sampled rate from becoming a tiny divisor that would swing the arrow
      // from end to end.
      if (kept_roll_rate != Fixpoint::from_raw(0) && fmag(kept_roll_rate) < kSlowestRate)
        kept_roll_rate = kept_roll_rate < Fixpoint::from_raw(0) ? -kSlowestRate : kSlowestRate;
      // Switches later calls from sampling to comparing.
      roll_start_bank = -1;
    }
  } else {
    const Fixpoint q = rate / kept_roll_rate;
    // At half the kept rate q is 0.5 and the arrow shows 8; at four times the rate -48 is cut to
    // -45. The sign turns for positive rates so the arrow follows the roll's direction.
    Fixpoint v = degrees(16) * (Fixpoint::from_int(1) - q);
    if (v < degrees(-45)) v = degrees(-45);
    if (v > degrees(45)) v = degrees(45);
    if (kept_roll_rate > Fixpoint::from_raw(0)) v = -v;
    arrow(kRollRow, whole(v));
  }
  // Makes progress grow in either direction: rolling the negative way, 350 degrees becomes 10. The
  // sampling above has to come first, as it compares the angle unmirrored with the start bank.
  if (roll_direction < 0) angle = VT_TWO_PI - angle;
  return eighths(eighth, angle, false);
}

void Lesson::roll_start_roll_comment() {
  // Zero stands for not yet taken, so a roll begun at exactly zero bank uses the first bank that
  // differs from it.
  if (segment_int == 0) segment_int = bank;
  roll_pitch_comment(get_tolerance(), 0);
  if (step == over) return;
  general_start_roll_comment(segment_int, bank);
}

int Lesson::roll_roll_comment(int eighth) {
  roll_pitch_comment(get_tolerance(), 0);
  // The pitch check may have ended the attempt; going on would let the eighths move step away from
  // over.
  if (step == over) return eighth;
  return general_rolling_comment(eighth, 0, current_roll_2pi());
}

void Lesson::knife_edge_knife_edge_comment(Fixpoint hold) {
  const int t = get_tolerance();
  // Picks the nearer knife edge: a bank of 100 is judged against 90, a bank of -80 against -90.
  // The roll error therefore stays within 90 degrees and does not reach the abort in roll_row.
  const int side = abs_angle_diff_deg(degrees(90), degrees(bank)) >= degrees(90) ? -90 : 90;
  const int rc = general_roll_comment(t, side, bank);
  // Pitch gets one and a half tolerances, in whole degrees: 5 becomes 7.
  const int rc2 = roll_pitch_comment(t + t / 2, 0);
  hold_begins(rc == 0 && rc2 == 0);
  good(kStatusRow, ok ? 5 : 6);
  if (step != over) {
    if (ok && now - segment_start > hold) {
      step++;
    } else if (hold < kShortHold) {
      // A brief knife edge flown badly costs points and the script goes on. A longer one waits
      // until it is held, or ends once the roll is more than nine levels out.
      if (magnitude(rc) > 3 || magnitude(rc2) >= 4) {
        deduct(kShortKnifeEdgeCost);
        step++;
      }
    } else if (magnitude(rc) > 9) {
      say_abort(7);
    }
  }
  segment_flag = ok;
}

// A short inverted pass never ends the attempt: what would abort it costs
// 40 at the step and the script goes on.
void Lesson::inverted_inverted_comment(Fixpoint hold) {
  const int t = get_tolerance();
  const bool pass = hold < kShortPass;
  // Remembered so that the penalty at the end lands on this step and the script leaves it by
  // exactly one.
  const int entry = step;
  int rc, rr;
  bool would_abort = false;
  if (pass) {
    rc = safe_roll_pitch_comment(t, 0);
    rr = safe_general_roll_comment(t, 180, bank);
    // The safe checks do not test for gross errors, so the abort limits of 60 degrees of pitch and
    // 90 of roll are repeated here.
    would_abort = magnitude(fold_degrees(path_pitch)) > 60 || magnitude(fold_degrees(bank - 180)) > 90;
  } else {
    rc = roll_pitch_comment(t, 0);
    rr = general_roll_comment(t, 180);
  }
  hold_begins(rc == 0 && rr == 0);
  good(kStatusRow, ok ? 14 : 13);
  if (step != over && !would_abort) {
    if (ok && now - segment_start > hold) {
      step++;
    } else if (hold >= kShortHold) {
      // Bank within 90 means the aircraft is upright again. For holds from 0.6 to 1 second that
      // becomes the 40 point penalty; for longer ones it ends the attempt.
      if (magnitude(bank) <= 90) {
        if (pass)
          would_abort = true;
        else
          say_abort(3);
      }
    } else if (magnitude(rr) > 3 || magnitude(rc) > 3) {
      // Holds under 0.6 seconds get here when pitch or roll is more than three levels out, and pay
      // the smaller price.
      deduct(kShortInvertedCost);
      step++;
    }
  }
  if (would_abort) {
    step = entry;
    deduct(kInvertedPassCost);
    step = entry + 1;
  }
  segment_flag = ok;
}

namespace {
// The nose's angle from straight down, whole degrees 0..180.
int from_straight_down(const QVec3& forward) {
  return fix_int(abs_angle_diff_deg(degrees(-90), level_angle(forward)).raw());
}
}  // namespace

// Follows the nose as it falls through: 136 and above is still pointing up, 45 to 135 is swinging
// over, below 45 is pointing down. Each range has its own roll reference, because heading of the
// up axis works near the vertical and bank works between.
void Lesson::tail_slide_flip(int sink, int heading) {
  const int t = get_tolerance();
  const int target = heading + start_heading;
  const int up = whole(heading_deg(current_up()));
  const int m = from_straight_down(current_forward());
  if (m >= 136) {
    vertical_rudder_comment(t);
    safe_vertical_up_roll_comment(t, target, up);
    good(kPitchRow, 8);
  } else if (m >= 45) {
    // Accepts the nearer of upright and inverted, since the nose may fall either way.
    safe_general_roll_comment(t, magnitude(bank) > 89 ? 180 : 0, bank);
  } else {
    vertical_rudder_comment(t);
    safe_vertical_down_roll_comment(t, target, up);
    // Done only when the nose is down and the aircraft falls faster than sink.
    if (whole(current_derivative().z) < -sink) step++;
  }
  good(kStatusRow, 35);
}

void Lesson::hammerhead_hammerhead(int speed, int heading) {
  const int t = get_tolerance();
  const int target = heading + start_heading;
  const int up = whole(heading_deg(current_up()));
  const int m = from_straight_down(current_forward());
  if (m >= 136) {
    safe_general_pitch_comment(t, 90, nose_pitch);
    safe_vertical_up_roll_comment(t, target, up);
  } else if (m >= 45) {
    // In mid turn the wings should stand vertical, so the nearer of the two knife edges is the
    // target.
    general_roll_comment(t, abs_angle_diff_deg(degrees(90), degrees(bank)) < degrees(90) ? 90 : -90, bank);
  } else {
    safe_general_pitch_comment(t, -90, nose_pitch);
    // The extra half turn cancels the one in the down formula: on the way down the up axis should
    // point along the target itself, where the tail slide expects it opposite.
    safe_vertical_down_roll_comment(t, target + 180, up);
  }
  // The rudder comment stays until the nose is within about 30 degrees of straight down.
  if (m >= 31) good(kYawRow, 19);
  good(kStatusRow, 32);
  // Needs both the nose well down and speed regained. The step check matters because the roll
  // comment above is one that can abort.
  if (step != over && m < 60 && instructor->airspeed > Fixpoint::from_int(speed)) step++;
}

void Lesson::tail_slide_start_tail_slide(int climb, int heading) {
  // An hour is far longer than any climb, so time does not end this step; the climb rate falling
  // below the given value does.
  general_vertical_up_comment(Fixpoint::from_int(3600), heading, 1);
  good(kRateRow, 4);
  if (step != over && whole(current_derivative().z) < climb) step++;
}

void Lesson::tail_slide_plummet(int speed, int heading) {
  const int t = get_tolerance();
  vertical_rudder_comment(t);
  safe_vertical_down_roll_comment(t, heading + start_heading, whole(heading_deg(current_up())));
  good(kRateRow, 5);
  good(kStatusRow, 19);
  if (instructor->airspeed > Fixpoint::from_int(speed)) step++;
}

void Lesson::half_cuban_follow_line_comment(int pitch, Fixpoint length) {
  // One and a half tolerances, rounded down twice by whole-number division: 5 gives 7.
  const int u = get_tolerance() + get_tolerance() / 2;
  int c;
  bool line;
  if (current_byte == 1) {
    // Inverted, the nose pitch is counted past the vertical, so a 45 degree line is flown at 135.
    c = roll_o_pitch_comment(u, fold_degrees(180 - pitch));
    // Roll is checked only when pitch is right, so the pilot is given one correction at a time.
    line = c == 0 && general_roll_comment(u, 180) == 0;
  } else {
    c = roll_o_pitch_comment(u, pitch);
    line = c == 0 && level_roll_comment(u) == 0;
  }
  ok = line;
  if (ok)
    good(kStatusRow, 30);
  else
    bad(kStatusRow, 29);
  if (step != over) {
    // Time counts from the first call on the line. Any call off it, and the first one back on it,
    // restarts the clock below.
    if (ok && segment_flag) {
      if (now - segment_start > length) step++;
    } else {
      segment_start = now;
      // A line of half a second or less may be passed over when pitch is more than three levels
      // out, so the script does not wait for something so brief.
      if (length <= kShortLine && magnitude(c) > 3) step++;
    }
  }
  segment_flag = ok;
}

void Lesson::half_cuban_start_roll_on_line(int pitch) {
  if (segment_int == 0) segment_int = bank;
  roll_pitch_comment(get_tolerance(), pitch);
  if (step == over) return;
  general_start_roll_comment(segment_int, bank);
}

int Lesson::half_cuban_roll_on_line(int eighth, int pitch) {
  return general_rolling_comment(eighth, pitch, current_roll_2pi());
}

void Lesson::turn_establish_roll_comment(int bank_target) {
  const int t = get_tolerance();
  roll_pitch_comment(t, 0);
  good(kStatusRow, 11);
  // The sign of the target comes from roll_direction, not from the argument: for 60 degrees and a
  // negative direction, a bank of -50 is 10 short.
  const int e = fold_degrees(roll_direction <= 0 ? bank + magnitude(bank_target) : bank - magnitude(bank_target));
  if (magnitude(e) > 90) say_abort(3);
  arrow(kRollRow, e);
  const int level = error_level(e, t);
  ok = level != 0;
  if (step != over && segment_flag && level != 0) step++;
  segment_flag = ok;
}

void Lesson::turn_start_turn_comment(int bank_target) {
  const int t = get_tolerance();
  // The turn goes the way the aircraft is already banked, so the target takes the sign of the
  // bank.
  if (bank < 0) bank_target = -bank_target;
  good(kStatusRow, 7);
  const int r = fold_degrees(whole(heading_deg(current_derivative())) - start_heading);
  const Fixpoint rate = get_turn_rate();
  // Turn rate and heading change carry opposite signs here, so opposite means that they agree
  // about the direction. The heading must also have moved by two tolerances.
  if (fmag(rate) > kRateAgainst && opposite(rate.raw(), r) && magnitude(r) >= 2 * t) {
    // When an earlier roll has fixed the direction, a turn the other way is reported and does not
    // start the step.
    if (roll_direction != 0 && opposite(roll_direction, r)) {
      bad(kYawRow, 40);
    } else {
      step++;
      // Turns round the direction that general_continue_roll_comment and general_rolling_comment
      // will expect next.
      rate_direction = -rate_direction;
      kept_turn_rate = rate;
      segment_start = now;
    }
  }
  roll_pitch_comment(t, 0);
  if (magnitude(bank_target) != kNoTarget) general_roll_comment(t, bank_target);
}

int Lesson::turn_turn_comment(int eighth, int bank_target) {
  const int t = get_tolerance();
  // A positive turn rate goes with a negative bank, matching the sign rule of
  // turn_start_turn_comment.
  if (kept_turn_rate > Fixpoint::from_raw(0)) bank_target = -bank_target;
  good(kStatusRow, 15);
  roll_pitch_comment(t, 0);
  if (magnitude(bank_target) != kNoTarget) general_roll_comment(t, bank_target);
  const Fixpoint rate = get_turn_rate();
  if (opposite(rate.raw(), kept_turn_rate.raw()) && fmag(rate) > kRateAgainst) bad(kYawRow, 40);
  Fixpoint a = into_360(heading_deg(current_derivative()) - degrees(start_heading));
  // Counts the angle turned upward for either direction: with a positive rate, a heading 30 below
  // the start reads 330 and becomes 30.
  if (kept_turn_rate > Fixpoint::from_raw(0)) a = degrees(360) - a;
  auto limit = [&](int k) { return degrees((eighth + k) * 45 - t); };
  // Moves one eighth at a time. At eighth 1 with tolerance 5 the heading change must lie between
  // 85 and 130 degrees; outside that the step waits.
  if (step == over || a <= limit(1) || a >= limit(2)) return eighth;
  step++;
  return eighth + 1;
}

void Lesson::rt_start_rolling_turn_comment() {
  turn_start_turn_comment(kNoTarget);
  // Bank should run at four times the heading change, one full roll for each quarter of the turn:
  // 10 degrees turned asks for 40 of bank.
  const int n = fold_degrees(4 * fold_degrees(whole(heading_deg(current_derivative())) - start_heading));
  arrow(kRollRow, fold_degrees(bank - n));
}

int Lesson::rt_rolling_turn_comment(int eighth) {
  good(kStatusRow, 15);
  roll_pitch_comment(get_tolerance(), 0);
  const int reached = turn_turn_comment(eighth, kNoTarget);
  const int a = whole(into_360(heading_deg(current_derivative()) - degrees(start_heading)));
  // Written after turn_turn_comment so that this arrow is the one left standing. It uses the
  // unmirrored heading change, so the wanted bank keeps its sign: 30 degrees turned asks for 120.
  arrow(kRollRow, fold_degrees(bank - fold_degrees(4 * a)));
  return reached;
}

void Lesson::snap_start_snap_comment(int, int inverted) {
  clear();
  good(kStatusRow, 22);
  good(kPitchRow, inverted ? 8 : 9);
  good(kYawRow, 19);
  kept_roll_rate = get_roll_rate();
  if (abs_angle_diff_deg(degrees(segment_start_bank), degrees(bank)) >= degrees(3 * get_tolerance()) &&
      fmag(kept_roll_rate) > kSnapStarted) {
    // Here the direction comes from the bank already covered rather than from the rate, which is
    // kept separately for snap_snap_comment.
    roll_direction = rate_direction = bank - segment_start_bank;
    step++;
    kept_roll_rate = get_roll_rate();
    // Avoids the reserved -1, as in general_start_roll_comment.
    roll_start_bank = segment_start_bank == -1 ? 0 : segment_start_bank;
  }
}

int Lesson::snap_snap_comment(int eighth, int pitch, int inverted) {
  clear();
  good(kStatusRow, 21);
  roll_pitch_comment(get_tolerance(), pitch);
  if (step == over) return eighth;
  const Fixpoint rate = get_roll_rate();
  // Compared with the rate that started the snap, so any reversal is caught, however slow.
  if (opposite(kept_roll_rate.raw(), rate.raw())) {
    bad(kRateRow, 13);
    bad(kRollRow, 40);
  }
  const int alpha = angle_of_attack();
  const Fixpoint elevator = instructor->view().elevator();
  Fixpoint rho = degrees(bank) / Fixpoint::from_double(57.2958);
  int m = 0;
  // The elevator must hold the wing stalled, pushed inverted, pulled upright.
  if (inverted) {
    // Half a turn is added so that an inverted snap starts at 0: a bank of 180 becomes a full turn
    // and is folded back.
    rho += VT_PI;
    if (alpha >= 20) {
      if (elevator > Fixpoint::from_raw(0)) bad(kPitchRow, 10);
    } else {
      bad(kPitchRow, 10);
      bad(kYawRow, 19);
      // The arrow grows as the wing comes out of the stall: at 15 degrees it shows 10 here and -14
      // in the upright case. It stays 0 while the stall holds.
      m = 2 * (20 - alpha);
    }
  } else if (alpha >= 22) {
    if (elevator < Fixpoint::from_raw(0)) bad(kPitchRow, 11);
  } else {
    bad(kPitchRow, 11);
    bad(kYawRow, 19);
    m = -2 * (22 - alpha);
  }
  rho = into_two_pi(rho);
  arrow(kPitchRow, m);
  if (kept_roll_rate < Fixpoint::from_raw(0)) {
    // As in general_rolling_comment, progress must grow for either direction. The rudder arrow is
    // turned round with it, while the elevator arrow is not.
    rho = VT_TWO_PI - rho;
    arrow(kYawRow, -m);
  } else {
    arrow(kYawRow, m);
  }
  // The snap flag lets a wrapped angle finish all the remaining eighths at once.
  return eighths(eighth, rho, true);
}

void Lesson::spin_stall_comment(int inverted) {
  // Kept for spin_start_spin_comment, spin_spin_comment and spin_recover_comment, which read it to
  // know which way up the stall was.
  current_byte = static_cast<signed char>(inverted);
  good(kStatusRow, 23);
  good(kRateRow, 4);
  int angle_bound, speed_bound;
  if (inverted == 1) {
    general_roll_comment(get_tolerance(), 180);
    roll_pitch_comment(get_tolerance(), 0);
    angle_bound = 20;
    speed_bound = 90;
  } else {
    level_comment();
    angle_bound = 22;
    speed_bound = 80;
  }
  // Requires both a large angle of attack and low speed, so a hard pull at speed does not count as
  // the stall.
  if (step != over && angle_of_attack() > angle_bound && instructor->airspeed < Fixpoint::from_int(speed_bound))
    step++;
}

void Lesson::spin_start_spin_comment(int inverted) {
  good(kStatusRow, 24);
  good(kYawRow, 19);
  kept_roll_rate = get_roll_rate();
  // A steeply falling path has hardly any heading of its own, so the up axis is added to give it
  // one, with its sign turned for an inverted spin.
  const QVec3 w = current_byte ? current_derivative() - current_up() : current_derivative() + current_up();
  if (abs_angle_diff_deg(degrees(segment_start_heading), heading_deg(w)) <= degrees(2 * get_tolerance())) return;
  // The angle is in whole degrees, so 21 and 23 mean just past the 20 and 22 of the stall step.
  if (angle_of_attack() < (inverted ? 21 : 23)) return;
  if (fmag(kept_roll_rate) > kSpinning) step++;
}

int Lesson::spin_spin_comment(int eighth, int inverted) {
  const int t = get_tolerance();
  // Both a stalled wing and a roll rate are needed: a spiral dive lacks the first, a plain stall
  // the second.
  const bool spinning = angle_of_attack() >= (inverted ? 21 : 23) && fmag(get_roll_rate()) > kSpinning;
  if (spinning) {
    clear();
    // While the spin lasts the clock is moved along, so below it measures how long the spin has
    // been lost.
    segment_start = now;
  } else {
    bad(kRateRow, 6);
    // Before eighth 7 a spin may falter for up to a second and is still followed; after that the
    // attempt ends. From eighth 7 on, stopping is what is wanted and completes the step.
    if (eighth < 7) {
      if (now - segment_start > kSpinLost) {
        say_abort(7);
        return eighth;
      }
    } else {
      step++;
      return eighth;
    }
  }
  good(kStatusRow, 31);
  const Fixpoint half = Fixpoint::from_raw(32768);
  // Halfway between nose and up axis, which still has a clear heading when the nose points steeply
  // down. Halving shortens the vector and leaves its direction alone.
  const QVec3 w = current_byte == 1 ? (current_forward() - current_up()) * half : (current_forward() + current_up()) * half;
  Fixpoint d = into_360(heading_deg(w) - degrees(start_heading));
  // The roll rate kept by spin_start_spin_comment fixes the direction, so the angle grows in left
  // and right spins alike.
  if (kept_roll_rate < Fixpoint::from_raw(0)) d = degrees(360) - d;
  auto limit = [&](int k) { return degrees((eighth + k) * 45 - t); };
  int reached = eighth;
  if (d > limit(1)) {
    // At eighth 3 with tolerance 5 the boundaries are 175, 220, 265 and 310: a heading change of
    // 240 advances by two.
    for (int k = 1; k <= 3; k++)
      if (d < limit(k + 1)) {
        step += k;
        reached = eighth + k;
        break;
      }
  } else if (eighth > 5 && d < degrees(45)) {
    // A small angle this late means the heading has passed the full circle, which counts as one
    // more eighth.
    step++;
    reached = eighth + 1;
  }
  // A jump of several eighths could otherwise carry step beyond the script's last entry.
  if (step < 0 || step >= LESSON_STEPS) step = over;
  return reached;
}

// The spin goes on while the wing stays stalled as the stall step found
// it: 20 degrees inverted, 22 upright.
void Lesson::spin_recover_comment(int heading) {
  const int t = get_tolerance();
  good(kStatusRow, 25);
  safe_vertical_down_roll_comment(t, heading + start_heading, whole(heading_deg(current_up())));
  // Rotation is judged by turn rate here, not by roll rate as in the spin itself.
  const bool spinning = angle_of_attack() > (current_byte == 1 ? 20 : 22) && fmag(get_turn_rate()) > kSpinning;
  // Recovery is complete when the rotation or the stall has stopped and the nose is within 60
  // degrees of straight down.
  if (!spinning && abs_angle_diff_deg(degrees(nose_pitch), degrees(-90)) < degrees(60)) step++;
  // The aircraft must still be descending at more than 10; pulling out during this step ends the
  // attempt.
  if (current_derivative().z > Fixpoint::from_int(-10)) say_abort(7);
}

void Lesson::vr_start_roll_comment(int) {
  const Fixpoint u = heading_deg(current_up());
  // On a vertical line the up axis's heading takes the place of bank. The first reading is kept as
  // the start, zero again meaning not yet taken.
  if (segment_int == 0) segment_int = whole(u);
  general_vertical_up_comment(Fixpoint::from_int(1000), kNoTarget, 1);
  if (step == over) return;
  // Passes the change since the start, measured from 0, which matches the angle vr_roll_comment
  // counts from.
  general_start_roll_comment(0, whole(u) - segment_int);
  // Borrows the loop's field to hand the starting heading, in radians, to vr_roll_comment.
  loop_start_angle = degrees_to_radians(segment_int);
  good(kStatusRow, 9);
}

int Lesson::vr_roll_comment(int eighth, int) {
  // Grows as the up axis's heading falls: from a start of 90, a heading of 60 gives 390, which
  // folds to 30.
  const Fixpoint angle = into_two_pi(VT_TWO_PI - heading_rad(current_up()) + loop_start_angle);
  // The long time keeps the vertical check from advancing the step, so the count of eighths alone
  // does.
  general_vertical_up_comment(Fixpoint::from_int(1000), kNoTarget, 1);
  if (step == over) return eighth;
  return general_rolling_comment(eighth, 90, angle);
}
