// The game's hooks into the folders above it: the pilot log and the front
// end, and a flight's into the judge and the pilot log.
#include "credits.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "kampf.h"
#include "phite.h"
#include "flighthooks.h"
#include "flightkeys.h"
#include "flightlesson.h"
#include "instrsvc.h"
#include "flightloop.h"
#include "arrow.h"
#include "notepad.h"
#include "wireframe.h"
#include "particles.h"
#include "recording.h"
#include "tapeflight.h"
#include "tapeloop.h"
#include "tapes.h"
#include "vcr.h"
#include "flightfx.h"
#include "certif.h"
#include "hangars.h"
#include "hoopkeys.h"
#include "inputvars.h"
#include "logrec.h"
#include "opanel.h"
#include "pelorhooks.h"
#include "pilotlog.h"
#include "panels.h"
#include "certscr.h"
#include "helpscr.h"
#include "logdisplay.h"
#include "panel.h"
#include "shelf.h"
#include "hoopanel.h"

namespace {

// The functions in this namespace adapt members, globals and differing argument types to the plain
// function pointers that install_game_hooks stores. Their signatures must match the hook slots.
bool load_log_prefs() { return PilotLog::load_log_prefs(); }
bool create_initial_logfile() { return PilotLog::create_initial_logfile(); }
// The handle lives for this one call, so nothing here holds the default log between calls.
void load_default_log_prefs() {
  DefaultPilotLog log;
  log->load_prefs();
}
void save_current_log() { PilotLog::save_current_log(); }
int32_t crashes() { return crash_count; }
int start_flight(int activity, int plane, int where) { return pilotlog_start_flight(activity, plane, where); }
void end_flight() { pilotlog_end_flight(); }
// Flights are timed by the simulation's clock, which each flight starts at 0.
GameTime flight_sim_clock() { return GameTime(sim_C_time); }
// The free flight's record: a crash adds its remark to the comment.
void free_flight_remark(bool crashed) {
  // A flight without a crash leaves the log alone; it isn't even opened.
  if (!crashed) return;
  DefaultPilotLog log;
  FlightRecord f{};
  // Without a current record there is nothing to amend, and f, still only zeroed here, must not be
  // written over the log.
  if (!log->read_current(f)) return;
  // The remark goes into the local copy, bounded by the size of the comment field. It reaches the
  // log only through the write_current that follows.
  add_insult(f.comment, int(sizeof f.comment), -1, -1);
  log->write_current(f);
}
fbocode post_flight_logbook(fbocode answer, int logging) { return PilotLogDisplay_post_mortem(answer, logging != 0); }
// The lookup works on copies in w and p, so the caller's where and which change only when the
// result is true. On false they keep the values they came with.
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
// The value is stored as given, not reduced to 0 or 1, so smoke_switch hands back the same byte
// and a recorded state survives the round trip.
void set_smoke_switch(unsigned char on) { smoke_onoff = on; }
void set_view_mode(int mode) { SetPelorMode(&gModeData, mode); }
void head_turn(int look) { hkey_look = look; }
// The global is a disable flag, so the sense is turned round: on stores 0, off stores 1.
void particles_on(bool on) { global_particlesys_disable = on ? 0 : 1; }
// What the instructor asks of the flight.
void end_flight_now() { mainloop_dun_func(0, 0, nullptr); }
void make_notepad() { notepad_make(); }
// A zero Ref or a missing notepad makes this a quiet no-op, so a lesson may write without asking
// first whether the notepad is there.
void write_notepad(Ref text) {
  if (instruct_npad && text) instruct_npad->write(text);
}
void notepad_text(const char* text) { notepad_write_text(text); }
bool notepad_up() { return fs_notepad_up(); }
void arrows_on(int mode) { arrow_enable(uint8_t(mode)); }
void arrows_off() { arrow_disable(); }
// Besides emptying the trail this sets its span to 300 again, as a fixed-point value, so a span
// changed since the last restart does not carry over. Without a wireframe nothing happens.
void restart_trail() {
  if (!gModeData.wireframe) return;
  gModeData.wireframe->trail.clear();
  gModeData.wireframe->trail.span = Fixpoint::from_int(300);
}
// Status 1 alone counts as playing; any other status, or no recording object at all, gives false.
bool tape_playing() { return recording && recording->get_playback_status() == 1; }
void stop_playback() {
  if (recording) recording->stop();
}
bool flight_going() { return keep_going != 0; }
// The lesson's demonstration, played onto the aircraft; without its tape
// the deck stops at once.
void demo_load(int lesson) {
  if (recording) recording->load(lesson);
}
void demo_incremental_off() {
  if (recording) recording->incremental_off();
}
void demo_play() {
  if (recording) recording->play();
}

// The particle system exists only at times, so a null smoke is passed over.
void clear_smoke() {
  if (smoke) particlesys_clear(smoke);
}

}  // namespace

// Everything here is assignment of pointers or a call to another installer, so it has to run
// before anything calls through these tables. Running it again stores the same pointers in the
// slots assigned here.
void install_game_hooks() {
  pelor_hooks.load_log_prefs = load_log_prefs;
  pelor_hooks.create_initial_logfile = create_initial_logfile;
  pelor_hooks.load_default_log_prefs = load_default_log_prefs;
  pelor_hooks.save_current_log = save_current_log;
  pelor_hooks.crash_count = crashes;
  pelor_hooks.fbo = fbo;
  pelor_hooks.fbo_close = fbo_close;
  pelor_hooks.draw_extra_banner = draw_extra_banner;
  install_panels();
  panel_front_end.fbo_loopmode = fbo_loopmode;
  // The panels get the address of fbo_where, not its value, so they see later changes of the
  // location without a new call.
  panel_front_end.location = &fbo_where;
  flight_key_hooks.install_fbo_hotkeys = install_fbo_hotkeys;
  // The recorder's keys in a flight.
  flight_key_hooks.record_onoff = record_onoff;
  flight_key_hooks.play_startstop = play_startstop;
  flight_key_hooks.record_speed = record_speed;
  flight_key_hooks.recording_rewind = recording_rewind;
  flight_key_hooks.vcr_eject = vcr_eject;
  opanel_install_hooks();
  flight_hooks.new_instructor = new_flight_lesson;
  flight_hooks.start_flight = start_flight;
  flight_hooks.end_flight = end_flight;
  // This is a static member of PilotLog rather than a slot in a table, so one assignment serves
  // every log object.
  PilotLog::sim_clock = flight_sim_clock;
  flight_hooks.free_flight_remark = free_flight_remark;
  flight_hooks.buy_new_plane = buy_new_plane;
  flight_hooks.show_new_awards = show_new_awards;
  flight_hooks.post_mortem = post_flight_logbook;
  fbo_hooks.shelf_panel_go = shelf_panel_go;
  fbo_hooks.PilotLogDisplay_go = PilotLogDisplay_go;
  do_help_screen_hook = do_help_screen;
  // Callers of this slot can rely on where and which being untouched when it returns false; see
  // tape_of_flight.
  pelor_hooks.get_where_which_from_recording = tape_of_flight;
  instructor_services.notepad_create = make_notepad;
  instructor_services.notepad_write = write_notepad;
  instructor_services.trail_restart = restart_trail;
  instructor_services.notepad_text = notepad_text;
  instructor_services.notepad_up = notepad_up;
  instructor_services.notepad_width = notepad_width;
  instructor_services.arrow_enable = arrows_on;
  instructor_services.arrow_disable = arrows_off;
  // Not the same as flight_hooks.end_flight: this one calls mainloop_dun_func to end the flight
  // itself, while the other goes to pilotlog_end_flight and concerns the log.
  instructor_services.end_flight = end_flight_now;
  instructor_services.tape_playing = tape_playing;
  instructor_services.stop_playback = stop_playback;
  instructor_services.flight_going = flight_going;
  instructor_services.demo_load = demo_load;
  instructor_services.demo_incremental_off = demo_incremental_off;
  instructor_services.demo_play = demo_play;
  tapes_install();
  tapes_install_flight_hooks();
  hoops_install();
  // Fills hack_funcs slots 0 and 2 and the hoop_panels table with the course panels' functions.
  install_hoop_panels();
  tape_loop.smoke = smoke_switch;
  tape_loop.set_smoke = set_smoke_switch;
  tape_loop.lesson = flight_lesson;
  tape_loop.set_view_mode = set_view_mode;
  tape_loop.head_turn = head_turn;
  // The slot takes true for particles shown, though the global behind it is a disable flag.
  tape_loop.particles = particles_on;
  tape_loop.clear_smoke = clear_smoke;
  fbo_hooks.credits_go = credits_go;
  fbo_hooks.flugenkampf = flugenkampf;
  fbo_hooks.kampf_recording = kampf_recording;
  fbo_hooks.flugenstring = flugenstring;
  fbo_hooks.kampf_waiting = kampf_is_waiting;
  fbo_hooks.flugenkampf_start = flugenkampf_start;
  fbo_hooks.flugenkampf_stop = flugenkampf_stop;
  fbo_hooks.flugenkampf_next = flugenkampf_next;
  fbo_hooks.flugenkampf_hkey = flugenkampf_hkey;
  fbo_hooks.phite_prepare = phite_prepare;
  fbo_hooks.phite_tick = phite_tick;
  fbo_hooks.phite_over = phite_over;
  fbo_hooks.phite_hotkey = phite_hotkey;
}
