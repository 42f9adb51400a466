/*
 * Implements what the cameras share whatever their axis: copying and pushing transforms, deriving
 * the view scales from size, zoom and aspect, and the front-test wrappers around the virtual
 * projections. The constructor runs set_view, which fills every field except the clip normals;
 * those stay zero until the derived constructor builds them. A later set_view therefore leaves the
 * normals as they were, even when zoom or aspect changes.
 */
#include "camera.h"

#include "dbg.h"

namespace {
constexpr Fixpoint kOne = Fixpoint::from_raw(FIX_UNIT);

// Can return under a test exit hook, so callers must still leave their own state valid afterwards.
void fatal(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}
}  // namespace

// top points into the object's own array, so the position is carried over as an offset; copying
// the pointer itself would leave it aimed at other's elements.
TransformStack::TransformStack(const TransformStack& other) : top(element + (other.top - other.element)) {
  for (int i = 0; i < DEPTH; ++i) element[i] = other.element[i];
}

TransformStack& TransformStack::operator=(const TransformStack& other) {
  for (int i = 0; i < DEPTH; ++i) element[i] = other.element[i];
  top = element + (other.top - other.element);
  return *this;
}

void TransformStack::push(const Transform& t) {
  // The bottom element counts, so seven pushes fit after a reset.
  if (top == element + DEPTH - 1) {
    fatal("[Tried to push to full stack in TransformStack::push(const Transform&)]");
    return;  // only under a test exit hook
  }
  // Written before top moves, because the product still reads the old *top.
  top[1] = (*top) * t;
  ++top;
}

Camera::Camera() : TransformStack(IdentityTransform()) {
  const Fixpoint zero = Fixpoint::from_raw(0);
  size = ImageCoOrd(0, 0);
  centre = SubPixelImageCoOrd(zero, zero);
  height_over_width = zoom = aspect = aspect_ratio = zero;
  horizontal_scale = vertical_scale = inverse_horizontal_scale = inverse_vertical_scale = zero;
  vertical_over_horizontal = side_slope = zero;
  shift = 0;
  hither = kOne;
  for (QVec3& n : clip_planes) n = QVec3(zero, zero, zero);
  clip_rect = ClipRect{0, 0, 0, 0, 0, 0};
}

Camera::Camera(const ImageCoOrd& sz, const Fixpoint& zm, const Fixpoint& asp, const Transform& view)
    : TransformStack(view) {
  const Fixpoint zero = Fixpoint::from_raw(0);
  for (QVec3& n : clip_planes) n = QVec3(zero, zero, zero);
  set_view(sz, zm, asp, view);
}

void Camera::set_view(const ImageCoOrd& sz, const Fixpoint& zm, const Fixpoint& asp, const Transform& view) {
  reset(view);
  size = sz;
  // An odd size drops its half pixel: 641 gives 320. The divisions below need a nonzero centre, so
  // both sizes must be at least 2.
  centre = SubPixelImageCoOrd(Fixpoint::from_int(sz.x >> 1), Fixpoint::from_int(sz.y >> 1));
  height_over_width = centre.y / centre.x;
  zoom = zm;
  aspect = asp;
  aspect_ratio = height_over_width * aspect;
  horizontal_scale = (aspect * zoom) * centre.y;
  vertical_scale = zoom * centre.y;
  inverse_horizontal_scale = kOne / horizontal_scale;
  inverse_vertical_scale = kOne / vertical_scale;
  vertical_over_horizontal = vertical_scale / horizontal_scale;
  // For 640 x 480 with zoom and aspect 1.0, the scales are 240 and the slope is 240 / 320 = 0.75.
  side_slope = horizontal_scale / centre.x;
  clip_rect = ClipRect{0, 0, sz.x, sz.y, sz.x - 1, sz.y - 1};
  // shift and hither must change together, as in set_shift; this undoes the -1 that fastvessa
  // leaves behind.
  shift = 0;
  hither = kOne;
}

// The flags do not follow the plane numbering, where bottom comes last. A point exactly on a plane
// counts as outside.
void Camera::inside_side_planes(const QVec3& p, int flags[4]) const {
  flags[0] = plane_distance(p, PLANE_TOP).raw() > 0;
  flags[1] = plane_distance(p, PLANE_BOTTOM).raw() > 0;
  flags[2] = plane_distance(p, PLANE_LEFT).raw() > 0;
  flags[3] = plane_distance(p, PLANE_RIGHT).raw() > 0;
}

void Camera::project_if_in_front(const QVec3& p, int& in_front, int& on_screen, SubPixelImageCoOrd& out) const {
  in_front = test_in_front(p);
  if (in_front)
    project(p, on_screen, out);
  else
    on_screen = 0;
}

void Camera::project_if_in_front(CameraVertex& cv) const {
  cv.status.in_front = static_cast<uint8_t>(test_in_front(cv.point));
  if (cv.status.in_front)
    project(cv);
  else
    cv.status.on_screen = 0;
}

bool Camera::valid_plane(int plane) {
  // Only the low byte counts: 256 passes as plane 0, while -1 becomes 255 and fails.
  if (static_cast<uint8_t>(plane) <= PLANE_EYE) return true;
  fatal("Invalid clip plane");
  return false;
}
