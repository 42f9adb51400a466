// The judge window's flown path: the ring of steps, the positions rebuilt
// from it, the same span of flight at any frame rate, the camera that
// frames and orbits the path, the points that cannot be drawn, the
// anti-aliased points and their ramps, and the view on a canvas of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "2d.h"
#include "overfix.h"
#include "wireframe.h"

namespace {

Fixpoint F(double v) { return Fixpoint::from_raw(fix(std::lround(v * 65536.0))); }
double D(Fixpoint v) { return v.raw() / 65536.0; }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
const QVec3 kNone = V(0, 0, 0);
const Fixpoint kOne = F(1);

class WireframeTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    StartScreen(false);
  }
  // The frames of flying at a steady velocity (units a second) for a
  // time, at a frame rate.
  static void fly(Wireframe& wf, const QVec3& velocity, double seconds, int fps, grs_canvas* canvas = nullptr,
                  uint8_t flag = 1) {
    const Fixpoint dt = Fixpoint::from_raw(fix(std::lround(65536.0 / fps)));
    for (int64_t t = 0; t < int64_t(seconds * 65536); t += dt.raw())
      wf.draw(canvas, velocity * dt, IdentityMatrix33(), flag, dt);
  }
};

}  // namespace

TEST_F(WireframeTest, AfterClearTheFirstStepLandsInSlot149AndTheNextInSlot0) {
  Wireframe wf(ImageCoOrd(60, 40), kOne);
  wf.trail.delta_flags[149] = 1;
  wf.trail.deltas[5] = V(1, 2, 3);
  wf.trail.clear();
  EXPECT_EQ(wf.trail.write_index, 149);
  EXPECT_EQ(wf.trail.deltas[5], kNone);
  // A step is due at once, the next 4/30 s later.
  const Fixpoint frame = F(0.07);
  wf.draw(nullptr, V(1, 0, 0), IdentityMatrix33(), 0, frame);
  EXPECT_EQ(wf.trail.deltas[149], V(1, 0, 0));
  EXPECT_EQ(wf.trail.delta_flags[149], 0);
  wf.draw(nullptr, V(0, 1, 0), IdentityMatrix33(), 1, frame);
  EXPECT_EQ(wf.trail.write_index, 0) << "not due yet";
  EXPECT_EQ(wf.accumulator, V(0, 1, 0));
  wf.draw(nullptr, V(0, 0, 1), IdentityMatrix33(), 1, frame);
  EXPECT_EQ(wf.trail.deltas[0], V(0, 1, 1));
  EXPECT_EQ(wf.trail.delta_flags[0], 1);
  EXPECT_EQ(wf.trail.write_index, 1);
  EXPECT_EQ(wf.accumulator, kNone);
  EXPECT_EQ(wf.frame_count, 3);
  // Clearing keeps the flags, the movement not stored yet and the count.
  wf.draw(nullptr, V(0, 0, 2), IdentityMatrix33(), 1, frame);
  wf.trail.clear();
  EXPECT_EQ(wf.trail.delta_flags[149], 0);
  EXPECT_EQ(wf.accumulator, V(0, 0, 2));
  EXPECT_EQ(wf.frame_count, 4);
}

// Newest first, from the movement not stored yet back through the ring.
TEST_F(WireframeTest, PositionsAreRebuiltNewestFirstRelativeToTheAircraft) {
  Trail t;
  for (int i = 0; i < TRAIL_STEPS; i++) t.deltas[i] = V(i, 0, 0);
  for (int i = 0; i < TRAIL_STEPS; i++) t.delta_flags[i] = uint8_t(i % 2);
  t.write_index = 3;
  t.build_absolutes(V(0.5, 0, 0), 7);
  EXPECT_EQ(t.positions[0], V(-0.5, 0, 0));
  EXPECT_EQ(t.position_flags[0], 7);
  EXPECT_EQ(t.positions[1], V(-0.5 - 2, 0, 0));
  EXPECT_EQ(t.positions[3], V(-0.5 - 2 - 1 - 0, 0, 0));
  EXPECT_EQ(t.positions[4], V(-3.5 - 149, 0, 0));
  EXPECT_EQ(t.position_flags[4], 1);
  double sum = 0;
  for (int i = 0; i < TRAIL_STEPS; i++) sum += i;
  EXPECT_EQ(t.positions[150], V(-0.5 - sum, 0, 0));
  EXPECT_EQ(t.position_flags[150], 1) << "slot 3, the oldest";
}

// 150 steps are 20 s of flight whatever the frame rate, also when a frame
// is longer than a step.
TEST_F(WireframeTest, TheTrailSpansTheSameFlightTimeAtAnyFrameRate) {
  for (int fps : {30, 500, 4}) {
    Wireframe wf(ImageCoOrd(60, 40), kOne);
    fly(wf, V(10, 0, 0), 30, fps);
    wf.trail.build_absolutes(wf.accumulator, 1);
    // The oldest point lies 20 s back, and the movement not stored yet
    // less than a step (with the frame that passed it).
    const double oldest = D(wf.trail.positions[TRAIL_STEPS].x);
    EXPECT_LE(oldest, -200.0 + 0.01) << fps;
    EXPECT_GE(oldest, -200.0 - 10 * (4.0 / 30 + 1.0 / fps) - 0.01) << fps;
    // Evenly spaced along the way while frames are shorter than steps.
    if (fps >= 8) {
      EXPECT_NEAR(D(wf.trail.positions[75].x - wf.trail.positions[76].x), 10 * 4.0 / 30, 0.02) << fps;
    }
  }
}

TEST_F(WireframeTest, StepsAreRecordedWhileThereIsNoCanvas) {
  Wireframe wf(ImageCoOrd(60, 40), kOne);
  fly(wf, V(0, 10, 0), 10, 30);
  EXPECT_EQ(wf.trail.write_index, (149 + 75) % TRAIL_STEPS);
  EXPECT_EQ(wf.trail.deltas[0], V(0, 10 * 4 * 2185 / 65536.0, 0));
  // The view then shows them.
  MemCanvas c(60, 40);
  wf.draw(&c.canvas, kNone, IdentityMatrix33(), 1, F(1.0 / 30));
  int green = 0;
  for (uint8_t p : c.pixels)
    for (int i = 1; i < 40; i++) green += p != 0 && p == green_ramp[i];
  EXPECT_GT(green, 20);
}

TEST_F(WireframeTest, ThePositionMapsTheTargetToYAndUpToZ) {
  const QVec3 eye = V(10, 20, 30);
  struct Case {
    QVec3 target;
  } cases[] = {{V(40, 60, 30)}, {V(-40, 20, 30)}, {V(13, 24, 33)}, {V(10, -5, 25)}};
  for (const Case& k : cases) {
    const Transform t = position(eye, k.target);
    const QVec3 d = k.target - eye;
    const double len = std::sqrt(D(d.x) * D(d.x) + D(d.y) * D(d.y) + D(d.z) * D(d.z));
    const QVec3 at = t.transform_point(k.target), origin = t.transform_point(eye);
    EXPECT_NEAR(D(at.x), 0, 2e-3);
    EXPECT_NEAR(D(at.y), len, 2e-3 * len);
    EXPECT_NEAR(D(at.z), 0, 2e-3);
    EXPECT_NEAR(D(origin.x), 0, 1e-3);
    EXPECT_NEAR(D(origin.y), 0, 1e-3);
    EXPECT_NEAR(D(origin.z), 0, 1e-3);
    // Up (z less its part along the view) maps to +z, the side to +x.
    const double dx = D(d.x) / len, dy = D(d.y) / len, dz = D(d.z) / len;
    const QVec3 up = t.transform_point(eye + V(-dx * dz, -dy * dz, dx * dx + dy * dy));
    EXPECT_NEAR(D(up.x), 0, 2e-3);
    EXPECT_NEAR(D(up.y), 0, 2e-3);
    EXPECT_NEAR(D(up.z), 1, 2e-3);
    const QVec3 side = t.transform_point(eye + V(dy, -dx, 0));
    EXPECT_NEAR(D(side.x), 1, 2e-3);
    EXPECT_NEAR(D(side.z), 0, 2e-3);
  }
}

TEST_F(WireframeTest, PointsBehindTheCameraOrFarOffTheScreenAreNotValid) {
  YAxisCamera cam(ImageCoOrd(60, 40), kOne, kOne, IdentityTransform());
  const VQVec2 ahead = camera_transform(cam, V(0, 10, 0));
  EXPECT_TRUE(ahead.valid);
  EXPECT_EQ(ahead.x.raw() >> 16, 30);
  EXPECT_EQ(ahead.y.raw() >> 16, 20);
  EXPECT_FALSE(camera_transform(cam, V(0, -10, 0)).valid) << "behind";
  EXPECT_FALSE(camera_transform(cam, V(0, 0, 0)).valid) << "at the eye";
  EXPECT_FALSE(camera_transform(cam, V(0, 1, 0)).valid) << "not beyond the hither distance";
  // 20 pixels a unit at depth 1 from the centre (30, 20).
  EXPECT_FALSE(camera_transform(cam, V(1000, 2, 0)).valid) << "10030 to the right";
  EXPECT_FALSE(camera_transform(cam, V(-1004, 2, 0)).valid) << "10010 to the left";
  EXPECT_FALSE(camera_transform(cam, V(0, 2, -1100)).valid) << "far below";
  EXPECT_TRUE(camera_transform(cam, V(-998, 2, 0)).valid) << "off the canvas but within 10000";
  EXPECT_TRUE(camera_transform(cam, V(0, 2, 998)).valid);
  // The points are skipped.
  MemCanvas c(60, 40);
  grd_canvas->gc.fcolor = 13;
  funky_point(camera_transform(cam, V(0, -10, 0)));
  funky_point(camera_transform(cam, V(1000, 2, 0)));
  EXPECT_EQ(c.inked(), 0);
}

TEST_F(WireframeTest, APointSpreadsOverFourPixelsThroughTheRampOfItsColour) {
  make_colour_ramps();
  MemCanvas c(20, 20);
  struct Case {
    int colour;
    const uint8_t* ramp;
  } cases[] = {{3, red_ramp}, {23, blue_ramp}, {13, green_ramp}, {51, white_ramp}, {0, white_ramp}};
  for (const Case& k : cases) {
    memset(c.pixels.data(), 255, c.pixels.size());
    grd_canvas->gc.fcolor = k.colour;
    funky_point(VQVec2{F(5), F(6), 1});
    EXPECT_EQ(c.at(5, 6), k.ramp[39]) << k.colour << ": a point on a pixel gives it the full colour";
    EXPECT_EQ(c.at(6, 7), k.ramp[0]);
    EXPECT_EQ(c.at(6, 6), k.ramp[0]);
    EXPECT_EQ(c.at(5, 7), k.ramp[0]);
    EXPECT_EQ(c.at(4, 6), 255);
    EXPECT_EQ(grd_canvas->gc.fcolor, k.colour);
    funky_point(VQVec2{F(10.5), F(10.75), 1});
    EXPECT_EQ(c.at(10, 10), k.ramp[5]);   // 40 x 0.5 x 0.25
    EXPECT_EQ(c.at(11, 11), k.ramp[15]);  // 40 x 0.5 x 0.75
    EXPECT_EQ(c.at(11, 10), k.ramp[5]);
    EXPECT_EQ(c.at(10, 11), k.ramp[15]);
    memset(c.pixels.data(), 255, c.pixels.size());
    funky_point(VQVec2{F(5), F(6), 0});
    EXPECT_EQ(c.at(5, 6), 255) << "not valid: nothing";
  }
}

TEST_F(WireframeTest, TheRampsRiseToTheFullColourAtEntry20AndTheFirstNearestWins) {
  uint8_t pal[768];
  gr_get_pal(0, 256, pal);
  // Two whites and two full greens: the first of each.
  for (int i : {9, 40, 41}) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = 255;
  for (int i : {12, 60}) {
    pal[3 * i] = pal[3 * i + 2] = 0;
    pal[3 * i + 1] = 255;
  }
  gr_set_pal(0, 256, pal);
  make_colour_ramps();
  for (int i = 20; i < 40; i++) {
    EXPECT_EQ(white_ramp[i], 9) << i;
    EXPECT_EQ(green_ramp[i], 12) << i;
  }
  EXPECT_EQ(white_ramp[0], 0);
  EXPECT_EQ(green_ramp[0], 0);
  // The test palette's own reds and blues: red is its index, blue is none
  // but black.
  EXPECT_EQ(red_ramp[39], 31);
  EXPECT_EQ(blue_ramp[39], 0);
}

// With the path within the span the cube is centred on the aircraft; a
// longer path moves the centre halfway to where the path leaves the span.
TEST_F(WireframeTest, TheCubeIsCentredOnTheAircraftUntilThePathPassesTheSpan) {
  Wireframe wf(ImageCoOrd(60, 40), kOne);
  MemCanvas c(60, 40);
  fly(wf, V(0, 10, 0), 5, 30, &c.canvas);
  EXPECT_EQ(current_center, kNone);
  // The box's squares lie symmetric about the view's centre, which is the
  // aircraft's.
  int left = 60, right = -1, top = 40, bottom = -1;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 60; x++)
      if (c.at(x, y) == 51) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "the box is drawn";
  EXPECT_NEAR((left + right) / 2.0, 29.5, 1.0);
  EXPECT_NEAR((top + bottom) / 2.0, 19.5, 1.0);
  const VQVec2 centre = camera_transform(wf.camera, kNone);
  EXPECT_NEAR(D(centre.x), 30, 0.5);
  EXPECT_NEAR(D(centre.y), 20, 0.5);
  fly(wf, V(0, 10, 0), 10, 30, &c.canvas);
  // 150 units flown along y: the path leaves the span 100 back.
  EXPECT_NEAR(D(current_center.y), -50, 0.01);
  EXPECT_NEAR(D(current_center.x), 0, 0.01);
}

TEST_F(WireframeTest, TheCameraOrbitsARadianASecondOfTheClock) {
  TestClock clock;
  Wireframe wf(ImageCoOrd(60, 40), kOne);
  MemCanvas c(60, 40);
  clock.set_ticks(1000);
  wf.trail.pov(&c.canvas, wf.camera);
  const Fixpoint a = wf.trail.azimuth;
  clock.set_ticks(1000 + 2 * 280);
  wf.trail.pov(&c.canvas, wf.camera);
  EXPECT_NEAR(D(wf.trail.azimuth - a), 2.0, 1e-3);
  wf.trail.orbiting = 0;
  clock.set_ticks(1000 + 5 * 280);
  wf.trail.pov(&c.canvas, wf.camera);
  EXPECT_NEAR(D(wf.trail.azimuth - a), 2.0, 1e-3);
  // The eye stays level with the centre at 1.8 spans per view width.
  wf.trail.orbiting = 1;
  clock.set_ticks(1000 + 6 * 280);
  wf.trail.pov(&c.canvas, wf.camera);
  const QVec3 eye = wf.camera.top->inverse().transform_point(kNone);
  EXPECT_NEAR(D(eye.z), 0, 0.05);
  QVec3 l, r;
  wf.camera.view_direction(SubPixelImageCoOrd(F(0), F(20)), l);
  wf.camera.view_direction(SubPixelImageCoOrd(F(60), F(20)), r);
  EXPECT_NEAR(D(eye.length()), 1.8 * 100 / D((r - l).length()), 0.1);
  EXPECT_NEAR(std::atan2(D(eye.y), D(eye.x)), std::remainder(D(wf.trail.azimuth), 2 * M_PI), 1e-2);
}

// The view on a canvas of its own: the green trail around the wire
// aircraft in colour 13, the squares in 51; a path with corrections red.
TEST_F(WireframeTest, TheViewShowsTheTrailAroundTheWireAircraft) {
  Wireframe wf(ImageCoOrd(80, 60), kOne);
  MemCanvas c(80, 60);
  const Matrix33 banked = Matrix33(V(1, 0, 0), V(0, 0.8, 0.6), V(0, -0.6, 0.8));
  auto count = [&](const uint8_t* ramp) {
    std::set<int> ramp_colours(ramp + 1, ramp + 40);
    ramp_colours.erase(0);
    int n = 0;
    for (uint8_t p : c.pixels) n += ramp_colours.count(p) != 0 && p != 13;
    return n;
  };
  auto pixels_of = [&](int colour) {
    int n = 0;
    for (uint8_t p : c.pixels) n += p == colour;
    return n;
  };
  for (int i = 0; i < 300; i++) {
    const QVec3 step = V(0.4 * std::cos(i / 40.0), 0.4 * std::sin(i / 40.0), 0.05);
    wf.draw(&c.canvas, step, banked, 1, F(1.0 / 30));
  }
  EXPECT_GT(count(green_ramp), 40);
  EXPECT_EQ(count(red_ramp), 0);
  EXPECT_GT(pixels_of(13), 10) << "the wire aircraft";
  EXPECT_GT(pixels_of(51), 40) << "the framing squares";
  // Once the ring holds only steps with corrections.
  for (int i = 0; i < 700; i++) wf.draw(&c.canvas, V(0, -0.4, 0), banked, 0, F(1.0 / 30));
  EXPECT_GT(count(red_ramp), 40);
  EXPECT_EQ(count(green_ramp), 0);
}

TEST_F(WireframeTest, ACockpitChangeResizesTheCameraToTheNewJudgeWindow) {
  ResPile p;
  p.compound(10151, overlay_layout(ImageExtent(0, 100, 60, 40), ImageExtent(200, 100, 60, 40)));
  p.compound(10155, overlay_layout(ImageExtent(10, 80, 90, 70), ImageExtent(200, 100, 60, 40)));
  ASSERT_GE(p.open("cokres.res"), 0);
  Wireframe* wf;
  {
    TestCokpit first(Cokpit::which_layout(1, 0));
    wf = new Wireframe(first);
    EXPECT_EQ(wf->camera.size, ImageCoOrd(60, 40));
    EXPECT_EQ(wf->camera.aspect, first.aspect);
  }
  fly(*wf, V(1, 0, 0), 1, 30);
  TestCokpit second(Cokpit::which_layout(1, 1));
  wf->reset(second);
  EXPECT_EQ(wf->camera.size, ImageCoOrd(90, 70));
  EXPECT_EQ(wf->trail.write_index, (149 + 8) % TRAIL_STEPS) << "the trail goes on";
  delete wf;
}
