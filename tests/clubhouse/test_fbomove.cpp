// Walking in the clubhouse: a step is at most half a second's, the mouse's
// constants, walls stopping the viewer a quarter cube short and letting it
// slide, a corner the two correction orders disagree on, the aircraft
// stations that do not block, the tilt's dead band and rate, and Tab's
// stations on the sample clubhouse.
#include <gtest/gtest.h>

#include <cmath>

#include "clubfix.h"
#include "fbobuild.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "inputvars.h"
#include "kb.h"

namespace {

constexpr uint32_t kTicks = 280;  // a second of the game clock

struct MoveTest : ClubTest {
  std::unique_ptr<TestClock> clock;
  void SetUp() override {
    ClubTest::SetUp();
    clock = std::make_unique<TestClock>();
    clock->set_ticks(1000);
    input_reset_globals();
    reset_fbo_hooks();
    viewer_position = {fx(1.5), fx(1.5), fx(0.55)};
    viewer_orientation = {0, 0, 0};
    fbo_last_step_time = fbo_last_tilt_time = 0;
    physics_on = 1;
  }
  void TearDown() override {
    input_reset_globals();
    clock.reset();
    ClubTest::TearDown();
  }
  // A building of one cube at (1, 1) walled on its four sides, and objects
  // given as plan boxes (centre, half sizes) at the indices given.
  struct Box {
    int index;
    double x, y, hx, hy;
  };
  void room(const std::vector<Box>& boxes = {}) {
    BuildingSpec b;
    b.cubes = {cube_at(1, 1, {0, 1, 2, 3})};
    open_location(b);
    ASSERT_EQ(read_fatal(), "");
    for (FboObject& o : objects) o = FboObject{};
    for (const Box& o : boxes) {
      num_fbo_objects = std::max(num_fbo_objects, o.index + 1);
      FboObject& f = objects[o.index];
      f.kind = FBO_MODEL;
      f.position = {fx(o.x), fx(o.y), fx(0.3)};
      f.box = FboBox{f.position, {{fx(o.hx), 0, 0}, {0, fx(o.hy), 0}, {0, 0, fx(0.3)}}};
    }
  }
  g3s_vector corrected(double x0, double y0, double x1, double y1) {
    const g3s_vector old = {fx(x0), fx(y0), fx(0.55)};
    g3s_vector nw = {fx(x1), fx(y1), fx(0.55)};
    physics_correct(&nw, &old, &fbo_building);
    return nw;
  }
};

// The arrows held (forward and left): how far a frame walks and turns after
// a gap in the clock. A first step, a long pause and a clock that went back
// all count as half a second.
TEST_F(MoveTest, AStepIsAtMostHalfASecondsWalk) {
  key_directions = KEY_NOSE_DOWN | KEY_AIL_LEFT;
  struct Case {
    const char* what;
    int64_t gap;  // ticks since the last step, -1: the first step
    double turned, walked;
  } cases[] = {
      {"a quarter second", kTicks / 4, 0x1000, 1.0},
      {"half a second", kTicks / 2, 0x2000, 2.0},
      {"five seconds", 5 * kTicks, 0x2000, 2.0},
      {"the clock gone back", -100, 0x2000, 2.0},
      {"the first step", 0, 0x2000, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock->set_ticks(10000);
    if (c.gap == 0) {
      fbo_last_step_time = 0;
    } else {
      g3s_vector scratch = {0, 0, 0};
      wolfenbutt_misc(false, &scratch);  // the last step, now
      clock->set_ticks(uint32_t(10000 + c.gap));
    }
    viewer_orientation.rot_z = 0;
    g3s_vector pos = {fx(2), fx(2), 0};
    wolfenbutt_misc(false, &pos);
    const fixang turned = viewer_orientation.rot_z;
    EXPECT_NEAR(turned, c.turned, 2);
    // Forward along the heading after the turn.
    const double h = turned / 65536.0 * 2 * M_PI;
    EXPECT_NEAR(dbl(pos.x), 2 - c.walked * std::sin(h), 1e-3);
    EXPECT_NEAR(dbl(pos.y), 2 + c.walked * std::cos(h), 1e-3);
  }
}

// Sidestepping the left arrow steps left without turning; the rudder's
// small deflections count as none.
TEST_F(MoveTest, SidestepAndTheRudderDeadZone) {
  clock->set_ticks(10000);
  g3s_vector scratch{};
  wolfenbutt_misc(false, &scratch);
  clock->set_ticks(10000 + kTicks / 2);
  key_directions = KEY_AIL_LEFT;
  g3s_vector pos = {fx(2), fx(2), 0};
  wolfenbutt_misc(true, &pos);
  EXPECT_EQ(viewer_orientation.rot_z, 0);
  EXPECT_NEAR(dbl(pos.x), 0.0, 1e-3);
  EXPECT_EQ(pos.y, fx(2));
}

// The mouse: -750 pixels a cube forward, 500 a cube sideways, -750 pixels
// a radian of turn, as 16.16 once.
TEST_F(MoveTest, TheMouseConstantsAndSteps) {
  EXPECT_EQ(FBO_MOUSE_WALK, -49152000);
  EXPECT_EQ(FBO_MOUSE_SIDESTEP, 32768000);
  EXPECT_EQ(FBO_MOUSE_TURN, 411775);
  g3s_vector pos = {fx(2), fx(2), 0};
  wolfenbutt_mouse(false, &pos, 0, fix_from_int(-75));  // the pointer up: forward
  EXPECT_EQ(pos.x, fx(2));
  EXPECT_NEAR(dbl(pos.y), 2.1, 2e-4);
  wolfenbutt_mouse(true, &pos, fix_from_int(250), 0);
  EXPECT_NEAR(dbl(pos.x), 2.5, 2e-4);
  EXPECT_EQ(viewer_orientation.rot_z, 0);
  // 750 pixels right: a radian to the right.
  wolfenbutt_mouse(false, &pos, fix_from_int(750), 0);
  EXPECT_NEAR(int(viewer_orientation.rot_z) - 0x10000, -65536 / (2 * M_PI), 3);
}

// Straight into the north wall the viewer stops a quarter cube short; at
// 30 degrees to it, it keeps the part of the step along the wall.
TEST_F(MoveTest, WallsStopAQuarterShortAndLetTheViewerSlide) {
  room();
  const g3s_vector straight = corrected(1.5, 1.5, 1.5, 1.95);
  EXPECT_EQ(straight.x, fx(1.5));
  EXPECT_EQ(straight.y, fx(1.75));
  const double along = 0.4 * std::cos(M_PI / 6), into = 0.4 * std::sin(M_PI / 6);
  const g3s_vector slid = corrected(1.4, 1.6, 1.4 + along, 1.6 + into);
  EXPECT_NEAR(dbl(slid.x), 1.4 + along, 1e-4);
  EXPECT_EQ(slid.y, fx(1.75));
  // Every wall alike, and a step that stays inside is left alone.
  EXPECT_EQ(corrected(1.5, 1.5, 1.1, 1.5).x, fx(1.25));
  EXPECT_EQ(corrected(1.5, 1.5, 1.9, 1.5).x, fx(1.75));
  EXPECT_EQ(corrected(1.5, 1.5, 1.5, 1.1).y, fx(1.25));
  const g3s_vector inside = corrected(1.5, 1.5, 1.6, 1.7);
  EXPECT_EQ(inside.x, fx(1.6));
  EXPECT_EQ(inside.y, fx(1.7));
  // Standing on the line, pushing on is still stopped.
  EXPECT_EQ(corrected(1.5, 1.75, 1.5, 1.8).y, fx(1.75));
  physics_on = 0;
  EXPECT_EQ(corrected(1.5, 1.5, 1.5, 1.95).y, fx(1.95));
}

// Objects stop the viewer at their box grown by a sixteenth, an aircraft
// station's box not at all.
TEST_F(MoveTest, ObjectsBlockButTheAircraftStationsDoNot) {
  for (int index : {4, 5, 6, 7, 8, 3, 10, 14}) {
    SCOPED_TRACE(index);
    close_location();
    num_fbo_objects = 0;
    room({{index, 1.5, 1.7, 0.1, 0.02}});
    const g3s_vector nw = corrected(1.5, 1.3, 1.5, 1.7);
    if (index >= 4 && index <= 8) {
      EXPECT_FALSE(fbo_obstacle(index));
      EXPECT_EQ(nw.y, fx(1.7));
    } else {
      EXPECT_TRUE(fbo_obstacle(index));
      EXPECT_NEAR(dbl(nw.y), 1.68 - 0.0625, 1e-4);
    }
  }
}

// A step past the corner of a box just under the north wall: walls then
// objects stop it at the box's side, objects then walls slide it along the
// wall past the box. The two disagree, and the step is refused.
TEST_F(MoveTest, ACornerTheTwoOrdersDisagreeOnIsRefused) {
  // Grown by a sixteenth: west side at 1.5, top at 1.74.
  room({{10, 1.65, 1.58875, 0.0875, 0.08875}});
  const g3s_vector old = {fx(1.3), fx(1.5), fx(0.55)}, target = {fx(1.6), fx(2.0), fx(0.55)};
  g3s_vector walls_first = target, objects_first = target;
  physics_wall_correct(&walls_first, &old, &fbo_building);
  physics_object_correct(&walls_first, &old);
  physics_object_correct(&objects_first, &old);
  physics_wall_correct(&objects_first, &old, &fbo_building);
  EXPECT_NEAR(dbl(walls_first.x), 1.5, 1e-4);
  EXPECT_NEAR(dbl(objects_first.x), 1.6, 1e-4);
  EXPECT_EQ(walls_first.y, fx(1.75));
  EXPECT_EQ(objects_first.y, fx(1.75));
  g3s_vector nw = target;
  physics_correct(&nw, &old, &fbo_building);
  EXPECT_EQ(nw.x, old.x);
  EXPECT_EQ(nw.y, old.y);
}

// The tilt toward an object: none within about 14 degrees of eye level,
// beyond it the elevation less the dead band; rate-limited at a quarter
// turn a second from the second tilt on.
TEST_F(MoveTest, TheTiltHasADeadBandAndARate) {
  room({{10, 1.5, 1.5, 0.05, 0.05}});
  viewer_position = {fx(0.5), fx(1.5), fx(0.5)};
  struct Case {
    double height;  // above the eye, at a plan distance of 1
  } cases[] = {{0.2}, {-0.2}, {0.24}, {0.26}, {0.5}, {-0.5}, {1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    objects[10].position.z = viewer_position.z + fx(c.height);
    const double degrees = std::atan(c.height) * 180 / M_PI;
    const int expect = std::fabs(degrees) < 2560 * 360.0 / 65536 ? 0
                                                                  : int(std::lround(degrees * 65536 / 360)) -
                                                                        (degrees > 0 ? 2560 : -2560);
    EXPECT_NEAR(fixang2fix(fbo_gaze_tilt(10, false)), expect, 4);
  }
  EXPECT_EQ(fbo_gaze_tilt(-1, false), 0);

  objects[10].position.z = viewer_position.z + fx(1.0);
  fbo_init_gaze();
  viewer_orientation.rot_x = 0;
  EXPECT_EQ(fbo_gaze_tilt(10, true), 0) << "the first tilt has no time to turn in";
  clock->set_ticks(1000 + kTicks / 10);
  EXPECT_NEAR(fbo_gaze_tilt(10, true), 0x4000 / 10, 2);
  clock->set_ticks(1000 + kTicks / 5);
  EXPECT_NEAR(fbo_gaze_tilt(10, true), 2 * 0x4000 / 10, 2);
  // Back to level at the same rate.
  clock->set_ticks(1000 + kTicks / 5 + kTicks / 20);
  EXPECT_NEAR(fbo_gaze_tilt(-1, true), 0x4000 / 10 + 0x4000 / 20 + 1, 3);
}

// Which object is looked at: the nearest one the line of sight passes
// through, else one whose corner lies within 0.075 of it.
TEST_F(MoveTest, TheObjectLookedAt) {
  room({{0, 1.5, 1.9, 0.1, 0.05}, {1, 1.5, 1.6, 0.05, 0.05}, {2, 1.8, 1.9, 0.05, 0.05}});
  for (int i = 0; i < 3; i++) objects[i].selectable = 1;
  viewer_position = {fx(1.5), fx(1.2), fx(0.55)};
  EXPECT_EQ(fbo_gaze_which_object(), 1);
  objects[1].selectable = 0;
  EXPECT_EQ(fbo_gaze_which_object(), 0);
  // Turned away from both, just past the third's side: none straddles the
  // line of sight, and the third's corners lie near it.
  const double a = std::atan2(1.86 - 1.5, 1.9 - 1.2);
  viewer_orientation.rot_z = fixang(std::lround(-a / (2 * M_PI) * 65536));
  objects[0].selectable = 0;
  EXPECT_EQ(fbo_gaze_which_object(), 2);
  viewer_orientation.rot_z = 0x8000;  // behind
  EXPECT_EQ(fbo_gaze_which_object(), -1);
}

// Tab's stations on the sample clubhouse of location 3.
class WarpTest : public PileFront {
 protected:
  std::unique_ptr<TestClock> clock;
  int phite_move = 0;
  void SetUp() override {
    PileFront::SetUp();
    clock = std::make_unique<TestClock>();
    reset_fbo_hooks();
    visit(3);
    warp_position = 0;
    saved_context_ = HotkeyContext;
    HotkeyShutdown();
    HotkeyInit(50);
    install_fbo_hotkeys();
    HotkeyContext = HKEY_FBO;
  }
  void TearDown() override {
    HotkeyShutdown();
    HotkeyInit(50);
    HotkeyContext = saved_context_;
    reset_fbo_hooks();
    clock.reset();
    PileFront::TearDown();
  }
  static bool key(uint16_t code) { return HotkeyDispatch(code) == 0; }

 private:
  uint32_t saved_context_ = 0;
};

TEST_F(WarpTest, TabStepsThroughTheStations) {
  fbo_warp_to_object(10);
  ASSERT_EQ(fbo_gaze_which_object(), 10);
  ASSERT_TRUE(key(0x109));  // Tab
  EXPECT_EQ(fbo_gaze_which_object(), 0);
  // In front of the welcome board, facing it.
  EXPECT_EQ(viewer_position.x, objects[0].position.x);
  EXPECT_NEAR(dbl(viewer_position.y), dbl(objects[0].position.y) - 0.5, 1e-4);
  EXPECT_EQ(viewer_orientation.rot_z, 0);
  ASSERT_TRUE(key(0x1109));  // Shift+Tab
  EXPECT_EQ(fbo_gaze_which_object(), 10);
  ASSERT_TRUE(key(0x109));
  EXPECT_EQ(fbo_gaze_which_object(), 0);

  // Looking at nothing on the list (the radio), Tab goes to the station
  // reached last.
  fbo_warp_to_object(11);
  ASSERT_EQ(fbo_gaze_which_object(), 11);
  ASSERT_TRUE(key(0x109));
  EXPECT_EQ(fbo_gaze_which_object(), 0);
  // Through the whole list and round again.
  const int order[] = {1, 2, 3, 6, 9, 10, 0};
  for (int want : order) {
    ASSERT_TRUE(key(0x109));
    EXPECT_EQ(fbo_gaze_which_object(), want);
  }
}

// Every aircraft station's warp leads before the middle one, facing it.
TEST_F(WarpTest, AWarpToAnyStationEndsBeforeTheMiddleOne) {
  fbo_warp_to_object(6);
  const g3s_vector at6 = viewer_position;
  const g3s_angles facing6 = viewer_orientation;
  EXPECT_NEAR(dbl(at6.x), dbl(objects[6].position.x) - 0.5, 1e-4);
  EXPECT_EQ(at6.y, objects[6].position.y);
  EXPECT_EQ(facing6.rot_z, 0xC000);
  for (int station : {4, 5, 7, 8}) {
    SCOPED_TRACE(station);
    viewer_position = {fx(1.5), fx(1.5), at6.z};
    viewer_orientation = {};
    fbo_warp_to_object(station);
    EXPECT_EQ(viewer_position.x, at6.x);
    EXPECT_EQ(viewer_position.y, at6.y);
    EXPECT_EQ(viewer_orientation.rot_z, facing6.rot_z);
    EXPECT_EQ(fbo_gaze_which_object(), 6);
  }
}

// x is bound twice: the fighting game's binding, newer, always answers.
TEST_F(WarpTest, XAlwaysReachesTheGameMachine) {
  static std::vector<int> moves;
  moves.clear();
  fbo_hooks.phite_hotkey = [](uint16_t, uint32_t, void* data) {
    moves.push_back(int(reinterpret_cast<intptr_t>(data)));
    return true;
  };
  const g3s_vector before = viewer_position;
  for (uint16_t code : {0x178, 0x158}) EXPECT_TRUE(key(code));
  EXPECT_EQ(moves, (std::vector<int>{9, 9}));
  EXPECT_EQ(viewer_position.x, before.x);
  EXPECT_EQ(viewer_position.y, before.y);
  // The other moves: i j k m a.
  moves.clear();
  for (char c : {'i', 'j', 'k', 'm', 'a'}) EXPECT_TRUE(key(uint16_t(c | KB_FLAG_DOWN)));
  EXPECT_EQ(moves, (std::vector<int>{1, 2, 3, 4, 8}));
}

}  // namespace
