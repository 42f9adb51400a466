// What a flight asks of the hoop courses: the course of a hoop flight, its
// run step each frame, the summary after a run and the log entry after the
// flight. Until the courses fill the table a hoop flight flies as a free
// flight without a course.
#pragma once

#include "fbocode.h"

struct grs_canvas;

struct HoopHooks {
  // Sortie start and end: the empty course attached, then detached.
  void (*startup)();
  void (*shutdown)();
  // A hoop flight's course: loaded, its ghost deck made and its first run
  // started; false (no course) when the course cannot be loaded.
  bool (*flight_start)(int course, int location, int plane);
  // The run step of a frame with the main window's canvas for its texts:
  // 0 when the run is over (stopped or finished, its tape closed).
  int (*frame)(grs_canvas* canvas);
  // The summary after a run: 0 fly on (the run restarted), 1 a new flight
  // (code may name another course), 2 leave.
  int (*summary)(fbocode& code);
  // After the flight, in the pilot log's scope: the flight's entry.
  void (*log_summary)(int group, int index);
};

extern HoopHooks hoop_hooks;
void reset_hoop_hooks();
