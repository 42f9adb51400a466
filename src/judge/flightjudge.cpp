/*
 * Clamps the chosen lesson and feeds each frame to the cadence; judging starts once a lesson is
 * set, since lesson_ begins at -1.
 */
#include "flightjudge.h"

#include <algorithm>

void FlightJudge::set_lesson(int lesson) {
  lesson_ = std::max(0, std::min(lesson, judge.highest_lesson_number));
  judge.lesson_number = lesson_;
}

void FlightJudge::frame(int64_t now, const QVec3& position, const Matrix33& orientation, Fixpoint, Cokpit*) {
  if (cadence.frame(now, flight_model_frame(position, orientation), lesson_ >= 0)) steps++;
}

FlightInstructor* new_flight_judge() { return new FlightJudge; }
