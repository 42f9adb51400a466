/*
 * Hands the flight loop a static recorder, whose address outlives the installing call.
 */
#include "tapes.h"

#include "ghost.h"

bool TapesRecorder::tow_tape(QVec3& pos, QVec3& vel) { return tow_plane_state(pos, vel); }

void tapes_install() {
  static TapesRecorder recorder;
  set_recorder_seam(&recorder);
}
