// The flight loop's services to the instructor. The instructor sits above
// the flight loop and cannot be named by it, so it reaches the flight's
// notepad, trail, end and tapes through this table, which the flight loop
// fills when it builds them. Every entry has a harmless default: nothing
// is written or drawn, no tape plays, the flight goes on; speech is the
// game's own instructor speech.
#pragma once

#include <cstdint>

#include "res.h"

struct InstructorServices {
  // Makes the instructor's notepad when the program has none yet (default:
  // nothing).
  void (*notepad_create)();
  // Writes the text of a reference (string resource << 16 | item) on the
  // notepad; a reference of 0 is ignored (default: nothing).
  void (*notepad_write)(Ref text);
  // Starts the judge's flown-path trail again: clears it and sets its
  // third field, 100.0 after construction, to 300.0 (default: nothing).
  void (*trail_restart)();
  // Ends the flight as the end-flight operation does with no key, no
  // context and no quit request (default: nothing).
  void (*end_flight)();
  // True while a tape is being played back (playback status 1) (default:
  // false).
  bool (*tape_playing)();
  // Stops the tape being played back (default: nothing).
  void (*stop_playback)();
  // The location's reference height in whole metres (default: the loaded
  // world's, the fourth word of its thirteenth place; 0 without a world).
  int (*reference_height)();
  // Instructor speech: start a speech (false only while another plays),
  // stop it, and whether one still plays (default: the game's audio).
  bool (*speech_play)(uint16_t id);
  void (*speech_stop)();
  bool (*speech_talking)();
  // Writes a text on the notepad, as notepad_write_text does; a null text
  // is ignored (default: nothing).
  void (*notepad_text)(const char* text);
  // The notepad shows over the full-screen views, and its width in pixels
  // (default: no, 0).
  bool (*notepad_up)();
  int (*notepad_width)();
  // The guidance arrow shown in a mode (1, 2), and hidden (default:
  // nothing).
  void (*arrow_enable)(int mode);
  void (*arrow_disable)();
  // False once the flight is ending (default: it goes on).
  bool (*flight_going)();
  // The lesson's demonstration tape into the flight's deck (Recording::load
  // by lesson), its incremental playback turned off, and played onto the
  // aircraft (default: no tape, so nothing plays).
  void (*demo_load)(int lesson);
  void (*demo_incremental_off)();
  void (*demo_play)();
};

extern InstructorServices instructor_services;
// Back to the defaults.
void reset_instructor_services();
