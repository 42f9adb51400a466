// The brain and the judge: flights cut into records and their loops
// scored, the scorers on rings laid out by hand, the judge on the flight
// model through the fixed cadence, and the cadence itself.
#include <cmath>
#include <string>

#include "brain.h"
#include "cadence.h"
#include "flightstep.h"
#include "flightvars.h"
#include "flugbau.h"
#include "forces.h"
#include "judge.h"
#include "judge_fixture.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "readout.h"
#include "resets.h"

using pathbuild::ArcOpts;
using pathbuild::Flight;
using pathbuild::Sampling;

namespace {

// A judge fed the flight's frames at the judge's own step.
struct FedJudge {
  FrameView view;
  Judge judge{view};

  // Frames until the flight's end; per frame, after think, the callback.
  template <typename F>
  void fly(const Flight& f, F&& each) {
    for (const JudgeFrame& fr : f.frames(Sampling{})) {
      view.frame = fr;
      judge.look(fr.position, fr.orientation, fr.time_step);
      judge.think();
      each();
    }
  }
  void fly(const Flight& f) {
    fly(f, [] {});
  }
  int current() const { return judge.brain.HindBrain::current; }
  SuperManeuver& record(int i) { return judge.brain.record(i); }
};

const QVec3 zero_vec(F(0), F(0), F(0));

}  // namespace

// Straight, a 50 m loop whose bend ends in a complete window, straight: a
// level record that saw horizontal flight, the loop's record ending where
// the loop recogniser ended, and a level record.
TEST(Brain, StraightLoopStraight) {
  Flight f;
  f.line(3.5).loop(50).line(4);
  FedJudge j;
  bool ended_full = false;
  j.fly(f, [&] {
    if (j.current() == 2 && !ended_full) ended_full = j.judge.history.is_full();
  });
  ASSERT_EQ(j.current(), 2);
  EXPECT_TRUE(ended_full);
  SuperManeuver& level = j.record(0);
  EXPECT_EQ(level.started[SuperManeuver::LEVEL], 1);
  EXPECT_EQ(level.level().horizontal_seen, 1);
  EXPECT_EQ(level.end_position, level.level().end_position);
  SuperManeuver& loop = j.record(1);
  EXPECT_EQ(loop.started[SuperManeuver::LOOP], 1);
  EXPECT_EQ(loop.loop().is_done, 1);
  EXPECT_EQ(loop.end_position, loop.loop().end_position);
  EXPECT_EQ(loop.end_x, loop.loop().end_x);
  EXPECT_EQ(loop.end_z, loop.loop().end_z);
  EXPECT_NE(loop.end_position, zero_vec);
  EXPECT_NEAR(dbl(loop.end_position.z), 800, 1);
  EXPECT_EQ(j.record(2).started[SuperManeuver::LEVEL], 1);
}

// The same loop flown a little later: its bend ends between complete
// windows, doing is cleared there, and the loop is never reported done.
TEST(Brain, LoopEndingBetweenWindowsIsNeverDone) {
  Flight f;
  f.line(3.6).loop(50).line(4);
  FedJudge j;
  bool was_doing = false, stopped_full = true;
  j.fly(f, [&] {
    const bool doing = j.record(j.current()).loop().is_doing;
    if (was_doing && !doing) stopped_full = j.judge.history.is_full();
    was_doing = doing;
  });
  EXPECT_FALSE(stopped_full);
  EXPECT_EQ(j.current(), 1);
  EXPECT_EQ(j.record(1).loop().is_done, 0);
  EXPECT_EQ(j.record(1).started[SuperManeuver::LOOP], 1);
}

TEST(Brain, RollGivesARollRecord) {
  Flight f;
  f.line(3).roll(1.5, 2 * M_PI).line(3);
  FedJudge j;
  j.fly(f);
  ASSERT_GE(j.current(), 1);
  bool rolled = false;
  for (int i = 0; i <= j.current(); ++i) rolled |= j.record(i).started[SuperManeuver::ROLL] == 1;
  EXPECT_TRUE(rolled);
}

// Twenty completed records wrap the index to 0, and the record it enters
// is made new.
TEST(Brain, RingWraps) {
  Brain b;
  AircraftHistory h;
  for (int n = 0; n < 20; ++n) {
    for (AircraftState& s : h.slot) s.curvature = R(n % 2 ? 200 : 0);
    const int was = b.HindBrain::current;
    b.HindBrain::judge(b.ring(), h);
    if (n > 0) {
      EXPECT_EQ(b.HindBrain::current, (was + 1) % 20) << n;
    }
  }
  EXPECT_EQ(b.HindBrain::current, 19);
  b.record(0).started[SuperManeuver::SPIN] = 1;  // left over from its first use
  for (AircraftState& s : h.slot) s.curvature = R(0);
  b.HindBrain::judge(b.ring(), h);
  ASSERT_EQ(b.HindBrain::current, 0);
  EXPECT_EQ(b.record(0).started[SuperManeuver::SPIN], 0);
  EXPECT_EQ(b.record(0).started[SuperManeuver::LEVEL], 1);  // the new straight segment
  EXPECT_EQ(b.record(19).started[SuperManeuver::LOOP], 1);
}

namespace {

// A ring laid out for the fore brain: record 0 a horizontal level
// segment, records 1..n-2 as given, record n-1 a level segment.
struct Ring {
  Brain b;
  int n = 0;
  SuperManeuver& rec(int i) { return b.record(i); }
  void level(int i, bool horizontal = true) {
    rec(i).started[SuperManeuver::LEVEL] = 1;
    rec(i).level().horizontal_seen = horizontal;
  }
  void loop(int i, double angle, QVec3 normal, double score = 10, double z0 = 800, double z1 = 800) {
    rec(i).started[SuperManeuver::LOOP] = 1;
    LoopManeuver& l = rec(i).loop();
    l.loop_angle = D(angle);
    l.reference_normal = normal;
    l.running_score = D(score);
    l.start_position = V3(0, 0, z0);
    l.end_position = V3(0, 0, z1);
    l.reference_curvature = R(131);
  }
  double score_loop(int start, int end) {
    b.ForeBrain::loop_start = start;
    b.ForeBrain::loop_end = end;
    b.ForeBrain::Loop_Score(b.ring());
    return dbl(b.ForeBrain::score);
  }
  double score_square(int start, int end) {
    b.ForeBrain::loop_start = start;
    b.ForeBrain::loop_end = end;
    b.ForeBrain::Square_Loop_Score(b.ring());
    return dbl(b.ForeBrain::score);
  }
};

}  // namespace

TEST(Brain, ForeBrainOnComposedRings) {
  struct Case {
    const char* name;
    void (*lay)(Ring&);
    bool square;
    double want;
  } cases[] = {
      {"clean loop", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -1, 0)); r.level(2); }, false, 10},
      {"two rolls inside",
       [](Ring& r) {
         r.level(0);
         r.loop(1, 3, V3(0, -1, 0));
         r.rec(2).started[SuperManeuver::ROLL] = 1;
         r.rec(3).started[SuperManeuver::ROLL] = 1;
         r.loop(3, 3.3, V3(0, -1, 0));
         r.level(4);
       },
       false, 8},
      {"a level record inside", [](Ring& r) { r.level(0); r.loop(1, 3, V3(0, -1, 0)); r.level(2); r.loop(3, 3.3, V3(0, -1, 0)); r.level(4); }, false, 8},
      {"marked loop", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -1, 0), 6.5); r.level(2); }, false, 6.5},
      // 45 degrees to the tables' precision: 45.1.
      {"normal 45 above", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -std::cos(0.7871), std::sin(0.7871))); r.level(2); }, false, 0},
      {"normal 45 below", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -std::cos(0.7871), -std::sin(0.7871))); r.level(2); }, false, 10},
      {"normal 10 above", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -std::cos(0.17), std::sin(0.17))); r.level(2); }, false, 9},
      {"height change 31", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -1, 0), 10, 800, 831); r.level(2); }, false, 9},
      {"height change 30", [](Ring& r) { r.level(0); r.loop(1, 6.3, V3(0, -1, 0), 10, 800, 830); r.level(2); }, false, 10},
      {"square of three quarters",
       [](Ring& r) {
         r.level(0);
         r.loop(1, 1.57, V3(0, -1, 0));
         r.level(2);
         r.loop(3, 1.57, V3(0, -1, 0));
         r.level(4);
         r.loop(5, 1.57, V3(0, -1, 0));
         r.level(6);
         r.level(7);
       },
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ring r;
    c.lay(r);
    int last = 0;
    for (int i = 0; i < Brain::records; ++i)
      if (r.rec(i).started[SuperManeuver::LEVEL] || r.rec(i).started[SuperManeuver::LOOP]) last = i;
    EXPECT_NEAR(c.square ? r.score_square(0, last) : r.score_loop(0, last), c.want, 1e-4);
  }
}

// A square loop's legs: horizontal, vertical, horizontal, each off by
// more than 5 degrees costing a point, and their lengths within a fifth
// of their mean.
TEST(Brain, SquareLoopLegs) {
  Ring r;
  r.level(0);
  auto leg = [&](int i, QVec3 from, QVec3 to) {
    r.level(i);
    r.rec(i).level().start_position = from;
    r.rec(i).level().end_position = to;
    r.rec(i).level().length = (to - from).length();
  };
  r.loop(1, 1.57, V3(0, -1, 0));
  leg(2, V3(0, 0, 0), V3(100, 0, 0));
  r.loop(3, 1.57, V3(0, -1, 0));
  leg(4, V3(0, 0, 0), V3(0, 0, 100));
  r.loop(5, 1.57, V3(0, -1, 0));
  leg(6, V3(0, 0, 0), V3(-100, 0, 0));
  r.loop(7, 1.57, V3(0, -1, 0));
  r.level(8);
  EXPECT_NEAR(r.score_square(0, 8), 10, 1e-4);
  leg(4, V3(0, 0, 0), V3(20, 0, 100));  // 11 degrees off the vertical
  EXPECT_NEAR(r.score_square(0, 8), 9, 1e-4);
  leg(6, V3(0, 0, 0), V3(-150, 0, 0));  // half as long again: 22% over the mean
  EXPECT_NEAR(r.score_square(0, 8), 8, 1e-4);
  r.rec(3).loop().reference_curvature = R(200);  // 26% over the quarters' mean
  EXPECT_NEAR(r.score_square(0, 8), 7, 1e-4);
}

// The scorer is chosen by the expected figure's triple; with no level
// record that saw horizontal flight nothing is found and nothing changes.
TEST(Brain, GeneralScorer) {
  Ring r;
  r.level(0, false);
  r.loop(1, 6.3, V3(0, -1, 0));
  r.level(2, false);
  r.b.HindBrain::current = 3;
  Aresti loop{{7, 1, 5, 0, 0}};
  r.b.General_Scorer(loop);
  EXPECT_EQ(r.b.HindBrain::loop_start, -1);
  EXPECT_EQ(r.b.HindBrain::loop_end, -1);
  EXPECT_EQ(r.b.HindBrain::current, 3);
  EXPECT_EQ(r.b.ForeBrain::score.val, F(10).val);
  EXPECT_EQ(r.rec(1).started[SuperManeuver::LOOP], 1);
  EXPECT_EQ(r.rec(1).loop().loop_angle.val, D(6.3).val);

  // Found: scored, and record 0 takes over the current record, its
  // recognisers reset; every recogniser still belongs to one record.
  r.level(0, true);
  r.level(2, true);
  r.b.HindBrain::current = 2;
  r.rec(2).end_position = V3(5, 6, 7);
  Maneuver* moved = r.rec(2).man[SuperManeuver::LEVEL].get();
  moved->is_doing = 1;
  r.b.General_Scorer(loop);
  EXPECT_EQ(r.b.ForeBrain::loop_start, 0);
  EXPECT_EQ(r.b.ForeBrain::loop_end, 2);
  EXPECT_EQ(r.b.ForeBrain::score.val, F(10).val);
  EXPECT_EQ(r.b.HindBrain::current, 0);
  EXPECT_EQ(r.rec(0).man[SuperManeuver::LEVEL].get(), moved);
  EXPECT_EQ(moved->is_doing, 0);
  EXPECT_EQ(r.rec(0).end_position, V3(5, 6, 7));
  EXPECT_EQ(r.rec(0).started[SuperManeuver::LEVEL], 1);
  EXPECT_EQ(r.rec(1).started[SuperManeuver::LOOP], 0);
  for (int i = 0; i < Brain::records; ++i)
    for (int j = 0; j < Brain::records; ++j)
      for (int k = 0; k < SuperManeuver::KINDS && i != j; ++k)
        for (int l = 0; l < SuperManeuver::KINDS; ++l)
          ASSERT_NE(r.rec(i).man[k].get(), r.rec(j).man[l].get());

  // Nothing to score, and unknown figures.
  for (Aresti a : {Aresti{{1, 1, 1, 0, 0}}, Aresti{{0, 0, 0, 0, 0}}, Aresti{{7, 1, 6, 0, 0}}}) {
    r.b.HindBrain::loop_start = 77;
    r.b.General_Scorer(a);
    EXPECT_EQ(r.b.HindBrain::loop_start, 77);
  }
}

// Known figures through the whole brain and scorer, the lesson expecting
// a loop (7, 1, 5) or a square loop (7, 1, 7): whether the figure was
// found, and its score (raw), pinned once checked against the rules.
TEST(Brain, KnownFigures) {
  struct Case {
    const char* name;
    void (*build)(Flight&);
    int figure;
    bool found;
    fix score;
  } cases[] = {
      {"clean loop, level exit", [](Flight& f) { f.line(3.5).loop(50).line(4); }, 5, true, 150733},
      {"clean loop, 2 degrees nose-down", [](Flight& f) { f.line(3.5).loop(50, {}, 2 * M_PI / 180).line(4); }, 5, true, 0},
      {"clean loop, 2 degrees nose-up", [](Flight& f) { f.line(3.5).loop(50, {}, -2 * M_PI / 180).line(4); }, 5, true, 183501},
      {"egg loop", [](Flight& f) { f.line(3.5).loop(60, ArcOpts{.radius_after = 40}).line(4); }, 5, true, 19661},
      {"plane swing", [](Flight& f) { f.line(3.5).loop(50, ArcOpts{.plane_swing = 1.0}).line(4); }, 5, true, 0},
      {"roll in the loop", [](Flight& f) { f.line(3.5).loop(50, ArcOpts{.roll_angle = 2 * M_PI}).line(4); }, 5, false, 655360},
      {"square loop", [](Flight& f) { f.line(3.5).square_loop(40, 1.5).line(4); }, 7, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight f;
    c.build(f);
    FedJudge j;
    j.judge.figures[0] = Aresti{{7, 1, c.figure, 0, 0}};
    bool found = false;
    j.fly(f, [&] { found |= j.judge.brain.ForeBrain::loop_end > j.judge.brain.ForeBrain::loop_start; });
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(j.judge.brain.ForeBrain::score.val, c.score);
    // The scorer reads the expected figure; it writes no record.
    EXPECT_TRUE(j.judge.figures[0].is(7, 1, c.figure));
    for (int i = 1; i < Judge::figure_records; ++i) EXPECT_TRUE(j.judge.figures[i].is(0, 0, 0));
  }
}

TEST(Judge, LookKeepsTheReadings) {
  FrameView v;
  Judge j(v);
  EXPECT_EQ(j.lesson_number, 0);
  EXPECT_EQ(j.highest_lesson_number, 34);
  EXPECT_EQ(j.current_figure, 0);
  EXPECT_EQ(j.flag, 1);
  EXPECT_EQ(j.history.samples(), 0);
  v.frame.airspeed_kts = F(120);
  v.frame.g_load = D(3.5);
  v.frame.altitude_feet = F(2500);
  v.frame.velocity = V3(50, 0, 0);
  j.look(V3(1, 2, 3), IdentityMatrix33(), JudgeCadence::step);
  EXPECT_EQ(j.airspeed.val, F(120).val);
  EXPECT_EQ(j.g.val, D(3.5).val);
  EXPECT_EQ(j.altitude.val, F(2500).val);
  EXPECT_EQ(j.history.slot[1].velocity, V3(50, 0, 0));
  EXPECT_EQ(j.history.slot[1].time_step.val, 6554);
}

namespace {

// Frames of a builder flight at a frame step of raw dt, through the
// cadence; the state of each frame is the flight's at the frame's time.
struct CadencedJudge {
  Judge judge;
  JudgeCadence cadence{judge};
  int judged = 0;

  void fly(const Flight& f, fix dt, bool instructing = true) {
    for (int64_t t = 0; t * (1.0 / 65536) <= f.duration(); t += dt) {
      JudgeFrame fr = f.frame_at(t / 65536.0, dt / 65536.0);
      judged += cadence.frame(t, fr, instructing);
    }
  }
};

std::string records(Judge& j) {
  std::string s;
  for (int i = 0; i <= j.brain.HindBrain::current; ++i) {
    const SuperManeuver& r = j.brain.record(i);
    for (int k = 0; k < 4; ++k) s += r.started[k] ? "LORS"[k] : '.';
    s += ' ';
  }
  return s;
}

}  // namespace

// Judged every 0.1 s of simulated time, the same loop flown at 30, 60 and
// 500 frames a second gives the same records and scores: the samples are
// taken at the same instants.
TEST(Cadence, SameJudgementAtAnyFrameRate) {
  Flight f;
  f.line(3.5).loop(50).line(4);
  CadencedJudge ref;
  ref.judge.figures[0] = Aresti{{7, 1, 5, 0, 0}};
  ref.fly(f, 6554);
  const std::string want = records(ref.judge);
  for (fix dt : {2185, 1092, 131}) {
    SCOPED_TRACE(dt);
    CadencedJudge c;
    c.judge.figures[0] = Aresti{{7, 1, 5, 0, 0}};
    c.fly(f, dt);
    EXPECT_NEAR(c.judged, ref.judged, 1);
    EXPECT_EQ(records(c.judge), want);
    EXPECT_NEAR(dbl(c.judge.brain.ForeBrain::score), dbl(ref.judge.brain.ForeBrain::score), 0.25);
    EXPECT_NEAR(c.judge.history.curvature().val, ref.judge.history.curvature().val, 2);
  }
}

TEST(Cadence, StepsAndCatchingUp) {
  Judge j;
  JudgeCadence c(j);
  JudgeFrame fr;
  EXPECT_TRUE(c.frame(0, fr, true));
  EXPECT_EQ(c.due(), 6554);
  EXPECT_FALSE(c.frame(3000, fr, true));
  EXPECT_TRUE(c.frame(7000, fr, true));
  EXPECT_EQ(c.due(), 13108);
  // A long frame: judged once, and the cadence starts again from now.
  EXPECT_TRUE(c.frame(70000, fr, true));
  EXPECT_EQ(c.due(), 76554);
  EXPECT_EQ(j.history.samples(), 3);
  for (const AircraftState& s : j.history.slot) EXPECT_EQ(s.time_step.val, 6554);
  // The state at the due instant, between the frames either side.
  JudgeFrame a, b;
  a.position = V3(0, 0, 0);
  b.position = V3(10, 0, 0);
  a.airspeed_kts = F(100);
  b.airspeed_kts = F(120);
  c.frame(76554 - 4000, a, true);
  c.frame(76554 + 12000, b, true);
  EXPECT_NEAR(dbl(j.history.slot[j.history.last_index()].position.x), 2.5, 0.001);
  EXPECT_NEAR(dbl(j.airspeed), 105, 0.001);
}

// Outside a lesson nothing is sampled; a frame that completes no figure
// leaves every figure record as it was.
TEST(Cadence, FreeFlightSamplesNothing) {
  Flight f;
  f.line(3).loop(50).line(3);
  CadencedJudge c;
  c.fly(f, 1092, false);
  EXPECT_EQ(c.judged, 0);
  EXPECT_EQ(c.judge.history.samples(), 0);
  for (const Aresti& a : c.judge.figures) EXPECT_TRUE(a.is(0, 0, 0));
  CadencedJudge lesson;
  lesson.fly(f, 1092, true);
  EXPECT_GT(lesson.judged, 90);
  for (const Aresti& a : lesson.judge.figures) EXPECT_TRUE(a.is(0, 0, 0));
}

// The flight model judged through the cadence: the Extra at 60 m/s and
// 800 m, frames of raw 3932, judged every 0.1 s.
class JudgedFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    MOVRA_reset_globals();
    was_ = set_physics_services(&h_);
    MOVRA_init(&h_);
    FlugZeugBau(0);
    Fixpoint start[6][2] = {{F(0), F(-60)}, {F(0), R(0)}, {F(800), R(0)}, {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    reset_airplane_internals();
    all_buttons = ALL_BUTTONS_HEAD;  // the test sets the controls
    MOVRA_update(frame);
  }
  void TearDown() override {
    set_physics_services(was_);
    MOVRA_reset_globals();
  }

  // One frame of the flight loop: the physics, then the aircraft's position
  // and orientation as the loop takes them, then the judging cadence.
  bool step() {
    MOVRA_update(frame);
    t_ += frame.val;
    const QVec3 pos(S[0][0][0], S[0][1][0], S[0][2][0]);
    Matrix33 m;
    MOVRA_quaternion_matrix(S[0][3][0], S[0][4][0], S[0][5][0], S[0][6][0], m.m);
    return cadence_.frame(t_, flight_model_frame(pos, m), true);
  }
  static double pitch_rate() {
    Fixpoint b, a, g;
    MOVRA_body_rates(S[0], b, a, g);
    return dbl(a);
  }
  // Holds the height and the wings level, as a pilot would for a start.
  void hold(double z0) {
    const double climb = std::clamp(0.2 * (z0 - dbl(S[0][2][0])), -5.0, 5.0);
    const double want_q = std::clamp(0.05 * (climb - dbl(S[0][2][1])), -0.3, 0.3);
    offsety = D(std::clamp(dbl(offsety) + 0.06 * 0.1 * (want_q - pitch_rate()), -max_e(), max_e()));
    const double wing_up = dbl(F(2) * (S[0][5][0] * S[0][6][0] + S[0][3][0] * S[0][4][0]));
    offsetx = D(std::clamp(-0.2 * wing_up - 0.03 * dbl(MOVRA_roll_rate()), -max_a(), max_a()));
  }
  static double max_e() { return std::abs(127 * dbl(elevator_gear)); }
  static double max_a() { return std::abs(127 * dbl(aileron_gear)); }

  Fixpoint frame = R(3932);
  HeadlessPhysics h_;
  PhysicsServices* was_ = nullptr;
  Judge judge_;
  JudgeCadence cadence_{judge_};
  int64_t t_ = 0;
};

TEST_F(JudgedFlight, PullThroughALoop) {
  int n = 0;
  Fixpoint prev[3] = {indicated_airspeed_kts(), G_meter(), altitude_feet()};
  int64_t prev_t = t_;
  while (t_ < 3 * 65536) {
    hold(800);
    const int64_t due = cadence_.due();
    if (step()) {
      // The readings at the judged instant, between this frame's and the last's.
      // (The cadence's first frame has none before it and is judged as it is.)
      const Fixpoint f = n == 0 ? F(1) : Fixpoint::from_raw(fix_div(static_cast<fix>(due - prev_t), static_cast<fix>(t_ - prev_t)));
      const Fixpoint now[3] = {indicated_airspeed_kts(), G_meter(), altitude_feet()};
      EXPECT_EQ(judge_.airspeed.val, (prev[0] + (now[0] - prev[0]) * f).val);
      EXPECT_EQ(judge_.g.val, (prev[1] + (now[1] - prev[1]) * f).val);
      EXPECT_EQ(judge_.altitude.val, (prev[2] + (now[2] - prev[2]) * f).val);
      ++n;
    }
    prev[0] = indicated_airspeed_kts();
    prev[1] = G_meter();
    prev[2] = altitude_feet();
    prev_t = t_;
  }
  EXPECT_GT(n, 5);
  EXPECT_GT(judge_.history.samples(), 28);
  offsety = D(max_e());
  offsetx = R(0);
  int windows = 0, looping = 0, top = 0;
  double last_pitch = 0;
  bool nose_was_up = false;
  for (int f = 0; f < 400; ++f) {
    if (!step()) continue;
    const AircraftHistory& h = judge_.history;
    const double pitch = dbl(h.slot[h.last_index()].o_pitch_pi());
    if (std::abs(pitch - last_pitch) > M_PI) ++top;  // through +-pi
    last_pitch = pitch;
    if (pitch > 0.3) nose_was_up = true;
    if (nose_was_up && std::abs(pitch) < 0.2 && std::abs(pitch) < 1.0 && top > 0) break;  // level again
    windows += h.is_full();
    if (windows >= 2) {
      const SuperManeuver& r = judge_.brain.record(judge_.brain.HindBrain::current);
      EXPECT_EQ(r.started[SuperManeuver::LOOP], 1) << f;
      EXPECT_EQ(r.loop().is_doing, 1) << f;
      ++looping;
    }
  }
  EXPECT_EQ(top, 1);
  EXPECT_GT(looping, 30);
}

// Frames as long as the judging step: every frame is judged, and the
// judge's readings are that frame's read-outs.
TEST_F(JudgedFlight, ReadingsOfTheJudgedFrame) {
  frame = JudgeCadence::step;
  for (int f = 0; f < 30; ++f) {
    hold(800);
    ASSERT_TRUE(step());
    EXPECT_EQ(judge_.airspeed.val, indicated_airspeed_kts().val);
    EXPECT_EQ(judge_.g.val, G_meter().val);
    EXPECT_EQ(judge_.altitude.val, altitude_feet().val);
  }
}

TEST_F(JudgedFlight, FullAileronRolls) {
  while (t_ < 2 * 65536) {
    hold(800);
    step();
  }
  offsetx = D(max_a());
  bool started = false;
  for (int f = 0; f < 40; ++f) {
    if (!step()) continue;
    const SuperManeuver& r = judge_.brain.record(judge_.brain.HindBrain::current);
    started |= r.started[SuperManeuver::ROLL] == 1;
  }
  EXPECT_TRUE(started);
  RollManeuver probe;
  const double judged = dbl(probe.roll_rate(judge_.history)), model = -dbl(MOVRA_roll_rate());
  EXPECT_GT(std::abs(model), 0.5);
  EXPECT_EQ(judged > 0, model > 0);
  EXPECT_NEAR(judged, model, 0.1 * std::abs(model));
}

