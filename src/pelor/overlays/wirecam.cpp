/*
 * Builds a look-at transform and projects single points through a camera, marking the ones that
 * cannot be drawn.
 */
#include "wirecam.h"

#include "vectools.h"

namespace {

constexpr fix kScreenLimit = 10000 * 65536;

}  // namespace

Transform position(const QVec3& eye, const QVec3& target) {
  const QVec3 d = safe_slow_normalise(target - eye);
  const QVec3 s(d.y, -d.x, Fixpoint::from_raw(0));
  // This is s cross d. Both s and u have the length of d's horizontal part, not 1, so r needs a
  // true inverse; a transpose would not do.
  const QVec3 u(-(d.x * d.z), -(d.y * d.z), d.x * d.x + d.y * d.y);
  // Columns s, d, u: camera axes in the world; the inverse goes back.
  const Matrix33 r = Matrix33(s, d, u).inverse();
  return Transform(r, r * (-eye));
}

VQVec2 camera_transform(const Camera& camera, const QVec3& p) {
  CameraVertex cv{};
  cv.point = camera.top->transform_point(p);
  VQVec2 out{cv.x, cv.y, 0};
  if (!camera.test_in_front(cv.point)) return out;
  camera.project(cv);
  out.x = cv.x;
  out.y = cv.y;
  out.valid = cv.x.raw() > -kScreenLimit && cv.x.raw() < kScreenLimit && cv.y.raw() > -kScreenLimit &&
              cv.y.raw() < kScreenLimit;
  return out;
}
