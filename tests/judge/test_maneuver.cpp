// The recognisers' shared rates and angles, and the recognition record.
#include <cmath>

#include "judge_fixture.h"
#include "maneuver.h"

using pathbuild::Flight;
using pathbuild::Sampling;
using pathbuild::Start;

namespace {

// Passes the frame's position, orientation and time step to stuff() and also hands over the whole
// frame inside the view.
AircraftState state_of(const JudgeFrame& fr) {
  FrameView v;
  v.frame = fr;
  AircraftState s;
  s.stuff(fr.position, fr.orientation, fr.time_step, v);
  return s;
}

// Heading and bank are in radians, pitch in degrees. The state is sampled at time 0 of a short
// straight line, so it holds exactly the starting attitude.
AircraftState attitude(double heading, double pitch_deg, double bank) {
  Start s;
  s.heading = heading;
  s.pitch = pitch_deg * M_PI / 180;
  s.bank = bank;
  Flight f(s);
  f.line(0.1);
  return state_of(f.frame_at(0, 0.1));
}

}  // namespace

// With the nose up to 45 degrees the result is the first bank minus the second, wrapped by a full
// turn: 3.1 to -3.1 gives 6.2 - 2 pi, about -0.083. At 60 degrees the wings stay put and the
// heading change is read instead, with its sign reversed when the nose points down. Heading pi,
// pitch 60, bank pi is the attitude of a pull carried 120 degrees up.
TEST(Maneuver, GetRoll) {
  struct Case {
    const char* name;
    AircraftState a, b;
    double want;
  } cases[] = {
      {"bank 0 then 0.1", attitude(0, 0, 0), attitude(0, 0, 0.1), -0.1},
      {"bank 0.3 then 0.1", attitude(0, 0, 0.3), attitude(0, 0, 0.1), 0.2},
      {"across the half turn", attitude(0, 0, 3.1), attitude(0, 0, -3.1), 6.2 - 2 * M_PI},
      {"nose 45 up: the bank", attitude(0, 45, 0), attitude(0, 45, 0.1), -0.1},
      {"nose 60 up, turned +0.1", attitude(0, 60, 0), attitude(0.1, 60, 0), 0.1},
      {"nose 60 down, turned +0.1", attitude(0, -60, 0), attitude(0.1, -60, 0), -0.1},
      {"nose 120 up, turned +0.1", attitude(M_PI, 60, M_PI), attitude(M_PI + 0.1, 60, M_PI), 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(dbl(get_roll(c.a, c.b)), c.want, 0.003);
  }
}

// A steady roll, a steady yaw: the extremes dropped and the rest scaled
// back, at every phase of the ring.
TEST(Maneuver, RollAndTurnRatesAtEveryPhase) {
  struct Case {
    const char* name;
    void (*build)(Flight&);
    bool turn;
    // Roll rates read with the opposite sign to the roll flown, while a left turn reads positive.
    // The yaw of 0.5 is 50 m/s flown round a 100 m radius.
    double want;
  } cases[] = {
      {"roll at 1 rad/s", [](Flight& f) { f.roll(1.0, 20); }, false, -1.0},
      {"roll at -0.6 rad/s", [](Flight& f) { f.roll(0.6, -20); }, false, 0.6},
      {"yaw at 0.5 rad/s", [](Flight& f) { f.turn(100, 20); }, true, 0.5},
      {"yaw at -0.5 rad/s", [](Flight& f) { f.turn(100, 20, pathbuild::TurnOpts{.right = true}); }, true, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight f;
    c.build(f);
    // A fresh history for each case keeps samples of the previous flight out of the window.
    FedHistory fh;
    const std::vector<JudgeFrame> frames = f.frames(Sampling{});
    LevelManeuver m;
    for (int n = 0; n < 30; ++n) {
      fh.feed(frames[n]);
      // Frames 0 to 6 only fill the history; checks start once eight frames have been fed, then
      // run at each new write index up to frame 29.
      if (n < 7) continue;
      const Fixpoint r = c.turn ? m.turn_rate(fh.h) : m.roll_rate(fh.h);
      EXPECT_NEAR(dbl(r), c.want, 0.01) << "write index " << fh.h.write_index();
      if (!c.turn) {
        // The raw fixed-point values are compared, so the stored rate must be the returned one to
        // the last bit.
        EXPECT_EQ(m.roll_rate_value.val, r.val);
      }
    }
  }
}

// Before the first complete window the rates see only flown samples.
TEST(Maneuver, RatesBeforeTheFirstWindow) {
  Flight f;
  f.line(1);
  FedHistory fh;
  LevelManeuver m;
  for (const JudgeFrame& fr : f.frames(Sampling{})) {
    fh.feed(fr);
    // Straight flight must give exactly zero from the very first frame, with no tolerance.
    EXPECT_EQ(m.roll_rate(fh.h).val, 0);
    EXPECT_EQ(m.turn_rate(fh.h).val, 0);
  }
}

TEST(Maneuver, LoopAngle) {
  struct Case {
    const char* name;
    QVec3 velocity, canopy;
    // The angle runs on through the full circle instead of going negative: a 45 degree dive with
    // the canopy up is 7 pi / 4, not -pi / 4.
    double want;
  } cases[] = {
      {"level", V3(50, 0, 0), V3(0, 0, 1), 0},
      {"vertical", V3(0, 0, 50), V3(-1, 0, 0), M_PI / 2},
      {"inverted", V3(-50, 0, 0), V3(0, 0, -1), M_PI},
      {"diving out of the loop", V3(35, 0, -35), V3(0.7, 0, 0.7), 7 * M_PI / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AircraftHistory h;
    // Filling every slot alike makes the answer independent of where the write index stands.
    for (AircraftState& s : h.slot) {
      s.velocity = c.velocity;
      s.z_axis = c.canopy;
    }
    LoopManeuver m;
    EXPECT_NEAR(dbl(m.update_loop_angle(h)), c.want, 0.002);
    // The history is unchanged, so a second call must reproduce the stored angle, whichever
    // argument is evaluated first.
    EXPECT_EQ(m.loop_angle.val, m.update_loop_angle(h).val);
  }
}

TEST(Maneuver, InitAndRecords) {
  LoopManeuver m;
  // A newly built recogniser is ready without a call to init().
  EXPECT_EQ(m.is_ready, 1);
  EXPECT_EQ(m.sample_count, 1);
  EXPECT_EQ(m.running_score.val, F(10).val);
  // These values differ from the initial ones, so the checks after init() can tell a kept field
  // from a reset one.
  m.loop_angle = F(2);
  m.reference_normal = V3(0, 1, 0);
  m.reference_curvature = F(3);
  m.running_score = F(4);
  m.is_ready = 0;
  m.init();
  // Kept through init, as the record's later scorers read them.
  EXPECT_EQ(m.loop_angle.val, F(2).val);
  EXPECT_EQ(m.reference_normal, V3(0, 1, 0));
  EXPECT_EQ(m.reference_curvature.val, 0);
  EXPECT_EQ(m.running_score.val, F(10).val);
  EXPECT_EQ(m.is_ready, 1);

  SuperManeuver r;
  for (int j = 0; j < SuperManeuver::KINDS; ++j) {
    EXPECT_EQ(r.man[j]->is_ready, 1) << j;
    EXPECT_EQ(r.started[j], 0) << j;
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(r.man[SuperManeuver::LEVEL]->mnemonic()), "Level");
  EXPECT_STREQ(reinterpret_cast<const char*>(r.man[SuperManeuver::TUMBLE]->mnemonic()), "Tumbling");
  // Turn and tumble keep their state across the record's init.
  for (int j : {SuperManeuver::TURN, SuperManeuver::TUMBLE, SuperManeuver::LEVEL}) {
    // LEVEL is dirtied in the same way as a contrast: init() must reset it while the other two
    // keep their state.
    r.man[j]->is_ready = 0;
    r.man[j]->is_doing = 1;
    r.man[j]->end_position = V3(1, 2, 3);
  }
  r.started[SuperManeuver::LEVEL] = r.started[SuperManeuver::TURN] = 1;
  r.end_position = V3(4, 5, 6);
  r.init();
  for (int j : {SuperManeuver::TURN, SuperManeuver::TUMBLE}) {
    EXPECT_EQ(r.man[j]->is_ready, 0) << j;
    EXPECT_EQ(r.man[j]->is_doing, 1) << j;
    EXPECT_EQ(r.man[j]->end_position, V3(1, 2, 3)) << j;
  }
  EXPECT_EQ(r.man[SuperManeuver::LEVEL]->is_ready, 1);
  EXPECT_EQ(r.man[SuperManeuver::LEVEL]->is_doing, 0);
  EXPECT_EQ(r.started[SuperManeuver::LEVEL], 0);
  // The started flag follows its recogniser: kept for TURN, cleared for LEVEL.
  EXPECT_EQ(r.started[SuperManeuver::TURN], 1);
  // The record's own end position is cleared, even though those held by TURN and TUMBLE survive.
  EXPECT_EQ(r.end_position, V3(0, 0, 0));
}
