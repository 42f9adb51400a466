// The judging tests' common ground: values written as the tests think of
// them, and a history fed from frames of the judge's view.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "history.h"
#include "judgeview.h"
#include "pathbuild.h"

inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }
inline double dbl(Fixpoint v) { return v.to_double(); }
inline QVec3 V3(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }

// A history reading its velocity and acceleration from the frame it is fed.
struct FedHistory {
  FrameView view;
  AircraftHistory h{view};

  void feed(const JudgeFrame& f) {
    view.frame = f;
    h.stuff(f.position, f.orientation, f.time_step);
  }
  void feed(const std::vector<JudgeFrame>& frames) {
    for (const JudgeFrame& f : frames) feed(f);
  }
};

// A frame at a position, level and facing +x, of the step.
inline JudgeFrame frame_at(const QVec3& position, double step = 0.1) {
  JudgeFrame f;
  f.position = position;
  f.time_step = D(step);
  return f;
}
