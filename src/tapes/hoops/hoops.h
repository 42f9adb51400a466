// Hoop courses: a chain of rings in the sky flown in order against the
// clock. The course in memory (loaded from and saved to its course file),
// the run and its per-frame step, the records of the five best runs, the
// best run's tape as the ghost, the texts on the screen and the notepad,
// the run's log data and the log entry after the flight.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "hoopfile.h"
#include "resets.h"

struct _PelorObj;
struct grs_canvas;

// The course in memory: the count, the pointer array (taken when the
// first hoop is added) and the start state.
struct HoopCourse {
  int16_t count;
  HoopRecord** array;
  MOVRA_hoop_record* start;
  HoopHeaderRest rest;
};

// The run (cleared at each run start).
struct HoopRun {
  int16_t first;   // first hoop of the pass test
  int16_t next;    // next hoop expected
  int16_t missed;  // missed hoops
  Fixpoint start;  // -1 before the clock starts; moved earlier by penalties
  Fixpoint split[HOOP_SPLITS];
  Fixpoint start_copy;  // the pulsing hoops' phase
  uint8_t running;
  int8_t place;  // -1 none
  uint8_t tape_open;
  uint8_t letter;
};

// The run log of a flight.
struct HoopLogData {
  int16_t runs, finished;
  uint8_t aircraft, best_place;
  Fixpoint best_finish;
};

constexpr Fixpoint HOOP_NO_START = Fixpoint::from_int(-1);
constexpr int HOOP_TEXTS = 564, HOOP_NAMES = 565;
constexpr int HOOP_LINE = 128;
constexpr int HOOP_SOUND_MISS = 1220, HOOP_SOUND_PASS = 1238;
constexpr const char* HOOP_RUN_TAPE = "hoopcur.rec";
// Start speeds per aircraft type, physics units a second.
extern const Fixpoint start_speed[5];

extern HoopCourse curHoopC;
extern HoopCourse* hoopCptr;  // null when no course is attached
extern MOVRA_hoop_record hoopHCS;
extern HoopRecords curHoopD;
extern HoopRecords* hoopRec;
extern HoopRun curHoopR;
extern HoopRun* hoopRun;
extern int hoop_current_course;  // -1 none
extern char hoop_file_name[256];  // "" none
extern int hoop_pending;          // penalty seconds not yet applied
extern int hoop_missed_total;
extern Fixpoint hoop_arrow_timer;
extern Fixpoint hoop_crossing;    // how long ago the last crossing was
extern int hoop_last_hit;
extern char hoop_split_line[HOOP_LINE], hoop_penalty_line[HOOP_LINE];
extern uint8_t hoop_message_flag;
extern Fixpoint hoop_message_time;
extern uint8_t hoop_ghost_available;
extern HoopLogData curLogDat;

// The simulation clock the course runs on.
Fixpoint hoop_clock();

// ---- course life
void hoop_startup();
void hoop_reset();
void hoop_shutdown();
void hoop_clearout();
bool hoop_load_course(int course);
bool hoop_load_records(int course);
bool hoop_save_course(int course);
void hoop_save_state();
// "hoopNNN.dat" for the course (three octal digits) into name.
void hoop_fname_munge(char* name, int course);
void hoop_write_records();
// The best-run tape of the course file: its ".dat" replaced by the letter
// ('A' + letter) and ".rec"; "" without a course file.
const char* get_hoop_record_file(int letter);
// A new hoop record at the course's end (its number its index); null when
// the course holds 256 hoops already or has none attached.
HoopRecord* hoop_get_next();
void hoop_delete(int hoop);
HoopRecord* hoop_rec(int hoop);

// ---- the run
void hoop_course_start();
void hoop_course_fin();
void hoop_course_stop();
void hoop_recording_closeshop();
// The frame's step: 0 once the run is over and its tape closed.
int aircraft_hoop_physics(grs_canvas* canvas);
void hoop_physics(_PelorObj* aircraft);
bool _hoop_check(int hoop, _PelorObj* aircraft);
bool _hoop_mcheck(int hoop, _PelorObj* aircraft);
Fixpoint _hoop_pick_a_side(const _PelorObj* hoop, const _PelorObj* at, bool* ok);
void hit_hoop(int hoop);
void hoop_deal(int hoop, int mark);
void hoop_start_the_clock();
void hoop_set_lframe(_PelorObj* aircraft);
Fixpoint hoop_get_rad(int hoop);
int hoop_get_hot_tri(int hoop);
void color_hoops();
void type_hoops();
void hoop_arrow_deal(int how);
void hoop_arrow_mode(bool on);
void hoop_pre_plane();

// ---- texts
// "m:ss.hh", with "h:" in front from an hour on.
void hoop_time_string(Fixpoint t, char* out, int size);
void hoop_notepad_write_text();
void hoop_show_time(grs_canvas* canvas);

// ---- records and the log
int hoop_times_update(Fixpoint finish);
void hoop_log_update(bool clear);
void hoop_log_summary(int group, int index);
// The log summary's two lines from the log data and the course's name.
void hoop_summary_text(int group, int index, char* out, int size);
void set_hoop_pref(int group, int index);
void get_hoop_pref(int& group, int& index);
void get_pilot_name(signed char* out, int length);
// A format that takes exactly %s %d %s %d %s in this order.
bool hoop_format_fits(const char* format);

// ---- the panels' course data
void hoop_get_cdata(char* out, int size, int group, int index);
void hoop_build_name(char* out, int size, int group, int index);
void hoop_current_name(char* out, int size);
// The last run: its finish time, missed hoops, the course's hoop count,
// the filled record entries and the place; 0xFE without a course.
int hoop_get_lfinish(Fixpoint& finish, int& missed, int& hoops, int& entries);
// The summary's result line for the last run: its place; else, finished,
// its time, the hoop count and the missed hoops; else not finished.
void hoop_result_line(char* out, int size);
// The selection panel's space bar: the last course flown (preference 28)
// as a chosen hoop course.
struct fbocode;
fbocode hoop_last_course_code();
struct HoopCourseRow {
  char name[64];
  char pilot[HOOP_NAME];
  char time[16];
  char missed[8];
  char aircraft[32];
  int hoops;  // -1 without a file
};
// The table of a group's 16 courses (-1 empties it); row index of it.
void hoop_setup_grp(int group);
const HoopCourseRow* hoop_get_cinfo(int index);
extern int hoop_table_group;

// The hoop object's render callback.
int RenderAHoop(_PelorObj* obj, _PelorObj* other);
void draw_single_hoop(HoopRecord* rec);
void draw_solid_tetra(fix size, fix d, int colour, bool point);
struct g3s_vector;
void gen_tetra(fix s, fix d, g3s_vector out[4]);
