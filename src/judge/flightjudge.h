// The flight's judge as the flight loop sees it: each frame it is handed
// the flight's state at the frame's simulation time and judges at the fixed
// cadence, the flight model's readings held with the state.
#pragma once

#include <cstdint>

#include "cadence.h"
#include "flighthooks.h"
#include "judge.h"

class FlightJudge : public FlightInstructor {
 public:
  Judge judge;
  JudgeCadence cadence{judge};
  // Judging steps taken.
  int steps = 0;

  void set_lesson(int lesson) override;
  int lesson() const override { return lesson_; }
  void frame(int64_t now, const QVec3& position, const Matrix33& orientation, Fixpoint dt, Cokpit* cokpit) override;

 private:
  int lesson_ = -1;
};

// A new judge for the flight hooks.
FlightInstructor* new_flight_judge();
