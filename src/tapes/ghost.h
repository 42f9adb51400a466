// The ghost: a second aircraft drawn in the world and moved by a tape, the
// best earlier run of a hoop course flying beside the player or the
// glider's tow plane; and the plain functions through which the flight
// loop and the hoop course drive a deck without knowing which one is in
// use: the ghost deck when there is one (a hoop course), else the flight
// deck.
#pragma once

#include "fixpp.h"
#include "recording.h"

struct _PelorObj;

// The ghost model of aircraft type p is 6815 + p, drawn at 1.5.
constexpr int GHOST_MODEL = 6815;
constexpr fix GHOST_SCALE = 0x18000;

extern _PelorObj* ghost_obj;
extern unsigned char ghost_shown;
// The aircraft whose ghost model is loaded, -1 none.
extern int ghost_model_plane;

// At flight set-up: the ghost's world object, hidden.
void ghost_init();
bool UpdateGhost(_PelorObj* obj);
int RenderGhost(_PelorObj* obj, _PelorObj* other);
// Shows the ghost with aircraft plane's model and plays the chosen deck's
// tape onto it, ghost_disable at its end. False when already shown, or for
// a plane outside 0..4.
bool ghost_enable(int plane);
// Hides the ghost and stops the chosen deck's playback; false when hidden.
bool ghost_disable();
// At the end of a flight: the object and the model go.
void ghost_punt();

// The deck the plain functions act on.
Recording* chosen_deck();
void start_playback(_PelorObj* obj);
void start_playback_with_callback(_PelorObj* obj, TapeCallback callback);
void stop_playback();
void insert_playback_tape(const char* name);
void force_playback_timestamp(Fixpoint t);
void force_recording_timestamp(Fixpoint t);
bool playback_done();
void start_recording();
void stop_recording();
void force_save();
void insert_new_recording_tape(const char* name);
int get_recorded_plane_id();
// On the ghost deck only: its tape turned into incremental mode, lifted
// by z.
void set_hoop_playback_z(int z);

// The glider's tow: the location's tow-plane tape played onto the ghost
// from the clock t. Run before the rope is made. Without a tape that plays
// the glider is released in the first frame (rope deleted).
void start_tow_plane_recording(Fixpoint t);
// At the tow tape's end: the tow plane goes and the glider is released.
unsigned char tow_plane_end_recording_callback();
// The tow plane's place and speed while its tape plays on the flight deck
// (physics units inside its repeat); false otherwise.
bool tow_plane_state(QVec3& position, QVec3& velocity);
