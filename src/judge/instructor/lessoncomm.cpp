// The comment routines every step shares: the level check, the pitch, roll,
// attitude and yaw corrections, the speed checks, and the climb before a
// figure.
#include "instrsvc.h"
#include "instructor.h"
#include "lesson.h"
#include "vectools.h"

namespace {

int whole(Fixpoint v) { return fix_int(v.raw()); }
int magnitude(int v) { return v < 0 ? -v : v; }

// Degrees. kSplitLimit lies below kPitchAbort, so an error that split_pitch has clamped can no
// longer trip the abort inside pitch_row.
constexpr int kPitchAbort = 60, kRollAbort = 90, kSplitLimit = 45;
// Abort reasons.
constexpr int kPitchReason = 0, kRollReason = 3, kAttitudeReason = 7;
// Row numbers of the comment display.
constexpr int kStatusRow = 0, kRollRow = 1, kPitchRow = 2, kYawRow = 3, kSpeedRow = 4;

// A whole-degree angle as a 16-bit one.
fixang degrees_to_fixang(int d) { return fixang(uint32_t(int64_t(d) * 65536 / 360)); }

constexpr Fixpoint kRemarkDelay = Fixpoint::from_int(2), kRemarkRepeat = Fixpoint::from_int(10);
constexpr uint16_t kClimbSpeech = 9118;
constexpr Ref kClimbText = 0x25d001e;  // resource 605 item 30
constexpr int kClimbVariants = 3;
constexpr int kLowest = 100;  // metres above the reference height

}  // namespace

// Puts the folded error on the elevator row and grades it against t. An abort does not cut the
// routine short: the row and the returned level are still produced, so callers that advance step
// compare it with over first.
int Lesson::pitch_row(int t, int e, bool aborts) {
  e = fold_degrees(e);
  arrow(kPitchRow, e);
  if (aborts && magnitude(e) > kPitchAbort) say_abort(kPitchReason);
  return error_level(e, t);
}

int Lesson::roll_row(int t, int e, bool aborts) {
  e = fold_degrees(e);
  arrow(kRollRow, e);
  if (aborts && magnitude(e) > kRollAbort) say_abort(kRollReason);
  return error_level(e, t);
}

// The safe variants differ in one flag: a gross error still shows on its row and in the returned
// level, but does not end the attempt.
int Lesson::general_pitch_comment(int t, int start, int end) { return pitch_row(t, end - start, true); }
int Lesson::safe_general_pitch_comment(int t, int start, int end) { return pitch_row(t, end - start, false); }
int Lesson::aux_pitch_comment(int t, int e) { return pitch_row(t, e, true); }
int Lesson::safe_aux_pitch_comment(int t, int e) { return pitch_row(t, e, false); }

// Judges the flight path's angle to the horizon, not the nose, and shows it on the rudder row,
// because with the wings vertical it is the rudder that holds height.
int Lesson::knife_edge_pitch_comment(int t, int b) {
  const int e = fold_degrees(whole(level_angle(current_derivative())) - b);
  arrow(kYawRow, e);
  return error_level(e, t);
}

int Lesson::general_roll_comment(int t, int target) { return roll_row(t, bank - target, true); }
int Lesson::general_roll_comment(int t, int start, int end) { return roll_row(t, end - start, true); }
int Lesson::safe_general_roll_comment(int t, int start, int end) { return roll_row(t, end - start, false); }
int Lesson::aux_roll_comment(int t, int e) { return roll_row(t, e, true); }

// Near the vertical, bank says little, so roll is read from the heading of the up axis. Target 0
// with the up axis at 30 gives -30.
int Lesson::safe_vertical_up_roll_comment(int t, int target, int up_heading) {
  return roll_row(t, target - up_heading, false);
}

// On a down line the up axis should point opposite the target, and the sign turns round: target 0
// with the up axis at 170 gives -10.
int Lesson::safe_vertical_down_roll_comment(int t, int target, int up_heading) {
  return roll_row(t, up_heading - target - 180, false);
}

// The pitch error split by the bank into the elevator's part (row 2) and
// the rudder's (row 3); a target beyond the vertical is flown from the
// other side.
int Lesson::split_pitch(int t, int target, bool aborts) {
  target = fold_degrees(target);
  // A target of 120 becomes 60, the same slope seen from the other side.
  if (magnitude(target) > 90) target = fold_degrees(180 - target);
  const int e = fold_degrees(path_pitch - target);
  // Must test the error before it is clamped, since the clamped value stays within 45 and would
  // never exceed kPitchAbort.
  if (aborts && magnitude(e) > kPitchAbort) say_abort(kAttitudeReason);
  const int g = e < -kSplitLimit ? -kSplitLimit : e > kSplitLimit ? kSplitLimit : e;
  fix s, c;
  fix_sincos(degrees_to_fixang(bank), &s, &c);
  // Cosine and sine of the bank share out the error. At 60 degrees of bank an error of 20 gives
  // the elevator about 10 and the rudder about -17; with the wings vertical nearly all of it goes
  // to the rudder.
  const int elevator = fix_int(fix_mul(c, fix_from_int(g)));
  const int rudder = fix_int(fix_mul(-s, fix_from_int(g)));
  if (aborts)
    aux_pitch_comment(t, elevator);
  else
    safe_aux_pitch_comment(t, elevator);
  arrow(kYawRow, rudder);
  // Grades the whole clamped error, not the elevator's share, so a pitch error at knife edge still
  // counts although row 2 shows almost nothing.
  return error_level(g, t);
}

int Lesson::roll_pitch_comment(int t, int target) { return split_pitch(t, target, true); }
int Lesson::safe_roll_pitch_comment(int t, int target) { return split_pitch(t, target, false); }

int Lesson::roll_o_pitch_comment(int t, int target) {
  const int b = magnitude(bank);
  // From 45 to 135 degrees of bank the error is split between elevator and rudder. Nearer to
  // upright or inverted, the nose is judged instead of the flight path, and the elevator gets it
  // all.
  if (b > 44 && b < 136) return roll_pitch_comment(t, target);
  const int e = fold_degrees(nose_pitch - target);
  arrow(kPitchRow, e);
  return aux_pitch_comment(t, e);
}

int Lesson::vertical_rudder_comment(int t) {
  int e = whole(level_angle(current_right()));
  // A wing that is low calls for opposite rudder on an up line and a down line, so the sign
  // depends on where the nose points.
  if (nose_pitch > 0) e = -e;
  arrow(kYawRow, e);
  return error_level(e, t);
}

bool Lesson::level_comment() {
  const int t = get_tolerance();
  Comment_string& c = instructor->comments;
  arrow(kYawRow, 0);
  const int pitch = safe_roll_pitch_comment(t, 0);
  // Doubles only what the arrows show, 5 becoming 10. The pitch level was graded before this, so
  // the verdict is unaffected.
  arrow(kPitchRow, 2 * c.value[kPitchRow]);
  arrow(kYawRow, 2 * c.value[kYawRow]);
  const int roll = safe_general_roll_comment(t, 0, bank);
  const bool level = roll == 0 && pitch == 0;
  if (level)
    good(kStatusRow, 4);
  else
    bad(kStatusRow, 3);
  return level;
}

bool Lesson::level_comment(int speed) {
  const bool level = level_comment();
  // 0x18000 is 1.5 in 16.16, so an angle tolerance of 10 allows a speed error of 15.
  const Fixpoint tol = Fixpoint::from_int(get_tolerance()) * Fixpoint::from_raw(0x18000);
  // The speed check stands first in the condition so that its row is written even when the
  // attitude is not level.
  return speed_comment(Fixpoint::from_int(speed), tol) == 0 && level;
}

// A positive target is a minimum, any other minus a maximum.
int Lesson::speed_comment(Fixpoint target, Fixpoint tol) {
  if (target > Fixpoint::from_raw(0)) return minimum_speed_comment(target, tol);
  // Negative when too fast. A maximum of 100 flown at 130 with tolerance 15 gives -2, which picks
  // comment 5.
  const Fixpoint e = (-target - Fixpoint::from_int(get_speed())) / tol;
  if (e >= Fixpoint::from_raw(0)) return 0;
  const int n = whole(e);
  bad(kSpeedRow, n < -2 ? 4 : n == -2 ? 5 : 6);
  return n;
}

int Lesson::minimum_speed_comment(Fixpoint target, Fixpoint tol) {
  const Fixpoint short_by = target - Fixpoint::from_int(get_speed());
  // Less than one tolerance short passes. Target 100 at speed 70 with tolerance 15 is 30 short and
  // returns 2, so slow is positive where speed_comment reports fast as negative.
  const int d = whole(short_by / tol);
  if (d < 1) return 0;
  arrow(kSpeedRow, whole(short_by));
  bad(kSpeedRow, d >= 3 ? 1 : d == 2 ? 2 : 3);
  return d;
}

int Lesson::min_altitude_comment(int min_alt) {
  // Called for its correction rows; the verdict is dropped and the status row is overwritten
  // below.
  level_comment();
  if (now - segment_start > kRemarkDelay && !instructor_services.speech_talking() &&
      !instructor_services.tape_playing()) {
    if (last_remark == Fixpoint::from_raw(0) || now - last_remark > kRemarkRepeat) {
      instructor->instructor_comment(kClimbSpeech, kClimbText, kClimbVariants);
      last_remark = now;
    }
  }
  bad(kStatusRow, 17);
  const int z = whole(current_position().z), h = instructor_services.reference_height();
  // The larger of the two heights decides: min_alt 50 still needs 100 above the reference, min_alt
  // 300 needs 300. Until then the rows ask for a 20 degree climb.
  if (z < h + kLowest || z < h + min_alt) {
    safe_roll_pitch_comment(8, 20);
    return 0;
  }
  step++;
  return 1;
}
