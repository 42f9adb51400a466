#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "axiscamera.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return R(Fr(v)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
SubPixelImageCoOrd S(double x, double y) { return SubPixelImageCoOrd(F(x), F(y)); }

const ImageCoOrd k640(640, 480);

MinusXAxisCamera main_camera() { return MinusXAxisCamera(k640, F(1.5), F(1), IdentityTransform()); }

CameraVertex vertex_at(const QVec3& p) {
  CameraVertex cv{};
  cv.u = R(111);
  cv.v = R(222);
  cv.point = p;
  return cv;
}

TEST(MinusXAxisCamera, Projections) {
  const MinusXAxisCamera cam = main_camera();
  struct Case {
    QVec3 p;
    double x, y;
  };
  const Case cases[] = {
      {V(-10, 0, 0), 320, 240}, {V(-4, 0, 2), 320, 60},  {V(-9, 8, 0), 640, 240},
      {V(-3, 0, 2), 320, 0},    {V(-8, -4, -2), 140, 330}, {V(-2, 1, -1), 500, 420},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(cam.project(c.p), S(c.x, c.y));
    CameraVertex cv = vertex_at(c.p);
    cam.project(cv);
    EXPECT_EQ(cv.x.raw(), Fr(c.x));
    EXPECT_EQ(cv.y.raw(), Fr(c.y));
    EXPECT_EQ(cv.u.raw(), 111);  // the caller's
    EXPECT_EQ(cv.v.raw(), 222);
  }
  // The whole-pixel test of the point forms; x = 640.0 is one column out.
  int on = -1;
  SubPixelImageCoOrd out;
  cam.project(V(-9, 8, 0), on, out);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(out, S(640, 240));
  EXPECT_EQ(cam.project(V(-4, 0, 2), on), S(320, 60));
  EXPECT_EQ(on, 1);
  // A point far off the axis saturates in the multiply-divide.
  EXPECT_EQ(cam.project(QVec3(R(-Fr(1) - 1), F(30000), F(0))).x.raw(), fix_sub_wrap(Fr(320), FIX_SAT_NEG));
  EXPECT_EQ(cam.project(QVec3(R(-Fr(1) - 1), F(-30000), F(0))).x.raw(), fix_sub_wrap(Fr(320), FIX_MAX));
}

TEST(MinusXAxisCamera, VertexStatus) {
  const MinusXAxisCamera cam = main_camera();
  struct Case {
    QVec3 p;
    uint8_t off, off_bottom, on_screen;
  };
  const Case cases[] = {
      {V(-10, 0, 0), 0, 0, 1},
      {V(-9, 8, 0), CameraVertex::OFF_RIGHT, 0, 0},  // 640.0 > 639.0
      {V(-9, -8, 0), 0, 0, 1},                      // 0.0 is on the left bound
      {V(-9, -8.01, 0), CameraVertex::OFF_LEFT, 0, 0},
      {V(-3, 0, 2.01), CameraVertex::OFF_TOP, 0, 0},
      {V(-3, 9, -2), CameraVertex::OFF_RIGHT, 1, 0},
  };
  for (const Case& c : cases) {
    CameraVertex cv = vertex_at(c.p);
    cv.status.off = 0xF0;  // not the camera's bits: kept
    cv.status.in_front = 9;
    cam.project(cv);
    EXPECT_EQ(cv.status.off, 0xF0 | c.off) << c.p.y.raw();
    EXPECT_EQ(cv.status.off_bottom, c.off_bottom) << c.p.y.raw();
    EXPECT_EQ(cv.status.on_screen, c.on_screen) << c.p.y.raw();
    EXPECT_EQ(cv.status.in_front, 9);  // not written
  }
  // Exactly the right bound (639.0) is on screen, one raw unit past it is not.
  MinusXAxisCamera wide(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  CameraVertex cv = vertex_at(V(-360, 319, 0));
  wide.project(cv);
  EXPECT_EQ(cv.x.raw(), Fr(639));
  EXPECT_EQ(cv.status.on_screen, 1);
  cv.point = QVec3(F(-360), R(Fr(319) + 1), F(0));
  wide.project(cv);
  EXPECT_GT(cv.x.raw(), Fr(639));
  EXPECT_EQ(cv.status.off, CameraVertex::OFF_RIGHT);
}

// Just beyond the hither plane and far to the side, a vertex lies tens of
// thousands of pixels out: on that side, however far, never wrapped round
// onto the other side or onto the screen.
TEST(MinusXAxisCamera, AVertexFarOutStaysOnItsSide) {
  MinusXAxisCamera cam = main_camera();
  cam.set_shift(-2);  // hither 0.25
  for (double depth : {0.26, 0.3, 0.5, 1.0})
    for (double side : {20.0, 50.0, 100.0, 150.0, 300.0, 1000.0}) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " side " << side);
      const double px = 360 * side / depth;  // pixels from the centre
      for (int sign : {-1, 1}) {
        CameraVertex across = vertex_at(V(-depth, sign * side, 0));
        cam.project(across);
        const double x = across.x.raw() / 65536.0 - 320;
        EXPECT_NEAR(x, sign * std::min(px, 28672.0), std::max(2.0, px * 1e-3));
        EXPECT_EQ(across.status.off, sign > 0 ? CameraVertex::OFF_RIGHT : CameraVertex::OFF_LEFT);
        CameraVertex up = vertex_at(V(-depth, 0, sign * side));
        cam.project(up);
        const double y = 240 - up.y.raw() / 65536.0;
        EXPECT_NEAR(y, sign * std::min(px, 28672.0), std::max(2.0, px * 1e-3));
        EXPECT_EQ(up.status.off, sign > 0 ? CameraVertex::OFF_TOP : 0);
        EXPECT_EQ(up.status.off_bottom, sign < 0);
      }
    }
}

TEST(MinusXAxisCamera, WAtDepth8AcrossShifts) {
  MinusXAxisCamera cam = main_camera();
  for (int s : {0, -2, 2}) {
    cam.set_shift(s);
    CameraVertex cv = vertex_at(V(-8, 0, 0));
    cam.project(cv);
    EXPECT_EQ(cv.w.raw(), Fr(45)) << s;
    EXPECT_EQ(cv.x.raw(), Fr(320)) << s;
  }
  cam.set_shift(-2);
  CameraVertex cv = vertex_at(V(-4, 0, 2));
  cam.project(cv);
  EXPECT_EQ(cv.y.raw(), Fr(60));
}

TEST(MinusXAxisCamera, InFrontAndPositive) {
  MinusXAxisCamera cam = main_camera();
  EXPECT_EQ(cam.test_in_front(V(-1, 0, 0)), 0);  // strict
  EXPECT_EQ(cam.test_in_front(QVec3(R(-Fr(1) - 1), F(0), F(0))), 1);
  EXPECT_EQ(cam.test_positive(V(0, 5, 5)), 0);
  EXPECT_EQ(cam.test_positive(QVec3(R(-1), F(0), F(0))), 1);
  cam.set_shift(-2);
  EXPECT_EQ(cam.test_in_front(V(-0.25, 0, 0)), 0);
  EXPECT_EQ(cam.test_in_front(V(-0.26, 0, 0)), 1);

  CameraVertex cv = vertex_at(V(-0.25, 0, 0));
  cv.x = R(5);
  cv.status.on_screen = 1;
  cam.project_on_plane_if_in_front(cv, 2);
  EXPECT_EQ(cv.status.in_front, 0);
  EXPECT_EQ(cv.status.on_screen, 0);
  EXPECT_EQ(cv.x.raw(), 5);
  cv.point = V(-9, 8, 0);
  cam.project_on_plane_if_in_front(cv, 2);
  EXPECT_EQ(cv.status.in_front, 1);
  EXPECT_EQ(cv.x.raw(), Fr(640));
}

TEST(MinusXAxisCamera, ProjectOnPlane) {
  // 641 wide: the right edge is 641.0 though the last column is 640.
  const MinusXAxisCamera cam(ImageCoOrd(641, 481), F(1.5), F(1), IdentityTransform());
  CameraVertex cv = vertex_at(V(-9, 8.5, 0));
  cv.status.off = CameraVertex::OFF_RIGHT | CameraVertex::OFF_LEFT | 0x80;
  cam.project_on_plane(cv, Camera::PLANE_RIGHT);
  EXPECT_EQ(cv.x.raw(), Fr(641));
  EXPECT_EQ(cv.status.off, 0x80);
  EXPECT_EQ(cv.status.on_screen, 1);
  cam.project_on_plane(cv, Camera::PLANE_LEFT);
  EXPECT_EQ(cv.x.raw(), 0);

  cv = vertex_at(V(-3, 9, 2));
  cv.status.off_bottom = 1;
  cv.status.off = CameraVertex::OFF_TOP;
  cam.project_on_plane(cv, Camera::PLANE_BOTTOM);
  EXPECT_EQ(cv.y.raw(), Fr(481));
  EXPECT_EQ(cv.status.off_bottom, 0);
  EXPECT_EQ(cv.status.off, CameraVertex::OFF_RIGHT);  // x as projected: 320 + 1080
  EXPECT_EQ(cv.status.on_screen, 0);
  cam.project_on_plane(cv, Camera::PLANE_TOP);
  EXPECT_EQ(cv.y.raw(), 0);

  // Planes 4, 5 and others: the plain vertex projection.
  for (int plane : {4, 5, 6, -1}) {
    CameraVertex a = vertex_at(V(-3, 1, -3)), b = a;
    cam.project_on_plane(a, plane);
    cam.project(b);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << plane;
  }
}

TEST(MinusXAxisCamera, PlaneDistances) {
  MinusXAxisCamera cam = main_camera();
  const QVec3 p = V(-9, 8, 2);
  EXPECT_EQ(cam.plane_distance(p, 0).raw(), Fr(-3 + 9));
  EXPECT_EQ(cam.plane_distance(p, 1).raw(), Fr(9 + 9));
  EXPECT_EQ(cam.plane_distance(p, 2).raw(), 0);
  EXPECT_EQ(cam.plane_distance(p, 3).raw(), Fr(3 + 9));
  EXPECT_EQ(cam.plane_distance(p, 4).raw(), Fr(8));
  EXPECT_EQ(cam.plane_distance(p, 5).raw(), Fr(9));
  // The current zoom, slope and hither, not those the normals were built with.
  cam.set_view(k640, F(2), F(1), IdentityTransform());
  cam.set_shift(1);
  EXPECT_EQ(cam.plane_distance(p, 0).raw(), Fr(-4 + 9));
  EXPECT_EQ(cam.plane_distance(p, 2).raw(), Fr(-12 + 9));
  EXPECT_EQ(cam.plane_distance(p, 4).raw(), Fr(7));
  EXPECT_EQ(cam.clip_planes[0], V(-1, 0, -1.5));
  EXPECT_EQ(cam.clip_planes[2], V(-1, -1.125, 0));
  int flags[4];
  cam.inside_side_planes(V(-5, 0, 0), flags);
  EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3], 4);
}

TEST(AxisCameras, ClipPlaneNormals) {
  const Fixpoint z = F(1.5), k = F(1.125), o = F(1), n = F(0);
  struct Case {
    std::unique_ptr<Camera> cam;
    QVec3 top, left, right, bottom, dir;
  };
  std::vector<Case> cases;
  auto add = [&](Camera* c, QVec3 t, QVec3 l, QVec3 r, QVec3 b, QVec3 d) {
    cases.push_back({std::unique_ptr<Camera>(c), t, l, r, b, d});
  };
  const Transform id = IdentityTransform();
  add(new YAxisCamera(k640, z, o, id), {n, o, -z}, {k, o, n}, {-k, o, n}, {n, o, z}, {n, o, n});
  add(new MinusYAxisCamera(k640, z, o, id), {n, -o, -z}, {-k, -o, n}, {k, -o, n}, {n, -o, z}, {n, -o, n});
  add(new XAxisCamera(k640, z, o, id), {o, n, -z}, {o, -k, n}, {o, k, n}, {o, n, z}, {o, n, n});
  add(new MinusXAxisCamera(k640, z, o, id), {-o, n, -z}, {-o, k, n}, {-o, -k, n}, {-o, n, z}, {-o, n, n});
  add(new ZAxisCamera(k640, z, o, id), {n, z, o}, {k, n, o}, {-k, n, o}, {n, -z, o}, {n, n, o});
  add(new MinusZAxisCamera(k640, z, o, id), {n, -z, -o}, {k, n, -o}, {-k, n, -o}, {n, z, -o}, {n, n, -o});
  for (const Case& c : cases) {
    EXPECT_EQ(c.cam->clip_planes[0], c.top);
    EXPECT_EQ(c.cam->clip_planes[1], c.left);
    EXPECT_EQ(c.cam->clip_planes[2], c.right);
    EXPECT_EQ(c.cam->clip_planes[3], c.bottom);
    EXPECT_EQ(c.cam->clip_planes[4], c.dir);
    EXPECT_EQ(c.cam->clip_planes[5], c.dir);
  }
}

std::vector<std::unique_ptr<Camera>> all_cameras(const ImageCoOrd& size, Fixpoint zoom, Fixpoint aspect) {
  const Transform id = IdentityTransform();
  std::vector<std::unique_ptr<Camera>> v;
  v.emplace_back(new YAxisCamera(size, zoom, aspect, id));
  v.emplace_back(new MinusYAxisCamera(size, zoom, aspect, id));
  v.emplace_back(new XAxisCamera(size, zoom, aspect, id));
  v.emplace_back(new MinusXAxisCamera(size, zoom, aspect, id));
  v.emplace_back(new ZAxisCamera(size, zoom, aspect, id));
  v.emplace_back(new MinusZAxisCamera(size, zoom, aspect, id));
  return v;
}

fix mag(fix v) { return v < 0 ? -v : v; }

// Random points in front of each camera, in a little more than its view.
// The reciprocal scales are truncated (1/360.0 is 182 raw, 0.024% short), so
// the screen-to-space step is off by up to 1/4096 of the distance from the
// axis, and its 16.16 slope by a raw unit, which the depth multiplies: the
// bound is 4 raw units, 1/2048 of the distance from the axis and 2 raw units
// per unit of depth. The vertex path's 16.16 reciprocal depth is exact to a
// raw unit: 2 raw units and one per unit off the axis.
TEST(AxisCameras, ProjectUnprojectRoundTrip) {
  std::mt19937 rng(103);
  std::uniform_int_distribution<fix> depth(Fr(1.01), Fr(300)), lateral(-Fr(1.2), Fr(1.2));
  for (const auto& cam : all_cameras(k640, F(1.5), F(1))) {
    const QVec3 dir = cam->clip_planes[4];
    for (int i = 0; i < 3000; ++i) {
      // A screen position first, then a depth.
      const Fixpoint d = R(depth(rng));
      const SubPixelImageCoOrd s(cam->centre.x + R(lateral(rng)) * cam->centre.x,
                                 cam->centre.y + R(lateral(rng)) * cam->centre.y);
      QVec3 p;
      cam->unproject(s, d, p);
      ASSERT_EQ(p.x * dir.x + p.y * dir.y + p.z * dir.z, d);  // depth along the viewing axis
      ASSERT_EQ(cam->test_in_front(p), 1);
      const SubPixelImageCoOrd back = cam->project(p);
      QVec3 q;
      cam->unproject(back, d, q);
      fix off_axis = 0;  // largest coordinate across the viewing axis
      if (dir.x.raw() == 0) off_axis = std::max(off_axis, mag(p.x.raw()));
      if (dir.y.raw() == 0) off_axis = std::max(off_axis, mag(p.y.raw()));
      if (dir.z.raw() == 0) off_axis = std::max(off_axis, mag(p.z.raw()));
      const fix bound = 4 + off_axis / 2048 + d.raw() / 32768;
      ASSERT_LE(mag(q.x.raw() - p.x.raw()), bound) << i;
      ASSERT_LE(mag(q.y.raw() - p.y.raw()), bound) << i;
      ASSERT_LE(mag(q.z.raw() - p.z.raw()), bound) << i;
      CameraVertex cv = vertex_at(p);
      cam->project(cv);
      ASSERT_LE(mag(cv.x.raw() - back.x.raw()), 2 + off_axis / 65536) << i;
      ASSERT_LE(mag(cv.y.raw() - back.y.raw()), 2 + off_axis / 65536) << i;
      ASSERT_EQ(cv.w.raw(), (cam->horizontal_scale / d).raw()) << i;
    }

    // view_direction(s) projects back to s.
    const SubPixelImageCoOrd s = S(100.5, 400.25);
    QVec3 v;
    cam->view_direction(s, v);
    const SubPixelImageCoOrd b = cam->project(v * F(10));
    EXPECT_NEAR(b.x.raw(), s.x.raw(), 4 + mag(s.x.raw() - cam->centre.x.raw()) / 2048);
    EXPECT_NEAR(b.y.raw(), s.y.raw(), 4 + mag(s.y.raw() - cam->centre.y.raw()) / 2048);

    // The edges of the picture lie on the side planes.
    const struct {
      SubPixelImageCoOrd s;
      int plane;
    } edges[] = {{S(200, 0), 0}, {S(0, 100), 1}, {S(640, 100), 2}, {S(200, 480), 3}};
    for (const auto& e : edges) {
      QVec3 p;
      cam->unproject(e.s, F(50), p);
      EXPECT_NEAR(cam->plane_distance(p, e.plane).raw(), 0, 4 + Fr(60) / 2048) << e.plane;
      EXPECT_EQ(cam->plane_distance(p, 5).raw(), Fr(50));
      EXPECT_EQ(cam->plane_distance(p, 4).raw(), Fr(49));
    }
  }
}

TEST(AxisCameras, CopyAsYAxisCamera) {
  const MinusXAxisCamera main = main_camera();
  const YAxisCamera y(main);
  EXPECT_EQ(y.top->transform_point(V(-10, 3, 2)), V(3, 10, 2));
  EXPECT_EQ(main.project(V(-10, 3, 2)), S(428, 168));
  EXPECT_EQ(y.project(y.top->transform_point(V(-10, 3, 2))), S(428, 168));
  EXPECT_EQ(y.clip_planes[1], V(1.125, 1, 0));

  // From every class, with a real view transform: both cameras see a world
  // point at the same place (the y-axis camera built as the world view's
  // side windows build theirs).
  const Transform view(EulerMatrix33(F(0.3), F(-1.1), F(2.0)), V(5, -7, 11));
  const QVec3 world = V(-40, 13, 7);
  for (const auto& cam : all_cameras(k640, F(1.5), F(1))) {
    cam->set_view(k640, F(1.5), F(1), view);
    const QVec3 p = cam->top->transform_point(world);
    const YAxisCamera target(*cam);
    const QVec3 q = target.top->transform_point(world);
    EXPECT_EQ(cam->test_in_front(p), target.test_in_front(q));
    EXPECT_EQ(cam->plane_distance(p, 5), target.plane_distance(q, 5));
    if (cam->test_in_front(p)) {
      EXPECT_NEAR(cam->project(p).x.raw(), target.project(q).x.raw(), 2);
      EXPECT_NEAR(cam->project(p).y.raw(), target.project(q).y.raw(), 2);
    }
  }
  // A y-axis camera leaves the target as it was.
  YAxisCamera target(k640, F(1.5), F(1), TranslationTransform(V(1, 2, 3)));
  YAxisCamera(k640, F(1.5), F(1), IdentityTransform()).copy_as_y_axis_camera(target);
  EXPECT_EQ(target.top->t, V(1, 2, 3));
}

TEST(AxisCameras, DefaultConstructedThenSetOrAssigned) {
  MinusXAxisCamera cam;
  EXPECT_EQ(cam.top, cam.element);
  EXPECT_EQ(cam.top->transform_point(V(1, 2, 3)), V(1, 2, 3));
  EXPECT_EQ(cam.clip_planes[4], V(0, 0, 0));
  cam.set_view(k640, F(1.5), F(1), IdentityTransform());
  EXPECT_EQ(cam.project(V(-4, 0, 2)), S(320, 60));
  EXPECT_EQ(cam.plane_distance(V(-9, 8, 0), 2).raw(), 0);

  MinusXAxisCamera assigned;
  MinusXAxisCamera source = main_camera();
  source.push(TranslationTransform(V(1, 0, 0)));
  assigned = source;
  EXPECT_EQ(assigned.top, assigned.element + 1);
  EXPECT_EQ(assigned.clip_planes[4], V(-1, 0, 0));
}

}  // namespace
