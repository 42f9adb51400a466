// What the game's top level asks of the folders above it: the pilot log,
// the front end and the tapes. Each routine has a harmless default until
// the program fills the table (install_game_hooks, before GameMain).
#pragma once

#include <cstdint>

#include "fbocode.h"

struct PelorHooks {
  // Pilot log. Start-up: true when the current pilot's saved log exists
  // and its preferences were applied (default: false).
  bool (*load_log_prefs)();
  // True when the current pilot had no saved log, one being made now
  // (default: false).
  bool (*create_initial_logfile)();
  // The preferences of the log in use, or of the working copy opened for
  // the call (default: nothing).
  void (*load_default_log_prefs)();
  // The working copy replaces the current pilot's saved log (default:
  // nothing).
  void (*save_current_log)();
  // Aircraft replaced after crashes in this run (default: 0).
  int32_t (*crash_count)();

  // Front end. A visit at a location; answers the player's choice
  // (default: leave the game).
  fbocode (*fbo)(int location);
  // Closes the location file (default: nothing).
  void (*fbo_close)();
  // The options panel's start-up (default: nothing).
  void (*panel_startup)();
  // A farewell picture, shown until a key or click (default: nothing).
  void (*draw_extra_banner)(int picture);

  // Tapes: the location and aircraft of a logged flight's tape; false,
  // both unchanged, when it has none (default: false).
  bool (*get_where_which_from_recording)(int flight, int* where, int* which);
};

extern PelorHooks pelor_hooks;
// Back to the defaults (tests).
void reset_pelor_hooks();

// Fills pelor_hooks with the routines of the folders above; defined by the
// program, which links them, and called by its main.
void install_game_hooks();
// The process's entry once the hooks are filled: the shell's entry with the
// command line's words after the program's name; answers the exit code.
int pelor_program(int argc, char** argv);
