// The instructor's state machine, once per judging step of a lesson: it
// greets the pilot, offers a demonstration or an easier lesson, gives tips,
// runs the script for one attempt, scores it, names its worst part,
// suggests a demonstration after poor attempts, flies demonstrations from
// their tapes, and reacts to crashes, to flying too low and to boredom.
#include "aircraftstate.h"
#include "flightstep.h"
#include "instrsvc.h"
#include "instructor.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "physics.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
// 390 s in one state (a crash aside) earns a remark.
constexpr Fixpoint kBoredom = Fixpoint::from_raw(0x1860000);
constexpr Fixpoint kTwoSeconds = Fixpoint::from_int(2);
// Below the reference height + 100 m the instructor calls for a climb, to
// 110 m.
constexpr int kTooLow = 100, kHighAgain = 110;
constexpr int kDemoMargin = 100;

// The demonstration's caption by language.
const char* const demo_strings[5] = {"Demoing...", "Demo...", "Demo...", "Dimostrazione...", "Demo..."};

bool in_demonstration(int s) { return s >= istate::demo_intro && s <= istate::demo_wrapup; }

}  // namespace

// A state change runs the whole step again at once, so a chain of states
// that finish at once runs in this judging step; it stops when a state
// comes round again (a lesson whose every state finishes at once would go
// round for ever), to go on from there at the next step.
void Instructor::comment(Fixpoint now) {
  bool seen[istate::count] = {};
  for (;;) {
    const int entry = state;
    if (entry >= 0 && entry < istate::count) seen[entry] = true;
    update_time(now);
    if (state_time == kZero || state_time > now) state_time = now;
    lesson->level_set_chk();
    lesson->level_comment();
    comments.clear_comments();
    if (!instructor_services.flight_going()) return;
    if (!crd_incrash && now - state_time > kBoredom) {
      boredom_comment();
      state_time = now;
      talk_end = kZero;
      multiline_choice = 0;
      return;
    }
    const int next = run_state(now);
    if (state == entry && next != entry) set_part(next, now);
    if (state != entry) {
      last_speech_state = entry;
      if (state >= 0 && state < istate::count && seen[state]) return;
      continue;
    }
    const int z = fix_int(lesson->current_position().z.raw());
    if (lesson_number != 3 && !in_demonstration(state) && state != istate::crash && state != istate::too_low &&
        z < instructor_services.reference_height() + kTooLow) {
      last_speech_state = state;
      set_part(istate::too_low, now);
    }
    return;
  }
}

int Instructor::run_state(Fixpoint now) {
  const Fixpoint elapsed = now - state_time;
  switch (state) {
    case istate::start:
      comments.init(now);
      return istate::special_dates;
    case istate::special_dates:
      return check_special_comment(elapsed) ? state : istate::lesson_intro;
    case istate::lesson_intro:
      return begin_lesson_comment(elapsed) ? state : istate::easier;
    case istate::easier:
      return check_easy_comment(elapsed) ? state : istate::demo_offer;
    case istate::demo_offer:
      return check_demo_comment(elapsed) ? state : istate::tips;
    case istate::tips:
      return tips_comment(elapsed) ? state : istate::begin_maneuver;
    case istate::begin_maneuver:
      begin_maneuver_comment(elapsed);
      return istate::maneuver;
    case istate::maneuver: {
      int going = lesson->teach();
      if (state == istate::abort) going = 1;
      update_averages();
      return going ? state : istate::end_of_script;
    }
    case istate::end_of_script:
      return istate::worst_segment;
    case istate::worst_segment:
      return worst_seg_comment(elapsed) ? state : istate::end_of_maneuver;
    case istate::end_of_maneuver:
      last_maneuver_score = maneuver_score;
      return offer == 3 ? istate::end_check : istate::suggest_demo;
    case istate::end_check:
      return do_end_check_comment(elapsed) ? state : istate::tips;
    case istate::suggest_demo:
      return suggest_demo_maneuver_comment(elapsed) ? state : istate::tips;
    case istate::abort:
      if (elapsed < kTwoSeconds) {
        say(1, get_temp_string(abort_text));
        return state;
      }
      angle_error = altitude_error = 999;
      maneuver_score = 0;
      return istate::suggest_demo;
    case istate::demo_intro:
      if (!multiline_choice) multiline_choice = 42 + instructor_rand() % 2;
      multiline(elapsed < kTwoSeconds ? multiline_choice : 44);
      return instructor_services.tape_playing() ? state : istate::demo_start;
    case istate::demo_start:
      return istate::demo_height;
    case istate::demo_height: {
      // Lifted to the lesson's height with room to spare before the tape.
      const Fixpoint target = Fixpoint::from_int(instructor_services.reference_height() +
                                                 lesson->tables.min_altitude[lesson_number] + kDemoMargin);
      if (aircraft_position.z < target) {
        MOVRA_reset_state(aircraft_position.x, aircraft_position.y, target);
        aircraft_position.z = target;
      }
      return istate::demo_flight;
    }
    case istate::demo_flight:
      return begin_recording_demo_maneuver_comment(elapsed) ? state : istate::demo_end;
    case istate::demo_end:
      return istate::demo_wrapup;
    case istate::demo_wrapup:
      return end_demo_maneuver_comment(elapsed) ? state : istate::begin_maneuver;
    case istate::crash:
      comments.clear_arrows();
      return state;
    case istate::too_low:
      if (fix_int(lesson->current_position().z.raw()) < instructor_services.reference_height() + kHighAgain) {
        lesson->bad(0, 17);
        lesson->safe_roll_pitch_comment(8, 20);
        return state;
      }
      return istate::begin_maneuver;
    default:
      // 4, 9, 18, 19, 20 and any other value: nothing.
      return state;
  }
}

int Instructor::begin_recording_demo_maneuver_comment(Fixpoint) {
  if (state != last_speech_state) {
    last_speech_state = state;
    instructor_services.demo_load(lesson_number);
    if (lesson_number == 3) instructor_services.demo_incremental_off();
    instructor_services.demo_play();
    lesson->init();
    clear_maneuver_memory();
    lesson->demo();
    return 1;
  }
  lesson->demo();
  say(1, demo_strings[which_lang >= 0 && which_lang < 5 ? which_lang : 0], 1);
  return instructor_services.tape_playing() ? 1 : 0;
}
