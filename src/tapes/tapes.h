// The recorder's side of the flight loop's seam (recorder.h).
#pragma once

#include "recorder.h"

class TapesRecorder : public RecorderSeam {
 public:
  bool tow_tape(QVec3& pos, QVec3& vel) override;
};

// Makes the recorder the one the flight loop reaches.
void tapes_install();
