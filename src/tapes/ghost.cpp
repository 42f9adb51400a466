/*
 * Shows a recorded flight as a ghost aircraft and passes tape commands to a deck. ghost_init
 * creates the world object, ghost_enable loads a plane's model and plays the tape on that object,
 * and ghost_disable stops and hides it, also as the callback handed to the deck. Deck calls go to
 * GhostRecording if there is one, else to recording, and do nothing without either;
 * set_hoop_playback_z has no such fallback. The tow-plane functions put their tape into recording
 * and tie its end to the release of the rope.
 */
#include "ghost.h"

#include <cstdio>

#include "3d.h"
#include "dbg.h"
#include "models.h"
#include "pelorobjs.h"
#include "tow.h"

_PelorObj* ghost_obj = nullptr;
unsigned char ghost_shown = 0;
// The plane whose model is loaded, -1 for none. It outlives ghost_disable, so showing the same
// plane again skips the load.
int ghost_model_plane = -1;

namespace {

constexpr Fixpoint GHOST_SIZE = Fixpoint::from_raw(0x40000);
// The object's visibility: drawn and updated (the second flag byte's 0xC0).
constexpr uint16_t GHOST_VISIBLE = OBJ_DRAWABLE | OBJ_UPDATABLE;

unsigned char ghost_disable_callback() { return ghost_disable() ? 1 : 0; }

}  // namespace

void ghost_init() {
  ghost_obj = CreateObj(nullptr, nullptr, GHOST_SIZE, nullptr, GHOST_VISIBLE, UpdateGhost, RenderGhost);
}

bool UpdateGhost(_PelorObj*) { return true; }

int RenderGhost(_PelorObj* obj, _PelorObj*) {
  // ghost_init creates the object already drawable, so this test keeps it unseen until
  // ghost_enable has run.
  if (!ghost_shown || ghost_model_plane < 0) return 0;
  QVec3 pos;
  GetObjPos(obj, pos);
  const g3s_vector p = {pos.x.raw(), pos.y.raw(), pos.z.raw()};
  const Matrix33& o = obj->orientation;
  const g3s_matrix m = {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
                        o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
  if (!g3_start_object_matrix(&p, &m)) return 0;
  model_draw(GHOST_MODEL + ghost_model_plane, GHOST_SCALE);
  g3_end_object();
  return 0;
}

bool ghost_enable(int plane) {
  // A second enable is refused until ghost_disable; the range test also turns away the -1 that
  // get_recorded_plane_id gives without a deck.
  if (ghost_shown || plane < 0 || plane >= TAPE_PLANES) return false;
  ghost_shown = 1;
  if (plane != ghost_model_plane) {
    if (ghost_model_plane >= 0) model_unload(GHOST_MODEL + ghost_model_plane);
    model_load(GHOST_MODEL + plane);
    ghost_model_plane = plane;
  }
  start_playback_with_callback(ghost_obj, ghost_disable_callback);
  if (ghost_obj) ghost_obj->flags |= GHOST_VISIBLE;
  return true;
}

bool ghost_disable() {
  if (!ghost_shown) return false;
  // Cleared before the deck is stopped: should the stop raise the callback, the nested
  // ghost_disable finds nothing shown and returns at once.
  ghost_shown = 0;
  stop_playback();
  if (ghost_obj) ghost_obj->flags &= uint16_t(~GHOST_VISIBLE);
  return true;
}

void ghost_punt() {
  if (ghost_obj) DeleteObj(ghost_obj);
  ghost_obj = nullptr;
  if (ghost_model_plane >= 0) model_unload(GHOST_MODEL + ghost_model_plane);
  ghost_model_plane = -1;
}

// ---------------------------------------------------------------- the decks

Recording* chosen_deck() { return GhostRecording ? GhostRecording : recording; }

void start_playback(_PelorObj* obj) {
  if (Recording* d = chosen_deck()) d->play(obj);
}

void start_playback_with_callback(_PelorObj* obj, TapeCallback callback) {
  if (Recording* d = chosen_deck()) d->play(obj, callback);
}

void stop_playback() {
  if (Recording* d = chosen_deck()) d->stop();
}

void insert_playback_tape(const char* name) {
  if (Recording* d = chosen_deck()) d->set_playback_tape(name);
}

void force_playback_timestamp(Fixpoint t) {
  if (Recording* d = chosen_deck()) {
    d->set_playback_time(t);
    d->set_speed(Fixpoint::from_int(1));
  }
}

void force_recording_timestamp(Fixpoint t) {
  if (Recording* d = chosen_deck()) {
    d->set_recording_time(t);
    d->set_speed(Fixpoint::from_int(1));
  }
}

bool playback_done() {
  Recording* d = chosen_deck();
  // No deck counts as done, so a caller waiting for the end is not held up.
  return !d || d->get_playback_status() == TAPE_STOPPED;
}

void start_recording() {
  if (Recording* d = chosen_deck()) d->start_recording();
}

void stop_recording() {
  if (Recording* d = chosen_deck()) d->stop_recording();
}

void force_save() {
  if (Recording* d = chosen_deck()) d->eject_tapes();
}

void insert_new_recording_tape(const char* name) {
  if (Recording* d = chosen_deck()) d->set_recording_tape(name);
}

int get_recorded_plane_id() {
  Recording* d = chosen_deck();
  return d ? d->get_playback_plane() : -1;
}

void set_hoop_playback_z(int z) {
  if (!GhostRecording) return;
  GhostRecording->set_incremental(Fixpoint::from_raw(0), QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0),
                                                              Fixpoint::from_raw(0)),
                                  QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_int(z)));
}

// ---------------------------------------------------------------- tow plane

void start_tow_plane_recording(Fixpoint t) {
  // A ghost still showing would make the ghost_enable below refuse, so it is put away first.
  ghost_disable();
  if (!recording) return;
  char name[TAPE_NAME_MAX];
  snprintf(name, sizeof name, "towplane.%d", recording->place());
  recording->set_playback_tape(name);
  ghost_enable(get_recorded_plane_id());
  // Set after ghost_enable, which hands over ghost_disable_callback: the end of the tow tape must
  // also drop the rope.
  recording->set_callback(tow_plane_end_recording_callback);
  recording->snapshot(t);
  // A refused ghost_enable leaves ghost_shown at 0, so a bad plane number and a tape that did not
  // start both lead to the release below.
  if (ghost_shown && recording->get_playback_status() == TAPE_PLAYING) return;
  // No tow plane flies: nothing holds the glider, so the rope the flight
  // set-up makes next goes again in the first frame.
  DbgWarning("No tow-plane tape plays from %s: the glider is released\n", name);
  ghost_disable();
  recording->owe_callback(tow_plane_end_recording_callback);
}

unsigned char tow_plane_end_recording_callback() {
  ghost_disable();
  DeleteRope();
  return 1;
}

bool tow_plane_state(QVec3& position, QVec3& velocity) {
  // Both outputs stay untouched on false. The object test makes sure that the deck is playing onto
  // the ghost and not some other object.
  if (!recording || !ghost_shown || !ghost_obj || recording->get_playback_status() != TAPE_PLAYING ||
      recording->played_object() != ghost_obj)
    return false;
  position = recording->played_position();
  velocity = recording->played_velocity();
  return true;
}
