// The comment routines every step shares, over frames of known attitude:
// error levels, the pitch split by the bank, the aborts, the speed checks
// and the climb before a figure.
#include <cmath>

#include "instr_fixture.h"

namespace {

constexpr int kLesson = 4;
constexpr double kDeg = M_PI / 180.0;

class Comments : public InstructorTest {
 protected:
  // The lesson's attitude values taken from a frame of this attitude.
  Lesson& at(double pitch_deg, double bank_deg, double heading_deg = 0, double z = 800) {
    if (!in) make(script(kLesson, {OP_HOLD}));
    in->lesson_number = kLesson;
    pathbuild::Start s;
    s.pitch = pitch_deg * kDeg;
    s.bank = -bank_deg * kDeg;  // the lesson's bank grows with the right wing down
    s.heading = heading_deg * kDeg;
    s.position.z = z;
    feed(frame(s));
    in->lesson->level_set_chk();
    return *in->lesson;
  }
  int row(int r) const { return in->comments.value[r]; }
  bool aborted() const { return in->lesson->step == Lesson::over; }
};

TEST_F(Comments, ErrorLevels) {
  struct Case {
    int n, level;
  } cases[] = {{0, 0},   {7, 0},   {8, 1},   {15, 1},  {16, 2},  {-1, 0},
               {-8, 0},  {-9, -1}, {-16, -1}, {-17, -2}, {-25, -3}, {100, 12}};
  for (const Case& c : cases) EXPECT_EQ(error_level(c.n, 8), c.level) << c.n;
  EXPECT_EQ(fold_degrees(180), -180);
  EXPECT_EQ(fold_degrees(-181), 179);
  EXPECT_EQ(fold_degrees(725), 5);
  EXPECT_EQ(fold_degrees(-540), -180);
}

// A pitch error goes to the elevator with the wings level and to the rudder
// with them vertical.
TEST_F(Comments, ThePitchErrorIsSplitByTheBank) {
  struct Case {
    double bank;
    int elevator, rudder;  // in units of the error
  } cases[] = {{0.5, 1, 0}, {90.5, 0, -1}, {-89.5, 0, 1}};
  for (const Case& c : cases) {
    Lesson& l = at(20.3, c.bank);
    ASSERT_EQ(l.path_pitch, 20);
    const int level = l.roll_pitch_comment(8, 0);
    EXPECT_EQ(row(2), c.elevator * 20) << c.bank;
    EXPECT_EQ(row(3), c.rudder * 20) << c.bank;
    EXPECT_EQ(level, 2);  // of the whole error, wherever it went
    EXPECT_FALSE(aborted());
  }
  // A target past the vertical is flown from the other side: 120 is 60.
  Lesson& l = at(50.3, 0);
  l.roll_pitch_comment(8, 120);
  EXPECT_EQ(row(2), -10);
  // The split is clamped at 45 degrees.
  at(-50.3, 0).safe_roll_pitch_comment(8, 0);
  EXPECT_EQ(row(2), -45);
}

TEST_F(Comments, PitchErrorsBeyondSixtyAndRollErrorsBeyondNinetyAbort) {
  struct Case {
    int (Lesson::*routine)(int, int);
    int e;
    bool aborts;
    int reason;
  } cases[] = {
      {&Lesson::aux_pitch_comment, 60, false, 0},       {&Lesson::aux_pitch_comment, 61, true, 0},
      {&Lesson::aux_pitch_comment, -61, true, 0},       {&Lesson::safe_aux_pitch_comment, 61, false, 0},
      {&Lesson::aux_roll_comment, 90, false, 0},        {&Lesson::aux_roll_comment, 91, true, 3},
      {&Lesson::aux_roll_comment, -91, true, 3},
  };
  for (const Case& c : cases) {
    Lesson& l = at(0, 0);
    l.step = 5;
    in->set_part(3, F(1));
    (l.*c.routine)(8, c.e);
    EXPECT_EQ(aborted(), c.aborts) << c.e;
    if (!c.aborts) continue;
    EXPECT_EQ(l.abort_code, c.reason);
    EXPECT_EQ(in->state, 7);
  }
  // From the attitude: the split pitch aborts with reason 7, the bank with 3.
  Lesson& p = at(61.3, 0);
  p.step = 5;
  p.safe_roll_pitch_comment(8, 0);
  EXPECT_FALSE(aborted());
  p.roll_pitch_comment(8, 0);
  EXPECT_TRUE(aborted());
  EXPECT_EQ(p.abort_code, 7);
  Lesson& r = at(0, 100.5);
  r.step = 5;
  r.safe_general_roll_comment(8, 0, r.bank);
  EXPECT_FALSE(aborted());
  EXPECT_EQ(row(1), 100);
  r.general_roll_comment(8, 0);
  EXPECT_TRUE(aborted());
  EXPECT_EQ(r.abort_code, 3);
}

TEST_F(Comments, TheLevelCheck) {
  struct Case {
    double pitch, bank;
    bool level;
  } cases[] = {{0.3, 0.5, true}, {7.5, 0.5, true},  {8.5, 0.5, false}, {0.3, 7.5, true},
               {0.3, 8.5, false}, {-7.5, 0.5, true}, {-8.5, 0.5, false}};
  for (const Case& c : cases) {
    Lesson& l = at(c.pitch, c.bank);
    EXPECT_EQ(l.level_comment(), c.level) << c.pitch << " " << c.bank;
    EXPECT_EQ(in->comments.choice[0], c.level ? 4 : 3);
    EXPECT_EQ(in->comments.good[0], c.level);
    EXPECT_EQ(row(1), l.bank);
    EXPECT_EQ(row(2), 2 * l.path_pitch);  // doubled
  }
}

TEST_F(Comments, ASpeedTargetOfZeroFailsAtAnySpeed) {
  at(0, 0);
  for (int speed : {1, 5, 11, 12, 60, 150, 300}) {
    in->airspeed = F(speed);
    in->comments.clear_all();
    EXPECT_LT(in->lesson->speed_comment(F(0), F(12)), 0) << speed;
    EXPECT_EQ(in->comments.good[4], 0);
  }
  in->airspeed = F(0);
  EXPECT_EQ(in->lesson->speed_comment(F(0), F(12)), 0);
  // A maximum of 100: the choice by how far beyond it.
  struct Case {
    int speed, answer, choice;
  } maxima[] = {{100, 0, -1}, {101, -1, 6}, {112, -1, 6}, {113, -2, 5}, {124, -2, 5}, {125, -3, 4}};
  for (const Case& c : maxima) {
    in->airspeed = F(c.speed);
    in->comments.clear_all();
    EXPECT_EQ(in->lesson->speed_comment(F(-100), F(12)), c.answer) << c.speed;
    EXPECT_EQ(in->comments.choice[4], c.choice) << c.speed;
  }
  // A minimum of 100.
  Case minima[] = {{100, 0, -1}, {89, 0, -1}, {88, 1, 3}, {76, 2, 2}, {64, 3, 1}, {10, 7, 1}};
  for (const Case& c : minima) {
    in->airspeed = F(c.speed);
    in->comments.clear_all();
    EXPECT_EQ(in->lesson->speed_comment(F(100), F(12)), c.answer) << c.speed;
    EXPECT_EQ(in->comments.choice[4], c.choice) << c.speed;
    EXPECT_EQ(row(4), c.answer ? 100 - c.speed : 0);
  }
  // The level check with a speed passes with both.
  in->airspeed = F(95);
  EXPECT_TRUE(in->lesson->level_comment(100));
  in->airspeed = F(88);
  EXPECT_FALSE(in->lesson->level_comment(100));
}

TEST_F(Comments, TheRollFamilyAndTheRudder) {
  Lesson& l = at(0, 30.5);
  EXPECT_EQ(l.bank, 30);
  EXPECT_EQ(l.general_roll_comment(8, 10), 2);
  EXPECT_EQ(row(1), 20);
  EXPECT_EQ(l.level_roll_comment(8), 3);
  EXPECT_EQ(l.safe_vertical_up_roll_comment(8, 10, 350), 2);  // 20, folded
  EXPECT_EQ(row(1), 20);
  EXPECT_EQ(l.safe_vertical_down_roll_comment(8, 10, 20), -21);  // -170
  EXPECT_EQ(row(1), -170);
  // The rudder row: the wing's elevation, its sign turned with the nose up.
  at(0, 0).vertical_rudder_comment(8);
  EXPECT_EQ(row(3), 0);
  // A bank of 30 has the right wing 30 below the horizon.
  at(0, 30.5).vertical_rudder_comment(8);
  const int wing = row(3);
  EXPECT_TRUE(wing == -30 || wing == -31) << wing;
  at(20.3, 30.5).vertical_rudder_comment(8);
  EXPECT_GT(row(3), 20);
  // Near the knife edge the nose pitch counts, not the path.
  Lesson& k = at(10.3, 90.5);
  k.roll_o_pitch_comment(8, 0);
  EXPECT_EQ(row(3), -10);
}

// The climb before a figure holds until the aircraft is as high as the
// larger of 100 m and the lesson's minimum above the reference height.
TEST_F(Comments, TheClimbHoldsBelowTheLessonsMinimumAndAHundredMetres) {
  service_log().reference_height = 200;
  struct Case {
    int min_alt;
    double z;
    bool passes;
  } cases[] = {{50, 299.5, false}, {50, 300.5, true}, {300, 300.5, false}, {300, 499.5, false}, {300, 500.5, true}};
  for (const Case& c : cases) {
    LessonTables t = script(kLesson, {OP_MIN_ALTITUDE, OP_HOLD});
    t.min_altitude[kLesson] = c.min_alt;
    make(t);
    Lesson& l = at(0, 0, 0, c.z);
    EXPECT_EQ(l.teach(), 1);
    EXPECT_EQ(l.step, c.passes ? 1 : 0) << c.min_alt << " " << c.z;
    if (c.passes) continue;
    EXPECT_EQ(in->comments.choice[0], 17);
    EXPECT_EQ(in->comments.good[0], 0);
    // Guided towards a 20-degree climb.
    EXPECT_EQ(row(2), -20);
  }
}

TEST_F(Comments, TheClimbReminderComesAtMostEveryTenSeconds) {
  service_log().reference_height = 200;
  make(script(kLesson, {OP_MIN_ALTITUDE, OP_HOLD}));
  in->lesson_number = kLesson;
  pathbuild::Start low;
  low.position.z = 250;
  std::vector<Fixpoint> times;
  run(0, 40, frame(low), [&](Fixpoint now) {
    const size_t before = service_log().speeches.size();
    in->lesson->teach();
    if (service_log().speeches.size() > before) times.push_back(now);
  });
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[0], D(2.1));  // more than 2 s into the step
  for (size_t i = 1; i < times.size(); i++) EXPECT_GT(times[i] - times[i - 1], F(10));
  for (size_t i = 0; i < times.size(); i++) {
    const int r = service_log().speeches[i] - 9118;
    EXPECT_TRUE(r >= 0 && r < 3);
    EXPECT_EQ(service_log().notes[i], Ref(0x25d001e + r));
  }
  // Not while speech plays, nor during a playback.
  for (int which = 0; which < 2; which++) {
    service_log() = ServiceLog();
    service_log().reference_height = 200;
    (which ? service_log().tape : service_log().talking) = true;
    make(script(kLesson, {OP_MIN_ALTITUDE, OP_HOLD}));
    in->lesson_number = kLesson;
    run(0, 20, frame(low), [&](Fixpoint) { in->lesson->teach(); });
    EXPECT_TRUE(service_log().speeches.empty());
  }
  // A speech that does not start writes nothing, and counts as the remark.
  service_log() = ServiceLog();
  service_log().reference_height = 200;
  service_log().refuse = true;
  make(script(kLesson, {OP_MIN_ALTITUDE, OP_HOLD}));
  in->lesson_number = kLesson;
  run(0, 5, frame(low), [&](Fixpoint) { in->lesson->teach(); });
  EXPECT_TRUE(service_log().notes.empty());
  EXPECT_EQ(in->lesson->last_remark, D(2.1));
}

}  // namespace
