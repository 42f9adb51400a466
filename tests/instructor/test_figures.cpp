// The figure steps over frames of known attitude: loops, rolls and snaps
// in eighths, the short holds and their deductions, spins and their
// recovery, turns, and the vertical lines.
#include <cmath>

#include "instr_fixture.h"

namespace {

constexpr int kLesson = 4;
constexpr double kDeg = M_PI / 180.0;

class Figures : public InstructorTest {
 protected:
  struct Attitude {
    double pitch = 0, bank = 0, heading = 0, speed = 50, roll_rate = 0, alpha = 0;
  };
  // The lesson's attitude values from a frame of this attitude; the roll
  // rate is the one the lesson reads.
  Lesson& at(const Attitude& a) {
    if (!in) make(script(kLesson, {OP_HOLD}));
    in->lesson_number = kLesson;
    pathbuild::Start s;
    s.pitch = a.pitch * kDeg;
    s.bank = -a.bank * kDeg;  // the lesson's bank grows with the right wing down
    s.heading = a.heading * kDeg;
    s.speed = a.speed;
    pathbuild::LineOpts o;
    o.att.alpha = a.alpha * kDeg;
    JudgeFrame f = pathbuild::Flight(s).line(1.0, o).frame_at(0.0, 0.1);
    f.roll_rate = D(-a.roll_rate);
    f.airspeed_kts = D(a.speed * 1.94);
    feed(f);
    in->airspeed = f.airspeed_kts;
    Lesson& l = *in->lesson;
    l.level_set_chk();
    return l;
  }
  Lesson& at(double pitch, double bank) { return at(Attitude{pitch, bank}); }
  bool aborted() const { return in->lesson->step == Lesson::over; }
  int error_at(int step) const { return fix_int(in->step_error_a[step].raw()); }
  int row(int r) const { return in->comments.value[r]; }
};

TEST_F(Figures, LoopEighths) {
  struct Case {
    int eighth;
    double pitch;
    int advance;  // -1: aborted
  } cases[] = {
      {0, 20.3, 0},  {0, 40.3, 1}, {0, 80.3, -1}, {0, -10.3, 0},  // -10 is past 6.0 rad: held
      {1, 60.3, 0},  {1, 80.3, 1}, {2, 40.3, 0},
  };
  for (const Case& c : cases) {
    Lesson& l = at(c.pitch, 0);
    l.step = 5;
    l.current_byte = 0;
    in->set_part(3, F(1));
    l.loop_loop_comment(c.eighth, 0);
    if (c.advance < 0) {
      EXPECT_TRUE(aborted()) << c.eighth << " " << c.pitch;
      EXPECT_EQ(l.abort_code, 7);
    } else {
      EXPECT_EQ(l.step, 5 + c.advance) << c.eighth << " " << c.pitch;
    }
  }
}

// The loop's speed squared passes the 16.16 range above about 181 m/s: it
// saturates rather than wrapping to a small curvature.
TEST_F(Figures, AFastLoopDoesNotWrapItsSpeed) {
  Lesson& l = at(Attitude{30.3, 0, 0, 200});
  l.step = 5;
  l.reference_curvature = F(0);
  l.loop_loop_comment(0, 0);
  EXPECT_GE(row(2), -45);
  EXPECT_LE(row(2), 45);
  EXPECT_GE(l.reference_curvature.raw(), 0);
}

TEST_F(Figures, RollEighths) {
  struct Case {
    int eighth;
    double angle;
    int direction;
    int advance;
  } cases[] = {
      {0, 0.5, 1, 0},  {0, 0.8, 1, 1},  {0, 1.5, 1, 2}, {0, 2.5, 1, 3},
      {0, 3.1, 1, 0},  // four eighths in one step: held
      {5, 1.0, 1, 1},  // round past a full turn
      {5, 2.0, 1, 0},  {3, 0.5, 1, 0},  // the wrap only from eighth 5
      {0, 2 * M_PI - 0.8, -1, 1},
  };
  for (const Case& c : cases) {
    Lesson& l = at(0.3, 0.3);
    l.step = 5;
    l.roll_direction = l.rate_direction = c.direction;
    l.roll_start_bank = -1;
    l.kept_roll_rate = F(c.direction);
    EXPECT_EQ(l.general_rolling_comment(c.eighth, 0, D(c.angle)), c.eighth + c.advance) << c.eighth << " " << c.angle;
    EXPECT_EQ(l.step, 5 + c.advance) << c.eighth << " " << c.angle;
  }
  // A jump past the script's last step ends it.
  Lesson& l = at(0.3, 0.3);
  l.step = 62;
  l.roll_direction = l.rate_direction = 1;
  l.general_rolling_comment(0, 0, D(2.5));
  EXPECT_EQ(l.step, Lesson::over);
}

TEST_F(Figures, SnapEighthsAndTheWrap) {
  struct Case {
    int eighth;
    double bank;
    int step_after;  // from step 20
  } cases[] = {
      {0, 50.3, 21}, {0, 100.3, 22}, {0, 140.3, 23}, {0, 20.3, 20},
      {5, 30.3, 23},  // the wrap: step - 5 + 8
      {6, 30.3, 22},
  };
  for (const Case& c : cases) {
    Lesson& l = at(Attitude{0.3, c.bank, 0, 50, 3});
    l.step = 20;
    l.kept_roll_rate = F(3);
    l.snap_snap_comment(c.eighth, 0, 0);
    EXPECT_EQ(l.step, c.step_after) << c.eighth << " " << c.bank;
  }
  Lesson& l = at(Attitude{0.3, 140.3, 0, 50, 3});
  l.step = 62;
  l.kept_roll_rate = F(3);
  l.snap_snap_comment(0, 0, 0);
  EXPECT_EQ(l.step, Lesson::over);
  // Unstalled the elevator arrow asks for the pull (upright) or the push.
  for (int inverted = 0; inverted <= 1; inverted++) {
    Lesson& u = at(Attitude{0.3, 50.3, 0, 50, 3});  // the path along the nose
    u.step = 20;
    u.snap_snap_comment(0, 0, inverted);
    EXPECT_EQ(row(2), inverted ? 2 * 20 : -2 * 22);
  }
}

TEST_F(Figures, ShortHoldsFlownBadlyCostAndGoOn) {
  // Inverted, 0.5 s, the nose 40 degrees high.
  Lesson& l = at(40.3, 180);
  l.step = 7;
  l.segment_start = l.now;
  l.inverted_inverted_comment(D(0.5));
  EXPECT_EQ(l.step, 8);
  EXPECT_EQ(error_at(7), 15);
  // Knife edge, 0.5 s, the wings 50 degrees off.
  Lesson& k = at(0.3, 40.3);
  k.step = 7;
  k.knife_edge_knife_edge_comment(D(0.5));
  EXPECT_EQ(k.step, 8);
  EXPECT_EQ(error_at(7), 15 + 10);
}

TEST_F(Figures, AnInvertedPassUnderASecondIsNeverAborted) {
  struct Case {
    double hold, bank;
  } cases[] = {{0.8, 0.3}, {0.5, 0.3}, {0.8, 90.3}};
  for (const Case& c : cases) {
    in.reset();
    Lesson& l = at(0.3, c.bank);
    l.step = 9;
    in->set_part(3, F(1));
    l.inverted_inverted_comment(D(c.hold));
    EXPECT_EQ(l.step, 10) << c.hold << " " << c.bank;
    EXPECT_EQ(error_at(9), 40) << c.hold << " " << c.bank;
    EXPECT_NE(in->state, 7);
  }
  // A long one upright ends the attempt.
  Lesson& l = at(0.3, 0.3);
  l.step = 9;
  l.inverted_inverted_comment(D(2));
  EXPECT_TRUE(aborted());
  EXPECT_EQ(l.abort_code, 3);
}

TEST_F(Figures, ALostSpinAbortsBeforeTheSeventhEighthAndEndsTheStepFromIt) {
  Lesson& l = at(0.3, 0.3);  // not spinning
  l.step = 12;
  l.segment_start = l.now = F(10);
  l.spin_spin_comment(3, 0);
  EXPECT_EQ(l.step, 12);
  l.now = D(11.2);
  l.spin_spin_comment(3, 0);
  EXPECT_TRUE(aborted());
  EXPECT_EQ(l.abort_code, 7);
  Lesson& m = at(0.3, 0.3);
  m.step = 12;
  m.segment_start = m.now;
  m.spin_spin_comment(7, 0);
  EXPECT_EQ(m.step, 13);
}

TEST_F(Figures, TheRecoveryMustEndInADive) {
  Lesson& l = at(-80.3, 0.3);  // 49 m/s down
  l.step = 14;
  l.spin_recover_comment(0);
  EXPECT_EQ(l.step, 15);
  Lesson& s = at(Attitude{-80.3, 0.3, 0, 8});  // nose down but sinking at 8 m/s
  s.step = 14;
  s.spin_recover_comment(0);
  EXPECT_TRUE(aborted());
  EXPECT_EQ(s.abort_code, 7);
}

TEST_F(Figures, TheTurnsBankIsNeverTakenInItsFirstFrame) {
  Lesson& l = at(0.3, 30.3);
  l.step = 3;
  l.new_segment();
  l.roll_direction = 1;
  l.turn_establish_roll_comment(60);  // 30 off
  EXPECT_EQ(l.step, 3);
  l.turn_establish_roll_comment(60);
  EXPECT_EQ(l.step, 4);
}

TEST_F(Figures, APositiveKeptTurnRateMirrorsTheTurn) {
  struct Case {
    int kept;  // sign of the kept turn rate
    int heading_change;
    int advance;
  } cases[] = {{1, -50, 1}, {-1, -50, 0}, {-1, 50, 1}, {1, 50, 0}, {1, -30, 0}};
  for (const Case& c : cases) {
    // Banked as the target asks: -60 with a positive kept rate, else 60.
    Lesson& l = at(0.3, c.kept > 0 ? -59.7 : 60.3);
    l.step = 4;
    l.general_lesson_init();
    l.start_heading -= c.heading_change;
    l.kept_turn_rate = F(c.kept);
    l.turn_turn_comment(0, 60);
    EXPECT_EQ(l.step, 4 + c.advance) << c.kept << " " << c.heading_change;
    EXPECT_EQ(row(1), 0);
    EXPECT_FALSE(aborted());
  }
}

TEST_F(Figures, VerticalLinesAdvanceAfterTheirTimeEvenWhenNeverVertical) {
  Lesson& l = at(10.3, 0.3);
  l.step = 2;
  l.segment_start = l.now = F(5);
  l.general_vertical_up_comment(F(2), 721, 0);
  EXPECT_EQ(l.step, 2);
  EXPECT_NE(in->comments.good[0], 1);
  l.now = D(7.1);
  l.general_vertical_up_comment(F(2), 721, 0);
  EXPECT_EQ(l.step, 3);
  // Descending ends a climb.
  Lesson& d = at(-10.3, 0.3);
  d.step = 2;
  d.general_vertical_up_comment(F(2), 721, 0);
  EXPECT_TRUE(aborted());
}

}  // namespace
