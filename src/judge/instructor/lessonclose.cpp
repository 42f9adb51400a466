// The steps that close an attempt: level flight out of the figure, scored
// on the exit heading and height; and the level-flight game, whose pilot
// holds a heading change, an altitude and an airspeed the instructor draws
// for ten seconds.
#include <cstdio>
#include <string>

#include "instrsvc.h"
#include "instrtab.h"
#include "instructor.h"
#include "lesson.h"
#include "pelorstr.h"
#include "qzsprintf.h"
#include "readout.h"

namespace {

int whole(Fixpoint v) { return fix_int(v.raw()); }
int magnitude(int v) { return v < 0 ? -v : v; }

constexpr int kStatusRow = 0, kPitchRow = 2, kYawRow = 3, kSpeedRow = 4;
constexpr int kGoodChoice = 8, kNotLevel = 3;

// The level game's tolerances: degrees, feet, knots.
constexpr int kHeadingTolerance = 11, kAltitudeTolerance = 100, kAirspeedTolerance = 20;
// Its targets: a heading change of 1..359 degrees, 1,000..2,000 feet over
// the reference height, 90..160 knots. Drawn targets of every value the
// draw gives are kept.
constexpr int kAltitudeLow = 1000, kAltitudeHigh = 2000, kAirspeedLow = 90, kAirspeedHigh = 160;
constexpr Fixpoint kHold = Fixpoint::from_int(10);
constexpr fix kFeetPerMetre = 0x347AE;  // 3.28

}  // namespace

void Lesson::comm_post_mortem(int angle) { instructor->score_maneuver(angle); }
void Lesson::comm_post_mortem(int angle, int altitude) { instructor->score_maneuver(angle, altitude); }

void Lesson::loop_finished_comment(int heading) {
  level_comment();
  all_comments();
  good(kStatusRow, kGoodChoice);
  comm_post_mortem(fold_degrees(heading_change - heading), whole(current_position().z) - start_altitude);
}

void Lesson::angle_only_finished_comment(int heading) {
  clear();
  level_comment();
  good(kStatusRow, kGoodChoice);
  comm_post_mortem(fold_degrees(heading_change - heading));
}

namespace {

// One reading of the game on its row: the error's text (none, under, over),
// good within the tolerance, in the good reading's frame; false outside.
bool reading(Lesson& l, int row, int error, int tolerance, const char* perfect, Ref under, Ref over) {
  char text[ComStrVar::size];
  error_line(text, sizeof text, error, magnitude(error), perfect, under, over);
  l.arrow(row, error);
  if (magnitude(error) >= tolerance) {
    l.bad(row, text);
    return false;
  }
  char framed[ComStrVar::size];
  qz_checked_snprintf(framed, sizeof framed, get_temp_string(itext::good_reading), "s", text);
  l.good(row, framed);
  return true;
}

}  // namespace

void Lesson::level_game_comment(Fixpoint reference_height) {
  all_comments();
  instructor_services.arrow_disable();
  Instructor& in = *instructor;

  if (heading_target < 1 || heading_target > 360) heading_target = instructor_rand() % 359 + 1;
  const int heading = fold_degrees(heading_change - heading_target);
  bool pass = reading(*this, kYawRow, heading, kHeadingTolerance, get_temp_string(itext::perfect_heading),
                      itext::heading_left, itext::heading_right);

  const int field = whole(reference_height * Fixpoint::from_raw(kFeetPerMetre) - field_elevation);
  if (altitude_target - field < kAltitudeLow || altitude_target - field > kAltitudeHigh)
    altitude_target = field + kAltitudeLow + instructor_rand() % 1000;
  const int altitude = whole(in.altitude) - altitude_target;
  pass = reading(*this, kPitchRow, altitude, kAltitudeTolerance, get_temp_string(itext::perfect_altitude),
                 itext::altitude_low, itext::altitude_high) &&
         pass;

  if (airspeed_target < kAirspeedLow || airspeed_target > kAirspeedHigh)
    airspeed_target = kAirspeedLow + instructor_rand() % 60;
  const int airspeed = get_speed() - airspeed_target;
  pass = reading(*this, kSpeedRow, airspeed, kAirspeedTolerance, "PERFECT airspeed", itext::airspeed_low,
                 itext::airspeed_high) &&
         pass;

  // The targets on the notepad, once a step.
  if (!segment_int) {
    segment_int = 1;
    const std::string targets = std::string(get_temp_string(itext::targets)) + "\n" +
                                get_temp_string(itext::targets + 1) + "\n" + get_temp_string(itext::targets + 2);
    char text[512];
    qz_checked_snprintf(text, sizeof text, targets.c_str(), "dd", airspeed_target, altitude_target);
    instructor_services.notepad_text(text);
  }

  if (!pass) {
    segment_start = now;
    bad(kStatusRow, kNotLevel);
    return;
  }
  // The count takes one second more than has passed.
  const Fixpoint held = now + Fixpoint::from_int(1) - segment_start;
  if (held > kHold) {
    step++;
    segment_start = now;
    return;
  }
  char text[ComStrVar::size];
  qz_checked_snprintf(text, sizeof text, get_temp_string(itext::seconds_left), "d", 10 - whole(held));
  good(kStatusRow, text);
}

void Lesson::level_game_finished() {
  instructor->maneuver_score = 100;
  clear();
  good(kStatusRow, get_temp_string(itext::finished));
  heading_target = altitude_target = airspeed_target = -999;
  if (!result_flag) {
    result_flag = static_cast<unsigned char>(instructor->audio_end_maneuver_comment());
    instructor->maneuver_count++;
  }
}
