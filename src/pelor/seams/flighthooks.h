// What a flight asks of the folders above the flight loop: the instructor
// and its judge, the pilot log, the tapes and the post-flight screen. Each
// has a harmless default (a flight without lesson, nothing logged, the tape
// always flying live, "back to the front end" after the flight) until the
// program fills the table (install_game_hooks).
#pragma once

#include <cstdint>

#include "fbocode.h"
#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

class Cokpit;
struct grs_canvas;

// The flight's instructor, which is also its judge. The base teaches
// nothing.
class FlightInstructor {
 public:
  virtual ~FlightInstructor() = default;
  virtual void set_lesson(int /*lesson*/) {}
  // The lesson taught, -1 none.
  virtual int lesson() const { return -1; }
  // The lesson's start altitude in metres over the field.
  virtual int start_altitude() const { return 0; }
  // Once a frame while a lesson runs, after the world and the cockpit's
  // extras are drawn: the flight's state at the frame's simulation time
  // now (16.16 seconds); the judge samples it at its own cadence.
  virtual void frame(int64_t /*now*/, const QVec3& /*position*/, const Matrix33& /*orientation*/, Fixpoint /*dt*/,
                     Cokpit* /*cokpit*/) {}
  // 1 when the flown-path trail is to be cleared.
  virtual int trail_reset() { return 0; }
  // The comment rows are all within bounds (the trail draws green).
  virtual bool comments_all_positive() { return true; }
  // The comment display's arrow mode: 3 and 4 show the guidance arrow.
  virtual int arrow_mode() { return 0; }
  // The guidance arrow's direction from the comment rows, whole degrees.
  virtual void arrow_angles(int& heading, int& pitch, int& bank) { heading = pitch = bank = 0; }
  // After the flight, in the pilot log's scope.
  virtual void end_lesson_comment() {}
  // The aircraft broke up during the lesson, and was rebuilt after it.
  virtual void wreck() {}
  virtual void resume() {}
};

struct FlightHooks {
  // The flight's instructor, built at the flight's start (time 0); the
  // flight owns it. Default: one that teaches nothing.
  FlightInstructor* (*new_instructor)();

  // Pilot log, each inside the log's scope: a flight begins (its number;
  // any old tape of that number goes), ends, the free flight's record gets
  // its crash remark.
  int (*start_flight)(int activity, int plane, int location);
  void (*end_flight)();
  void (*free_flight_remark)(bool crashed);
  // A replacement aircraft after a crash.
  void (*buy_new_plane)(int location, int plane);
  void (*show_new_awards)();
  // The post-flight screen: the player's answer (default: code as given).
  fbocode (*post_mortem)(fbocode answer, int logging);

  // The flight tape: whether the aircraft flies live at now (default:
  // always); the recorder display is to be drawn again.
  int (*tape_snapshot)(int64_t now);
  void (*force_vcr_draw)();
  // The recorder display's mode (1: playing back).
  int (*vcr_mode)();

  // The sortie's recorder, once its aircraft object exists, and after the
  // last flight.
  void (*sortie_tapes_start)();
  void (*sortie_tapes_end)();
  // A flight's decks: a new tape for the flight; for a playback (activity
  // 4) the logged flight's; with demo the location's looping
  // demonstration. And their end with the flight.
  void (*flight_tapes_start)(int location, int plane, int activity, bool demo, int playback_flight);
  void (*flight_tapes_end)();
  // The tow plane's tape from now (the glider's aerotow start).
  void (*tow_plane_start)(int64_t now);
  // The ghost's deck at now, before the aircraft moves.
  void (*ghost_snapshot)(int64_t now);
  // The recorder display on the page being drawn.
  void (*draw_vcr)(grs_canvas* canvas);
};

extern FlightHooks flight_hooks;
void reset_flight_hooks();

// The flight's instructor as the flight loop reaches it while a flight
// runs, else null.
extern FlightInstructor* flight_instructor;
// The lesson of the flight (-1 none).
int flight_lesson();
