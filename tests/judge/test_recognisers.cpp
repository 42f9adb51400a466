// The recognisers for straight segments, loops, rolls and spins: their
// thresholds exactly, their marks on histories laid out for them, and what
// they make of known flights judged every 0.1 s.
#include <cmath>

#include "brain.h"
#include "judge_fixture.h"
#include "maneuver.h"

using pathbuild::ArcOpts;
using pathbuild::Flight;
using pathbuild::Sampling;
using pathbuild::Start;

namespace {

// Every slot's curvature raw c: the trimmed mean is c.
void set_curvature(AircraftHistory& h, fix c) {
  for (AircraftState& s : h.slot) s.curvature = R(c);
}

// A straight level history whose complete-window roll rate is exactly
// -target raw: the banks step by a fixed angle and the steps' time is
// chosen so that the trimmed quotient lands on the value.
AircraftHistory rolling_history(fix target) {
  AircraftHistory h;
  for (int i = 0; i < 8; ++i) {
    const double b = 0.01 * i;
    h.slot[i].x_axis = V3(-1, 0, 0);
    h.slot[i].y_axis = V3(0, std::cos(b), std::sin(b));
    h.slot[i].z_axis = V3(0, -std::sin(b), std::cos(b));
  }
  LevelManeuver probe;
  for (fix t = 100; t < 200000; ++t) {
    for (AircraftState& s : h.slot) s.time_step = R(t);
    if (probe.roll_rate(h).val == -target) return h;
  }
  ADD_FAILURE() << "no step gives " << target;
  return h;
}

// A history already full of a flight's samples from time from on.
FedHistory prefilled(const Flight& f, double from, int samples = 14) {
  Sampling s;
  s.from = from;
  FedHistory fh;
  const std::vector<JudgeFrame> frames = f.frames(s);
  for (int i = 0; i < samples; ++i) fh.feed(frames[i]);
  return fh;
}

}  // namespace

// Level: straight while the trimmed curvature is below 65 raw.
TEST(Recognisers, LevelThresholds) {
  struct Case {
    fix c;
    int starts, goes_on, ends;
  } cases[] = {{64, 1, 1, 0}, {65, 0, 0, 0}, {66, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    AircraftHistory h;
    set_curvature(h, c.c);
    LevelManeuver fresh;
    EXPECT_EQ(fresh.starting(h), c.starts);
    LevelManeuver going;
    going.is_doing = 1;
    EXPECT_EQ(going.doing(h), c.goes_on);
    LevelManeuver ending;
    ending.is_doing = 1;
    EXPECT_EQ(ending.done(h), c.ends);
    EXPECT_EQ(ending.is_doing, c.ends ? 0 : 1);
  }
  // Done without doing records nothing.
  AircraftHistory h;
  set_curvature(h, 500);
  h.slot[0].position = V3(100, 200, 300);
  LevelManeuver m;
  EXPECT_EQ(m.done(h), 0);
  EXPECT_EQ(m.end_position, V3(0, 0, 0));
  EXPECT_EQ(m.length.val, 0);
}

// Loop: bent while the trimmed curvature is above 3 raw; done needs it
// below 3.
TEST(Recognisers, LoopThresholds) {
  AircraftHistory h;
  set_curvature(h, 3);
  LoopManeuver m;
  EXPECT_EQ(m.starting(h), 0);
  set_curvature(h, 4);
  EXPECT_EQ(m.starting(h), 1);
  EXPECT_EQ(m.doing(h), 1);
  set_curvature(h, 3);
  EXPECT_EQ(m.doing(h), 0);  // stops doing
  EXPECT_EQ(m.done(h), 0);   // and so is never done
  set_curvature(h, 2);
  EXPECT_EQ(m.done(h), 0);

  LoopManeuver n;
  set_curvature(h, 10);
  n.starting(h);
  n.doing(h);
  set_curvature(h, 3);
  EXPECT_EQ(n.done(h), 0);
  set_curvature(h, 2);
  h.slot[0].position = V3(1, 2, 3);
  EXPECT_EQ(n.done(h), 1);
  EXPECT_EQ(n.end_position, V3(1, 2, 3));
}

TEST(Recognisers, RollThresholds) {
  const AircraftHistory at = rolling_history(1310), above = rolling_history(1311), below = rolling_history(1309);
  RollManeuver m;
  EXPECT_EQ(m.starting(at), 0);
  EXPECT_EQ(m.roll_rate_value.val, -1310);
  EXPECT_EQ(m.starting(above), 1);
  EXPECT_EQ(m.rolled_angle.val, (R(-1311) * F(7)).val);
  EXPECT_EQ(m.doing(above), 1);
  EXPECT_EQ(m.doing(at), 0);  // stops
  m.is_doing = 1;
  EXPECT_EQ(m.done(at), 0);  // but is not done
  EXPECT_EQ(m.done(below), 1);
  EXPECT_EQ(m.score(above).val, F(10).val);
  // Started once, it does not start again until its record is reset.
  EXPECT_EQ(m.starting(above), 0);
  m.init();
  EXPECT_EQ(m.starting(above), 1);
}

TEST(Recognisers, StartOnceUntilInit) {
  AircraftHistory h;
  set_curvature(h, 10);
  SuperManeuver r;
  EXPECT_EQ(r.level().starting(h), 1);
  EXPECT_EQ(r.loop().starting(h), 1);
  EXPECT_EQ(r.level().starting(h), 0);
  EXPECT_EQ(r.loop().starting(h), 0);
  r.init();
  EXPECT_EQ(r.level().starting(h), 1);
  EXPECT_EQ(r.loop().starting(h), 1);
}

// The loop's marks on a history already full of loop samples.
TEST(Recognisers, LoopMarks) {
  Flight loop;
  loop.arc(50, 12);
  // A constant bend is never marked.
  FedHistory fh = prefilled(loop, 1.0);
  LoopManeuver m;
  ASSERT_EQ(fh.h.is_full(), 1);
  ASSERT_EQ(m.starting(fh.h), 1);
  EXPECT_EQ(m.start_velocity, fh.view.frame.velocity);
  const std::vector<JudgeFrame> frames = loop.frames(Sampling{.from = 2.4});
  for (int i = 0; i < 40; ++i) {
    fh.feed(frames[i]);
    EXPECT_EQ(m.doing(fh.h), 1);
    EXPECT_EQ(m.running_score.val, F(10).val) << i;
  }
  EXPECT_EQ(m.sample_count, 41);

  // A step of the bend to 1.5 k: the mark 1.0, the reference a quarter of the way.
  const fix k = m.reference_curvature.val;
  set_curvature(fh.h, k * 3 / 2);
  EXPECT_EQ(m.curve_score(fh.h).val, F(1).val);
  EXPECT_EQ(m.reference_curvature.val, ((F(3) * R(k) + R(k * 3 / 2)) / F(4)).val);
  EXPECT_NEAR(dbl(m.curvature_error), 1.0 / 3, 0.001);

  // The rolling mark: above 1310 raw only.
  set_curvature(fh.h, m.reference_curvature.val);
  m.roll_rate_value = R(1310);
  m.score(fh.h);
  EXPECT_EQ(m.running_score.val, F(10).val);
  m.roll_rate_value = R(1311);
  m.score(fh.h);
  m.score(fh.h);
  EXPECT_EQ(m.running_score.val, F(9).val);
  m.is_doing = 0;
  EXPECT_EQ(m.score(fh.h).val, F(9).val);  // unchanged when not doing
}

// The window's plane jumps by 50 degrees: the score goes to 0 at once.
TEST(Recognisers, LoopPlaneJump) {
  Flight a;
  a.arc(50, 2.0);
  FedHistory fh = prefilled(a, 0.0);
  LoopManeuver m;
  ASSERT_EQ(m.starting(fh.h), 1);
  m.doing(fh.h);
  EXPECT_EQ(m.running_score.val, F(10).val);
  // On from where the first flight is, with the loop's plane rolled 50 degrees.
  const pathbuild::Pose end = a.at(1.3);
  Start s;
  s.position = end.position;
  s.pitch = std::asin(end.velocity.z / 50);
  s.bank = 50 * M_PI / 180;
  s.speed = 50;
  Flight b(s);
  b.arc(50, 2.0);
  const std::vector<JudgeFrame> frames = b.frames(Sampling{.from = 0.1});
  for (int i = 0; i < 7; ++i) fh.feed(frames[i]);
  ASSERT_EQ(fh.h.is_full(), 1);
  m.doing(fh.h);
  EXPECT_EQ(m.running_score.val, 0);
}

// The level recogniser on flights judged every 0.1 s.
TEST(Recognisers, LevelOnFlights) {
  // Straight up: vertical seen, not horizontal.
  {
    Start s;
    s.pitch = M_PI / 2;
    Flight up(s);
    up.line(3);
    FedHistory fh = prefilled(up, 0, 7);
    LevelManeuver m;
    ASSERT_EQ(m.starting(fh.h), 1);
    EXPECT_EQ(m.vertical_seen, 1);
    EXPECT_EQ(m.horizontal_seen, 0);
  }
  // Level, then a pull so gentle that it stays straight, up to 40 degrees:
  // horizontal seen stays set, and vertical is never seen.
  {
    Flight f;
    f.line(1).arc(2000, 40 * M_PI / 180).line(3);
    FedHistory fh;
    LevelManeuver m;
    const std::vector<JudgeFrame> frames = f.frames(Sampling{});
    for (size_t i = 0; i < frames.size(); ++i) {
      fh.feed(frames[i]);
      if (!fh.h.is_full()) continue;
      if (i < 7)
        ASSERT_EQ(m.starting(fh.h), 1);
      else
        ASSERT_EQ(m.doing(fh.h), 1);
    }
    EXPECT_EQ(fh.h.horizontal(), 0);
    EXPECT_EQ(m.horizontal_seen, 1);
    EXPECT_EQ(m.vertical_seen, 0);
  }
  // A 2 km segment ended by a pull: its true length, past the 16.16 square.
  {
    Flight f;
    f.line(40).arc(50, 3);
    SuperManeuver ring[Brain::records];
    HindBrain b;
    FedHistory fh;
    for (const JudgeFrame& fr : f.frames(Sampling{})) {
      fh.feed(fr);
      b.judge(ring, fh.h);
    }
    ASSERT_EQ(b.current, 1);
    const Maneuver& level = *ring[0].man[SuperManeuver::LEVEL];
    const QVec3 d = level.end_position - level.start_position;
    const double want = std::sqrt(dbl(d.x) * dbl(d.x) + dbl(d.y) * dbl(d.y) + dbl(d.z) * dbl(d.z));
    EXPECT_GT(want, 1900);
    EXPECT_NEAR(dbl(level.length), want, 0.5);
  }
}

// The loop's running score at the end of the arc, for the clean loop and
// loops with faults planted, all entered from straight flight.
TEST(Recognisers, LoopFaultsCostMore) {
  auto score_at_arc_end = [](void (*build)(Flight&)) {
    Flight f;
    build(f);
    const double arc_end = f.joins().at(1);
    SuperManeuver ring[Brain::records];
    HindBrain b;
    FedHistory fh;
    const Sampling s{};
    for (double t : f.frame_times(s)) {
      if (t > arc_end) break;
      fh.feed(f.frame_at(t, 0.1));
      b.judge(ring, fh.h);
    }
    for (int i = 0; i <= b.current; ++i)
      if (ring[i].started[SuperManeuver::LOOP]) return dbl(ring[i].man[SuperManeuver::LOOP]->running_score);
    return -1.0;
  };
  const double clean = score_at_arc_end([](Flight& f) { f.line(3).loop(50).line(3); });
  const double egg = score_at_arc_end([](Flight& f) { f.line(3).loop(60, ArcOpts{.radius_after = 40}).line(3); });
  const double swing = score_at_arc_end([](Flight& f) { f.line(3).loop(50, ArcOpts{.plane_swing = 1.0}).line(3); });
  EXPECT_GT(clean, 0);
  EXPECT_LT(egg, clean);
  EXPECT_LT(swing, clean);
}

// A roll that begins between complete windows: the newest sample's
// position, and seven times the rate as the angle rolled.
TEST(Recognisers, RollStartBetweenWindows) {
  Flight f;
  f.line(2.05).roll(1.5, 2 * M_PI).line(1);
  SuperManeuver ring[Brain::records];
  HindBrain b;
  FedHistory fh;
  bool seen = false;
  for (const JudgeFrame& fr : f.frames(Sampling{})) {
    fh.feed(fr);
    b.judge(ring, fh.h);
    SuperManeuver& r = ring[b.current];
    if (!seen && r.started[SuperManeuver::ROLL]) {
      seen = true;
      EXPECT_EQ(fh.h.is_full(), 0);
      const Maneuver& roll = *r.man[SuperManeuver::ROLL];
      EXPECT_EQ(roll.start_position, fh.h.slot[fh.h.last_index()].position);
      EXPECT_NE(roll.start_position, fh.h.slot[0].position);
      EXPECT_EQ(r.start_position, roll.start_position);
      EXPECT_EQ(roll.rolled_angle.val, (roll.roll_rate_value * F(7)).val);
      EXPECT_GT(std::abs(roll.roll_rate_value.val), 1310);
    }
  }
  EXPECT_TRUE(seen);
}

// A spin flown as a real spin turns the nose 6 to 17 degrees a judging
// step: its measure stays far below 4..10 and the spin never starts.
TEST(Recognisers, SpinOfTheHelixDoesNotStart) {
  for (double rate : {1.05, 2.0, 2.95}) {
    SCOPED_TRACE(rate);
    Flight f;
    f.spin(6, pathbuild::SpinOpts{.rate = rate});
    FedHistory fh;
    SpinManeuver m;
    const std::vector<JudgeFrame> frames = f.frames(Sampling{});
    for (size_t n = 0; n < frames.size(); ++n) {
      fh.feed(frames[n]);
      // Once the first sample's copies have left the ring.
      if (n >= 7) {
        for (int i = 1; i < 7; ++i) EXPECT_LT(dbl(fh.h.return_spin_curvature_test_stuff(i - 1, i, i + 1)), 1.0);
      }
      EXPECT_EQ(m.starting(fh.h), 0);
    }
    EXPECT_LT(dbl(fh.h.path_direction().z), -0.5);
  }
}

namespace {

// Noses 0.5 long across the ground turning 150 degrees a sample, 0.2 s
// apart, descending steeply.
void spin_slots(AircraftHistory& h, double turn_deg) {
  for (int i = 0; i < 8; ++i) {
    const double yaw = turn_deg * M_PI / 180 * i, r = 0.5;
    h.slot[i].x_axis = V3(r * std::cos(yaw), r * std::sin(yaw), std::sqrt(1 - r * r));
    h.slot[i].time_step = D(0.2);
    h.slot[i].position = V3(0.5 * i, 0, -8.0 * i);
  }
}

}  // namespace

TEST(Recognisers, SpinOnHandBuiltSlots) {
  AircraftHistory h;
  spin_slots(h, 150);
  SpinManeuver m;
  ASSERT_EQ(m.is_spinning(h), 1);
  EXPECT_EQ(m.done(h), 0);
  EXPECT_EQ(m.starting(h), 1);
  EXPECT_EQ(m.start_x, h.slot[0].x_axis);  // as stored, not made unit
  EXPECT_EQ(m.doing(h), 1);
  EXPECT_EQ(m.done(h), 0);      // still spinning
  EXPECT_EQ(m.starting(h), 0);  // and never started twice
  // Climbing, the pattern alone is not a spin.
  AircraftHistory up = h;
  for (int i = 0; i < 8; ++i) up.slot[i].position = V3(0.5 * i, 0, 8.0 * i);
  EXPECT_EQ(m.is_spinning(up), 0);
  // The first complete window without the pattern ends it.
  AircraftHistory slow;
  spin_slots(slow, 20);
  EXPECT_EQ(m.done(slow), 1);
  EXPECT_EQ(m.is_doing, 0);
  EXPECT_EQ(m.end_x, slow.slot[0].x_axis);
  EXPECT_EQ(m.score(slow).val, F(10).val);
}
