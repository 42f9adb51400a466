// What the flight loop and its services ask of the flight recorder (the
// tapes, the ghost and the tow plane), which sits above them. The recorder
// installs its own when the program starts; until then the answers are
// those of a flight without tapes.
#pragma once

#include "qvec3.h"

class RecorderSeam {
 public:
  virtual ~RecorderSeam() = default;
  // The tow plane's position and velocity (physics units inside its
  // repeat) while its tape plays; false otherwise. The rope pulls the
  // glider toward it.
  virtual bool tow_tape(QVec3& /*pos*/, QVec3& /*vel*/) { return false; }
};

RecorderSeam& recorder_seam();
// Installs s (null: no recorder); answers the previous one.
RecorderSeam* set_recorder_seam(RecorderSeam* s);
