// The game's hooks into the folders above it: the pilot log and the front
// end, and a flight's into the judge and the pilot log.
#include "fbostandin.h"
#include "flighthooks.h"
#include "flightjudge.h"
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

}  // namespace

void install_game_hooks() {
  pelor_hooks.load_log_prefs = load_log_prefs;
  pelor_hooks.create_initial_logfile = create_initial_logfile;
  pelor_hooks.load_default_log_prefs = load_default_log_prefs;
  pelor_hooks.save_current_log = save_current_log;
  pelor_hooks.crash_count = crashes;
  pelor_hooks.fbo = fbo;
  flight_hooks.new_instructor = new_flight_judge;
  flight_hooks.start_flight = start_flight;
  flight_hooks.end_flight = end_flight;
  flight_hooks.buy_new_plane = buy_new_plane;
}
