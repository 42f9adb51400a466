// The flight's instructor as the flight loop reaches it: the instructor
// (which is also the flight's judge), its judging at the fixed cadence of
// simulated time and its comments drawn each frame.
#pragma once

#include <cstdint>

#include "cadence.h"
#include "flighthooks.h"
#include "instructor.h"

class FlightLesson : public FlightInstructor {
 public:
  // The flight's instructor over "lessres.res".
  FlightLesson();
  // The same over given tables (tests).
  explicit FlightLesson(const LessonTables& tables);
  ~FlightLesson() override;

  Instructor instructor;
  JudgeCadence cadence{instructor};
  // Judging steps taken.
  int steps = 0;

  void set_lesson(int lesson) override;
  int lesson() const override { return lesson_; }
  int start_altitude() const override;
  void frame(int64_t now, const QVec3& position, const Matrix33& orientation, Fixpoint dt, Cokpit* cokpit) override;
  // The same with the flight's state given: when the cadence judges, the
  // instructor comments at the judged instant; the comment rows are drawn
  // every frame.
  void judge_frame(int64_t now, const JudgeFrame& state, Cokpit* cokpit);
  bool comments_all_positive() override { return instructor.comments.all_positive(); }
  void end_lesson_comment() override { instructor.end_lesson_comment(); }
  int arrow_mode() override { return instructor.comments.arrow_mode; }
  void arrow_angles(int& heading, int& pitch, int& bank) override;
  void wreck() override { instructor_wreck(); }
  void resume() override { instructor_resume(); }

 private:
  int lesson_ = -1;
};

// A new flight instructor for the flight hooks.
FlightInstructor* new_flight_lesson();
