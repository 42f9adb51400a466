// The lesson script interpreter: a lesson is a script of at most 64
// steps, each an operation (an opcode) with three parameters, read from
// "lessres.res". Once per judging step, while the instructor teaches, the
// operation of the current step runs: it watches the aircraft, writes
// corrections on the comment rows and decides when the step is done; the
// script goes on when an operation changes the step. Here too are the
// comment routines every step shares: the level check, and the pitch,
// roll, attitude, yaw and speed corrections.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "lessontab.h"
#include "qvec3.h"

class Instructor;
class SuperManeuver;

// The lesson tables, [lesson][step] or [lesson].
struct LessonTables {
  signed char opcode[LESSONS][LESSON_STEPS];
  signed char byte[LESSONS][LESSON_STEPS];
  Fixpoint fixed[LESSONS][LESSON_STEPS];
  int integer[LESSONS][LESSON_STEPS];
  int min_altitude[LESSONS];  // metres above the location's reference height
  int last_step[LESSONS];
  Fixpoint weight[LESSONS][LESSON_STEPS];
  int segment[LESSONS][LESSON_STEPS];  // worst-segment group, -1 none

  LessonTables();  // all zero
};

// "lessres.res": every table a plain array of little-endian 32-bit values,
// lesson-major; the byte tables keep the low byte, the fixed ones are
// 16.16. Resource 656 is not read.
namespace lessres {
constexpr const char* file = "lessres.res";
constexpr Id opcode = 650, integer = 651, fixed = 652, byte = 653, min_altitude = 654, last_step = 655,
             weight = 657, segment = 658;
constexpr uint32_t step_table_bytes = 4 * LESSONS * LESSON_STEPS;  // 8,960
constexpr uint32_t lesson_table_bytes = 4 * LESSONS;               // 140
// Resource 554, item l: the title of lesson l.
constexpr Id titles = 554;
}  // namespace lessres

// Opcodes the interpreter runs itself or that others refer to by number.
enum LessonOp : int {
  OP_NEXT = 0,
  OP_BACK = 1,
  OP_NEW_PATH = 2,
  OP_NEXT_TOO = 3,
  OP_MIN_ALTITUDE = 4,
  OP_LEVEL_GAME = 5,
  OP_LEVEL_GAME_FINISHED = 6,
  OP_HOLD = 33,
  OP_LOOP_FINISHED = 42,
  OP_LOOP_FINISHED_2 = 43,
  OP_LOOP_FINISHED_3 = 44,
  OP_ANGLE_ONLY_FINISHED = 45,
  OP_WAIT = 46,
  OP_SPEECH = 47,
  OP_FEEDBACK = 48,
  OP_HOLD_2 = 49,
  OP_HOLD_3 = 50,
  OP_NOT_DONE = 51,
  OP_DEMO = 52,
  OP_END_FLIGHT = 53,
  OP_COUNT = 54,
};

class Lesson {
 public:
  static constexpr int over = 64;  // the step of a script that is over

  int step = 0;
  int last_spoken_step = -1;
  unsigned char ok = 0;
  unsigned char segment_flag = 0;
  int bank = 0, path_pitch = 0, nose_pitch = 0, heading_change = 0;
  int start_heading = 0, start_altitude = 0;
  int heading_target = 0;
  signed char current_byte = 0;
  int roll_direction = 0;
  int altitude_target = 0, airspeed_target = 0;
  Fixpoint segment_start = Fixpoint::from_raw(0);
  Fixpoint now = Fixpoint::from_raw(0);
  Fixpoint last_remark = Fixpoint::from_raw(0);
  Fixpoint lesson_start = Fixpoint::from_raw(0);
  int rate_direction = 0;
  int abort_code = 0, abort_code_2 = 0;
  Fixpoint reference_curvature = Fixpoint::from_raw(0);
  Fixpoint kept_turn_rate = Fixpoint::from_raw(0);
  Fixpoint kept_roll_rate = Fixpoint::from_raw(0);
  Fixpoint freeze_until = Fixpoint::from_raw(0);
  Instructor* instructor;
  QVec3 segment_start_path, segment_start_up;
  int segment_start_nose_pitch = 0, segment_start_path_pitch = 0;
  int segment_start_heading = 0;
  int segment_start_bank = 0;
  int segment_int = 0;
  int roll_start_bank = 0;
  Fixpoint loop_start_angle = Fixpoint::from_raw(0);
  LessonTables tables;
  const char* title[LESSONS];
  unsigned char result_flag = 0;

  // Reads the tables from "lessres.res" (define_lessons).
  explicit Lesson(Instructor* owner);
  // Takes the tables as given; the titles are still the string file's.
  Lesson(Instructor* owner, const LessonTables& t);
  ~Lesson();
  Lesson(const Lesson&) = delete;
  Lesson& operator=(const Lesson&) = delete;

  void define_lessons();
  void init();
  void general_lesson_init();
  // One judging step of the script: 1 while it goes on, 0 when it is over.
  int teach() { return teach(0); }
  int demo() { return teach(1); }
  int teach(unsigned char demo_flag);
  void new_segment();
  void freeze(Fixpoint t);
  void wait(Fixpoint t);
  void deduct(int n);
  void good(int row, int choice);
  void good(int row, const char* text);
  void bad(int row, int choice);
  void bad(int row, const char* text);
  void say_abort(int reason);
  void arrow(int row, int v);
  void clear();
  void all_comments();

  // Readers.
  int lesson() const;
  int which_lesson() const { return lesson(); }
  int get_tolerance() const;
  int get_speed() const;  // whole knots
  SuperManeuver& get_super() const;
  Fixpoint get_roll_rate() const;
  Fixpoint get_turn_rate() const;
  unsigned char history_full() const;
  Fixpoint curvature() const;
  // The history's newest sample.
  QVec3 current_position() const;
  QVec3 current_derivative() const;
  QVec3 current_acceleration() const;
  QVec3 current_up() const;
  QVec3 current_right() const;
  QVec3 current_forward() const;
  Fixpoint current_roll_2pi() const;
  Fixpoint current_o_pitch_2pi() const;
  int o_pitch_180() const;
  int d_pitch_180() const;
  int roll_180() const;
  void level_set_chk();

  // Shared comment routines; t is the tolerance, angles whole degrees.
  // Each answers the level of its error against t (0: within tolerance).
  int general_pitch_comment(int t, int start, int end);
  int safe_general_pitch_comment(int t, int start, int end);
  int aux_pitch_comment(int t, int e);
  int safe_aux_pitch_comment(int t, int e);
  int knife_edge_pitch_comment(int t, int b);
  int general_roll_comment(int t, int target);
  int general_roll_comment(int t, int start, int end);
  int safe_general_roll_comment(int t, int start, int end);
  int aux_roll_comment(int t, int e);
  int level_roll_comment(int t) { return general_roll_comment(t, 0); }
  int safe_vertical_up_roll_comment(int t, int target, int up_heading);
  int safe_vertical_down_roll_comment(int t, int target, int up_heading);
  int roll_pitch_comment(int t, int target);
  int safe_roll_pitch_comment(int t, int target);
  int roll_o_pitch_comment(int t, int target);
  int vertical_rudder_comment(int t);
  // The level check: true when the wings and the pitch are level.
  bool level_comment();
  // The same and at least the speed (knots, 12 knots' tolerance).
  bool level_comment(int speed);
  int speed_comment(Fixpoint target, Fixpoint tol);
  int minimum_speed_comment(Fixpoint target, Fixpoint tol);
  // Opcode 4, the climb before a figure: 1 once high enough.
  int min_altitude_comment(int min_alt);
  void not_done_comment();

  // The closing steps: level flight out of the figure, scored on the exit
  // heading (I, the heading change the figure should end with) and, for
  // the loops, the height.
  void loop_finished_comment(int heading);
  void angle_only_finished_comment(int heading);
  // The attempt scored: exit-heading error in whole degrees, height error
  // in whole metres.
  void comm_post_mortem(int angle);
  void comm_post_mortem(int angle, int altitude);
  // The level-flight game: hold a drawn heading change, altitude and
  // airspeed for ten seconds; then the finish, always full marks.
  void level_game_comment(Fixpoint reference_height);
  void level_game_finished();

  // The figure routines, one per opcode; I, F (seconds, degrees), F' (its
  // whole part) and S as the script gives them. Those that follow a figure
  // in eighths answer the eighth reached.
  void roll_establish_level_comment(Fixpoint hold);
  void loop_establish_start_level_comment(Fixpoint hold, int speed);
  void loop_start_loop_comment(int eighth, int heading);
  int loop_loop_comment(int eighth, int heading);
  int loop_roll_comment(int heading);
  void general_vertical_up_comment(Fixpoint length, int heading, int flag);
  void general_vertical_down_comment(Fixpoint length, int heading, int flag);
  void dive_for_speed_comment(int speed);
  void general_start_roll_comment(int from, int now_at);
  void general_continue_roll_comment(int unused);
  int general_rolling_comment(int eighth, int pitch, Fixpoint angle);
  void roll_start_roll_comment();
  int roll_roll_comment(int eighth);
  void knife_edge_knife_edge_comment(Fixpoint hold);
  void inverted_inverted_comment(Fixpoint hold);
  void tail_slide_flip(int sink, int heading);
  void hammerhead_hammerhead(int speed, int heading);
  void tail_slide_start_tail_slide(int climb, int heading);
  void tail_slide_plummet(int speed, int heading);
  void half_cuban_follow_line_comment(int pitch, Fixpoint length);
  void half_cuban_start_roll_on_line(int pitch);
  int half_cuban_roll_on_line(int eighth, int pitch);
  void turn_establish_roll_comment(int bank_target);
  void turn_start_turn_comment(int bank_target);
  int turn_turn_comment(int eighth, int bank_target);
  void rt_start_rolling_turn_comment();
  int rt_rolling_turn_comment(int eighth);
  void snap_start_snap_comment(int eighth, int inverted);
  int snap_snap_comment(int eighth, int pitch, int inverted);
  void spin_stall_comment(int inverted);
  void spin_start_spin_comment(int inverted);
  int spin_spin_comment(int eighth, int inverted);
  void spin_recover_comment(int heading);
  void vr_start_roll_comment(int unused);
  int vr_roll_comment(int eighth, int unused);

 private:
  int pitch_row(int t, int e, bool aborts);
  int roll_row(int t, int e, bool aborts);
  int split_pitch(int t, int target, bool aborts);
  void run(int op, int integer, unsigned char demo_flag);
  void audio_instructor_comment(int param);
  int audio_instructor_feedback();
  void lock_titles();
  int eighths(int eighth, Fixpoint angle, bool snap);
  void hold_begins(bool now_ok);
  int angle_of_attack() const;

  bool title_locked[LESSONS] = {};
};

// Steps the script went through in one judging step before it was held
// there (a script whose steps hand on to each other without end).
constexpr int LESSON_STEP_CHANGES = 64;

// The level of an error n against the tolerance t: n div t for n >= 0,
// -((-n - 1) div t) below, so -1..-t give 0 and -t - 1 gives -1.
int error_level(int n, int t);
// An angle in whole degrees brought into -180..179.
int fold_degrees(int a);
