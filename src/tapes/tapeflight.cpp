/*
 * Connects the recorder to the flight loop by filling its hook table with small adapters. A flight
 * start replaces the deck, a flight end deletes both decks and clears their pointers, and the
 * snapshot adapters test those pointers, so they may be called between flights.
 */
#include "tapeflight.h"

#include "fixpp.h"
#include "flighthooks.h"
#include "ghost.h"
#include "recording.h"
#include "vcr.h"

namespace {

Fixpoint at(int64_t t) { return Fixpoint::from_raw(fix(t)); }

void sortie_start() { ghost_init(); }

void sortie_end() {
  shutdown_vcr();
  ghost_punt();
}

void flight_start(int location, int plane, int activity, bool demo, int playback_flight) {
  delete recording;
  recording = new Recording(Fixpoint::from_raw(0), 20000, location, plane);
  GhostRecording = nullptr;
  // Must come before vcr_play: it resets the play lamp to unlit, and the toggle that ends vcr_play
  // would otherwise find a lamp left lit by an earlier replay and pause.
  init_vcr();
  if (activity == 4) vcr_play(playback_flight);
  if (demo) play_demo_tape(*recording, location);
}

void flight_end() {
  ghost_disable();
  delete recording;
  recording = nullptr;
  delete GhostRecording;
  GhostRecording = nullptr;
}

int snapshot(int64_t now) { return recording ? recording->snapshot(at(now)) : 1; }

void ghost_snapshot(int64_t now) {
  if (GhostRecording) GhostRecording->snapshot(at(now));
}

void tow_start(int64_t now) { start_tow_plane_recording(at(now)); }

int mode() { return vcr_mode; }

}  // namespace

void tapes_install_flight_hooks() {
  flight_hooks.sortie_tapes_start = sortie_start;
  flight_hooks.sortie_tapes_end = sortie_end;
  flight_hooks.flight_tapes_start = flight_start;
  flight_hooks.flight_tapes_end = flight_end;
  flight_hooks.tape_snapshot = snapshot;
  flight_hooks.ghost_snapshot = ghost_snapshot;
  flight_hooks.tow_plane_start = tow_start;
  flight_hooks.force_vcr_draw = force_vcr_draw;
  flight_hooks.vcr_mode = mode;
  flight_hooks.draw_vcr = draw_vcr;
}
