// The flight's teacher: the judge with the comment rows and the lesson
// script it owns, what it remembers of the attempt under way, and how the
// pilot's key and the crash reach it. One instructor exists per flight; the
// flight loop publishes it in gInstructor.
#pragma once

#include <cstdint>
#include <memory>

#include "comstr.h"
#include "judge.h"
#include "lesson.h"

class Instructor : public Judge {
 public:
  static constexpr int speech_abort = 9046, speech_crash = 9047;
  // Resource 555 item 0, shown while an aborted attempt is abandoned.
  static constexpr Ref abort_text = 0x22b0000;

  int initial_title_colour = 0, initial_text_colour = 0;
  Comment_string comments;
  Lesson* lesson = nullptr;
  int choice_memory[Comment_string::rows][LESSON_STEPS];  // -1 none, 38 a free text
  Fixpoint step_error_a[LESSON_STEPS], step_error_b[LESSON_STEPS], step_error_c[LESSON_STEPS];
  int step_samples = 0;
  int last_maneuver_score = 0;
  int maneuver_count = 0;
  int count_at_last_suggestion = -2;
  int tolerance = 8;
  const char* title = "";
  int state = 0;
  Fixpoint state_time = Fixpoint::from_raw(0);
  int multiline_choice = 0;
  int angle_error = -9999, maneuver_score = -1, worst_segment = -1;
  Fixpoint worst_segment_error = Fixpoint::from_raw(0);
  int altitude_error = -9999;
  signed char experience = -2;
  signed char experience_at_start = -2;
  int last_speech_state = 0;  // also the state before every change
  Fixpoint talk_end = Fixpoint::from_raw(0);
  int lesson_score = -1;
  int last_scores[3] = {-1, -1, -1};
  unsigned char offer = 0;
  // Where the aircraft was as each step of the attempt began.
  QVec3 step_position[LESSON_STEPS];

  // The flight's constructor: also init, with the lesson's and the comment
  // rows' time now.
  explicit Instructor(Fixpoint now, const JudgeView& view = flight_model_view());
  // The same over given lesson tables instead of "lessres.res".
  Instructor(Fixpoint now, const LessonTables& tables, const JudgeView& view = flight_model_view());
  // Without init.
  Instructor();
  Instructor(int title_colour, int text_colour);
  virtual ~Instructor();

  void init();
  void init(Fixpoint now);
  void clear_maneuver_memory();
  void set_lesson(int n);
  void increment_lesson();
  void decrement_lesson();
  void update_time(Fixpoint now);
  void set_part(int s, Fixpoint t);
  void lesson_title();
  void blah_blah(grs_canvas* canvas, int text_colour, int unused, int title_colour);
  void blah_blah(grs_canvas* canvas, grs_canvas* other, int text_colour, int unused, int title_colour);
  void remember_position(int step, const QVec3& position);
  void multiline(int n);

  virtual void say(int row, int choice);
  virtual void say(int row, int choice, unsigned char good);
  virtual void say(int row, const char* text);
  virtual void say(int row, const char* text, unsigned char good);
  virtual void say_abort(int reason);

  // Speech id + r with r = rand mod n (n of 0 or less counts as 1); when it
  // starts, text + r on the notepad.
  void instructor_comment(uint16_t id, Ref text, int n);

  // Kept for the lesson's end and scoring.
  void load_experience();
  void end_lesson_comment();

 private:
  void construct();
  void remember(int row, int value);
};

// The flight's instructor; null outside a sortie.
extern Instructor* gInstructor;
// Set when the lesson remark of this flight has been written.
extern uint8_t wrote_comment;
// Stays 0: no override of the award rule.
extern int instructor_override;
extern int audinstr_fh;

// The instructor key: during a playback it only stops the tape; in the
// demonstration-height state it goes back to the start of an attempt and
// releases the autopilot; otherwise by the offer: a demonstration (0, 1),
// the end of the flight (2) or nothing (3). Always handled.
bool instructor_func(uint16_t key, uint32_t context, void* data);
// The crash's start and end.
void instructor_wreck();
void instructor_resume();

// Preference 17: the lesson panel's page << 8 | the next lesson.
void get_lesson_pref(int& page, int& lesson);
void set_lesson_pref(int page, int lesson);
