/*
 * Loads the lesson tables and steps a script through them. The constructor fills the tables and
 * locks the titles, init() resets the state of one run, and teach() is then called once per
 * judging step. Each pass of teach() refreshes the attitude readings, lets run() dispatch the
 * current opcode, and starts a new segment if that opcode changed the step. The operations share
 * the step number, the segment's starting values and the clock in now, which must be set before
 * init() because the start times are copied from it.
 */
#include "lesson.h"

#include <cstring>

#include "dbg.h"
#include "instrsvc.h"
#include "instructor.h"
#include "qzbytes.h"
#include "vectools.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);

int whole(Fixpoint v) { return fix_int(v.raw()); }

Fixpoint atan2_deg(Fixpoint y, Fixpoint x) { return vt_radians_to_degrees(vt_fixang_to_radians(fix_atan2(y.raw(), x.raw()))); }

// Headings are taken from a vector's x and y components.
Fixpoint heading_deg(const QVec3& v) { return atan2_deg(v.x, v.y); }

// How long a closing remark shows.
constexpr Fixpoint kClosing = Fixpoint::from_int(5);

// Adds at most one turn, so the input must not lie below minus two pi; -1 radian becomes about
// 5.28.
Fixpoint into_two_pi(Fixpoint a) {
  if (a < kZero) a += VT_TWO_PI;
  return a;
}


}  // namespace

int error_level(int n, int t) {
  // A tolerance of zero or less would divide by zero or flip the sign, so the raw error serves as
  // its own level.
  if (t <= 0) return n;
  // The two signs are not symmetric: with t = 5, an error of 5 gives level 1 but -5 gives (5 - 1)
  // / 5 = 0, and -6 gives -1.
  return n >= 0 ? n / t : -((-n - 1) / t);
}

int fold_degrees(int a) {
  // The remainder keeps the sign of a and lies in -359..359, so one correction of a full turn is
  // enough: 270 becomes -90, and 180 becomes -180.
  a %= 360;
  if (a < -180) a += 360;
  if (a >= 180) a -= 360;
  return a;
}

LessonTables::LessonTables() {
  // Zero tables still form a script that ends: opcode 0 is OP_NEXT, which moves step 0 to 1, and 1
  // is past a last_step of 0, so teach() answers 0.
  for (int l = 0; l < LESSONS; l++) {
    for (int s = 0; s < LESSON_STEPS; s++) {
      opcode[l][s] = byte[l][s] = 0;
      fixed[l][s] = weight[l][s] = kZero;
      integer[l][s] = segment[l][s] = 0;
    }
    min_altitude[l] = last_step[l] = 0;
  }
}

// --- the tables -----------------------------------------------------------

Lesson::Lesson(Instructor* owner) : instructor(owner) {
  segment_start_path = segment_start_up = QVec3(kZero, kZero, kZero);
  // Set before the load, because define_lessons() can return early without reaching lock_titles(),
  // and the titles must be valid strings even then.
  for (const char*& t : title) t = "";
  define_lessons();
}

Lesson::Lesson(Instructor* owner, const LessonTables& t) : instructor(owner), tables(t) {
  segment_start_path = segment_start_up = QVec3(kZero, kZero, kZero);
  for (const char*& s : title) s = "";
  lock_titles();
}

Lesson::~Lesson() {
  // The titles are items of one resource, each locked separately, so it is unlocked once for each
  // item that was obtained.
  for (int l = 0; l < LESSONS; l++)
    if (title_locked[l]) ResUnlockData(lessres::titles);
}

// A failure part way keeps the tables already copied, leaves the later ones at zero and the titles
// empty. The last_step table comes sixth, so a failure before it leaves each script ending after
// step 0.
void Lesson::define_lessons() {
  const ResFileNum file = ResOpenResFile(lessres::file, ROM_READ);
  if (file < 0) {
    DbgError(1, "Can't open lessres.res\n");
    return;
  }
  struct Table {
    Id id;
    uint32_t bytes;
  };
  static const Table kTables[] = {
      {lessres::opcode, lessres::step_table_bytes},       {lessres::byte, lessres::step_table_bytes},
      {lessres::fixed, lessres::step_table_bytes},        {lessres::integer, lessres::step_table_bytes},
      {lessres::min_altitude, lessres::lesson_table_bytes}, {lessres::last_step, lessres::lesson_table_bytes},
      {lessres::weight, lessres::step_table_bytes},       {lessres::segment, lessres::step_table_bytes},
  };
  for (const Table& t : kTables) {
    // A compound resource is treated like a missing one: the pointer is null, the size becomes 0
    // and the check below rejects it.
    const uint8_t* p = ResIsCompound(t.id) ? nullptr : static_cast<const uint8_t*>(ResLockData(t.id));
    const uint32_t size = p ? ResSize(t.id) : 0;
    // The exact size is what keeps the reads below in bounds; it also rejects a null pointer,
    // since no table is 0 bytes long.
    if (size != t.bytes) {
      if (p) ResUnlockData(t.id);
      ResCloseResFile(file);
      DbgError(1, "lessres.res: table %d is %d bytes, not %d\n", int(t.id), int(size), int(t.bytes));
      return;
    }
    for (int l = 0; l < LESSONS; l++) {
      // The size alone tells the two layouts apart: one value per lesson, or one per step of each
      // lesson.
      if (t.bytes == lessres::lesson_table_bytes) {
        const int v = int32_t(GetLE32(p + 4 * l));
        (t.id == lessres::min_altitude ? tables.min_altitude : tables.last_step)[l] = v;
        continue;
      }
      for (int s = 0; s < LESSON_STEPS; s++) {
        // Lesson 2, step 3 is value 2 * 64 + 3 = 131, read at byte 524.
        const int32_t v = int32_t(GetLE32(p + 4 * (l * LESSON_STEPS + s)));
        switch (t.id) {
          // The low byte is taken as signed, so 0xFF becomes -1. A negative opcode matches no case
          // in run() and holds the script.
          case lessres::opcode: tables.opcode[l][s] = static_cast<signed char>(v & 0xFF); break;
          case lessres::byte: tables.byte[l][s] = static_cast<signed char>(v & 0xFF); break;
          case lessres::fixed: tables.fixed[l][s] = Fixpoint::from_raw(v); break;
          case lessres::integer: tables.integer[l][s] = v; break;
          case lessres::weight: tables.weight[l][s] = Fixpoint::from_raw(v); break;
          default: tables.segment[l][s] = v; break;
        }
      }
    }
    // The values have been copied, so the lock can go at once; the titles differ in that their
    // pointers are kept.
    ResUnlockData(t.id);
  }
  ResCloseResFile(file);
  lock_titles();
}

// Kept locked while the lesson lives; a missing or damaged title is empty.
void Lesson::lock_titles() {
  for (int l = 0; l < LESSONS; l++) {
    const Ref r = MKREF(lessres::titles, unsigned(l));
    void* item = RefLockItem(r);
    title_locked[l] = item != nullptr;
    // The terminator must lie inside the item, or reading the title would run past its end. An
    // item refused here still counts as locked, so the destructor releases it.
    title[l] = item && memchr(item, 0, RefItemSize(r)) ? static_cast<const char*>(item) : "";
  }
}

// --- the script -----------------------------------------------------------

void Lesson::init() {
  step = 0;
  // No step has this number, so speech feedback can pass even at step 0.
  last_spoken_step = -1;
  // With freeze_until equal to now, the test in teach() does not hold the first judging step.
  segment_start = lesson_start = freeze_until = now;
  last_remark = kZero;
  ok = segment_flag = result_flag = 0;
  for (int r = 1; r <= 4; r++) instructor->comments.arrow(r, 0);
  bank = path_pitch = nose_pitch = heading_change = 0;
  // Zero lies outside the ranges level_game_comment() accepts for heading and airspeed, which
  // makes it draw fresh targets.
  heading_target = roll_direction = rate_direction = 0;
  altitude_target = airspeed_target = 0;
  segment_int = roll_start_bank = 0;
  current_byte = 0;
  general_lesson_init();
  instructor->comments.arrow_mode = instructor->comments.default_arrow_mode;
}

void Lesson::general_lesson_init() {
  // The baseline for heading_change, and below it the one for the height error that
  // loop_finished_comment() scores.
  start_heading = whole(heading_deg(current_derivative()));
  start_altitude = whole(current_position().z);
  reference_curvature = kZero;
  kept_roll_rate = kZero;
}

// A step outside 0..63 ends the script as a step past the last does; a
// script that keeps changing its step is held after 64 changes, to go on
// from there at the next judging step.
int Lesson::teach(unsigned char demo_flag) {
  // Steps that finish at once are run through in the same judging step; the loop ends when an
  // operation leaves the step as it was.
  for (int changes = 0;; changes++) {
    const int l = lesson();
    const bool in_script = l >= 0 && l < LESSONS && step >= 0 && step < LESSON_STEPS;
    const int op = in_script ? tables.opcode[l][step] : -1;
    const int param = in_script ? tables.integer[l][step] : 0;
    // Tested before the rows are cleared, so a frozen remark stays visible; the script counts as
    // going on even if its step is already past the end.
    if (now < freeze_until) return 1;
    instructor->comments.clear_all();
    // Repeated for as long as step 0 lasts, so heading and height are measured from the moment the
    // script leaves it. It must come before level_set_chk(), which uses the new start heading.
    if (step == 0) general_lesson_init();
    if (!in_script || step > tables.last_step[l]) return 0;
    // Both run() and new_segment() use the readings made here, so they must be fresh before either
    // is called.
    level_set_chk();
    const int was = step;
    run(op, param, demo_flag);
    if (step == was) return 1;
    new_segment();
    // Two steps that hand on to each other, such as OP_NEXT followed by OP_BACK, would otherwise
    // loop here forever. The answer tells whether the step reached still belongs to the script.
    if (changes + 1 >= LESSON_STEP_CHANGES) return step >= 0 && step < LESSON_STEPS && step <= tables.last_step[l];
  }
}

// The tables are indexed without a check, so the caller must already have confirmed that lesson
// and step are in range, as teach() does.
void Lesson::run(int op, int param, unsigned char demo_flag) {
  const int l = lesson();
  const Fixpoint f = tables.fixed[l][step];
  const int fw = fix_int(f.raw());
  const signed char b = tables.byte[l][step];
  switch (op) {
    case OP_NEXT:
    case OP_NEXT_TOO:
      step++;
      break;
    case OP_BACK:
      // From step 0 this gives -1, which teach() takes as the end of the script.
      step--;
      break;
    case OP_NEW_PATH:
      general_lesson_init();
      instructor_services.trail_restart();
      step++;
      break;
    case OP_MIN_ALTITUDE:
      min_altitude_comment(tables.min_altitude[l]);
      break;
    case OP_LEVEL_GAME:
      level_game_comment(Fixpoint::from_int(instructor_services.reference_height()));
      break;
    // The closing remarks run for five seconds; a demonstration passes
    // them at once.
    case OP_LEVEL_GAME_FINISHED:
    case OP_LOOP_FINISHED:
    case OP_LOOP_FINISHED_2:
    case OP_LOOP_FINISHED_3:
    case OP_ANGLE_ONLY_FINISHED:
      // The time runs from new_segment(), called on entry to this step. Until it is up, the remark
      // is written and the attempt scored again at each judging step.
      if (demo_flag || now - segment_start >= kClosing) {
        step++;
      } else if (op == OP_LEVEL_GAME_FINISHED) {
        level_game_finished();
      } else if (op == OP_ANGLE_ONLY_FINISHED) {
        angle_only_finished_comment(param);
      } else {
        loop_finished_comment(param);
      }
      break;
    case OP_WAIT:
      wait(tables.fixed[l][step]);
      break;
    case OP_SPEECH:
      audio_instructor_comment(param);
      break;
    case OP_FEEDBACK:
      audio_instructor_feedback();
      break;
    case OP_NOT_DONE:
      not_done_comment();
      break;
    case OP_DEMO:
      // A demonstration runs the same script, so it must not ask for another one; the step moves
      // on either way.
      if (!demo_flag) instructor->set_part(istate::demo_start, kZero);
      step++;
      break;
    case OP_END_FLIGHT:
      // The step is left alone, so teach() answers 1 and the request is repeated if the script is
      // run again.
      instructor_services.end_flight();
      break;
    case 7: roll_establish_level_comment(f); break;
    case 8: loop_establish_start_level_comment(f, param); break;
    // The loop routine has no parameter for the byte, so it is stored in the member before the
    // call.
    case 9: current_byte = b; loop_start_loop_comment(param, fw); break;
    case 10: current_byte = b; loop_loop_comment(param, fw); break;
    case 11: roll_start_roll_comment(); break;
    case 12: general_continue_roll_comment(param); break;
    case 13: roll_roll_comment(param); break;
    case 14: knife_edge_knife_edge_comment(f); break;
    case 15: inverted_inverted_comment(f); break;
    case 16: general_vertical_up_comment(f, param, 0); break;
    case 17: general_vertical_down_comment(f, param, 0); break;
    case 18: general_vertical_up_comment(f, param, 1); break;
    case 19: general_vertical_down_comment(f, param, 1); break;
    case 20: tail_slide_flip(param, fw); break;
    case 21: hammerhead_hammerhead(param, fw); break;
    case 22: tail_slide_start_tail_slide(param, fw); break;
    case 23: tail_slide_plummet(param, fw); break;
    case 24: current_byte = b; half_cuban_follow_line_comment(param, f); break;
    case 25: half_cuban_start_roll_on_line(param); break;
    case 26: half_cuban_roll_on_line(param, fw); break;
    case 27: turn_establish_roll_comment(param); break;
    case 28: turn_start_turn_comment(param); break;
    case 29: turn_turn_comment(param, fw); break;
    case 30: snap_start_snap_comment(param, b); break;
    case 31: snap_snap_comment(param, fw, b); break;
    case 32: spin_stall_comment(b); break;
    case 34: spin_start_spin_comment(b); break;
    case 35: spin_spin_comment(param, b); break;
    case 36: spin_recover_comment(param); break;
    case 37: vr_start_roll_comment(param); break;
    case 38: vr_roll_comment(param, fw); break;
    case 39: rt_start_rolling_turn_comment(); break;
    case 40: rt_rolling_turn_comment(param); break;
    case 41: current_byte = b; dive_for_speed_comment(param); break;
    default:
      // Holds: 33, 49 and 50 by design; any other opcode.
      break;
  }
}

int Lesson::audio_instructor_feedback() {
  // Each step passes once: a step already recorded as spoken answers -1 and does not advance.
  if (last_spoken_step == step) return -1;
  last_spoken_step = step;
  step++;
  return 0;
}

void Lesson::not_done_comment() { good(0, "Under construction!"); }

// Called after the step has changed, so the position is remembered under the new step's number,
// while the angles come from the readings taken before the operation ran.
void Lesson::new_segment() {
  const AircraftHistory& h = instructor->history;
  const AircraftState& s = h.slot[h.last_index()];
  segment_start_path = s.velocity;
  segment_start_up = s.z_axis;
  segment_start_nose_pitch = nose_pitch;
  segment_start_path_pitch = path_pitch;
  segment_start_bank = bank;
  segment_start_heading = whole(heading_deg(s.velocity));
  // Operations use this as their own per-step mark; level_game_comment() sets it once the targets
  // are on the notepad.
  segment_int = 0;
  segment_start = now;
  last_remark = kZero;
  segment_flag = 0;
  instructor->comments.clear_all();
  instructor->comments.arrow_mode = instructor->comments.default_arrow_mode;
  instructor->remember_position(step, s.position);
  instructor->step_samples = 0;
}

void Lesson::freeze(Fixpoint t) { freeze_until = now + t; }

void Lesson::wait(Fixpoint t) {
  // The comparison is strict, so even a wait of zero lasts until now has moved past the start of
  // the segment.
  if (now - segment_start > t) step++;
}

void Lesson::deduct(int n) {
  // After say_abort() the step is 64, one past the end of the error arrays.
  if (step < 0 || step >= LESSON_STEPS) return;
  const Fixpoint d = Fixpoint::from_int(n);
  instructor->step_error_a[step] += d;
  instructor->step_error_b[step] += d;
  instructor->step_error_c[step] += d;
}

void Lesson::good(int row, int choice) { instructor->say(row, choice, 1); }
void Lesson::good(int row, const char* text) { instructor->say(row, text, 1); }
void Lesson::bad(int row, int choice) { instructor->say(row, choice); }
void Lesson::bad(int row, const char* text) { instructor->say(row, text); }

void Lesson::say_abort(int reason) {
  if (reason < 0 || reason > 8) reason = 0;
  // Puts the step outside the script, so the next pass of teach() answers 0.
  step = over;
  abort_code = abort_code_2 = reason;
  instructor->say_abort(reason);
}

void Lesson::arrow(int row, int v) { instructor->comments.arrow(row, v); }
void Lesson::clear() { instructor->comments.clear_all(); }
// Lasts until init() or new_segment() restores the default mode.
void Lesson::all_comments() { instructor->comments.arrow_mode = 0; }

// --- readers --------------------------------------------------------------

int Lesson::lesson() const { return instructor->lesson_number; }
int Lesson::get_tolerance() const { return instructor->tolerance; }
int Lesson::get_speed() const { return whole(instructor->airspeed); }

SuperManeuver& Lesson::get_super() const {
  Brain& b = instructor->brain;
  return b.record(b.HindBrain::current);
}

// During a demonstration the tape flies, so the rate comes from the path.
Fixpoint Lesson::get_roll_rate() const {
  if (instructor->state == istate::demo_flight) return get_super().roll().roll_rate(instructor->history);
  // Negated so that the rate has the same sign as the bank from roll_180(): positive as the right
  // wing goes down.
  return -instructor->view().roll_rate();
}

Fixpoint Lesson::get_turn_rate() const { return get_super().roll().turn_rate(instructor->history); }

unsigned char Lesson::history_full() const { return instructor->history.is_full(); }

Fixpoint Lesson::curvature() const {
  AircraftHistory& h = instructor->history;
  const int newest = h.last_index();
  // At index 0 there is no earlier slot, so the sample is compared with itself.
  return curvature_between(h.slot[newest > 0 ? newest - 1 : 0], h.slot[newest]);
}

namespace {
const AircraftState& newest(const Instructor* in) { return in->history.slot[in->history.last_index()]; }
}  // namespace

QVec3 Lesson::current_position() const { return newest(instructor).position; }
QVec3 Lesson::current_derivative() const { return newest(instructor).velocity; }
QVec3 Lesson::current_acceleration() const { return newest(instructor).bend; }
QVec3 Lesson::current_up() const { return newest(instructor).z_axis; }
QVec3 Lesson::current_right() const { return newest(instructor).y_axis; }
QVec3 Lesson::current_forward() const { return -newest(instructor).x_axis; }

// The lesson's bank is the roll its roll rate measures: it grows with the
// right wing going down (the recognisers' bank, and with it minus their
// roll rate and the flight model's, grows the other way), so the roll, turn
// and snap steps follow a figure in the sense it is flown.
Fixpoint Lesson::current_roll_2pi() const {
  const AircraftState& s = newest(instructor);
  return into_two_pi(vt_fixang_to_radians(fix_atan2(-s.y_axis.z.raw(), s.z_axis.z.raw())));
}

Fixpoint Lesson::current_o_pitch_2pi() const { return into_two_pi(newest(instructor).o_pitch_pi()); }

int Lesson::o_pitch_180() const { return fold_degrees(whole(vt_radians_to_degrees(newest(instructor).o_pitch_pi()))); }
int Lesson::d_pitch_180() const { return fold_degrees(whole(vt_radians_to_degrees(newest(instructor).d_pitch_pi()))); }

int Lesson::roll_180() const {
  const AircraftState& s = newest(instructor);
  // Level wings give atan2(0, 1) = 0, the right wing straight down gives atan2(1, 0) = 90, and
  // inverted flight gives 180, which folds to -180.
  return fold_degrees(whole(atan2_deg(-s.y_axis.z, s.z_axis.z)));
}

void Lesson::level_set_chk() {
  bank = roll_180();
  path_pitch = d_pitch_180();
  nose_pitch = o_pitch_180();
  const Fixpoint full = Fixpoint::from_int(360), half = Fixpoint::from_int(180);
  // Start minus current, so a falling heading counts as a positive change. From 350 to 10 the
  // difference is 340, which the loops below bring to -20, the short way round through north.
  Fixpoint d = Fixpoint::from_int(start_heading) - heading_deg(current_derivative());
  while (d < -half) d += full;
  while (d >= half) d -= full;
  heading_change = whole(d);
}
