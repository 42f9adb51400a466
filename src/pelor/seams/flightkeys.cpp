/*
 * Gives the hooks behind the flight's keys their defaults, once during static initialisation
 * through key_hooks_at_load and again whenever the reset is called, which discards the installed
 * entries.
 */
#include "flightkeys.h"

namespace {

bool not_taken(uint16_t, uint32_t, void*) { return false; }
bool taken(uint16_t, uint32_t, void*) { return true; }
void nothing() {}
bool no_demo() { return false; }
void no_flag(bool) {}
void no_tape(const char*) {}
bool no_panel(World*, int) { return false; }
void no_warp(int, int) {}
void no_trail(void*) {}

}  // namespace

FlightKeyHooks flight_key_hooks;

void reset_flight_key_hooks() {
  // Entries are assigned by name, so a new member of FlightKeyHooks needs its own line here;
  // without one it starts out null.
  FlightKeyHooks& h = flight_key_hooks;
  h.record_onoff = h.play_startstop = h.record_speed = h.recording_rewind = h.vcr_eject = not_taken;
  h.tape_rewind = h.tape_play = h.tape_stop = nothing;
  h.tape_demo = no_demo;
  h.set_tape_demo = no_flag;
  h.tape_insert_playback = no_tape;
  h.do_panel = no_panel;
  h.panel_warp = no_warp;
  h.instructor_func = taken;
  h.hoop_keyfunc = not_taken;
  h.wireframe_reset_trail = no_trail;
  h.install_fbo_hotkeys = nothing;
}

namespace {
struct KeyHooksAtLoad {
  KeyHooksAtLoad() { reset_flight_key_hooks(); }
} key_hooks_at_load;
}  // namespace
