/*
 * Connects one instructor to the flight loop. Construction publishes it in gInstructor, frame
 * turns position and orientation into a judge state, and judge_frame runs a comment step when the
 * cadence says so, then draws the rows. Until set_lesson is called, start_altitude answers 0 and
 * the cadence is told that no lesson is on.
 */
#include "flightlesson.h"

#include "cokpit.h"
#include "judgeview.h"
#include "lesson.h"

namespace {

constexpr int kTextColour = 3, kTitleColour = 23;

}  // namespace

FlightLesson::FlightLesson() : instructor(Fixpoint::from_raw(0)) { gInstructor = &instructor; }

FlightLesson::FlightLesson(const LessonTables& tables) : instructor(Fixpoint::from_raw(0), tables) {
  gInstructor = &instructor;
}

FlightLesson::~FlightLesson() {
  // Another instructor may have been published since, and its pointer must survive.
  if (gInstructor == &instructor) gInstructor = nullptr;
}

void FlightLesson::set_lesson(int lesson) {
  instructor.set_lesson(lesson);
  // Takes the number back after clamping, so 40 is kept as 34 and can index the lesson tables.
  lesson_ = instructor.lesson_number;
}

int FlightLesson::start_altitude() const {
  if (lesson_ < 0 || !instructor.lesson) return 0;
  return instructor.lesson->tables.min_altitude[lesson_];
}

void FlightLesson::frame(int64_t now, const QVec3& position, const Matrix33& orientation, Fixpoint, Cokpit* cokpit) {
  judge_frame(now, flight_model_frame(position, orientation), cokpit);
}

void FlightLesson::judge_frame(int64_t now, const JudgeFrame& state, Cokpit* cokpit) {
  grs_canvas* canvas = cokpit ? cokpit->get_judge_comment_draw_canvas() : nullptr;
  if (cadence.frame(now, state, lesson_ >= 0)) {
    steps++;
    instructor.comment_canvas = canvas;
    instructor.comment(Fixpoint::from_raw(fix(cadence.judged_at())));
  }
  if (cokpit) instructor.blah_blah(canvas, kTextColour, 0, kTitleColour);
}

void FlightLesson::arrow_angles(int& heading, int& pitch, int& bank) {
  // Refreshes the vector from the row values first; 12 in row 3 comes out as a bank of -12.
  instructor.comments.prep_arrows(0);
  heading = instructor.comments.arrow_vector[0].raw() >> 16;
  pitch = instructor.comments.arrow_vector[1].raw() >> 16;
  bank = instructor.comments.arrow_vector[2].raw() >> 16;
}

FlightInstructor* new_flight_lesson() { return new FlightLesson; }
