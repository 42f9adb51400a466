// The game's hooks into the folders above it: the pilot log and the front
// end.
#include "fbostandin.h"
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

}  // namespace

void install_game_hooks() {
  pelor_hooks.load_log_prefs = load_log_prefs;
  pelor_hooks.create_initial_logfile = create_initial_logfile;
  pelor_hooks.load_default_log_prefs = load_default_log_prefs;
  pelor_hooks.save_current_log = save_current_log;
  pelor_hooks.crash_count = crashes;
  pelor_hooks.fbo = fbo;
}
