// The six concrete cameras, each looking along one axis of its own camera
// space: YAxisCamera (+y), MinusYAxisCamera (-y), XAxisCamera (+x),
// MinusXAxisCamera (-x, the main view: +y right, +z up), ZAxisCamera (+z)
// and MinusZAxisCamera (-z). They share every algorithm and differ only in
// their axes: the depth axis D with its sign (the viewing direction), the
// axis RI and sign SR of the screen's right, and U, SU of the screen's up
// (screen y grows downward); right x up = -dir for every one.
#pragma once

#include <cstdint>

#include "camera.h"

template <int D, int SD, int RI, int SR, int U, int SU>
class AxisCamera : public Camera {
 public:
  AxisCamera(const ImageCoOrd& size, const Fixpoint& zoom, const Fixpoint& aspect, const Transform& view)
      : Camera(size, zoom, aspect, view) {
    build_clip_planes();
  }
  // The identity transform; size, scales and normals zero until set_view.
  AxisCamera() = default;
  // YAxisCamera only: other's size, zoom and aspect, normals built from
  // them, and other's current transform in y-axis axes.
  explicit AxisCamera(const Camera& other)
    requires(D == 1 && SD > 0)
      : AxisCamera(other.size, other.zoom, other.aspect, *other.top) {
    other.copy_as_y_axis_camera(*this);
  }
  AxisCamera(const AxisCamera&) = default;
  AxisCamera& operator=(const AxisCamera&) = default;
  ~AxisCamera() override = default;

  void copy_as_y_axis_camera(Camera& target) const override {
    if constexpr (D == 1 && SD > 0) {
      (void)target;  // already in y-axis axes
    } else {
      const QVec3 right = unit(RI, SR), dir = unit(D, SD), up = unit(U, SU);
      // Rows right, dir and up: this camera's axes onto +x, +y and +z.
      const Matrix33 b(QVec3(right.x, dir.x, up.x), QVec3(right.y, dir.y, up.y), QVec3(right.z, dir.z, up.z));
      target.reset(b * (*top));
    }
  }

  int test_in_front(const QVec3& p) const override {
    return SD > 0 ? at(p, D).raw() > hither.raw() : at(p, D).raw() < (-hither).raw();
  }
  int test_positive(const QVec3& p) const override { return SD > 0 ? at(p, D).raw() > 0 : at(p, D).raw() < 0; }

  SubPixelImageCoOrd project(const QVec3& p) const override {
    const Fixpoint mx = md(horizontal_scale, at(p, RI), at(p, D));
    const Fixpoint my = md(vertical_scale, at(p, U), at(p, D));
    return SubPixelImageCoOrd(SR * SD > 0 ? centre.x + mx : centre.x - mx,
                              SU * SD > 0 ? centre.y - my : centre.y + my);
  }
  SubPixelImageCoOrd project(const QVec3& p, int& on_screen) const override {
    const SubPixelImageCoOrd s = project(p);
    on_screen = pixel_on_screen(s);
    return s;
  }
  void project(const QVec3& p, int& on_screen, SubPixelImageCoOrd& out) const override {
    out = project(p);
    on_screen = pixel_on_screen(out);
  }

  void project(CameraVertex& cv) const override {
    const fix rho = reciprocal_depth(cv.point);
    cv.x = screen_x(cv.point, rho);
    cv.y = screen_y(cv.point, rho);
    cv.w = w_of(rho);
    const uint8_t bits = off_x(cv.x) | off_top(cv.y);
    cv.status.off = static_cast<uint8_t>((cv.status.off & ~7) | bits);
    cv.status.off_bottom = off_bottom(cv.y);
    cv.status.on_screen = bits == 0 && !cv.status.off_bottom;
  }

  void project_on_plane(CameraVertex& cv, int plane) const override {
    if (plane == PLANE_TOP || plane == PLANE_BOTTOM) {
      const fix rho = reciprocal_depth(cv.point);
      cv.x = screen_x(cv.point, rho);
      cv.y = Fixpoint::from_raw(plane == PLANE_TOP ? 0 : fix_from_int(clip_rect.end_y));
      cv.w = w_of(rho);
      const uint8_t bits = off_x(cv.x);
      cv.status.off = static_cast<uint8_t>((cv.status.off & ~7) | bits);
      cv.status.off_bottom = 0;
      cv.status.on_screen = bits == 0;
    } else if (plane == PLANE_LEFT || plane == PLANE_RIGHT) {
      const fix rho = reciprocal_depth(cv.point);
      cv.x = Fixpoint::from_raw(plane == PLANE_LEFT ? 0 : fix_from_int(clip_rect.end_x));
      cv.y = screen_y(cv.point, rho);
      cv.w = w_of(rho);
      const uint8_t bits = off_top(cv.y);
      cv.status.off = static_cast<uint8_t>((cv.status.off & ~7) | bits);
      cv.status.off_bottom = off_bottom(cv.y);
      cv.status.on_screen = bits == 0 && !cv.status.off_bottom;
    } else {
      project(cv);
    }
  }

  void unproject(const SubPixelImageCoOrd& s, const Fixpoint& depth, QVec3& out) const override {
    const Fixpoint a = (s.x - centre.x) * inverse_horizontal_scale;
    const Fixpoint b = (s.y - centre.y) * inverse_vertical_scale;
    const Fixpoint neg = -depth;
    set(out, D, SD > 0 ? depth : neg);
    set(out, RI, (SR > 0 ? depth : neg) * a);
    set(out, U, (SU > 0 ? neg : depth) * b);
  }
  void view_direction(const SubPixelImageCoOrd& s, QVec3& out) const override {
    unproject(s, Fixpoint::from_raw(FIX_UNIT), out);
  }

  void project_if_in_front(const QVec3& p, int& in_front, int& on_screen, SubPixelImageCoOrd& out) const override {
    in_front = test_in_front(p);
    if (in_front)
      project(p, on_screen, out);
    else
      on_screen = 0;
  }
  void project_if_in_front(CameraVertex& cv) const override {
    cv.status.in_front = static_cast<uint8_t>(test_in_front(cv.point));
    if (cv.status.in_front)
      project(cv);
    else
      cv.status.on_screen = 0;
  }
  void project_on_plane_if_in_front(CameraVertex& cv, int plane) const override {
    cv.status.in_front = static_cast<uint8_t>(test_in_front(cv.point));
    if (cv.status.in_front)
      project_on_plane(cv, plane);
    else
      cv.status.on_screen = 0;
  }

  Fixpoint plane_distance(const QVec3& p, int plane) const override {
    if (!valid_plane(plane)) return Fixpoint::from_raw(0);
    const Fixpoint d = SD > 0 ? at(p, D) : -at(p, D);
    switch (static_cast<uint8_t>(plane)) {
      case PLANE_TOP:
        return (SU > 0 ? -zoom : zoom) * at(p, U) + d;
      case PLANE_LEFT:
        return (SR > 0 ? side_slope : -side_slope) * at(p, RI) + d;
      case PLANE_RIGHT:
        return (SR > 0 ? -side_slope : side_slope) * at(p, RI) + d;
      case PLANE_BOTTOM:
        return (SU > 0 ? zoom : -zoom) * at(p, U) + d;
      case PLANE_HITHER:
        return d - hither;
      default:
        return d;
    }
  }

 private:
  static constexpr Fixpoint at(const QVec3& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
  static constexpr void set(QVec3& p, int i, Fixpoint v) { (i == 0 ? p.x : i == 1 ? p.y : p.z) = v; }
  static QVec3 unit(int i, int sign) {
    QVec3 v(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
    set(v, i, Fixpoint::from_raw(sign > 0 ? FIX_UNIT : -FIX_UNIT));
    return v;
  }

  void build_clip_planes() {
    const QVec3 dir = unit(D, SD), up = unit(U, SU), right = unit(RI, SR);
    clip_planes[PLANE_TOP] = dir - zoom * up;
    clip_planes[PLANE_LEFT] = dir + side_slope * right;
    clip_planes[PLANE_RIGHT] = dir - side_slope * right;
    clip_planes[PLANE_BOTTOM] = dir + zoom * up;
    clip_planes[PLANE_HITHER] = clip_planes[PLANE_EYE] = dir;
  }

  // (a . b) / c on raw values with the full 64-bit product, saturating when
  // |c| <= 2 |H| + 1 (H the product's high word).
  static Fixpoint md(Fixpoint a, Fixpoint b, Fixpoint c) {
    const int64_t prod = static_cast<int64_t>(a.raw()) * b.raw();
    const int32_t high = static_cast<int32_t>(prod >> 32);
    const uint32_t mh = high < 0 ? 0u - static_cast<uint32_t>(high) : static_cast<uint32_t>(high);
    const uint32_t mc = c.raw() < 0 ? 0u - static_cast<uint32_t>(c.raw()) : static_cast<uint32_t>(c.raw());
    if (mc > 2 * mh + 1) return Fixpoint::from_raw(static_cast<fix>(prod / c.raw()));
    return Fixpoint::from_raw((high >= 0) == (c.raw() >= 0) ? FIX_MAX : FIX_SAT_NEG);
  }

  // rho = fh . 2^(16+s) / depth, positive in front. Callers project only
  // points beyond hither; a depth coordinate of exactly 0 (which would
  // fault) gives the largest value instead.
  fix reciprocal_depth(const QVec3& p) const {
    const fix c = at(p, D).raw();
    const int64_t dividend = static_cast<int64_t>(horizontal_scale.raw()) * (int64_t{1} << (16 + shift));
    const fix q = c != 0 ? static_cast<fix>(dividend / c) : (SD > 0 ? FIX_MAX : -FIX_MAX);
    return SD > 0 ? q : fix_sub_wrap(0, q);
  }
  // A point close to the eye and far to the side lies tens of thousands of
  // pixels out: its offset from the centre is held to +-28672.0 instead of
  // wrapping round to a position on the other side, or on screen.
  static Fixpoint held(int64_t offset) {
    constexpr int64_t limit = 0x70000000;
    return Fixpoint::from_raw(static_cast<fix>(offset < -limit ? -limit : offset > limit ? limit : offset));
  }
  Fixpoint scaled(Fixpoint a, fix rho) const {
    return held((static_cast<int64_t>(a.raw()) * rho) >> (16 + shift));
  }
  Fixpoint screen_x(const QVec3& p, fix rho) const {
    const Fixpoint t = scaled(at(p, RI), rho);
    return SR > 0 ? centre.x + t : centre.x - t;
  }
  Fixpoint screen_y(const QVec3& p, fix rho) const {
    const Fixpoint t = held((static_cast<int64_t>(vertical_over_horizontal.raw()) * scaled(at(p, U), rho).raw()) >> 16);
    return SU > 0 ? centre.y - t : centre.y + t;
  }
  Fixpoint w_of(fix rho) const {
    if (shift > 0) return Fixpoint::from_raw(rho >> shift);
    if (shift < 0) return Fixpoint::from_raw(static_cast<fix>(static_cast<uint32_t>(rho) << -shift));
    return Fixpoint::from_raw(rho);
  }

  // Whole-pixel test.
  int pixel_on_screen(const SubPixelImageCoOrd& s) const {
    const int px = s.x.raw() >> 16, py = s.y.raw() >> 16;
    return px >= clip_rect.left && px <= clip_rect.right && py >= clip_rect.top && py <= clip_rect.bottom;
  }
};

using YAxisCamera = AxisCamera<1, +1, 0, +1, 2, +1>;
using MinusYAxisCamera = AxisCamera<1, -1, 0, -1, 2, +1>;
using XAxisCamera = AxisCamera<0, +1, 1, -1, 2, +1>;
using MinusXAxisCamera = AxisCamera<0, -1, 1, +1, 2, +1>;
using ZAxisCamera = AxisCamera<2, +1, 0, +1, 1, -1>;
using MinusZAxisCamera = AxisCamera<2, -1, 0, +1, 1, +1>;

extern template class AxisCamera<1, +1, 0, +1, 2, +1>;
extern template class AxisCamera<1, -1, 0, -1, 2, +1>;
extern template class AxisCamera<0, +1, 1, -1, 2, +1>;
extern template class AxisCamera<0, -1, 1, +1, 2, +1>;
extern template class AxisCamera<2, +1, 0, +1, 1, -1>;
extern template class AxisCamera<2, -1, 0, +1, 1, +1>;
