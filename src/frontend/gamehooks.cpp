// The game's hooks into the folders above it: the pilot log and the front
// end, and a flight's into the judge and the pilot log.
#include "fbomain.h"
#include "flighthooks.h"
#include "flightkeys.h"
#include "flightlesson.h"
#include "instrsvc.h"
#include "flightloop.h"
#include "particles.h"
#include "recording.h"
#include "tapeflight.h"
#include "tapeloop.h"
#include "tapes.h"
#include "flightfx.h"
#include "hangars.h"
#include "pelorhooks.h"
#include "pilotlog.h"

namespace {

bool load_log_prefs() { return PilotLog::load_log_prefs(); }
bool create_initial_logfile() { return PilotLog::create_initial_logfile(); }
void load_default_log_prefs() {
  DefaultPilotLog log;
  log->load_prefs();
}
void save_current_log() { PilotLog::save_current_log(); }
int32_t crashes() { return crash_count; }
int start_flight(int activity, int plane, int where) { return pilotlog_start_flight(activity, plane, where); }
void end_flight() { pilotlog_end_flight(); }
bool tape_of_flight(int flight, int* where, int* which) {
  int w = *where, p = *which;
  if (!get_where_which_from_recording(PilotLog::get_default_lognum(), flight, w, p)) return false;
  *where = w;
  *which = p;
  return true;
}

// What the recorder sets in the flight: the smoke, the view, the snap
// view, the particles.
unsigned char smoke_switch() { return uint8_t(smoke_onoff); }
void set_smoke_switch(unsigned char on) { smoke_onoff = on; }
void set_view_mode(int mode) { SetPelorMode(&gModeData, mode); }
void head_turn(int look) { hkey_look = look; }
void particles_on(bool on) { global_particlesys_disable = on ? 0 : 1; }
// What the instructor asks of the flight.
void end_flight_now() { mainloop_dun_func(0, 0, nullptr); }
bool tape_playing() { return recording && recording->get_playback_status() == 1; }
void stop_playback() {
  if (recording) recording->stop();
}

void clear_smoke() {
  if (smoke) particlesys_clear(smoke);
}

}  // namespace

void install_game_hooks() {
  pelor_hooks.load_log_prefs = load_log_prefs;
  pelor_hooks.create_initial_logfile = create_initial_logfile;
  pelor_hooks.load_default_log_prefs = load_default_log_prefs;
  pelor_hooks.save_current_log = save_current_log;
  pelor_hooks.crash_count = crashes;
  pelor_hooks.fbo = fbo;
  pelor_hooks.fbo_close = fbo_close;
  pelor_hooks.draw_extra_banner = draw_extra_banner;
  flight_key_hooks.install_fbo_hotkeys = install_fbo_hotkeys;
  flight_hooks.new_instructor = new_flight_lesson;
  flight_hooks.start_flight = start_flight;
  flight_hooks.end_flight = end_flight;
  flight_hooks.buy_new_plane = buy_new_plane;
  pelor_hooks.get_where_which_from_recording = tape_of_flight;
  instructor_services.end_flight = end_flight_now;
  instructor_services.tape_playing = tape_playing;
  instructor_services.stop_playback = stop_playback;
  tapes_install();
  tapes_install_flight_hooks();
  tape_loop.smoke = smoke_switch;
  tape_loop.set_smoke = set_smoke_switch;
  tape_loop.lesson = flight_lesson;
  tape_loop.set_view_mode = set_view_mode;
  tape_loop.head_turn = head_turn;
  tape_loop.particles = particles_on;
  tape_loop.clear_smoke = clear_smoke;
}
