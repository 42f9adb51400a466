// The judge: once per judged frame of a lesson it adds the aircraft's state
// to the flight-path history, keeps the instrument readings the lessons
// compare against, and lets its brain recognise and score the figure being
// flown. The instructor builds on it.
#pragma once

#include "brain.h"
#include "fixpp.h"
#include "history.h"
#include "judgeview.h"
#include "matrix33.h"
#include "qvec3.h"

class Judge {
 public:
  static constexpr int figure_records = 20;

  Aresti figures[figure_records];
  int lesson_number = 0;
  int highest_lesson_number = 34;
  int current_figure = 0;
  int flag = 1;
  Brain brain;
  AircraftHistory history;
  Fixpoint airspeed = Fixpoint::from_raw(0);  // knots
  Fixpoint altitude = Fixpoint::from_raw(0);  // feet above the field
  Fixpoint g = Fixpoint::from_raw(0);

  // The readings come through the view, which must outlive the judge.
  explicit Judge(const JudgeView& view = flight_model_view());
  Judge(const Judge&) = delete;
  Judge& operator=(const Judge&) = delete;

  const JudgeView& view() const { return history.view(); }

  // One sample; step is the judging step, not the frame's.
  void look(const QVec3& position, const Matrix33& orientation, Fixpoint step);
  void think();
};
