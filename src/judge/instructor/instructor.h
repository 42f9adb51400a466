// The flight's teacher: the judge with the comment rows and the lesson
// script it owns, what it remembers of the attempt under way, and how the
// pilot's key and the crash reach it. One instructor exists per flight; the
// flight loop publishes it in gInstructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "comstr.h"
#include "judge.h"
#include "lesson.h"

// The states of the comment machine.
namespace istate {
enum : int {
  start = 0,
  begin_maneuver = 1,
  end_of_maneuver = 2,
  maneuver = 3,
  worst_segment = 5,
  end_of_script = 6,
  abort = 7,
  lesson_intro = 8,
  demo_intro = 10,
  demo_start = 11,
  demo_height = 12,
  demo_flight = 13,
  demo_end = 14,
  demo_wrapup = 15,
  suggest_demo = 16,
  end_check = 17,
  tips = 21,
  easier = 22,
  demo_offer = 23,
  crash = 24,
  too_low = 25,
  special_dates = 26,
  count = 27,
};
}  // namespace istate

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
  // The cockpit's judge-comment canvas the flight draws the rows on (null
  // none), which the worst segment's text is wrapped to.
  grs_canvas* comment_canvas = nullptr;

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

  // Once per judging step of a lesson, at the judged time now: the state
  // machine that greets, offers, tips, runs an attempt of the script,
  // scores it, names its worst part and reacts to crashes, low flying and
  // boredom. A chain of states that finish at once runs in the same step,
  // until a state comes round again.
  void comment(Fixpoint now);

  // --- speech: each talking routine takes the time since the state began
  // and answers 1 while it keeps its state busy.
  // Speech id + r (r = rand mod variants) and text + r on the notepad when
  // the speech starts, on the first call in a state; then busy while it
  // plays and for delay seconds after (a negative delay: not at all).
  int audio_comment(uint16_t id, signed char variants, signed char delay, Fixpoint elapsed, Ref text,
                    unsigned char stop);
  // Speech id + r with r = rand mod n (n of 0 or less counts as 1); when it
  // starts, text + r on the notepad.
  void instructor_comment(uint16_t id, Ref text, int n);
  // One of eleven boredom remarks on the notepad; no speech.
  void boredom_comment();
  int check_special_comment(Fixpoint elapsed);
  int begin_lesson_comment(Fixpoint elapsed);
  int check_easy_comment(Fixpoint elapsed);
  int check_demo_comment(Fixpoint elapsed);
  int tips_comment(Fixpoint elapsed);
  int begin_maneuver_comment(Fixpoint elapsed);
  int do_end_check_comment(Fixpoint elapsed);
  int suggest_demo_maneuver_comment(Fixpoint elapsed);
  int end_demo_maneuver_comment(Fixpoint elapsed);
  // The demonstration flight: the lesson's tape played and the script run
  // over it; busy while the tape plays.
  int begin_recording_demo_maneuver_comment(Fixpoint elapsed);
  // Once an attempt is scored: the wrap-up and the promotion. 1.
  int audio_end_maneuver_comment();
  void play_wrapup(int w, int lesson, int level);

  // --- experience: the pilot log's best score per lesson.
  void load_experience();
  void save_experience();
  bool need_easier_lesson();

  // --- scoring
  void update_averages();
  Fixpoint score_error();
  void score_maneuver(int angle);
  void score_maneuver(int angle, int altitude);
  void score_angle(int a);
  void score_altitude(int m);
  int worst_seg_comment(Fixpoint elapsed);
  // The lesson remark and the awards into the pilot log, once a flight. 0.
  int end_lesson_comment();

 private:
  void construct();
  void remember(int row, int value);
  // The state's work: the next state (itself while it stays).
  int run_state(Fixpoint now);
  bool speaks() const;
  void score_shown();
};

// The flight's instructor; null outside a sortie.
extern Instructor* gInstructor;
// Set when the lesson remark of this flight has been written.
extern uint8_t wrote_comment;
// Stays 0: no override of the award rule.
extern int instructor_override;
extern int audinstr_fh;

// Tips in progress (-1 none) and the general wrap-up said last; they
// outlive the flight.
extern int curr_tip_n;
extern int last_genwrap;
// The special dates: the pilot's birthday (month 22 none), Christmas and
// New Year, each remarked once a program run.
struct SpecialDate {
  int month, day, remark;
  uint8_t unused, said;
};
extern SpecialDate spec_dates[3];
// Today's month 1..12 and day (default: the local date) and the random
// numbers (default: the program's 15-bit generator); tests put their own.
extern void (*instructor_today)(int* month, int* day);
extern int (*instructor_rand)();
// The birthday in a text: month and day, or month 22 and day 0.
void birth_date(const char* text, int* month, int* day);
// Each lesson's level from the first experience entry (-1 none).
void read_instructor_experience(int level[LESSONS]);
// The lesson awards of a certificate group the log holds.
signed char get_completed_lessons(signed char group);
// The line of an error: the perfect text at 0, else the text under or over
// (formats of one number) with the size shown.
void error_line(char* out, size_t size, int error, int shown, const char* perfect, Ref under, Ref over);
// The score-override key of the configuration: every attempt scores 100.
constexpr const char* FULL_MARKS_KEY = "fullmarks";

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
