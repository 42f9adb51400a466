/*
 * Holds the instructor's set-up, its resets, its remarks and the ways in from the key and the
 * crash. The say overloads send a remark to the comment rows and note it under the script's
 * current step in choice_memory. The key and crash functions find the instructor through
 * gInstructor and steer it with set_part, which the state machine then follows. init goes through
 * the lesson pointer, so a Lesson has to be created before it runs.
 */
#include "instructor.h"

#include "autopilot.h"
#include "certif.h"
#include "inputvars.h"
#include "instrsvc.h"
#include "pelortext.h"
#include "physics.h"
#include "prefs.h"

Instructor* gInstructor = nullptr;
uint8_t wrote_comment = 0;
int instructor_override = 0;
int audinstr_fh = -1;

namespace {

Fixpoint sim_time() { return Fixpoint::from_raw(fix(sim_C_time)); }

}  // namespace

Instructor::Instructor(Fixpoint now, const JudgeView& view) : Judge(view) {
  state_time = now;
  construct();
  lesson = new Lesson(this);
  init(now);
}

Instructor::Instructor(Fixpoint now, const LessonTables& tables, const JudgeView& view) : Judge(view) {
  state_time = now;
  construct();
  lesson = new Lesson(this, tables);
  init(now);
}

Instructor::Instructor() {
  construct();
  lesson = new Lesson(this);
}

Instructor::Instructor(int title_colour, int text_colour)
    : initial_title_colour(title_colour), initial_text_colour(text_colour) {
  construct();
  lesson = new Lesson(this);
}

void Instructor::construct() {
  // The rows keep a pointer to the member, so they see each later lesson change without being
  // told.
  comments.lesson = &lesson_number;
  for (QVec3& p : step_position) p = QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  title = "";
  lesson_number = 0;
  highest_lesson_number = 34;
  // While this is still -2 the destructor does not call end_lesson_comment.
  experience = -2;
  state = 0;
  offer = 0;
  wrote_comment = 0;
  last_speech_state = 0;
  tolerance = 8;
  instructor_services.notepad_create();
  certif_clear_showlist();
  clear_maneuver_memory();
}

Instructor::~Instructor() {
  // Comes before the delete so that the lesson still exists during the closing remark.
  if (experience != -2) end_lesson_comment();
  audinstr_fh = -1;
  delete lesson;
  if (gInstructor == this) gInstructor = nullptr;
}

// Lesson number, experience, offer and lesson scores are kept, which is why the lesson changers
// call load_experience themselves afterwards.
void Instructor::init() {
  title = "";
  clear_maneuver_memory();
  brain.init();
  airspeed = altitude = g = Fixpoint::from_raw(0);
  state = 0;
  last_speech_state = 0;
  comments.init(Fixpoint::from_raw(0), initial_title_colour, initial_text_colour);
  count_at_last_suggestion = -2;
  maneuver_count = 0;
  lesson->instructor = this;
  lesson->init();
}

// The lesson starts at now, and the comment rows, which init sets to time
// 0, are at now again afterwards.
void Instructor::init(Fixpoint now) {
  update_time(now);
  init();
  update_time(now);
}

// The marks -1 and -9999 mean that nothing is recorded yet. step_position is not cleared and keeps
// the places of the attempt before.
void Instructor::clear_maneuver_memory() {
  for (auto& row : choice_memory)
    for (int& c : row) c = -1;
  for (int s = 0; s < LESSON_STEPS; s++) step_error_a[s] = step_error_b[s] = step_error_c[s] = Fixpoint::from_raw(0);
  maneuver_score = -1;
  angle_error = -9999;
  altitude_error = -9999;
  worst_segment = -1;
  worst_segment_error = Fixpoint::from_raw(0);
  step_samples = 0;
}

void Instructor::set_lesson(int n) {
  // -3 becomes 0 and 50 becomes 34, unlike the two steppers below, which wrap from one end to the
  // other.
  lesson_number = n < 0 ? 0 : n > highest_lesson_number ? highest_lesson_number : n;
  init();
  load_experience();
}

void Instructor::increment_lesson() {
  lesson_number = lesson_number >= highest_lesson_number ? 0 : lesson_number + 1;
  init();
  load_experience();
}

void Instructor::decrement_lesson() {
  lesson_number = lesson_number <= 0 ? highest_lesson_number : lesson_number - 1;
  init();
  load_experience();
}

// Script and comment rows each keep their own copy of the time; setting both here keeps them in
// step.
void Instructor::update_time(Fixpoint now) {
  lesson->now = now;
  comments.now = now;
}

// Clearing talk_end and multiline_choice keeps the old state's speech timing and text choice out
// of the new one. Entering the same state again restarts it too.
void Instructor::set_part(int s, Fixpoint t) {
  state = s;
  state_time = t;
  talk_end = Fixpoint::from_raw(0);
  multiline_choice = 0;
}

void Instructor::lesson_title() { title = lesson->title[lesson_number]; }

void Instructor::blah_blah(grs_canvas* canvas, int text, int, int title_c) {
  // The colours are stored even without a canvas, so that a later output uses them.
  comments.text_colour = text;
  comments.title_colour = title_c;
  if (!canvas) return;
  gr_set_canvas(canvas);
  grd_canvas->gc.fcolor = text;
  comments.output(canvas);
  lesson_title();
  // Set again because drawing the rows changes the canvas colour.
  grd_canvas->gc.fcolor = title_c;
  show_font_message(title, 5, 75);
}

void Instructor::blah_blah(grs_canvas* canvas, grs_canvas*, int text, int, int title_c) {
  comments.text_colour = text;
  comments.title_colour = title_c;
  if (!canvas) return;
  gr_set_canvas(canvas);
  grd_canvas->gc.fcolor = text;
}

void Instructor::remember_position(int s, const QVec3& position) {
  if (s >= 0 && s < LESSON_STEPS) step_position[s] = position;
}

void Instructor::multiline(int n) { comments.multiline(n); }

// One remark is kept per row and step, the latest replacing the one before; a step outside the
// table is dropped.
void Instructor::remember(int row, int value) {
  const int s = lesson->step;
  if (row >= 0 && row < Comment_string::rows && s >= 0 && s < LESSON_STEPS) choice_memory[row][s] = value;
}

void Instructor::say(int row, int choice) {
  comments.set_choice(row, choice);
  // Choices 0 and -1 change the display only, so a remark already noted for this step stays in
  // memory.
  if (choice > 0) remember(row, choice);
}

void Instructor::say(int row, int choice, unsigned char good) {
  comments.set_choice(row, choice, good);
  if (choice > 0) remember(row, choice);
}

void Instructor::say(int row, const char* text) {
  comments.set_variable(row, text);
  // Only the number 38 is remembered; the words themselves live in the row's buffer until the next
  // free text.
  remember(row, Comment_string::free_text);
}

void Instructor::say(int row, const char* text, unsigned char good) {
  comments.set_variable(row, text, good);
  remember(row, Comment_string::free_text);
}

void Instructor::say_abort(int) {
  instructor_services.speech_stop();
  instructor_services.speech_play(speech_abort);
  set_part(istate::abort, Fixpoint::from_raw(0));
}

void Instructor::instructor_comment(uint16_t id, Ref text, int n) {
  // Speech and text share one r so that the note matches what is heard: with n of 3, a random 7
  // gives r = 1, hence id + 1 and text + 1. No note is written when the speech does not start.
  const int r = n > 0 ? instructor_rand() % n : 0;
  if (instructor_services.speech_play(uint16_t(id + r))) instructor_services.notepad_write(text ? text + Ref(r) : 0);
}

bool instructor_func(uint16_t, uint32_t, void*) {
  Instructor* in = gInstructor;
  if (!in || crd_incrash) return true;
  if (instructor_services.tape_playing()) {
    instructor_services.stop_playback();
    instructor_services.speech_stop();
    return true;
  }
  // Tested before the offer, since an offer of 0 or 1 would start the demonstration over instead
  // of handing back control.
  if (in->state == istate::demo_height) {
    in->set_part(istate::begin_maneuver, sim_time());
    kill_autopilot();
    return true;
  }
  switch (in->offer) {
    case 0:
    case 1:
      instructor_services.speech_stop();
      in->set_part(istate::demo_start, sim_time());
      break;
    case 2:
      instructor_services.end_flight();
      break;
    default:
      break;
  }
  return true;
}

// The running speech is stopped first, then the crash state is entered; instructor_resume leads
// out of it to the start of an attempt.
void instructor_wreck() {
  if (!gInstructor) return;
  instructor_services.speech_stop();
  instructor_services.speech_play(Instructor::speech_crash);
  gInstructor->set_part(istate::crash, Fixpoint::from_raw(0));
}

void instructor_resume() {
  if (gInstructor) gInstructor->set_part(istate::begin_maneuver, Fixpoint::from_raw(0));
}

void get_lesson_pref(int& page, int& lesson) {
  const uint16_t v = get_pref(Pref::lesson_position);
  page = v >> 8;
  lesson = v & 0xFF;
}

void set_lesson_pref(int page, int lesson) {
  // Page 2 and lesson 5 are stored as 517. Each part keeps only its low eight bits, so a lesson of
  // -1 reads back as 255.
  set_pref_func(Pref::lesson_position, uint16_t((page & 0xFF) << 8 | (lesson & 0xFF)), false);
}
