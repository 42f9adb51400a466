#include "tapeloop.h"

#include "physserv.h"

namespace {

unsigned char smoke_state = 0;

unsigned char smoke() { return smoke_state; }
void set_smoke(unsigned char on) { smoke_state = on; }
int no_lesson() { return -1; }
void no_view_mode(int) {}
void no_head_turn(int) {}
void no_particles(bool) {}
void no_smoke() {}
// The flight model's side of the crash's end: the pieces go, the aircraft
// shows again.
void finish_crash(bool rebuild) { physics_services().finish_crash(rebuild); }

}  // namespace

TapeLoop tape_loop_defaults() {
  return {smoke, set_smoke, no_lesson, no_view_mode, no_head_turn, no_particles, no_smoke, finish_crash};
}

TapeLoop tape_loop = tape_loop_defaults();
