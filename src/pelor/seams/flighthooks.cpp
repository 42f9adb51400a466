/*
 * Fills the flight's hook table with defaults that do nothing or give a neutral answer. The object
 * hooks_at_load runs the reset during static initialisation, so the entries are set before main
 * starts; a later reset drops whatever the program installed.
 */
#include "flighthooks.h"

#include "notepad.h"

namespace {

// The first instructor makes the notepad.
FlightInstructor* plain_instructor() {
  notepad_make();
  return new FlightInstructor;
}
int no_flight(int, int, int) { return 0; }
void nothing() {}
void no_remark(bool) {}
void no_plane(int, int) {}
fbocode same_answer(fbocode a, int) { return a; }
int always_live(int64_t) { return 1; }
int vcr_off() { return 0; }
void no_flight_tapes(int, int, int, bool, int) {}
void no_time(int64_t) {}
void no_canvas(grs_canvas*) {}

}  // namespace

FlightHooks flight_hooks;
FlightInstructor* flight_instructor = nullptr;

void reset_flight_hooks() {
  // Entries go by position, in the order FlightHooks declares them. Several share a signature, so
  // two swapped ones would still compile.
  flight_hooks = FlightHooks{plain_instructor, no_flight, nothing, no_remark, no_plane, nothing,
                             same_answer, always_live, nothing, vcr_off, nothing, nothing,
                             no_flight_tapes, nothing, no_time, no_time, no_canvas};
}

namespace {
struct HooksAtLoad {
  HooksAtLoad() { reset_flight_hooks(); }
} hooks_at_load;
}  // namespace

int flight_lesson() { return flight_instructor ? flight_instructor->lesson() : -1; }
