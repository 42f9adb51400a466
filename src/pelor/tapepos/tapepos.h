// One position sample of a flight tape as the program holds it (the tape's
// 80-byte slot is read and written field by field by the recorder), and the
// interpolation between two samples.
#pragma once

#include "fixpp.h"
#include "qvec3.h"

// The orientation travels as three axes: its second column (the body y
// axis), its first column negated (the nose) and its third column, each in
// world axes.
struct RPosition {
  Fixpoint time;
  QVec3 position;
  QVec3 second;
  QVec3 nose;
  QVec3 third;
  QVec3 velocity;
  Fixpoint elevator;  // offsety
  Fixpoint aileron;   // offsetx
  Fixpoint rudder;    // control_angle
  Fixpoint engine;    // engine speed, or the glider's throttle setting
};

// out := the sample at time t between a and b (beyond them the line goes
// on: the fraction is not clamped, and it saturates when the two times are
// the same). The axes are blended, then made orthonormal again about the
// blended nose.
void weighted_average(const RPosition* a, const RPosition* b, Fixpoint t, RPosition* out);
