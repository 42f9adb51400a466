// The flight-path history: its write discipline, the curvature each sample
// receives, and the questions the recognisers ask of it.
#include <cmath>

#include "judge_fixture.h"

using pathbuild::Flight;
using pathbuild::Sampling;
using pathbuild::Start;

namespace {

// Sample n (from 1) stands at x = n.
JudgeFrame tagged(int n) { return frame_at(QVec3(F(n), F(0), F(0))); }
int tag(const AircraftState& s) { return s.position.x.val / FIX_UNIT; }

}  // namespace

TEST(History, FreshIsZeroedAndFull) {
  AircraftHistory h;
  EXPECT_EQ(h.is_full(), 1);
  EXPECT_EQ(h.write_index(), 0);
  EXPECT_EQ(h.last_index(), 0);
  for (const AircraftState& s : h.slot) {
    EXPECT_EQ(s.time_step.val, 0);
    EXPECT_EQ(s.curvature.val, 0);
    EXPECT_EQ(s.velocity, QVec3(F(0), F(0), F(0)));
    EXPECT_EQ(s.bend, QVec3(F(0), F(0), F(0)));
    EXPECT_EQ(s.position, QVec3(F(0), F(0), F(0)));
  }
}

// The first sample also stands in the slots not yet written, so that the
// first complete window holds no sample at the origin.
TEST(History, WriteDiscipline) {
  struct Case {
    int samples, write_index, full, slot0, slot1, last;
  } cases[] = {
      {0, 0, 1, 0, 0, 0}, {1, 2, 0, 1, 1, 1}, {7, 0, 1, 1, 1, 7},  {8, 2, 0, 7, 8, 1},
      {10, 4, 0, 7, 8, 3}, {14, 0, 1, 7, 8, 7}, {15, 2, 0, 14, 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    FedHistory f;
    for (int n = 1; n <= c.samples; ++n) f.feed(tagged(n));
    EXPECT_EQ(f.h.write_index(), c.write_index);
    EXPECT_EQ(f.h.is_full(), c.full);
    EXPECT_EQ(tag(f.h.slot[0]), c.slot0);
    EXPECT_EQ(tag(f.h.slot[1]), c.slot1);
    EXPECT_EQ(f.h.last_index(), c.last);
  }
}

// Curvature is written when the following sample arrives: slot 7 copies
// slot 6, and a sample landing in slots 1..6 keeps the last cycle's value
// until its successor comes.
TEST(History, CurvatureLag) {
  // A path bending ever more tightly, so that every sample's value differs.
  auto at = [](int n) { return frame_at(V3(10.0 * n, 0, 0.02 * n * n * n)); };
  FedHistory f;
  for (int n = 1; n <= 7; ++n) f.feed(at(n));
  auto want = [&](int k) {
    return compute_curvature(f.h.slot[k - 1].position, f.h.slot[k].position, f.h.slot[k + 1].position,
                             f.h.slot[k].time_step, f.h.slot[k + 1].time_step);
  };
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(f.h.slot[k].curvature.val, want(k).val) << k;
  EXPECT_EQ(f.h.slot[7].curvature.val, f.h.slot[6].curvature.val);
  EXPECT_NE(f.h.slot[6].curvature.val, f.h.slot[5].curvature.val);
  EXPECT_EQ(f.h.slot[1].mean_step.val, D(0.1).val);

  const Fixpoint before[7] = {f.h.slot[0].curvature, f.h.slot[1].curvature, f.h.slot[2].curvature,
                              f.h.slot[3].curvature, f.h.slot[4].curvature, f.h.slot[5].curvature,
                              f.h.slot[6].curvature};
  f.feed(at(8));  // slot 0 := sample 7, sample 8 to slot 1
  EXPECT_EQ(f.h.slot[1].curvature.val, before[1].val);
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(f.h.slot[k].curvature.val, before[k].val);
  // Slot 0, the copy of sample 7, now has its own value.
  EXPECT_EQ(f.h.slot[0].curvature.val, compute_curvature(f.h.slot[6].position, f.h.slot[0].position,
                                                         f.h.slot[1].position, f.h.slot[0].time_step,
                                                         f.h.slot[1].time_step)
                                           .val);
  f.feed(at(9));  // slot 1 gets its value from its neighbours
  EXPECT_EQ(f.h.slot[1].curvature.val, want(1).val);
  EXPECT_NE(f.h.slot[1].curvature.val, before[1].val);
}

TEST(History, TrimmedCurvature) {
  AircraftHistory h;
  for (int i = 1; i < 8; ++i) h.slot[i].curvature = R(40);
  EXPECT_EQ(h.curvature().val, 40);
  // The largest and smallest go, slot 0 is never counted.
  const fix values[8] = {9999, 10, 50, 20, 30, 40, 1000, 60};
  for (int i = 0; i < 8; ++i) h.slot[i].curvature = R(values[i]);
  EXPECT_EQ(h.curvature().val, (50 + 20 + 30 + 40 + 60) / 5);
  // One saturated spike is dropped even though the sum wraps.
  h.slot[3].curvature = R(FIX_MAX);
  EXPECT_EQ(h.curvature().val, (50 + 30 + 40 + 60 + 1000) / 5);
}

TEST(History, HorizontalAndVertical) {
  struct Case {
    double pitch_deg;
    int horizontal, vertical;
  } cases[] = {{0, 1, 0}, {14, 1, 0}, {-14, 1, 0}, {20, 0, 0}, {-45, 0, 0}, {76, 0, 1}, {90, 0, 1}, {-90, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch_deg);
    Start s;
    s.pitch = c.pitch_deg * M_PI / 180;
    s.heading = 0.7;
    Flight fl(s);
    fl.line(3);
    FedHistory f;
    const std::vector<JudgeFrame> frames = fl.frames(Sampling{});
    // Every phase of the ring from the second sample on but write index 4,
    // where the samples either side of slot 0 cancel and leave no direction.
    for (int n = 0; n < 21; ++n) {
      f.feed(frames[n]);
      if (n < 1 || f.h.write_index() == 4) continue;
      EXPECT_EQ(f.h.horizontal(), c.horizontal) << n;
      EXPECT_EQ(f.h.vertical(), c.vertical) << n;
    }
  }
}

// Slot 0 lies in the middle of the ring's time order between complete
// windows: at write index 4 the samples on either side cancel.
TEST(History, PathDirectionDependsOnThePhase) {
  Flight fl;
  fl.line(3);
  FedHistory f;
  const std::vector<JudgeFrame> frames = fl.frames(Sampling{});
  for (int n = 0; n < 10; ++n) f.feed(frames[n]);
  ASSERT_EQ(f.h.write_index(), 4);
  const QVec3 mid = f.h.path_direction();
  EXPECT_LT(std::abs(dbl(mid.x)), 0.01);
  EXPECT_LT(std::abs(dbl(mid.y)), 0.01);
  for (int n = 10; n < 14; ++n) f.feed(frames[n]);
  ASSERT_EQ(f.h.is_full(), 1);
  // Complete: every slot ahead of slot 0.
  EXPECT_NEAR(dbl(f.h.path_direction().x), 1.0, 0.01);
}

TEST(History, WingAndCanopyDirections) {
  Start s;
  s.bank = 0.5;
  s.heading = M_PI / 2;  // along +y: the right wing (y axis) points to +x
  Flight fl(s);
  fl.line(2);
  FedHistory f;
  f.feed(fl.frames(Sampling{}));
  const QVec3 wing = f.h.wing_tip_dir(), up = f.h.up_dir();
  EXPECT_NEAR(dbl(wing.x), std::cos(0.5), 0.002);
  EXPECT_NEAR(dbl(wing.z), std::sin(0.5), 0.002);
  EXPECT_NEAR(dbl(up.x), -std::sin(0.5), 0.002);
  EXPECT_NEAR(dbl(up.z), std::cos(0.5), 0.002);
  EXPECT_EQ(f.h.is_level(), 1);
  EXPECT_EQ(f.h.is_straight(), 1);
  EXPECT_EQ(f.h.is_straight_and_level(), 1);
}

TEST(History, PitchOfPathAndNose) {
  AircraftState s;
  s.velocity = V3(-30, 40, 50);  // climbing 45 degrees
  s.x_axis = V3(-0.5, 0, -std::sqrt(0.75));  // nose 60 degrees up
  s.z_axis = V3(-std::sqrt(0.75), 0, 0.5);
  EXPECT_NEAR(dbl(s.d_pitch_pi()), M_PI / 4, 0.001);
  EXPECT_NEAR(dbl(s.o_pitch_pi()), M_PI / 3, 0.001);
  // On the back, nose level: pitch pi; straight down the path -pi/2.
  s.x_axis = V3(1, 0, 0);
  s.z_axis = V3(0, 0, -1);
  EXPECT_NEAR(dbl(s.o_pitch_pi()), M_PI, 0.001);
  s.velocity = V3(0, 0, -20);
  EXPECT_NEAR(dbl(s.d_pitch_pi()), -M_PI / 2, 0.001);
}

// Two frames inside one tick of the clock give a time step of 0: the
// quotients saturate and the history goes on.
TEST(History, ZeroTimeStepSaturates) {
  EXPECT_GE(compute_curvature(V3(0, 0, 0), V3(5, 0, 0.1), V3(10, 0, 0.4), R(0), R(0)).val, 0);
  Flight fl;
  fl.arc(60, 3.0);
  Sampling s;
  s.step = 1.0 / 500;
  s.kind = pathbuild::StepKind::whole_tick;
  const std::vector<JudgeFrame> frames = fl.frames(s);
  int zero_steps = 0;
  FedHistory f;
  for (const JudgeFrame& fr : frames) {
    zero_steps += fr.time_step.val == 0;
    f.feed(fr);
    for (const AircraftState& st : f.h.slot) EXPECT_GE(st.curvature.val, 0);
  }
  EXPECT_GT(zero_steps, 100);
}
