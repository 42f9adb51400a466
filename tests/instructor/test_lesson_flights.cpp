// Every lesson of the sample pile flown as its clean figure by the path
// builder, through the flight's instructor over the compiled scripts: an
// attempt flown live (the roll rate and the elevator from the flight)
// reaches its scoring step without an abort and scores at least 80; the
// demonstration of the same flight runs the script to its end; a planted
// fault scores lower and names its part of the figure.
#include <cmath>
#include <sstream>

#include "instr_fixture.h"
#include "lessonpath.h"
#include "pelorstr.h"

namespace {

using pathbuild::LessonFault;

constexpr double kMargin = 250;  // metres over the lesson's height the flights begin
constexpr int kAngleLine = 100;  // the worst part named: the exit heading

struct Outcome {
  bool aborted = false;
  int abort_step = -1;
  bool scored_step = false;  // the scoring step was reached
  bool finished = false;     // the script ran past its last step
  int score = -1, worst = -1, angle = 0, altitude = 0;
  std::string mark;          // what the comment area's score row shows
  std::string trace;         // the steps as they changed, with their times
};

class LessonFlights : public InstructorTest {
 protected:
  void SetUp() override {
    InstructorTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    ASSERT_GE(string_res_file, 0);
    in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
  }

  // The lesson's flight from a height above its own (lesson 3's from the
  // ground, the reference height being 0).
  pathbuild::Flight flight(int lesson, LessonFault fault) {
    const int above = lesson == 3 ? 0 : in->lesson->tables.min_altitude[lesson] + int(kMargin);
    return pathbuild::lesson_path(lesson, pathbuild::lesson_start(lesson, above), fault);
  }

  // The level-flight game's targets, as drawn, are where the flight is: no
  // turn (a change of 360), its altitude in feet and its airspeed.
  void plant_game_targets(const pathbuild::Flight& f) {
    Lesson& l = *in->lesson;
    const pathbuild::Pose p = f.at(5);
    l.heading_target = 360;
    l.altitude_target = int(p.position.z * 0x347AE / 65536.0 + 0.5);
    l.airspeed_target = int(p.speed * 0x23B64 / 65536.0 + 0.5);
  }

  // One attempt flown live, or the demonstration over the same flight.
  Outcome fly(int lesson, LessonFault fault, bool demo) {
    Outcome o;
    in->set_lesson(lesson);
    const pathbuild::Flight f = flight(lesson, fault);
    const LessonTables& t = in->lesson->tables;
    const int last = t.last_step[lesson];
    std::ostringstream trace;
    int step_was = -1;
    service_log().tape = demo;
    for (int k = 0; k * 0.1 <= f.duration() + 1e-9; k++) {
      const double time = k * 0.1;
      service_log().now = at(k).raw() / 65536.0;
      feed(f.frame_at(time, 0.1));
      if (k == 0) {
        in->set_part(demo ? istate::demo_flight : istate::begin_maneuver, at(k));
        if (demo) in->last_speech_state = istate::begin_maneuver;  // a new state: the tape loads
      }
      if (lesson == 2 && k == 1) plant_game_targets(f);
      const int state_was = in->state;
      const int step_before = in->lesson->step;
      in->comment(at(k));
      const int s = in->lesson->step;
      if (s != step_was) {
        trace << " " << s << "@" << time;
        step_was = s;
      }
      if (in->state == istate::abort && state_was != istate::abort) {
        o.aborted = true;
        o.abort_step = step_before;
        break;
      }
      if (s >= 0 && s < LESSON_STEPS && s == last) o.scored_step = true;
      if (s > last && s != Lesson::over) o.finished = true;
      // The score as the scoring step gives it; the attempt's end may
      // begin the next at once.
      if (!demo && in->maneuver_score >= 0) {
        if (o.score < 0 && in->comments.choice[1] == Comment_string::free_text)
          o.mark = in->comments.fragment[1][Comment_string::free_text]->echo_last();
        o.score = in->maneuver_score;
        o.worst = in->worst_segment;
        o.angle = in->angle_error;
        o.altitude = in->altitude_error;
      }
      if (!demo && in->state != istate::maneuver && o.score >= 0) break;
      if (!demo && o.score >= 0 && in->maneuver_score < 0) break;
    }
    trace << " state " << in->state << " abort " << in->lesson->abort_code << " errors";
    for (int s = 0; s <= last; s++) {
      const double e = (in->step_error_a[s] + in->step_error_b[s] + in->step_error_c[s]).to_double();
      if (e > 0.5) trace << " " << s << ":" << int(in->step_error_a[s].to_double()) << "/"
                         << int(in->step_error_b[s].to_double()) << "/" << int(in->step_error_c[s].to_double());
    }
    o.trace = trace.str();
    service_log().tape = false;
    return o;
  }
};

TEST_F(LessonFlights, EveryCleanFigureScoresAndItsDemonstrationRunsToTheEnd) {
  for (int lesson = 0; lesson < LESSONS; lesson++) {
    SCOPED_TRACE(lesson);
    const Outcome live = fly(lesson, LessonFault::none, false);
    EXPECT_FALSE(live.aborted) << "aborted at step " << live.abort_step << ":" << live.trace;
    EXPECT_TRUE(live.scored_step) << live.trace;
    EXPECT_GE(live.score, 80) << "worst " << live.worst << " angle " << live.angle << " altitude "
                              << live.altitude << ":" << live.trace;
    // The mark out of ten with its tenths (the level game's finish says
    // its own words).
    const std::string tenths = std::to_string(live.score / 10) + "." + std::to_string(live.score % 10);
    if (lesson != 2) {
      EXPECT_NE(live.mark.find(tenths), std::string::npos) << live.mark;
    }
    const Outcome demo = fly(lesson, LessonFault::none, true);
    EXPECT_FALSE(demo.aborted) << "aborted at step " << demo.abort_step << ":" << demo.trace;
    EXPECT_TRUE(demo.finished) << demo.trace;
  }
}

// A fault planted in each figure: the exit heading 25 degrees off, or a
// fault of the figure's own. The score drops; lessons that name segments
// name the fault's (the heading's line for an exit error). The level-flight
// game always finishes with full marks, and has nothing to plant.
TEST_F(LessonFlights, APlantedFaultScoresLowerAndIsNamed) {
  for (int lesson = 0; lesson < LESSONS; lesson++) {
    if (lesson == 2) continue;
    SCOPED_TRACE(lesson);
    const Outcome clean = fly(lesson, LessonFault::none, false);
    for (LessonFault fault : {LessonFault::exit_heading, LessonFault::figure}) {
      if (fault == LessonFault::figure && pathbuild::lesson_fault_group(lesson) < 0) continue;
      const Outcome o = fly(lesson, fault, false);
      EXPECT_FALSE(o.aborted) << o.trace;
      EXPECT_GE(o.score, 0) << o.trace;
      EXPECT_LT(o.score, clean.score) << o.trace;
      // Lesson 0 names no part.
      if (lesson == 0) continue;
      EXPECT_EQ(o.worst, fault == LessonFault::exit_heading ? kAngleLine : pathbuild::lesson_fault_group(lesson))
          << o.trace;
    }
  }
}

}  // namespace
