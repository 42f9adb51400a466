// The figure steps of level flight, loops, vertical lines and the dive for
// speed: each watches the attitude the script keeps, writes its
// corrections and decides when the step is done.
#include <cstdint>

#include "instrsvc.h"
#include "instructor.h"
#include "lesson.h"
#include "vectools.h"

namespace {

int whole(Fixpoint v) { return fix_int(v.raw()); }
int magnitude(int v) { return v < 0 ? -v : v; }
Fixpoint degrees(int d) { return Fixpoint::from_int(d); }

Fixpoint heading_deg(const QVec3& v) {
  return vt_radians_to_degrees(vt_fixang_to_radians(fix_atan2(v.x.raw(), v.y.raw())));
}

// Multiplies before dividing to keep the fraction: 45 gives a quarter of VT_PI.
Fixpoint degrees_to_radians(int d) { return Fixpoint::from_raw(fix(int64_t(d) * VT_PI.raw() / 180)); }

Fixpoint into_two_pi(Fixpoint a) {
  while (a < Fixpoint::from_raw(0)) a += VT_TWO_PI;
  while (a >= VT_TWO_PI) a -= VT_TWO_PI;
  return a;
}

// Clamps to a symmetric range, so a result can later be negated without overflow, as
// loop_loop_comment does for inverted loops.
fix saturate(int64_t v) { return v > FIX_MAX ? FIX_MAX : v < -int64_t(FIX_MAX) ? -FIX_MAX : fix(v); }

// 16.16 products and dot products taken in 64 bits: a loop's speed squared
// passes the 16.16 range above about 181 m/s.
Fixpoint wide_mul(Fixpoint a, Fixpoint b) { return Fixpoint::from_raw(saturate((int64_t(a.raw()) * b.raw()) >> 16)); }
// Sums the products at full precision and shifts once, instead of losing low bits in each of the
// three.
Fixpoint wide_dot(const QVec3& a, const QVec3& b) {
  const int64_t d = int64_t(a.x.raw()) * b.x.raw() + int64_t(a.y.raw()) * b.y.raw() + int64_t(a.z.raw()) * b.z.raw();
  return Fixpoint::from_raw(saturate(d >> 16));
}

// A last time of zero means nothing has been said yet, so the first reminder need not wait out the
// interval.
bool reminder_due(Fixpoint now, Fixpoint last, Fixpoint every) {
  return last == Fixpoint::from_raw(0) || now - last > every;
}

constexpr int kStatusRow = 0, kPitchRow = 2, kSpeedRow = 4;
constexpr Fixpoint kNotLevelReminder = Fixpoint::from_int(4), kLevelRepeat = Fixpoint::from_int(12);
constexpr Fixpoint kDiveReminder = Fixpoint::from_int(2), kDiveRepeat = Fixpoint::from_int(5);
constexpr uint16_t kLevelSpeech = 9114, kDiveSpeech = 9122;
constexpr Ref kLevelText = 0x25d001a, kDiveText = 0x25d0016;  // resource 605 items 26, 22
constexpr int kVariants = 3;
// Lies outside the range of real headings and marks a vertical line whose roll is not to be
// checked.
constexpr int kNoHeading = 721;
constexpr int kLoopMove = 16;
constexpr Fixpoint kLoopReference = Fixpoint::from_int(1);  // radian
constexpr Fixpoint kLoopEnd = Fixpoint::from_int(6);
// About 0.005 per metre, a loop radius of roughly 200 m.
constexpr Fixpoint kMinCurvature = Fixpoint::from_raw(327);
constexpr int kMinCurvatureBelow = 16;  // lessons
constexpr int kRowLimit = 45;

}  // namespace

// segment_flag holds the previous call's verdict, so the clock starts only on the change from bad
// to good. Each caller must store ok in segment_flag when it finishes, or the hold time would
// restart on every call.
void Lesson::hold_begins(bool now_ok) {
  ok = now_ok;
  if (ok && !segment_flag) segment_start = now;
}

void Lesson::roll_establish_level_comment(Fixpoint hold) {
  hold_begins(level_comment());
  if (ok) {
    if (now - segment_start > hold) {
      step++;
      // Gives the next step a fresh clock instead of the time already spent holding level.
      segment_start = now;
    }
  } else if (now - segment_start > kNotLevelReminder) {
    // With a hold below half a second, level flight is a courtesy: after 4 seconds without it the
    // script moves on, and no reminder is spoken.
    if (hold < Fixpoint::from_raw(32768)) {
      step++;
    } else if (!instructor_services.speech_talking() && !instructor_services.tape_playing() &&
               reminder_due(now, last_remark, kLevelRepeat)) {
      instructor->instructor_comment(kLevelSpeech, kLevelText, kVariants);
      last_remark = now;
    }
  }
  segment_flag = ok;
}

// Both level flight and speed must be held. The spoken reminder is about attitude, so
// level_comment runs again without the speed and a pilot who is merely too slow or too fast does
// not hear it. Unlike the roll version, a short hold does not let the step through.
void Lesson::loop_establish_start_level_comment(Fixpoint hold, int speed) {
  hold_begins(level_comment(speed));
  if (ok) {
    if (now - segment_start > hold) step++;
  } else if (now - segment_start > kNotLevelReminder && !instructor_services.speech_talking() &&
             !instructor_services.tape_playing() && !level_comment() &&
             reminder_due(now, last_remark, kLevelRepeat)) {
    instructor->instructor_comment(kLevelSpeech, kLevelText, kVariants);
    last_remark = now;
  }
  segment_flag = ok;
}

// Wings square to the loop: with the nose vertical the up axis must point
// along the loop's heading, with it level the wings must be level, and in
// between the two are blended.
int Lesson::loop_roll_comment(int heading) {
  const int target = heading + start_heading;
  const int up_heading = whole(heading_deg(current_up()));
  // Zero with the nose vertical, one with it level. The two tests below snap the outer tenths, so
  // within about 9 degrees of either end a single measure is used alone.
  Fixpoint v = degrees(magnitude(magnitude(nose_pitch) - 90)) / degrees(90);
  if (v > Fixpoint::from_raw(58981)) v = Fixpoint::from_int(1);
  if (v < Fixpoint::from_raw(6554)) v = Fixpoint::from_raw(0);
  int w = 0;
  // At weight one the heading error would be multiplied by zero, and with the nose level the up
  // axis has no useful heading, so it is skipped.
  if (v != Fixpoint::from_int(1))
    w = fold_degrees(nose_pitch < 0 ? up_heading - target - 180 : target - up_heading);
  int b = 0;
  // Once the nose has gone past the vertical, wings level reads as a bank of 180, so the error is
  // taken from there.
  if (v != Fixpoint::from_raw(0)) b = fold_degrees(magnitude(nose_pitch) > 89 ? bank - 180 : bank);
  // At 45 degrees of pitch the weights are equal: a heading error of 10 and a bank error of 4 give
  // 7.
  const int e = whole((Fixpoint::from_int(1) - v) * degrees(w) + v * degrees(b));
  return aux_roll_comment(get_tolerance(), e);
}

void Lesson::loop_start_loop_comment(int, int heading) {
  loop_roll_comment(heading);
  good(kStatusRow, current_byte == 1 ? 37 : 36);
  if (abs_angle_diff_deg(degrees(nose_pitch), degrees(segment_start_nose_pitch)) > degrees(kLoopMove)) {
    // The start angle and the zeroed curvature are what loop_loop_comment relies on; zero tells it
    // that no reference has been taken yet.
    loop_start_angle = degrees_to_radians(segment_start_nose_pitch);
    instructor->comments.set_choice(kSpeedRow, -1);
    arrow(kSpeedRow, 0);
    reference_curvature = Fixpoint::from_raw(0);
    step++;
  }
}

int Lesson::loop_loop_comment(int eighth, int heading) {
  const int t = get_tolerance();
  const bool inverted = current_byte == 1;
  Fixpoint angle = current_o_pitch_2pi();
  // Mirrors the angle so that an inverted loop also starts at 0 and grows: half a turn becomes 0.
  if (inverted) angle = into_two_pi(VT_PI - angle);
  loop_roll_comment(heading);
  good(kStatusRow, 12);

  // Roundness: the normal acceleration the loop's first radian asks for.
  const Fixpoint v = wide_dot(current_derivative(), current_forward());
  const Fixpoint n = wide_dot(current_acceleration(), current_up());
  const Fixpoint v2 = wide_mul(v, v);
  // Curvature is normal acceleration over speed squared: 50 at a speed of 100 gives 0.005. The
  // sign is turned for inverted loops so a proper loop comes out positive.
  Fixpoint kappa = n / v2;
  if (inverted) kappa = -kappa;
  // Before the reference exists the loop is compared with itself, which leaves the arrow near zero
  // unless the beginners' minimum below applies.
  Fixpoint g = reference_curvature == Fixpoint::from_raw(0) ? kappa : reference_curvature;
  if (lesson() < kMinCurvatureBelow && g < kMinCurvature) g = kMinCurvature;
  // The pull the reference radius needs at the present speed; it falls with the square of the
  // speed, so a slow top asks for much less than the bottom.
  Fixpoint h = wide_mul(v2, g);
  if (inverted) h = -h;
  // Three display units for each unit of acceleration: an excess of 1.5 becomes 4.5 and is shown
  // as 5.
  const int64_t r = int64_t(n.raw() - int64_t(h.raw())) * 3;
  int row = int((r + 65535) >> 16);  // rounded up
  row = row < -kRowLimit ? -kRowLimit : row > kRowLimit ? kRowLimit : row;
  arrow(kPitchRow, row);
  // Taken once, a radian after the start. The raw curvature is stored, so the minimum above has to
  // be applied again on each call.
  if (reference_curvature == Fixpoint::from_raw(0) && abs_angle_diff_rad(angle, loop_start_angle) > kLoopReference)
    reference_curvature = kappa;

  // Progress by eighths; a skipped eighth is a broken loop.
  const Fixpoint w = degrees_to_radians((eighth == 3 ? 3 : 2) * t);
  const Fixpoint quarter = VT_PI / Fixpoint::from_int(4);
  // The eighth counts as done slightly early. With tolerance 5 the first one ends past 35 degrees,
  // and the angle must be seen before 80, where the following one would end.
  const Fixpoint next = quarter * Fixpoint::from_int(eighth + 1) - w;
  const Fixpoint after = quarter * Fixpoint::from_int(eighth + 2) - w;
  if (angle <= next) return eighth;
  if (angle < after) {
    step++;
    return eighth + 1;
  }
  // An angle of 6 radians or more is just short of a full turn, as when the nose dips a little
  // below the start, so it is not taken for skipped eighths.
  if (angle < kLoopEnd) {
    clear();
    say_abort(7);
  }
  return eighth;
}

// ok covers pitch and rudder; the roll correction is shown but does not count. Pitch errors do not
// abort here, while a flight path that turns downward does.
void Lesson::general_vertical_up_comment(Fixpoint length, int heading, int) {
  const int t = get_tolerance();
  const bool pitch = safe_general_pitch_comment(t, 90, nose_pitch) == 0;
  const bool rudder = vertical_rudder_comment(t) == 0;
  ok = pitch && rudder;
  if (heading != kNoHeading)
    safe_vertical_up_roll_comment(t, heading + start_heading, whole(heading_deg(current_up())));
  if (ok)
    good(kStatusRow, 18);
  else
    bad(kStatusRow, 28);
  if (current_derivative().z < Fixpoint::from_raw(0)) {
    say_abort(7);
    return;
  }
  // Time alone ends the line, whether or not it was flown well; ok only chooses the status text.
  if (now - segment_start > length) step++;
}

void Lesson::general_vertical_down_comment(Fixpoint length, int heading, int) {
  const int t = get_tolerance();
  good(kStatusRow, 19);
  const bool pitch = general_pitch_comment(t, -90, nose_pitch) == 0;
  const bool rudder = vertical_rudder_comment(t) == 0;
  ok = pitch && rudder;
  if (heading != kNoHeading)
    safe_vertical_down_roll_comment(t, heading + start_heading, whole(heading_deg(current_up())));
  // Unlike the up line, the pitch check above can abort, and the step must not be advanced after
  // that.
  if (step == over) return;
  if (current_derivative().z > Fixpoint::from_raw(0)) {
    say_abort(7);
    return;
  }
  if (now - segment_start > length) step++;
}

void Lesson::dive_for_speed_comment(int speed) {
  const int t = get_tolerance();
  safe_general_roll_comment(t, current_byte == 1 ? 180 : 0, bank);
  safe_roll_pitch_comment(t, -30);
  // Spoken only while the path is still level or climbing 2 seconds into the step; a dive that is
  // merely too shallow gets the arrows alone.
  if (path_pitch >= 0 && now - segment_start > kDiveReminder && !instructor_services.speech_talking() &&
      !instructor_services.tape_playing() && reminder_due(now, last_remark, kDiveRepeat)) {
    instructor->instructor_comment(kDiveSpeech, kDiveText, kVariants);
    last_remark = now;
  }
  good(kStatusRow, 26);
  if (step != over && instructor->airspeed > Fixpoint::from_int(speed)) step++;
}

// The full angle between path and nose, so sideslip adds to it as well.
int Lesson::angle_of_attack() const { return whole(angle_between(current_derivative(), current_forward())); }
