// The playing side: the tape time and speed, the searches within and
// across blocks, interpolation across the world's edge, the end of a tape,
// events, incremental playback, what a replay writes into the physics,
// and tapes that must be refused.
#include <cstring>

#include "aircraftstate.h"
#include "chasecam.h"
#include "forces.h"
#include "movra.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "qzbytes.h"
#include "tapeloop.h"
#include "tapetest.h"

namespace {

// Writes small tapes whose path is a known function of time, plays them through a deck and
// compares the player's aircraft or a ghost object with that function. play() replaces the global
// deck; each later snapshot(clock) moves the tape time by the clock step times the speed and
// writes the state found there. A deck starts at tape time 0x4000 raw, 0.25 s, so at speed 1 the
// tape runs a quarter second ahead of the clock. snapshot() returns 0 for a frame the tape flew
// and 1 for one left to live flight.
class Playback : public TapeTest {
 protected:
  // A deck at clock 0 playing tape `name` onto the player's aircraft (or
  // obj).
  Recording& play(const char* name, _PelorObj* obj = nullptr, TapeCallback cb = nullptr) {
    // The tests share one global deck and some call play() twice, so the old deck goes first. The
    // snapshot at clock 0 comes before play() so that the first step of a test is measured from 0.
    delete recording;
    recording = new Recording(R(0), 20000, 0, 0);
    recording->snapshot(R(0));
    recording->set_playback_tape(name);
    if (obj)
      recording->play(obj, cb);
    else
      recording->play();
    return *recording;
  }
  // Place on the straight tape: 1000 m at time 0, then -50 m/s, so x_at(10) is 500. Tapes built by
  // hand below mostly follow the same line, so the same check fits them.
  static double x_at(double t) { return 1000 - 50 * t; }
};

int callbacks = 0;
unsigned char count_callback() {
  callbacks++;
  return 1;
}

TEST_F(Playback, TheTapeTimeFollowsTheClockAtTheSpeed) {
  write_straight_tape("t.rec", 1000, 20);
  Recording& d = play("t.rec");
  EXPECT_EQ(d.tape_time(), R(0x4000));
  // The tape time becomes 0.25 + 9.75 = 10. From here each clock second at speed -1 takes one
  // second off it: 9, then 8.
  d.snapshot(D(9.75));
  EXPECT_EQ(d.get_playback_time(), F(10));
  EXPECT_NEAR(dbl(aircraft_position.x), x_at(10), 1e-3);
  d.set_speed(F(-1));
  d.snapshot(D(10.75));
  EXPECT_NEAR(dbl(d.get_playback_time()), 9, 1e-4);
  d.snapshot(D(11.75));
  EXPECT_NEAR(dbl(d.get_playback_time()), 8, 1e-4);
  EXPECT_NEAR(dbl(aircraft_position.x), x_at(8), 1e-3);
  // A speed of 0 is ignored and the deck keeps -1, which the next step from 8 to 7 confirms.
  d.set_speed(R(0));
  EXPECT_EQ(d.get_speed(), F(-1));
  d.snapshot(D(12.75));
  EXPECT_NEAR(dbl(d.get_playback_time()), 7, 1e-4);
  // Never below 65 raw.
  d.snapshot(D(30));
  EXPECT_EQ(d.tape_time(), R(65));
}

TEST_F(Playback, ForwardAndBackwardAcrossBlocksTheAircraftFollowsTheTape) {
  // Three blocks of 40 samples each, 0.25 s apart.
  std::vector<Block> blocks(3);
  for (int i = 0; i < 120; i++) {
    // Block 0 covers 0 to 9.75 s, block 1 10 to 19.75 and block 2 20 to 29.75. Between 9.75 and 10
    // the two samples to interpolate lie in different blocks, which is the case under test.
    const double t = 0.25 * i;
    blocks[size_t(i / 40)].samples.push_back({t, V(x_at(t), -100, 500), V(-50, 0, 0)});
  }
  // Each block carries an event at the time of its first sample, as a recorded block does.
  for (Block& b : blocks) b.events.push_back({b.samples[0].t});
  write_tape("t.rec", blocks);
  Recording& d = play("t.rec");
  d.set_speed(F(4));
  // At speed 4 the last step, clock 6.96, reaches 0.25 + 4 * 6.96 = 28.09 s, inside the third
  // block. The place is checked against the deck's own playback time, so rounding in the clock
  // doesn't matter.
  for (double c = 0.01; c < 7; c += 0.05) {
    ASSERT_EQ(d.snapshot(D(c)), 0);
    ASSERT_NEAR(dbl(aircraft_position.x), x_at(dbl(d.get_playback_time())), 2e-3) << c;
  }
  EXPECT_GT(dbl(d.get_playback_time()), 27);
  // At speed -8 the remaining 3.4 s or so of clock takes off about 27 s, back through both block
  // borders to near 1 s.
  d.set_speed(F(-8));
  for (double c = 7; c < 10.4; c += 0.05) {
    ASSERT_EQ(d.snapshot(D(c)), 0);
    ASSERT_NEAR(dbl(aircraft_position.x), x_at(dbl(d.get_playback_time())), 2e-3) << c;
  }
  EXPECT_LT(dbl(d.get_playback_time()), 1.5);
}

// For the player the end of the tape is a hold and not a stop: the deck stays TAPE_PLAYING, keeps
// returning 0, and its playback time stays at the last sample's 5 s. A ghost's tape behaves
// differently, as the next test shows.
TEST_F(Playback, ReplayingThePlayerPastTheEndHoldsItsLastState) {
  write_straight_tape("t.rec", 1000, 5);
  Recording& d = play("t.rec");
  for (double c = 0; c < 4.5; c += 0.1) d.snapshot(D(c));
  EXPECT_FALSE(d.end_of_tape());
  for (double c = 5; c < 8; c += 0.1) {
    ASSERT_EQ(d.snapshot(D(c)), 0) << c;
    ASSERT_TRUE(d.end_of_tape()) << c;
    ASSERT_EQ(d.get_playback_status(), TAPE_PLAYING);
    ASSERT_NEAR(dbl(aircraft_position.x), x_at(5), 1e-3);
    ASSERT_EQ(d.get_playback_time(), F(5));
  }
}

TEST_F(Playback, AGhostTapeStopsAtItsEndAndCallsBackOnce) {
  make_objects();
  _PelorObj* ghost = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE, nullptr, nullptr);
  write_straight_tape("t.rec", 1000, 5);
  callbacks = 0;
  Recording& d = play("t.rec", ghost, count_callback);
  const QVec3 before = aircraft_position;
  // The return is 1 throughout, since a tape played onto another object leaves the player flying
  // live. The loop runs about 3 s past the end to show that the callback isn't repeated once the
  // deck has stopped.
  for (double c = 0; c < 8; c += 0.1) ASSERT_EQ(d.snapshot(D(c)), 1);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(d.get_playback_status(), TAPE_STOPPED);
  EXPECT_EQ(aircraft_position, before);
  QVec3 at;
  GetObjPos(ghost, at);
  // The 6 m tolerance leaves room for one step short of the end: 0.1 s at 50 m/s is 5 m.
  EXPECT_NEAR(dbl(at.x), x_at(5), 6);
}

TEST_F(Playback, ALoopingDeckStartsAgainAtTheEnd) {
  make_objects();
  _PelorObj* ghost = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE, nullptr, nullptr);
  write_straight_tape("t.rec", 1000, 2);
  Recording& d = play("t.rec", ghost);
  d.set_loop_on_stop(true);
  double last = 0;
  int restarts = 0;
  for (double c = 0; c < 7; c += 0.1) {
    d.snapshot(D(c));
    const double t = dbl(d.get_playback_time());
    // A playback time lower than the one before can come only from a restart, as the speed stays
    // positive. A pass over the 2 s tape takes at most about 2 s, so 7 s of clock has room for at
    // least two restarts.
    if (t < last) restarts++;
    last = t;
  }
  EXPECT_EQ(d.get_playback_status(), TAPE_PLAYING);
  EXPECT_GE(restarts, 2);
}

TEST_F(Playback, ATimeBeforeTheFirstSampleReplaysTheFirstSample) {
  Block b;
  for (double t = 2; t <= 4; t += 0.25) b.samples.push_back({t, V(x_at(t), 0, 300), V(-50, 0, 0)});
  b.events.push_back({2});
  write_tape("t.rec", {b});
  Recording& d = play("t.rec");
  // Clock 0.5 puts the tape at 0.75 s, ahead of the first sample at 2 s. The deck doesn't
  // extrapolate: it writes that sample and reports its time, 2, as the playback time.
  EXPECT_EQ(d.snapshot(D(0.5)), 0);
  EXPECT_NEAR(dbl(aircraft_position.x), x_at(2), 1e-3);
  EXPECT_EQ(d.get_playback_time(), F(2));
}

// Two samples either side of the map's edge (x near X, then near 0; y
// near -Y, then near 0): the path goes through the edge, and every place
// replayed lies in 0..X, -Y..0 with the cell of the side it is on.
TEST_F(Playback, SamplesEitherSideOfTheEdgeInterpolateThroughIt) {
  make_world(1, 1);  // X = Y = 1536
  _PelorObj* ghost = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr, nullptr);
  Block b;
  b.samples = {{0, V(1530, -1530, 100), V(12, -12, 0)}, {1, V(6, -6, 100), V(12, -12, 0)},
               {2, V(18, -18, 100), V(12, -12, 0)}};
  // The events put the grid cell at (0, 0) from time 0 and at (1, -1) from time 1, but the
  // crossing falls at 0.5 s. At 0.6 s the ghost must already be in cell 1, so the cell has to
  // follow the interpolated place and not just the event in force.
  b.events = {{0, 0, 0}, {1, 1, -1}};
  write_tape("t.rec", {b});
  Recording& d = play("t.rec", ghost);
  struct Case {
    double t, x;
    int cell_x;
  };
  // The second sample's 6 counts as 6 + 1536 = 1542. At 0.6 s the path is at 1530 + 12 * 0.6 =
  // 1537.2, past the edge, which comes back as 1.2; at 0.4 s it is at 1534.8 and stays. y mirrors
  // x, so its expected value is -c.x.
  for (const Case& c : {Case{0.25, 1533, 0}, Case{0.4, 1534.8, 0}, Case{0.6, 1.2, 1}, Case{0.75, 3, 1},
                        Case{1.5, 12, 1}}) {
    // The deck's quarter-second lead is taken off, so that the tape stands exactly at c.t.
    d.snapshot(D(c.t - 0.25));
    const QVec3& p = d.played_position();
    EXPECT_NEAR(dbl(p.x), c.x, 2e-3) << c.t;
    EXPECT_NEAR(dbl(p.y), -c.x, 2e-3) << c.t;
    EXPECT_GE(p.x, F(0));
    EXPECT_LE(p.x, F(1536));
    EXPECT_LE(p.y, F(0));
    EXPECT_GE(p.y, F(-1536));
    EXPECT_EQ(ghost->repeat_x, c.cell_x) << c.t;
    EXPECT_EQ(ghost->repeat_y, -c.cell_x) << c.t;
  }
  // A place beyond the map comes back into it.
  Block far;
  // Both samples hold the same place, so the result depends on the wrap alone: x drops three
  // extents to 5, and y drops two to -7, since y runs from -Y to 0.
  far.samples = {{0, V(3 * 1536 + 5, 2 * 1536 - 7, 100)}, {5, V(3 * 1536 + 5, 2 * 1536 - 7, 100)}};
  far.events = {{0}};
  write_tape("f.rec", {far});
  d.set_playback_tape("f.rec");
  d.play(ghost);
  d.snapshot(D(2));
  EXPECT_NEAR(dbl(d.played_position().x), 5, 1e-3);
  EXPECT_NEAR(dbl(d.played_position().y), -7, 1e-3);
}

// The arguments are two coordinates, their two times, the time wanted and the extent. The smaller
// coordinate is raised whichever comes first: for 6 then 1530 at 0.4 the path runs from 1542 to
// 1530, giving 1537.2 and so 1.2. For 1500 and 30 it is halfway to 1566, which is 1533.
TEST_F(Playback, BlockFixRaisesTheSmallerByTheExtent) {
  struct Case {
    double p1, p2, t;
    double want;
  };
  // Exactly on the edge the place stays at the extent.
  for (const Case& c : {Case{1530, 6, 0.6, 1.2}, Case{1530, 6, 0.25, 1533}, Case{1530, 6, 0.5, 1536},
                        Case{6, 1530, 0.4, 1.2}, Case{6, 1530, 0.75, 1533}, Case{1500, 30, 0.5, 1533}}) {
    EXPECT_NEAR(dbl(Recording::block_fix(D(c.p1), D(c.p2), F(0), F(1), D(c.t), 1536)), c.want, 2e-3)
        << c.p1 << " " << c.p2 << " " << c.t;
  }
}

TEST_F(Playback, PlayingBackwardTurnsTheSmokeOff) {
  Block b;
  for (double t = 0; t <= 10; t += 0.25) b.samples.push_back({t, V(x_at(t), 0, 300), V(-50, 0, 0)});
  b.events = {{0, 0, 0, 1}};
  write_tape("t.rec", {b});
  Recording& d = play("t.rec");
  d.snapshot(D(3));
  EXPECT_EQ(tape_loop.smoke(), 1);
  // The smoke event at time 0 is still in force at 2.25 s, yet smoke goes off because the speed is
  // negative. With a positive speed the same event turns it on again, so a change of direction
  // needs no new event.
  d.set_speed(F(-1));
  d.snapshot(D(4));
  EXPECT_EQ(tape_loop.smoke(), 0);
  d.set_speed(F(2));
  d.snapshot(D(4.5));
  EXPECT_EQ(tape_loop.smoke(), 1);
}

TEST_F(Playback, AReplayFliesThePhysicsAndHandsItBackWhenStopped) {
  Block b;
  for (double t = 0; t <= 10; t += 0.25) {
    // This is the derivative of the position in the next line, so place, speed and acceleration
    // agree. At 4 s they are 1000 - 200 - 16 = 784, -58 and -2.
    const double v = -50 - 2 * t;  // speeding up at 2 m/s^2
    b.samples.push_back({t, V(1000 - 50 * t - t * t, 0, 300), V(v, 0, 0), IdentityMatrix33(), 949});
  }
  b.events = {{0}};
  write_tape("t.rec", {b});
  // Two aircraft are flown because the tape's engine value goes to different places: to
  // throttle_setting for plane 4, and to omega_engine and its copy in S for plane 2.
  for (int plane : {2, 4}) {
    delete recording;
    recording = new Recording(R(0), 20000, 0, plane);
    Recording& d = *recording;
    d.snapshot(R(0));
    d.set_playback_tape("t.rec");
    d.play();
    d.snapshot(D(3.75));
    EXPECT_NEAR(dbl(S[0][0][0]), 1000 - 200 - 16, 1e-2);
    EXPECT_NEAR(dbl(S[0][0][1]), -58, 1e-3);
    // The samples built above hold no acceleration. The -2 has to come from their velocities,
    // which change by -0.5 m/s every 0.25 s.
    EXPECT_NEAR(dbl(S[0][0][2]), -2, 1e-3);
    EXPECT_EQ(aircraft_position.x, S[0][0][0]);
    // With the identity orientation the nose points along -x, so a velocity of -58 in the world is
    // +58 forward.
    EXPECT_NEAR(dbl(Vl_X), 58, 1e-3);
    EXPECT_NEAR(dbl(G_load), 9.8, 1e-3);
    if (plane == 4) {
      EXPECT_NEAR(dbl(throttle_setting), 949, 1e-3);
    } else {
      EXPECT_NEAR(dbl(omega_engine), 100, 1e-3);
      EXPECT_EQ(S[0][11][1], omega_engine);
    }
    // Stopped, the physics goes on from the replayed state.
    S[0][0][0] = S[0][0][1] = R(0);
    d.stop();
    // S was zeroed just before stop(), so these matches show that stop() itself copies the
    // aircraft's state back into the physics, and aren't left over from the last snapshot.
    EXPECT_EQ(S[0][0][0], aircraft_position.x);
    EXPECT_EQ(S[0][0][1], aircraft_velocity.x);
    EXPECT_EQ(S[0][2][0], aircraft_position.z);
  }
  // In a crash the physics keeps its own.
  Recording& d = *recording;
  d.play();
  d.snapshot(D(5));
  S[0][0][0] = R(7);
  crd_incrash = 1;
  // With crd_incrash set, stop() must skip that copy, or the crash motion already under way in S
  // would be overwritten. The 7 is a marker no replayed place would give.
  d.stop();
  EXPECT_EQ(S[0][0][0], R(7));
}

TEST_F(Playback, ACrashEventStopsTheReplayAndCrashesThePlayer) {
  Block b;
  for (double t = 0; t <= 5; t += 0.25) b.samples.push_back({t, V(x_at(t), 0, 300), V(-50, 0, 0)});
  b.events = {{0}, {2, 0, 0, 0, RSC_CRASH}};
  write_tape("t.rec", {b});
  Recording& d = play("t.rec");
  // The event lies at 2 s on the tape, reached at clock 1.75. The later steps show that the crash
  // is started once and not again on each frame.
  for (double c = 0; c < 3; c += 0.1) d.snapshot(D(c));
  EXPECT_EQ(d.get_playback_status(), TAPE_STOPPED);
  EXPECT_EQ(physics.count("crash"), 1);
  EXPECT_EQ(crd_incrash, 1);

  // Onto a ghost the crash only stops the tape.
  crd_incrash = 0;
  make_objects();
  _PelorObj* ghost = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE, nullptr, nullptr);
  Recording& g = play("t.rec", ghost);
  for (double c = 0; c < 3; c += 0.1) g.snapshot(D(c));
  EXPECT_EQ(g.get_playback_status(), TAPE_STOPPED);
  // The count runs on from the first half of the test, so 1 means that the ghost's tape added no
  // crash.
  EXPECT_EQ(physics.count("crash"), 1);
}

int head_turns = 0, last_look = 0, view_modes = 0;
void count_head(int look) {
  head_turns++;
  last_look = look;
}
void count_view(int mode) {
  view_modes++;
  // The mode is stored as the game would store it. The deck compares it with the event's mode, and
  // without this line the view would look new on every step.
  curPelorMode = mode;
}

// The event in force is handled again on every step, without effect: the
// same look, a view already in force, a camera model already current.
TEST_F(Playback, TheEventInForceIsHandledAgainWithoutEffect) {
  tape_loop.head_turn = count_head;
  tape_loop.set_view_mode = count_view;
  head_turns = view_modes = 0;
  ChasePlaneModel* camera = nullptr;
  // The deck reaches the current camera model through this pointer, so camera shows what the view
  // event has put in place.
  chase_loop.flight_chase = &camera;
  Block b;
  for (double t = 0; t <= 5; t += 0.25) b.samples.push_back({t, V(x_at(t), 0, 300), V(-50, 0, 0)});
  b.events = {{0}, {1, 0, 0, 0, RSC_HEAD, 9}, {1.5, 0, 0, 0, RSC_VIEW, 3, MODEL_FOLLOW}};
  write_tape("t.rec", {b});
  curPelorMode = 0;
  Recording& d = play("t.rec");
  for (double c = 0; c < 3; c += 0.1) d.snapshot(D(c));
  // Outside incremental mode the view event does nothing.
  EXPECT_EQ(view_modes, 0);
  EXPECT_EQ(camera, nullptr);
  // The head event is in force from 1 to 1.5 s, several 0.1 s steps, and the hook is called on
  // more than one of them with the same look.
  EXPECT_GT(head_turns, 1);
  EXPECT_EQ(last_look, 9);

  d.set_playback_tape("t.rec");
  d.incremental_on();
  d.play();
  ChasePlaneModel* first = nullptr;
  for (double c = 3; c < 6; c += 0.1) {
    d.snapshot(D(c));
    // Keeps the first model seen. If camera still holds the same pointer at the end, the later
    // steps have not built the model anew.
    if (camera && !first) first = camera;
  }
  EXPECT_EQ(view_modes, 1);
  EXPECT_EQ(curPelorMode, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(camera, first);
  EXPECT_EQ(camera->model_type(), MODEL_FOLLOW);
  // The model is dropped while camera still exists, then the loop state is cleared, because
  // flight_chase points at this local variable and would outlive it.
  ChasePlaneModel::switch_to_no_model(camera);
  chase_loop = ChaseLoopState{};
}

TEST_F(Playback, IncrementalPlaybackStartsAtTheAircraftsPose) {
  write_straight_tape("t.rec", 1000, 10);
  // Heading +y: the nose along +y, so the first column is -y.
  place_aircraft(V(100, 200, 300), V(0, 50, 0));
  aircraft_orientation = Matrix33(V(0, -1, 0), V(1, 0, 0), V(0, 0, 1));
  recording = new Recording(R(0), 20000, 0, 0);
  Recording& d = *recording;
  d.snapshot(R(0));
  d.set_playback_tape("t.rec");
  d.incremental_on();
  d.play();
  // The tape flies along -x, at angle pi, and the aircraft heads along +y, at pi/2, so the tape
  // has to be turned by -pi/2.
  EXPECT_NEAR(dbl(d.incremental_angle()), -M_PI / 2, 1e-3);
  // No clock time has passed, so the aircraft must stay where it was: the tape's starting place is
  // laid onto the aircraft's. One second later the tape's 50 m along -x has become 50 m along +y,
  // and velocity and orientation are turned with it.
  d.snapshot(R(0));
  EXPECT_NEAR(dbl(aircraft_position.x), 100, 1e-2);
  EXPECT_NEAR(dbl(aircraft_position.y), 200, 1e-2);
  EXPECT_NEAR(dbl(aircraft_position.z), 300, 1e-2);
  d.snapshot(F(1));
  EXPECT_NEAR(dbl(aircraft_position.x), 100, 2e-2);
  EXPECT_NEAR(dbl(aircraft_position.y), 250, 2e-2);
  EXPECT_NEAR(dbl(aircraft_velocity.y), 50, 1e-2);
  EXPECT_NEAR(dbl(col(aircraft_orientation, 0).y), -1, 1e-3);

  // Nose straight up: no heading to turn to, the last angle stays.
  d.stop();
  place_aircraft(V(0, 0, 300), V(0, 0, 50));
  aircraft_orientation = Matrix33(V(0, 0, -1), V(0, 1, 0), V(1, 0, 0));
  d.play();
  EXPECT_NEAR(dbl(d.incremental_angle()), -M_PI / 2, 1e-3);
  delete recording;
  recording = new Recording(R(0), 20000, 0, 0);
  recording->set_playback_tape("t.rec");
  recording->incremental_on();
  recording->play();
  // A new deck has no earlier angle to keep, so it starts from 0 and the tape flies its own
  // heading: 50 m along -x in one second.
  EXPECT_EQ(recording->incremental_angle(), R(0));
  recording->snapshot(F(1));
  EXPECT_NEAR(dbl(aircraft_position.x), -50, 2e-2);
}

TEST_F(Playback, ALessonThreeDemonstrationFliesAtThePlacesHeight) {
  make_world(2, 2, 40);
  tape_loop.lesson = [] { return 3; };
  write_straight_tape("t.rec", 1000, 10);
  play("t.rec");
  // The place's height is 40, giving an offset of -587.72 m. Playing adds it to the tape's 500 m,
  // for -87.72; recording takes the same offset off.
  EXPECT_NEAR(dbl(recorder_z_offset), 40 - 627.72, 1e-4);
  recording->snapshot(D(1));
  EXPECT_NEAR(dbl(aircraft_position.z), 500 + 40 - 627.72, 1e-3);
}

TEST_F(Playback, LessonTapesByNumber) {
  write_straight_tape("demo.07", 1000, 10);
  recording = new Recording(R(0), 20000, 0, 0);
  // load() finds demo.07 from the number and switches incremental mode on by itself, so a lesson's
  // demonstration starts from the student's pose.
  EXPECT_EQ(recording->load(7), 1);
  EXPECT_TRUE(recording->has_playback_tape());
  EXPECT_TRUE(recording->incremental());
  EXPECT_EQ(fatal_message([] { recording->load(35); }), "ERROR: RECORDING::load Could not open lesson35.\n");
  EXPECT_EQ(fatal_message([] { recording->load(-1); }), "ERROR: YO! Lesson number -1 won't work, now will it?");
}

// Tapes whose header or blocks a reader must not trust: none plays, and
// none is read outside its slots.
TEST_F(Playback, DamagedTapesAreRefused) {
  struct Damage {
    const char* what;
    int at;  // byte offset in the file
    int32_t value;
    int bytes;
  };
  // A block is 50 slots of 80 bytes followed by two 32-bit counters: the first status slot, then
  // the last sample slot. With the 18-byte header, block 0's counters start at byte 4018.
  const int counters = 18 + 4000;
  const Damage table[] = {
      {"version 0", 0, 0, 1},           {"version 2", 0, 2, 1},
      {"place -1", 1, -1, 4},           {"place 11", 1, 11, 4},
      {"plane -1", 5, -1, 4},           {"plane 5", 5, 5, 4},
      {"last sample 50", counters + 4, 50, 4}, {"last sample -2", counters + 4, -2, 4},
      {"first status 51", counters, 51, 4},    {"first status -1", counters, -1, 4},
      {"last sample at first status", counters + 4, 49, 4},
      {"a huge first status", counters, 0x7FFFFFFF, 4},
  };
  write_straight_tape("good.rec", 1000, 5);
  const std::vector<uint8_t> good = bytes_of("good.rec");
  for (const Damage& dmg : table) {
    std::vector<uint8_t> b = good;
    if (dmg.bytes == 1)
      b[size_t(dmg.at)] = uint8_t(dmg.value);
    else
      PutLE32(&b[size_t(dmg.at)], uint32_t(dmg.value));
    GameTest::write_file("bad.rec", std::string(b.begin(), b.end()));
    // A place no tape here passes through, so a single sample played from a damaged tape would
    // show in the last check.
    place_aircraft(V(1, 2, 3), V(0, 0, 0));
    delete recording;
    recording = new Recording(R(0), 20000, 0, 0);
    recording->set_playback_tape("bad.rec");
    recording->play();
    // A bad header is turned down when the tape is set, a bad counter when its block is read. Both
    // end with the deck stopped and holding no tape.
    for (double c = 0; c < 2; c += 0.25) recording->snapshot(D(c));
    EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED) << dmg.what;
    EXPECT_FALSE(recording->has_playback_tape()) << dmg.what;
    EXPECT_EQ(aircraft_position, V(1, 2, 3)) << dmg.what;
  }
  // A block without samples or events is sound but plays nothing.
  Block empty;
  write_tape("empty.rec", {empty});
  recording->set_playback_tape("empty.rec");
  recording->play();
  recording->snapshot(D(1));
  EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED);
  EXPECT_EQ(aircraft_position, V(1, 2, 3));
  // Nor does a missing tape, or one cut inside its first block.
  GameTest::write_file("cut.rec", std::string(good.begin(), good.begin() + 18 + 4000));
  for (const char* name : {"missing.rec", "cut.rec"}) {
    // cut.rec has a whole header and all its slots but lacks the counters, so setting it succeeds
    // and the block fails at play. The missing file already fails here, with 0.
    EXPECT_EQ(recording->set_playback_tape(name), std::string(name) == "cut.rec" ? 1 : 0);
    recording->play();
    recording->snapshot(D(1));
    EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED) << name;
  }
}

}  // namespace

namespace {

TEST_F(Playback, TheDemonstrationTapeLoopsUntilItsKeyStopsIt) {
  // The name ends in the character '0' + place: for place 10 that is ':', and for place 4 below it
  // is '4'.
  write_straight_tape("super.:", 1000, 3);
  recording = new Recording(R(0), 20000, 10, 0);
  Recording& d = *recording;
  d.snapshot(R(0));
  toggle_demo_tape(d);
  EXPECT_TRUE(d.loop_on_stop());
  EXPECT_EQ(d.get_playback_status(), TAPE_PLAYING);
  int restarts = 0, live = 0;
  double last = 0;
  for (double c = 0.1; c < 10; c += 0.1) {
    // The frame the tape starts again in flies live.
    live += d.snapshot(D(c));
    restarts += dbl(d.get_playback_time()) < last;
    last = dbl(d.get_playback_time());
  }
  EXPECT_GE(restarts, 2);
  // Each restart costs one live frame, and no other frame may be live. If the deck returned 1
  // anywhere else, the aircraft would jump between the tape and the physics.
  EXPECT_EQ(live, restarts);
  // The same key function reads the deck's state: while the tape plays it stops it and clears the
  // loop flag, so that the end of a later tape doesn't start it over.
  toggle_demo_tape(d);
  EXPECT_FALSE(d.loop_on_stop());
  EXPECT_EQ(d.get_playback_status(), TAPE_STOPPED);
  EXPECT_EQ(d.snapshot(D(11)), 1);
  // The flight set-up's form, by location.
  write_straight_tape("super.4", 1000, 3);
  play_demo_tape(d, 4);
  EXPECT_EQ(d.get_playback_status(), TAPE_PLAYING);
  EXPECT_EQ(d.snapshot(D(12)), 0);
}

}  // namespace
