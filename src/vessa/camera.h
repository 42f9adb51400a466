// The camera interface: the stack holding a camera's view transform, the
// vertex record the projections fill, and Camera, the abstract perspective
// camera with its per-frame set-up. The concrete cameras, one per viewing
// axis, are in axiscamera.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "grs.h"
#include "imagecoord.h"
#include "qvec3.h"
#include "transform.h"

// Eight transforms and a pointer to the current one. The current transform
// maps the points handed to the camera (world or object space) to the
// camera's own axes. There is no pop: cameras only reset.
class TransformStack {
 public:
  static constexpr int DEPTH = 8;

  Transform* top;
  Transform element[DEPTH];  // element 0 is the bottom

  explicit TransformStack(const Transform& t) : top(element) { element[0] = t; }
  // A copy's top is the same position in its own array.
  TransformStack(const TransformStack& other);
  TransformStack& operator=(const TransformStack& other);
  virtual ~TransformStack() = default;

  // Elements above the bottom keep what they held.
  void reset(const Transform& t) {
    element[0] = t;
    top = element;
  }
  // The next element becomes (*top) . t: t is applied first. Past the
  // eighth element the push is fatal.
  void push(const Transform& t);
};

// The vertex of the projection path. Its first five fields are laid out as
// the 2D library's polygon vertex, so a CameraVertex* can be handed to the
// polygon routines as a grs_poly_vertex*; the sixth field there (the light
// level) overlaps the status, so nothing on that path may ask for lighting.
struct CameraVertex {
  enum : uint8_t { OFF_RIGHT = 1, OFF_LEFT = 2, OFF_TOP = 4 };
  struct Status {
    uint8_t in_front;    // nonzero: beyond the hither distance
    uint8_t on_screen;   // nonzero: no off-edge flag set
    uint8_t off_bottom;  // nonzero: y > bottom
    uint8_t off;         // OFF_RIGHT | OFF_LEFT | OFF_TOP; other bits kept
  };

  Fixpoint x, y;  // screen position, 16.16 pixels (written by the camera)
  Fixpoint u, v;  // texture coordinates (the caller's; never touched)
  Fixpoint w;     // horizontal_scale / depth (written by the camera)
  Status status;
  QVec3 point;  // position in camera space

  grs_poly_vertex* poly_vertex() { return reinterpret_cast<grs_poly_vertex*>(this); }
  const grs_poly_vertex* poly_vertex() const { return reinterpret_cast<const grs_poly_vertex*>(this); }
};

static_assert(std::is_standard_layout_v<CameraVertex>);
static_assert(sizeof(CameraVertex::Status) == 4);
static_assert(offsetof(CameraVertex, x) == offsetof(grs_poly_vertex, x));
static_assert(offsetof(CameraVertex, y) == offsetof(grs_poly_vertex, y));
static_assert(offsetof(CameraVertex, u) == offsetof(grs_poly_vertex, u));
static_assert(offsetof(CameraVertex, v) == offsetof(grs_poly_vertex, v));
static_assert(offsetof(CameraVertex, w) == offsetof(grs_poly_vertex, w));
static_assert(offsetof(CameraVertex, status) == offsetof(grs_poly_vertex, i));

// The abstract perspective camera. A world view re-sets each visible camera
// every frame (set_view); the renderer then transforms by *top, tests,
// projects and measures clip-plane distances. Points p handed to the virtual
// operations are already in camera space.
class Camera : public TransformStack {
 public:
  // Clip planes: normals point into the visible side.
  enum { PLANE_TOP = 0, PLANE_LEFT = 1, PLANE_RIGHT = 2, PLANE_BOTTOM = 3, PLANE_HITHER = 4, PLANE_EYE = 5 };

  // Inclusive pixel bounds left..right, top..bottom; end x and end y are
  // the width and height.
  struct ClipRect {
    int left, top, end_x, end_y, right, bottom;
  };

  ImageCoOrd size;
  SubPixelImageCoOrd centre;  // half the size, truncated to whole pixels
  Fixpoint height_over_width;
  Fixpoint zoom;    // projection distance in half-heights
  Fixpoint aspect;  // horizontal stretch
  Fixpoint aspect_ratio;
  Fixpoint horizontal_scale;
  Fixpoint vertical_scale;
  Fixpoint inverse_horizontal_scale;
  Fixpoint inverse_vertical_scale;
  Fixpoint vertical_over_horizontal;
  Fixpoint side_slope;  // slope of the left and right planes
  int shift;            // hither = 1.0 << shift; precision of w
  Fixpoint hither;
  QVec3 clip_planes[6];  // filled by the concrete camera; 4 and 5 = viewing direction
  ClipRect clip_rect;

  Camera(const ImageCoOrd& size, const Fixpoint& zoom, const Fixpoint& aspect, const Transform& view);
  ~Camera() override = default;

  // Resets the stack to view and recomputes every field but the normals;
  // shift goes back to 0.
  void set_view(const ImageCoOrd& size, const Fixpoint& zoom, const Fixpoint& aspect, const Transform& view);
  void set_shift(int s) {
    shift = s;
    hither = Fixpoint::from_raw(s >= 0 ? static_cast<fix>(static_cast<uint32_t>(FIX_UNIT) << s) : FIX_UNIT >> -s);
  }
  // 16.16 tests against the inclusive bounds.
  uint8_t off_x(Fixpoint x) const {
    return (x.raw() > int64_t{clip_rect.right} * 65536 ? CameraVertex::OFF_RIGHT : 0) |
           (x.raw() < int64_t{clip_rect.left} * 65536 ? CameraVertex::OFF_LEFT : 0);
  }
  uint8_t off_top(Fixpoint y) const {
    return y.raw() < int64_t{clip_rect.top} * 65536 ? CameraVertex::OFF_TOP : 0;
  }
  uint8_t off_bottom(Fixpoint y) const { return y.raw() > int64_t{clip_rect.bottom} * 65536; }
  // Inside the top, bottom, left and right planes, in that order.
  void inside_side_planes(const QVec3& p, int flags[4]) const;

  // Resets target's stack to this camera's transform in the axes of a
  // camera looking along +y.
  virtual void copy_as_y_axis_camera(Camera& target) const = 0;
  // Depth along the viewing axis > hither (strictly).
  virtual int test_in_front(const QVec3& p) const = 0;
  // Depth > 0.
  virtual int test_positive(const QVec3& p) const = 0;
  virtual SubPixelImageCoOrd project(const QVec3& p) const = 0;
  // on_screen: whole pixels inside the clip rectangle.
  virtual SubPixelImageCoOrd project(const QVec3& p, int& on_screen) const = 0;
  virtual void project(const QVec3& p, int& on_screen, SubPixelImageCoOrd& out) const = 0;
  // From cv.point: x, y, w and the status but the in-front byte.
  virtual void project(CameraVertex& cv) const = 0;
  // A vertex that clipping put on plane 0..3 gets that edge's coordinate
  // exactly; any other plane projects as above.
  virtual void project_on_plane(CameraVertex& cv, int plane) const = 0;
  // The camera-space point at the given depth that projects to s.
  virtual void unproject(const SubPixelImageCoOrd& s, const Fixpoint& depth, QVec3& out) const = 0;
  // The same at depth 1.0.
  virtual void view_direction(const SubPixelImageCoOrd& s, QVec3& out) const = 0;
  // Projects only what is in front; otherwise on_screen = 0, out untouched.
  virtual void project_if_in_front(const QVec3& p, int& in_front, int& on_screen, SubPixelImageCoOrd& out) const;
  virtual void project_if_in_front(CameraVertex& cv) const;
  virtual void project_on_plane_if_in_front(CameraVertex& cv, int plane) const = 0;
  // Signed distance from plane 0..5, positive on the visible side; any
  // other plane is fatal.
  virtual Fixpoint plane_distance(const QVec3& p, int plane) const = 0;

 protected:
  // A stack holding the identity; the rest zero until set_view.
  Camera();
  Camera(const Camera&) = default;
  Camera& operator=(const Camera&) = default;

  // Fatal "Invalid clip plane" for a number (as a byte) above 5; false then.
  static bool valid_plane(int plane);
};
