/*
 * Checks what the Camera base does for its subclasses: the fields derived from size, zoom and
 * aspect, the hither distance, the side-plane and in-front tests, and the transform stack. A stub
 * gives the virtual projections simple fixed answers, so that a result can be traced back to the
 * base. Most expected numbers are raw 16.16 values, where 65536 is one, and are compared exactly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "camera.h"
#include "imagecoord.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
// The cast cuts toward zero, so a decimal with no exact 16.16 form lands just short: 1.2 becomes
// 78643, not 78643.2.
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return R(Fr(v)); }

// Only the base: every projection is a stand-in.
class StubCamera : public Camera {
 public:
  using Camera::Camera;
  void copy_as_y_axis_camera(Camera&) const override {}
  // The stub looks along plus x, so the x of a point is its depth in these tests.
  int test_in_front(const QVec3& p) const override { return p.x > hither; }
  int test_positive(const QVec3&) const override { return 0; }
  SubPixelImageCoOrd project(const QVec3&) const override { return centre; }
  SubPixelImageCoOrd project(const QVec3&, int& on) const override { return on = 1, centre; }
  void project(const QVec3&, int& on, SubPixelImageCoOrd& out) const override { on = 1, out = centre; }
  // Writes x alone, which is enough for a test to see whether the base called the projection.
  void project(CameraVertex& cv) const override { cv.x = centre.x; }
  void project_on_plane(CameraVertex&, int) const override {}
  void unproject(const SubPixelImageCoOrd&, const Fixpoint&, QVec3&) const override {}
  void view_direction(const SubPixelImageCoOrd&, QVec3&) const override {}
  void project_on_plane_if_in_front(CameraVertex&, int) const override {}
  Fixpoint plane_distance(const QVec3& p, int plane) const override {
    // Each plane number gives a different distance for the same point, so planes taken in the
    // wrong order show up in the results.
    return valid_plane(plane) ? p.x - Fixpoint::from_int(plane) : R(0);
  }
};

TEST(ImageCoOrds, TextForms) {
  ImageCoOrd c;
  std::istringstream in("640 -3 1.5 -0.000029");
  c.read(in);
  EXPECT_EQ(c, ImageCoOrd(640, -3));
  SubPixelImageCoOrd s;
  s.read(in);
  // -0.000029 is about -1.9 raw units, which leaves -1.
  EXPECT_EQ(s, SubPixelImageCoOrd(F(1.5), R(-1)));  // truncated toward zero
  std::ostringstream out;
  c.write(out) << "|";
  s.write(out);
  EXPECT_EQ(out.str(), "640 -3|1.5 -1.52588e-05");
}

TEST(Camera, DerivedFields) {
  struct Case {
    int w, h;
    double zoom, aspect;
    fix cx, cy, how, hs, vs, ihs, ivs, voh, slope, ratio;
  };
  // First row: half the height times the zoom is 240 * 1.5 = 360 for both scales, the inverse is
  // 65536 / 360 cut to 182, and the slope is 360 / 320 = 1.125, raw 73728. In the last row the
  // horizontal scale is 100 * 78643 = 7864300, a little under 120.0 because 1.2 was cut.
  const Case cases[] = {
      {640, 480, 1.5, 1.0, Fr(320), Fr(240), 49152, Fr(360), Fr(360), 182, 182, Fr(1), 73728, 49152},
      // Odd width: the centre drops the half pixel.
      {321, 200, 1.5, 1.0, Fr(160), Fr(100), Fr(0.625), Fr(150), Fr(150), 436, 436, Fr(1), Fr(0.9375), Fr(0.625)},
      // Aspect stretches only the horizontal scale.
      {320, 200, 1.0, 1.2, Fr(160), Fr(100), Fr(0.625), 7864300, Fr(100), 546, 655, 54613, 49151, 49151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const StubCamera cam(ImageCoOrd(c.w, c.h), F(c.zoom), F(c.aspect), IdentityTransform());
    EXPECT_EQ(cam.centre, SubPixelImageCoOrd(R(c.cx), R(c.cy)));
    EXPECT_EQ(cam.height_over_width.raw(), c.how);
    EXPECT_EQ(cam.horizontal_scale.raw(), c.hs);
    EXPECT_EQ(cam.vertical_scale.raw(), c.vs);
    EXPECT_EQ(cam.inverse_horizontal_scale.raw(), c.ihs);
    EXPECT_EQ(cam.inverse_vertical_scale.raw(), c.ivs);
    EXPECT_EQ(cam.vertical_over_horizontal.raw(), c.voh);
    EXPECT_EQ(cam.side_slope.raw(), c.slope);
    EXPECT_EQ(cam.aspect_ratio.raw(), c.ratio);
    EXPECT_EQ(cam.clip_rect.left, 0);
    EXPECT_EQ(cam.clip_rect.top, 0);
    EXPECT_EQ(cam.clip_rect.end_x, c.w);
    EXPECT_EQ(cam.clip_rect.end_y, c.h);
    // right and bottom are the last pixel inside, 639 for a width of 640, while end_x and end_y
    // are one past it.
    EXPECT_EQ(cam.clip_rect.right, c.w - 1);
    EXPECT_EQ(cam.clip_rect.bottom, c.h - 1);
    EXPECT_EQ(cam.shift, 0);
    EXPECT_EQ(cam.hither.raw(), Fr(1));
    // The base leaves the normals at zero, and the stub does not build them either.
    for (const QVec3& n : cam.clip_planes) EXPECT_EQ(n, QVec3(R(0), R(0), R(0)));
  }
  // Narrower than 2 pixels: saturated, finite values.
  const StubCamera thin(ImageCoOrd(1, 480), F(1.5), F(1), IdentityTransform());
  // Half of width 1 drops to 0, so the height ratio has no finite value and stops at FIX_MAX.
  EXPECT_EQ(thin.height_over_width.raw(), FIX_MAX);
  EXPECT_EQ(thin.side_slope.raw(), FIX_MAX);
}

TEST(Camera, ShiftAndSetView) {
  StubCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  cam.set_shift(-2);
  EXPECT_EQ(cam.hither.raw(), Fr(0.25));
  // hither is 1.0 scaled by two to the shift, and a new shift replaces the old one: 3 gives 8,
  // where adding it to -2 would give 2.
  cam.set_shift(3);
  EXPECT_EQ(cam.hither.raw(), Fr(8));
  cam.clip_planes[2] = QVec3(F(1), F(2), F(3));
  // The shift, a normal and the stack are all changed first, so that the checks below can tell
  // what set_view resets from what it keeps.
  cam.push(TranslationTransform(QVec3(F(1), F(0), F(0))));
  cam.set_view(ImageCoOrd(320, 200), F(2), F(1), TranslationTransform(QVec3(F(0), F(5), F(0))));
  EXPECT_EQ(cam.shift, 0);
  EXPECT_EQ(cam.hither.raw(), Fr(1));
  // Half the new height times the new zoom: 100 * 2.
  EXPECT_EQ(cam.vertical_scale.raw(), Fr(200));
  EXPECT_EQ(cam.top, cam.element);
  EXPECT_EQ(cam.top->t, QVec3(F(0), F(5), F(0)));
  EXPECT_EQ(cam.clip_planes[2], QVec3(F(1), F(2), F(3)));  // normals stay as built
}

TEST(Camera, InsideSidePlanesAndInFront) {
  const StubCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  int flags[4];
  // The flags do not follow the plane numbers: the stub gives -0.5 for plane 3, yet flags[1] is
  // the one that must be 0.
  cam.inside_side_planes(QVec3(F(2.5), F(0), F(0)), flags);  // distances 2.5, -0.5, 1.5, 0.5
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[3], 1);

  CameraVertex cv{};
  cv.status.off = 0xF0;
  cv.point = QVec3(F(1), F(0), F(0));  // exactly at hither: not in front
  // Set beforehand, so the test can see it cleared when the point is rejected.
  cv.status.on_screen = 1;
  cam.project_if_in_front(cv);
  EXPECT_EQ(cv.status.in_front, 0);
  EXPECT_EQ(cv.status.on_screen, 0);
  // Still 0, so the projection was not called; the stub would have written 320.
  EXPECT_EQ(cv.x.raw(), 0);
  cv.point = QVec3(R(Fr(1) + 1), F(0), F(0));
  cam.project_if_in_front(cv);
  EXPECT_EQ(cv.status.in_front, 1);
  EXPECT_EQ(cv.x.raw(), Fr(320));

  // The odd starting values show which outputs are written: both flags must become 0 for a
  // rejected point, while the position keeps its 11 and 12.
  int in_front = 7, on = 7;
  SubPixelImageCoOrd out(R(11), R(12));
  cam.project_if_in_front(QVec3(F(0.5), F(0), F(0)), in_front, on, out);
  EXPECT_EQ(in_front, 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(out, SubPixelImageCoOrd(R(11), R(12)));
}

TEST(TransformStack, PushComposesAndCopiesRepoint) {
  StubCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), TranslationTransform(QVec3(F(10), F(0), F(0))));
  // The angle acts as a quarter turn: (1, 0, 0) turns to (0, 1, 0) and the shift below then gives
  // (10, 1, 0). The other order would give (0, 11, 0).
  cam.push(Transform(ZRotationMatrix33(R(102948))));
  // The pushed transform first, then the one below it.
  EXPECT_EQ(cam.top->transform_point(QVec3(F(1), F(0), F(0))), QVec3(F(10), F(1), F(0)));
  StubCamera copy = cam;
  // top points into the object's own element array, so a copy must aim it at its own; copied as it
  // stands, it would still point into cam.
  EXPECT_EQ(copy.top, copy.element + 1);
  EXPECT_EQ(copy.top->transform_point(QVec3(F(1), F(0), F(0))), QVec3(F(10), F(1), F(0)));
  StubCamera assigned(ImageCoOrd(2, 2), F(1), F(1), IdentityTransform());
  assigned = cam;
  EXPECT_EQ(assigned.top, assigned.element + 1);
  cam.reset(IdentityTransform());  // the source moves on; the copies do not
  EXPECT_EQ(copy.top, copy.element + 1);
  EXPECT_EQ(copy.size, ImageCoOrd(640, 480));
}

TEST(TransformStackDeathTest, EighthPushIsFatal) {
  StubCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  cam.push(IdentityTransform());
  // Drops the push above, so that the seven pushes that follow start from the bottom element.
  cam.reset(IdentityTransform());
  for (int i = 0; i < 7; ++i) cam.push(TranslationTransform(QVec3(F(1), F(0), F(0))));
  EXPECT_EQ(cam.top, cam.element + 7);
  EXPECT_EQ(cam.top->t, QVec3(F(7), F(0), F(0)));
  // The push runs in a child process, so its exit does not end the test run. The message is
  // matched as a pattern, hence the escaped brackets.
  EXPECT_EXIT(cam.push(IdentityTransform()), ::testing::ExitedWithCode(1),
              "ERROR: \\[Tried to push to full stack in TransformStack::push\\(const Transform&\\)\\]");
}

TEST(CameraDeathTest, InvalidClipPlaneIsFatal) {
  const StubCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  EXPECT_EQ(cam.plane_distance(QVec3(F(5), F(0), F(0)), 5).raw(), 0);
  // The check passes 256 as 0, but the stub subtracts the whole number, which gives 5 - 256 =
  // -251.
  EXPECT_EQ(cam.plane_distance(QVec3(F(5), F(0), F(0)), 256).raw(), Fr(5) - (256 << 16));  // byte 0
  EXPECT_EXIT(cam.plane_distance(QVec3(F(0), F(0), F(0)), 6), ::testing::ExitedWithCode(1), "ERROR: Invalid clip plane");
  EXPECT_EXIT(cam.plane_distance(QVec3(F(0), F(0), F(0)), -1), ::testing::ExitedWithCode(1), "ERROR: Invalid clip plane");
}

}  // namespace
