// What the flight's keys ask of the modules that sit above the flight loop
// or come later: the recorder's keys and its flight deck, the options
// panel, the instructor's key, the hoop course's run key, the flown-path
// trail and the front end's own keys. Every entry has a harmless default
// (the key does nothing and is not taken; the instructor's key is taken,
// as it always is) until the program fills the table.
#pragma once

#include <cstdint>

#include "hotkey.h"

class World;

struct FlightKeyHooks {
  // The recorder display's keys (hotkey callbacks with the data as bound:
  // record 1 or 0, speed -1 or 1).
  hotkey_callback record_onoff;
  hotkey_callback play_startstop;
  hotkey_callback record_speed;
  hotkey_callback recording_rewind;
  hotkey_callback vcr_eject;

  // The flight deck: its tape to the start, played, stopped; the looping
  // demonstration flag of its tape; a tape inserted for playback by name.
  void (*tape_rewind)();
  void (*tape_play)();
  void (*tape_stop)();
  bool (*tape_demo)();
  void (*set_tape_demo)(bool on);
  void (*tape_insert_playback)(const char* name);

  // The options panel over the world, opened from the view mode; answers
  // whether it opened (the caller rebuilds its view only then).
  bool (*do_panel)(World* world, int mode);
  // The tab the panel opens on and the button it presses at once.
  void (*panel_warp)(int group, int button);

  // The instructor's key during a lesson.
  hotkey_callback instructor_func;
  // The hoop course's key function (data: the action).
  hotkey_callback hoop_keyfunc;
  // Clears the flown-path trail of the flight's wireframe.
  void (*wireframe_reset_trail)(void* wireframe);

  // The front end's hotkeys, registered before every other.
  void (*install_fbo_hotkeys)();
};

extern FlightKeyHooks flight_key_hooks;
void reset_flight_key_hooks();
