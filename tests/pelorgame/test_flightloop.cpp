// The flight loop's parts: the start of a flight, the clock and the time
// carried into the physics, the preferences a sortie forces, the fly-again
// rule, the end-flight operation, the pause and crash texts, the eye over
// the terrain and the flight's services to the flight model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "2d.h"
#include "air.h"
#include "chasecam.h"
#include "graphics.h"
#include "pelorglob.h"
#include "flightkeys.h"
#include "flightloop.h"
#include "flightphys.h"
#include "flightstep.h"
#include "flugbau.h"
#include "inputvars.h"
#include "movra.h"
#include "onscreen.h"
#include "pelor.h"
#include "pelorgame_fixture.h"
#include "physics.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "tow.h"
#include "breakobj.h"
#include "res.h"
#include "test_font.h"
#include "pelortext.h"
#include "font.h"
#include "prefs.h"
#include "aircraftstate.h"

namespace {

// The tests set the flight's globals in plain metres and seconds through F and V, call one part of
// the loop and read the result back through D. A Fixpoint holds 65536 raw units to one, so F(1.5)
// is raw 98304; rounding to nearest keeps values such as 31.7 within half a unit for either sign.
Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(std::lround(v * 65536.0))); }
double D(Fixpoint v) { return v.raw() / 65536.0; }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

struct FlightLoopTest : PelorGameTest {
  HeadlessPhysics physics;
  void SetUp() override {
    PelorGameTest::SetUp();
    // The services are held by address and this object lives inside the fixture, so TearDown must
    // unset the pointer before the fixture goes.
    set_physics_services(&physics);
    physics.base = F(30);  // flat ground 30 m up
    crd_incrash = 0;
    physics_carry = F(0);
    global_wind[0] = global_wind[1] = F(0);
    keep_going = 1;
    hoops_running = 0;
    instructing = 0;
  }
  void TearDown() override {
    set_physics_services(nullptr);
    crd_incrash = 0;
    onscreen_clear();
    PelorGameTest::TearDown();
  }
  // Two places 10 m apart, heading along (dx, dy).
  StartPlaces places(double dx, double dy) const {
    // The two places differ only in x, 100 against 110, so the aircraft's x alone tells a test
    // which place the start chose.
    StartPlaces p;
    p.a = V(100, 200, 31.5);
    p.b = V(110, 200, 31.5);
    p.ha = p.hb = V(dx, dy, 0);
    p.field_word = 5;
    return p;
  }
};

TEST_F(FlightLoopTest, StartHeadingCoversBothSignsOfDy) {
  // The expected angle is acos(-dx) while dy is zero or negative, and 2 pi minus that when dy is
  // positive. For dx = 0.6 this gives about 2.214 with dy = -0.8 and about 4.069 with dy = 0.8;
  // acos alone could not tell the two apart.
  struct Case {
    double dx, dy, psi;
  } cases[] = {
      {1, 0, M_PI}, {-1, 0, 0}, {0, 1, 3 * M_PI / 2}, {0, -1, M_PI / 2},
      {0.6, -0.8, std::acos(-0.6)}, {0.6, 0.8, 2 * M_PI - std::acos(-0.6)},
  };
  for (const Case& c : cases) EXPECT_NEAR(D(start_heading(F(c.dx), F(c.dy))), c.psi, 1e-3) << c.dx << " " << c.dy;
}

// The air start flies at 50 m/s along the place's heading, whichever sign
// its y has.
TEST_F(FlightLoopTest, AirStartsAtTheirHeightsAlongTheHeading) {
  // Location 0 starts at 1800 m, the other two at 800 m. With the altitude argument at -1 the
  // location decides the height.
  struct Case {
    int location;
    double dx, dy, z;
  } cases[] = {{0, 0.6, 0.8, 1800}, {3, 0.6, -0.8, 800}, {5, -1, 0, 800}};
  for (const Case& c : cases) {
    FlugZeugBau(0);
    start_flight_state(fbocode{2, 0, 0}, 0, c.location, places(c.dx, c.dy), -1, false);
    EXPECT_NEAR(D(S[0][2][0]), c.z, 0.01);
    // In S the second index is the axis and the third picks position (0) or velocity (1). A
    // heading of 0.6 along x must give 50 * 0.6 = 30 m/s.
    EXPECT_NEAR(D(S[0][0][1]), 50 * c.dx, 0.05) << c.dx << " " << c.dy;
    EXPECT_NEAR(D(S[0][1][1]), 50 * c.dy, 0.05) << c.dx << " " << c.dy;
    EXPECT_EQ(slam_throt, -127);
    EXPECT_NEAR(D(aircraft_position.x), 110, 0.01);
  }
  // A lesson starts at its altitude over the field's word plus 200 m.
  start_flight_state(fbocode{1, 5, 0}, 1, 3, places(1, 0), 300, false);
  // 300 m lesson altitude + 200 m + the field word 5 = 505 m. The altitude given overrides the 800
  // m that location 3 would otherwise have.
  EXPECT_NEAR(D(S[0][2][0]), 505, 0.01);
}

TEST_F(FlightLoopTest, GroundStartsBrakedAndSettledWithoutWind) {
  FlugZeugBau(0);
  global_wind[0] = F(4);
  // Bit 2 of the flags (0x04) asks for a start on the ground; the air starts above pass 0.
  start_flight_state(fbocode{2, 0, 0x04}, 0, 2, places(1, 0), -1, false);
  // The place's 31.5 m plus 0.2 m. aircraft_position keeps this starting point, while the settled
  // body is read from S below, which is why x is allowed 3 m there and only 0.01 m here.
  EXPECT_NEAR(D(aircraft_position.z), 31.7, 0.01);
  EXPECT_NEAR(D(aircraft_position.x), 110, 0.01);  // place 1 without bit 3
  EXPECT_EQ(key_lbrake, 1);
  EXPECT_EQ(key_rbrake, 1);
  EXPECT_EQ(enable_throttle, 0);
  EXPECT_EQ(slam_throt, 0);
  // Ten seconds settled it on its wheels, at rest.
  EXPECT_NEAR(D(S[0][0][0]), 110, 3);
  EXPECT_LT(std::fabs(D(S[0][0][1])), 0.5);
  // The settling must leave the wind as it found it: the 4 set before the start is still there
  // afterwards.
  EXPECT_NEAR(D(global_wind[0]), 4, 1e-4);
  // Bit 3 starts at place 0.
  start_flight_state(fbocode{2, 0, 0x08}, 0, 2, places(1, 0), -1, false);
  EXPECT_NEAR(D(aircraft_position.x), 100, 0.01);
}

TEST_F(FlightLoopTest, TheGliderGoesOnTowFromPlaceZero) {
  // Only aircraft 4 has its flags changed: bit 3 is exchanged for bit 2. Another aircraft keeps
  // bit 3, and a glider start without it stays 0.
  EXPECT_EQ(glider_start_flags(0x08, 4), 0x04);
  EXPECT_EQ(glider_start_flags(0x08, 2), 0x08);
  EXPECT_EQ(glider_start_flags(0x00, 4), 0x00);
  FlugZeugBau(4);
  InitObjSystem(4, 4);  // the rope's segments are world objects
  start_flight_state(fbocode{2, 4, 0x04}, 4, 3, places(1, 0), -1, false);
  EXPECT_EQ(rope_there, 1);
  EXPECT_EQ(D(MOVRA_toe_plane), 100);
  EXPECT_EQ(MOVRA_tow_release, 0);
  EXPECT_EQ(slam_throt, -127);
  // The rope goes before the object system that holds its segments.
  DeleteRope();
  FreeObjSystem();
}

TEST_F(FlightLoopTest, TheStepIsCappedByFrame) {
  // One second in 16.16 time. The 0.3 s frame is raw 19660 and is cut to 0x2000 (an eighth of a
  // second) or 0x4000 (a quarter), depending on the last argument.
  const int64_t s = 65536;
  EXPECT_EQ(frame_time_step(0, s * 3 / 10, 5).raw(), 0x2000);
  EXPECT_EQ(frame_time_step(0, s * 3 / 10, 12).raw(), 0x4000);
  // A clock that reads earlier than the last frame gives a step of zero, never a negative one.
  EXPECT_EQ(frame_time_step(s, s / 2, 12).raw(), 0);
  EXPECT_EQ(frame_time_step(0, 655, 12).raw(), 655);
}

// Short frames lose nothing: the physics takes them together.
TEST_F(FlightLoopTest, ShortFramesFlyAsFarAsLongOnes) {
  auto fly = [&](int frames, fix dt) {
    // Each run rebuilds the aircraft, starts it afresh and empties the carry, so the two runs
    // differ only in their frame length.
    FlugZeugBau(0);
    start_flight_state(fbocode{2, 0, 0}, 0, 3, places(1, 0), -1, false);
    physics_carry = F(0);
    QVec3 p = aircraft_position, v = aircraft_velocity;
    int64_t integrated = 0;
    for (int i = 0; i < frames; i++) {
      const Fixpoint before = physics_carry;
      physics_update_motion(p, v, Fixpoint::from_raw(dt));
      integrated += int64_t(dt) + before.raw() - physics_carry.raw();
    }
    // What is left over for the next frame stays at or below 655 raw units, about a hundredth of a
    // second.
    EXPECT_LE(physics_carry.raw(), 655);
    EXPECT_EQ(integrated + physics_carry.raw(), int64_t(frames) * dt);
    return p;
  };
  // Both runs cover about two seconds: 1000 frames of 2 ms (131000 raw) and 20 of 100 ms (131080
  // raw). The 80 units between them are worth about 6 cm at 50 m/s, far inside the tolerance.
  const QVec3 slow = fly(1000, 131), fast = fly(20, 6554);
  const double d = std::hypot(D(slow.x) - D(fast.x), D(slow.y) - D(fast.y));
  EXPECT_LT(d, 1.5);  // within one sub-step of flight
  // Without this, two runs that both stood still would agree and pass; 50 m/s for two seconds
  // should cover about 100 m.
  EXPECT_GT(std::fabs(D(slow.x) - 110), 40);
}

TEST_F(FlightLoopTest, ForcedPreferencesComeBackOnlyWhereUnchanged) {
  load_prefs();
  set_pref_func(Pref::terrain_detail, 0, false);
  set_pref_func(Pref::cockpit, 3, false);
  set_pref_func(Pref::inside_cockpit, 0, false);
  SortieForcedPrefs f;
  // Terrain detail goes from 0 to 1 and the cockpit from 3 to 0. Nothing touches them before
  // restore, so both old values come back, as does the thermals preference forced separately.
  f.force(fbocode{1, 3, 0x04});
  EXPECT_EQ(get_pref(Pref::terrain_detail), 1);
  EXPECT_EQ(get_pref(Pref::cockpit), 0);
  f.force_thermals();
  EXPECT_EQ(get_pref(Pref::thermals), 1);
  f.restore();
  EXPECT_EQ(get_pref(Pref::terrain_detail), 0);
  EXPECT_EQ(get_pref(Pref::cockpit), 3);
  EXPECT_EQ(get_pref(Pref::thermals), 0);

  SortieForcedPrefs g;
  g.force(fbocode{3, 0, 0x04});
  set_pref_func(Pref::terrain_detail, 4, false);  // the player changed both
  set_pref_func(Pref::cockpit, 1, false);
  // restore compares the current value with the forced one. 4 and 1 are not what was forced, so
  // the player's choices stand.
  g.restore();
  EXPECT_EQ(get_pref(Pref::terrain_detail), 4);
  EXPECT_EQ(get_pref(Pref::cockpit), 1);
  // A free flight in the air forces nothing.
  SortieForcedPrefs h;
  h.force(fbocode{2, 0, 0});
  EXPECT_FALSE(h.detail || h.cockpit);
}

TEST_F(FlightLoopTest, FlyAgainStaysAtTheLocation) {
  // The first number of the answer and the location decide. An answer of 4 flies again after a 2
  // but not after a 3, an answer of 0 does not after a 2, and a new location other than 3 stops it
  // even when the first number is the same.
  struct Case {
    fbocode before, answer;
    int new_location;
    bool again;
  } cases[] = {
      {{2, 0, 0}, {2, 1, 0}, 3, true},  {{2, 0, 0}, {0, 3, 0}, 3, false}, {{2, 0, 0}, {2, 1, 0}, 5, false},
      {{3, 1, 0}, {4, 0, 0}, 3, false}, {{2, 0, 0}, {4, 0, 0}, 3, true},  {{1, 5, 0}, {1, 6, 0}, 3, true},
  };
  for (const Case& c : cases) EXPECT_EQ(fly_again_after(c.before, c.answer, 3, c.new_location), c.again);
  // The same kind of answer as the first case, which flew again; leaving the game overrides it.
  still_playing_game = 0;
  EXPECT_FALSE(fly_again_after(fbocode{2, 0, 0}, fbocode{2, 1, 0}, 3, 3));
}

TEST_F(FlightLoopTest, TheDetailLevelComesFromQuality) {
  // Text that is missing, not a number or outside the accepted range falls back to 3; a usable
  // digit is taken as it is.
  EXPECT_EQ(quality_detail("9"), 3);
  EXPECT_EQ(quality_detail("0"), 3);
  EXPECT_EQ(quality_detail("5"), 5);
  EXPECT_EQ(quality_detail(nullptr), 3);
  EXPECT_EQ(quality_detail("x"), 3);
}

TEST_F(FlightLoopTest, TheEndFlightOperation) {
  keep_going = 1;
  EXPECT_TRUE(mainloop_dun_func('q', 4, nullptr));
  EXPECT_EQ(keep_going, 0);
  EXPECT_EQ(still_playing_game, 1);
  // A hoop course without quit only stops the run: the run key.
  keep_going = 1;
  hoops_running = 1;
  // The hook takes a plain function, so the lambda cannot capture; a static local is how it hands
  // the action back.
  static intptr_t run_key = 0;
  flight_key_hooks.hoop_keyfunc = [](uint16_t, uint32_t, void* action) {
    run_key = reinterpret_cast<intptr_t>(action);
    return true;
  };
  mainloop_dun_func('q', 4, nullptr);
  reset_flight_key_hooks();
  EXPECT_EQ(keep_going, 1);
  EXPECT_EQ(run_key, 2);
  // A data value of 1 asks to quit the whole game. It ends the flight even with the hoop course
  // running, where the null data above only sent action 2 to the course.
  mainloop_dun_func('x', 4, reinterpret_cast<void*>(1));
  EXPECT_EQ(keep_going, 0);
  EXPECT_EQ(still_playing_game, 0);
  // A showing line goes.
  start_onscreen_text_str("hello", F(0));
  mainloop_dun_func('q', 4, nullptr);
  EXPECT_EQ(onscreen_buf[0], 0);
}

TEST_F(FlightLoopTest, CrashTextsFollowTheActivityAfterTenSeconds) {
  struct Case {
    uint8_t hoops, lesson;
    int item;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}};
  for (const Case& c : cases) {
    hoops_running = c.hoops;
    instructing = c.lesson;
    crd_incrash = 1;
    // Times are 16.16 seconds. The first step only starts the clock, exactly ten seconds later
    // there is still no text, and one raw unit more brings it up.
    const int64_t t0 = int64_t(100) << 16;
    crash_text_step(t0);
    crash_text_step(t0 + (int64_t(10) << 16));
    EXPECT_EQ(onscreen_ref, 0u);
    crash_text_step(t0 + (int64_t(10) << 16) + 1);
    EXPECT_EQ(onscreen_ref, MKREF(563, c.item));
    // With the crash over, the next step takes the text away, which the following case relies on
    // when it expects none at first.
    crd_incrash = 0;
    crash_text_step(t0 + (int64_t(11) << 16));
    EXPECT_EQ(onscreen_ref, 0u);
  }
}

TEST_F(FlightLoopTest, TheEyeStaysTwoMetresOverTheGround) {
  // The point at 1 m is lifted to 2 m and the one at 3 m is left alone. The 30 m base of the
  // headless physics plays no part in this height.
  QVec3 low = V(10, 10, 1), high = V(10, 10, 3);
  keep_above_terrain(low);
  keep_above_terrain(high);
  // No world here: the terrain is 0.
  EXPECT_EQ(D(low.z), 2);
  EXPECT_EQ(D(high.z), 3);
}

TEST_F(FlightLoopTest, BlockRelativizeMovesByOneRepeat) {
  // 4 tiles: 3,072 m a repeat.
  struct Case {
    // A position more than half a repeat (1536 m) from the reference moves by one whole repeat
    // towards it. From 3000, 100 lies 2900 m away and becomes 3172, only 172 m off; 1500 from 0 is
    // near enough to stay. z is never touched.
    double ref, pos, out;
  } cases[] = {{0, 2000, 2000 - 3072}, {0, 1500, 1500}, {3000, 100, 3172}, {100, -1600, -1600 + 3072}};
  for (const Case& c : cases) {
    QVec3 p = V(c.pos, c.pos, 7);
    blockRelativize(V(c.ref, c.ref, 0), p, 4, 4);
    EXPECT_NEAR(D(p.x), c.out, 1e-3) << c.ref << " " << c.pos;
    EXPECT_NEAR(D(p.y), c.out, 1e-3);
    EXPECT_EQ(D(p.z), 7);
  }
}

TEST_F(FlightLoopTest, SnapViewsTurnTheHead) {
  const QVec3 x = V(1, 0, 0);
  struct Case {
    // Each rotation is applied to the forward axis x: looks 1 and 2 turn it to either side along
    // y, 3 tilts it 45 degrees towards negative z, and 4 points it backwards.
    int look;
    double x, y, z;
  } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, -1, 0}, {3, 0.7071, 0, -0.7071}, {4, -1, 0, 0}};
  for (const Case& c : cases) {
    const QVec3 r = snap_rotation(c.look) * x;
    EXPECT_NEAR(D(r.x), c.x, 1e-3) << c.look;
    EXPECT_NEAR(D(r.y), c.y, 1e-3) << c.look;
    EXPECT_NEAR(D(r.z), c.z, 1e-3) << c.look;
  }
}

}  // namespace

namespace {

// The view modes over no world: no cockpit is built, the rest happens.
struct ViewModeTest : FlightLoopTest {
  // Modes are set on this private record where the call accepts one. switch_to_crash_cam and the
  // screen mode key take none and work on gModeData, so TearDown drops the camera of both.
  ModeData md;
  void SetUp() override {
    FlightLoopTest::SetUp();
    load_prefs();
    md.graphics_mode = grd_mode;
    curPelorMode = PELOR_MODE_NONE;
  }
  void TearDown() override {
    ChasePlaneModel::switch_to_no_model(md.chase);
    ChasePlaneModel::switch_to_no_model(gModeData.chase);
    curPelorMode = PELOR_MODE_NONE;
    FlightLoopTest::TearDown();
  }
};

TEST_F(ViewModeTest, ModesKeepTheCockpitPreferencesInStep) {
  struct Case {
    int mode, pref4, pref35;
    bool camera;
  } cases[] = {{0, 2, 2, false}, {1, 1, 1, false}, {2, 0, 0, false}, {3, 3, 3, false},
               {4, 7, 6, true},  {5, 4, 6, true}};
  for (const Case& c : cases) {
    // No mode writes 7 or 6, so these values show what was left alone. Mode 4 keeps both
    // preferences, mode 5 changes only the cockpit one, and modes 0 to 3 set the two alike.
    set_pref_func(Pref::cockpit, 7, false);
    set_pref_func(Pref::inside_cockpit, 6, false);
    ChasePlaneModel* chase = SetPelorMode(&md, c.mode);
    EXPECT_EQ(curPelorMode, c.mode);
    EXPECT_EQ(get_pref(Pref::cockpit), c.pref4) << c.mode;
    EXPECT_EQ(get_pref(Pref::inside_cockpit), c.pref35) << c.mode;
    EXPECT_EQ(chase != nullptr, c.camera) << c.mode;
    EXPECT_EQ(md.chase != nullptr, c.camera) << c.mode;
  }
  // In a crash only the mode changes.
  crd_incrash = 1;
  set_pref_func(Pref::cockpit, 7, false);
  SetPelorMode(&md, 1);
  EXPECT_EQ(curPelorMode, 1);
  EXPECT_EQ(get_pref(Pref::cockpit), 7);
}

TEST_F(ViewModeTest, NextModeWrapsAndTheCrashCameraLeavesThe3DCockpit) {
  SetPelorMode(&md, 5);
  NextPelorMode(&md);
  EXPECT_EQ(curPelorMode, 0);
  set_pref_func(Pref::crash_camera, 0, false);
  gModeData.graphics_mode = grd_mode;
  SetPelorMode(&gModeData, 2);
  switch_to_crash_cam();  // no crash: nothing
  EXPECT_EQ(curPelorMode, 2);
  crd_incrash = 1;
  // With the crash camera preference off, mode 2 still gives way to mode 1; with it on, the view
  // goes to mode 5 and gets a camera.
  switch_to_crash_cam();
  EXPECT_EQ(curPelorMode, 1);
  set_pref_func(Pref::crash_camera, 1, false);
  switch_to_crash_cam();
  EXPECT_EQ(curPelorMode, 5);
  EXPECT_NE(gModeData.chase, nullptr);
}

TEST_F(ViewModeTest, TheScreenModeKeyCyclesTheFourModes) {
  TestScreen display(0);
  start_mem = 8388608;
  cur_vid_mode = 0;
  gModeData.graphics_mode = 0;
  curPelorMode = 1;
  std::vector<int> seen;
  for (int i = 0; i < 4; i++) {
    change_screenmode_func(0, 0, nullptr);
    seen.push_back(gModeData.graphics_mode);
    EXPECT_EQ(get_pref(Pref::video_mode), cur_vid_mode);
  }
  // The modes in index order are 0, 2, 20 and 22. Starting at index 0, the first press gives 2 and
  // the fourth wraps round to 0.
  EXPECT_EQ(seen, (std::vector<int>{2, 20, 22, 0}));
  EXPECT_EQ(grd_mode, 0);
  // With less memory the large mode is left out; data picks an index.
  start_mem = 4000000;
  EXPECT_EQ(screenmode_count(), 3);
  // The data counts from one, since null means step to the next: 3 picks index 2, which is mode
  // 20.
  change_screenmode_func(0, 0, reinterpret_cast<void*>(3));
  EXPECT_EQ(gModeData.graphics_mode, 20);
  display.screen = grd_screen;  // the switches replaced the display's screen
}

}  // namespace

namespace {

// A crash model of 25 items (each a header's length) for aircraft type 0.
struct CrashTest : FlightLoopTest {
  void SetUp() override {
    FlightLoopTest::SetUp();
    // The flight's own services replace the headless ones here, so that a crash goes through the
    // real code.
    set_physics_services(&flight_physics());
    InitObjSystem(4, 4);
    // More items than the twenty pieces a crash may make, so the limit is really met.
    std::vector<Bytes> items(25, Bytes(100, 0));
    ASSERT_GE(ResPile().compound(6810, items).open("crash.res"), 0);
    use_aircraft = 0;
    crashSwitchTime = 0;
  }
  void TearDown() override {
    // The pieces are world objects, so the crash is finished before the object system is freed.
    finishCrash(false);
    FreeObjSystem();
    FlightLoopTest::TearDown();
  }
};

TEST_F(CrashTest, APlaneBreaksIntoAtMostTwentyPiecesOnce) {
  EXPECT_EQ(crash_piece_count(0), 25);
  EXPECT_EQ(doCrash(), 20);
  EXPECT_EQ(numBreakObjs, 20);
  EXPECT_EQ(crd_incrash, 1);
  EXPECT_EQ(crashFocus, -2);
  EXPECT_NE(crashSwitchTime, 0u);
  for (int i = 0; i < numBreakObjs; i++) EXPECT_NE(breakObjs[i].obj, nullptr) << i;
  const int objects = ObjCount();
  // A second crash during the first changes nothing.
  EXPECT_EQ(doCrash(), 0);
  EXPECT_EQ(numBreakObjs, 20);
  EXPECT_EQ(ObjCount(), objects);
  EXPECT_TRUE(finishCrash(false));
  EXPECT_EQ(numBreakObjs, 0);
  EXPECT_EQ(crd_incrash, 0);
  EXPECT_LT(ObjCount(), objects);
  // finishCrash reports whether there was a crash to end, so a second call returns false.
  EXPECT_FALSE(finishCrash(false));
  // Without a crash model there are no pieces, and the crash still runs.
  use_aircraft = 3;
  EXPECT_EQ(doCrash(), 0);
  EXPECT_EQ(crd_incrash, 1);
  EXPECT_EQ(numBreakObjs, 0);
}

TEST_F(CrashTest, TheCrashCameraWaitsAHundredMillisecondsAcrossTheWrap) {
  crd_incrash = 1;
  // Both times are 32-bit milliseconds that wrap. At 0xFFFFFFF0 a due time of 50 is still 66 ms
  // ahead, though a plain comparison would call it long past.
  struct Case {
    uint32_t due, now;
    bool switched;
  } cases[] = {{1100, 1099, false}, {1100, 1100, true}, {50, 0xFFFFFFF0u, false}, {50, 60, true}, {1, 0, false}};
  for (const Case& c : cases) {
    crashSwitchTime = c.due;
    EXPECT_EQ(crash_camera_due(c.now), c.switched) << c.due << " " << c.now;
  }
  // Zero means that no switch is pending, so no time is late enough.
  crashSwitchTime = 0;
  EXPECT_FALSE(crash_camera_due(5000));
  crd_incrash = 0;
}

}  // namespace

namespace {

// The pause text shows in exactly as many paused frames as draw_pause
// says, boxed in colour 0 at a quarter of the free height, centred.
TEST_F(FlightLoopTest, ThePauseTextShowsForItsFrames) {
  TestScreen display(20);
  // The pause text is string 33, so the table needs 34 entries; the others are filler.
  std::vector<std::string> texts(34, "x");
  texts[33] = "PAUSED";
  ASSERT_GE(ResPile().strings(556, texts).open("strings.res"), 0);
  std::vector<uint8_t> font = make_test_font(false);
  grs_font* saved = textfont;
  textfont = as_font(font);
  grs_canvas* c = grd_screen_canvas;
  draw_pause = 2;
  std::vector<int> boxed;
  for (int frame = 0; frame < 3; frame++) {
    // Filling with 7 leaves the box as the source of any zero pixel. Rows are stepped by bm.row
    // because a row in memory can be longer than the visible width.
    for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + y * c->bm.row, 7, size_t(c->bm.w));
    pause_frame(c);
    // The bounds start inside out, so the first zero pixel found sets all four.
    int zero = 0, top = c->bm.h, bottom = -1, left = c->bm.w, right = -1;
    for (int y = 0; y < c->bm.h; y++)
      for (int x = 0; x < c->bm.w; x++)
        if (c->bm.bits[y * c->bm.row + x] == 0) {
          zero++;
          top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    boxed.push_back(zero);
    if (zero) {
      EXPECT_NEAR((left + right) / 2, c->bm.w / 2, 2);
      // The box begins 5 pixels above the text, and the text's top sits at a quarter of the height
      // left over by one line of the font.
      EXPECT_NEAR(top + 5, (c->bm.h - TEST_FONT_HEIGHT) / 4, 2);
    }
  }
  // The font lives in a local vector, so the old pointer must be back before the test returns.
  textfont = saved;
  EXPECT_GT(boxed[0], 0);
  EXPECT_GT(boxed[1], 0);
  EXPECT_EQ(boxed[2], 0);
  EXPECT_EQ(draw_pause, 0);
}

}  // namespace
