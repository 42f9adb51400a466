#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "2d.h"
#include "image.h"
#include "scale.h"
#include "tmap.h"

namespace {

uint32_t status_word(const CameraVertex::Status& s) {
  uint32_t w;
  std::memcpy(&w, &s, sizeof w);
  return w;
}

CameraVertex::Status status_of(uint32_t w) {
  CameraVertex::Status s;
  std::memcpy(&s, &w, sizeof s);
  return s;
}

void status_over(RendererVertex* const* v, int n, CameraVertex::Status& any, CameraVertex::Status& all) {
  uint32_t a = status_word(v[0]->status), b = a;
  for (int i = 1; i < n; ++i) {
    const uint32_t w = status_word(v[i]->status);
    a |= w;
    b &= w;
  }
  any = status_of(a);
  all = status_of(b);
}

// The end a shared edge is cut from, the same for both polygons on it and
// either way round: the one with the smaller screen x. An end behind the
// camera has no screen position of this frame (its x is whatever an earlier
// projection left), so then the camera-space points decide.
bool starts_first(const RendererVertex& a, const RendererVertex& b) {
  if (a.status.in_front && b.status.in_front) return a.x.raw() <= b.x.raw();
  const QVec3 &p = a.point, &q = b.point;
  if (p.x.raw() != q.x.raw()) return p.x.raw() < q.x.raw();
  if (p.y.raw() != q.y.raw()) return p.y.raw() < q.y.raw();
  return p.z.raw() <= q.z.raw();
}

// The routing shared by polygons and triangles.
void render_through_table(Texture* texture, uint8_t* clut, uint8_t colour, uint8_t perspective, int n,
                          RendererVertex* const* v, int unclipped);

}  // namespace

void RendererPolygon::compute_status(CameraVertex::Status& any, CameraVertex::Status& all) const {
  status_over(vertices, count, any, all);
}

void RendererPolygon::remove_vertex(int i) {
  for (int k = i; k + 1 < count; ++k) vertices[k] = vertices[k + 1];
  --count;
}

void RendererPolygon::replace_vertex(int i, RendererVertex* a, RendererVertex* b) {
  for (int k = count; k > i + 1; --k) vertices[k] = vertices[k - 1];
  vertices[i] = a;
  vertices[i + 1] = b;
  ++count;
}

void RendererPolygon::render(int unclipped) const {
  render_through_table(texture, clut, colour, perspective, count, vertices, unclipped);
}

void RendererTriangle::render(int unclipped) const {
  render_through_table(texture, clut, colour, perspective, 3, vertices, unclipped);
}

RendererVertex* VertexPool::take() {
  ++next;
  if (++count == SIZE) {
    count = 0;
    next = vertex;
  }
  return next;
}

VertexPool& VertexPool::pool() {
  static VertexPool p{};
  static const bool pointed = (p.next = p.vertex, true);
  (void)pointed;
  return p;
}

// ---------------------------------------------------------------------------
// Polygons

void Renderer::pipeline(const RendererPolygon& poly) const {
  for (int i = 0; i < poly.count; ++i) camera.top->transform_point_in_place(poly.vertices[i]->point);
  pipeline_transformed(poly);
}

void Renderer::pipeline_transformed(const RendererPolygon& poly) const {
  for (int i = 0; i < poly.count; ++i) camera.project_if_in_front(*poly.vertices[i]);
  pipeline_projected(poly);
}

void Renderer::pipeline_projected(const RendererPolygon& poly) const {
  CameraVertex::Status any, all;
  poly.compute_status(any, all);
  if (!any.in_front) return;
  if (all.in_front) {
    // Positions of points behind the hither plane mean nothing, so the
    // off-edge rejection waits for every vertex to be in front.
    if (all.off_bottom || (all.off & 7)) return;
    if (all.on_screen) {
      poly.render(1);
      return;
    }
  }
  RendererPolygon copy;
  copy.texture = poly.texture;
  copy.clut = poly.clut;
  copy.colour = poly.colour;
  copy.perspective = poly.perspective;
  copy.count = poly.count;
  for (int i = 0; i < poly.count; ++i) copy.vertices[i] = poly.vertices[i];
  clip_and_render(copy, Camera::PLANE_HITHER, 1);
}

int Renderer::next_plane(int plane) {
  switch (plane) {
    case Camera::PLANE_HITHER:
      return Camera::PLANE_LEFT;
    case Camera::PLANE_LEFT:
      return Camera::PLANE_TOP;
    case Camera::PLANE_TOP:
      return Camera::PLANE_RIGHT;
    case Camera::PLANE_RIGHT:
      return Camera::PLANE_BOTTOM;
    default:
      return -1;
  }
}

void Renderer::clip_and_render(RendererPolygon& poly, int plane, int more) const {
  VertexPool& pool = VertexPool::pool();
  const Fixpoint zero = Fixpoint::from_raw(0);
  auto dist = [&](const RendererVertex* v) { return distance(*v, plane); };

  bool first_made = false;  // entry 0 was made in this pass (distance 0)
  Fixpoint dprev = dist(poly.vertices[poly.count - 1]);
  Fixpoint dcur = dist(poly.vertices[0]);
  for (int i = 0; i < poly.count;) {
    const int n = i + 1 < poly.count ? i + 1 : 0;
    const Fixpoint dnext = (n == 0 && first_made) ? zero : dist(poly.vertices[n]);
    if (dcur.raw() >= 0) {
      dprev = dcur;
      dcur = dnext;
      ++i;
      continue;
    }
    RendererVertex* v = poly.vertices[i];
    const bool prev_in = dprev.raw() > 0, next_in = dnext.raw() > 0;
    if (prev_in && next_in) {
      RendererVertex* a = pool.take();
      clip(plane, *v, dcur, *poly.vertices[i == 0 ? poly.count - 1 : i - 1], dprev, *a);
      RendererVertex* b = pool.take();
      clip(plane, *v, dcur, *poly.vertices[n], dnext, *b);
      poly.replace_vertex(i, a, b);
      if (i == 0) first_made = true;
      i += 2;
    } else if (prev_in) {
      RendererVertex* a = pool.take();
      clip(plane, *v, dcur, *poly.vertices[i == 0 ? poly.count - 1 : i - 1], dprev, *a);
      poly.vertices[i] = a;
      if (i == 0) first_made = true;
      ++i;
    } else if (next_in) {
      RendererVertex* b = pool.take();
      clip(plane, *v, dcur, *poly.vertices[n], dnext, *b);
      poly.vertices[i] = b;
      if (i == 0) first_made = true;
      ++i;
    } else {
      poly.remove_vertex(i);
      if (poly.count < 3) return;
      dcur = dnext;  // the former next is now entry i; its previous is unchanged
      continue;
    }
    dprev = zero;
    dcur = dnext;
  }
  next_clip_and_render(poly, next_plane(plane), more);
}

void Renderer::next_clip_and_render(RendererPolygon& poly, int plane, int more) const {
  if (more && plane >= 0) {
    clip_and_render(poly, plane, 1);
    return;
  }
  CameraVertex::Status any, all;
  poly.compute_status(any, all);
  if (!all.on_screen) {
    // What rounding in the side-plane clipping left outside goes onto the
    // rectangle's edges (columns left..right cover x from left to right + 1).
    // A vertex off right or off bottom by the pixel test may still lie in
    // the last column or row, inside the edge: it stays where it is, or the
    // edges through it would leave its neighbours' pixels along that column
    // or row to neither.
    const Camera::ClipRect& r = camera.clip_rect;
    const Fixpoint right = Fixpoint::from_int(r.right + 1), bottom = Fixpoint::from_int(r.bottom + 1);
    for (int i = 0; i < poly.count; ++i) {
      RendererVertex& v = *poly.vertices[i];
      if (v.status.on_screen) continue;
      if (v.status.off & CameraVertex::OFF_LEFT) v.x = Fixpoint::from_int(r.left);
      if ((v.status.off & CameraVertex::OFF_RIGHT) && v.x.raw() > right.raw()) v.x = right;
      if (v.status.off & CameraVertex::OFF_TOP) v.y = Fixpoint::from_int(r.top);
      if (v.status.off_bottom && v.y.raw() > bottom.raw()) v.y = bottom;
    }
  }
  if (all.in_front) poly.render(1);
}

namespace {

// A vertex's distance from a window edge on the screen, positive inside.
Fixpoint screen_distance(const Camera& camera, const RendererVertex& v, int plane) {
  const Camera::ClipRect& r = camera.clip_rect;
  switch (plane) {
    case Camera::PLANE_TOP:
      return v.y - Fixpoint::from_int(r.top);
    case Camera::PLANE_LEFT:
      return v.x - Fixpoint::from_int(r.left);
    case Camera::PLANE_RIGHT:
      return Fixpoint::from_int(r.end_x) - v.x;
    default:
      return Fixpoint::from_int(r.end_y) - v.y;
  }
}

}  // namespace

bool Renderer::measured_on_screen(const RendererVertex& v, int plane) const {
  if (plane < Camera::PLANE_TOP || plane > Camera::PLANE_BOTTOM || !v.status.in_front || !in_2d_clip_range(v))
    return false;
  // Near the eye a projection can wrap round: the screen position must be
  // the one the plane's distance over the depth gives, within a pixel.
  const double depth = camera.plane_distance(v.point, Camera::PLANE_EYE).raw();
  if (depth <= 0) return false;
  const bool vertical = plane == Camera::PLANE_TOP || plane == Camera::PLANE_BOTTOM;
  const double centre = (vertical ? camera.centre.y : camera.centre.x).raw();
  const double expected = centre * camera.plane_distance(v.point, plane).raw() / depth;
  return std::fabs(expected - screen_distance(camera, v, plane).raw()) < 65536.0;
}

Fixpoint Renderer::distance(const RendererVertex& v, int plane) const {
  return measured_on_screen(v, plane) ? screen_distance(camera, v, plane) : camera.plane_distance(v.point, plane);
}

void Renderer::clip(int plane, const RendererVertex& a, Fixpoint da, const RendererVertex& b, Fixpoint db,
                    RendererVertex& out) const {
  const bool a_first = starts_first(a, b);
  const RendererVertex& s = a_first ? a : b;
  const RendererVertex& e = a_first ? b : a;
  const Fixpoint ds = a_first ? da : db, de = a_first ? db : da;
  Fixpoint t;
  const bool s_screen = measured_on_screen(s, plane), e_screen = measured_on_screen(e, plane);
  if (s_screen && e_screen) {
    // The crossing on the screen, as a fraction of the edge in camera space:
    // the reciprocal depth runs linearly along the screen.
    const double num = double(ds.raw()) * e.w.raw(), den = num - double(de.raw()) * s.w.raw();
    t = Fixpoint::from_raw(den != 0 ? static_cast<fix>(65536.0 * std::clamp(num / den, 0.0, 1.0)) : 0);
  } else if (s_screen || e_screen) {
    // Distances of two kinds: the crossing of the plane itself, held to the
    // edge where the two disagree.
    const Fixpoint cs = camera.plane_distance(s.point, plane), ce = camera.plane_distance(e.point, plane);
    t = -cs / (ce - cs);
    t = Fixpoint::from_raw(std::clamp(t.raw(), fix(0), fix(FIX_UNIT)));
  } else {
    t = -ds / (de - ds);
  }
  out.point = QVec3(s.point.x + t * (e.point.x - s.point.x), s.point.y + t * (e.point.y - s.point.y),
                    s.point.z + t * (e.point.z - s.point.z));
  out.u = s.u + t * (e.u - s.u);
  out.v = s.v + t * (e.v - s.v);
  // Made on the hither plane, the truncated t may leave the vertex a raw
  // unit short of the strict in-front test (always so when the start is the
  // end behind the plane), and a side plane's crossing next to such a vertex
  // inherits it; the test would drop the whole polygon, or leave a
  // triangle's vertex unprojected. The depth is still positive and close to
  // hither, so the vertex is projected.
  out.status.in_front = static_cast<uint8_t>(camera.test_positive(out.point));
  if (!out.status.in_front) {
    out.status.on_screen = 0;
    return;
  }
  camera.project_on_plane(out, plane);
  if (plane == Camera::PLANE_HITHER || !s.status.in_front || !e.status.in_front) return;
  // A neighbour drawn through the 2D library's clipping entries crosses the
  // screen edge where the 2D clipper puts it, from the ends' screen
  // positions; the projection of the camera-space crossing lands a rounding
  // of t beside it, and single pixels between the two edges would be left
  // to neither. Where the 2D clipper would take the edge, the crossing's
  // screen position is the one it makes.
  // An edge along a window edge (its ends made on another side plane) stays
  // on it, even where the 2D clipper could not take it.
  const bool y_axis = plane == Camera::PLANE_TOP || plane == Camera::PLANE_BOTTOM;
  grs_poly_vertex at;
  if ((y_axis ? s.x : s.y).raw() == (y_axis ? e.x : e.y).raw()) {
    at.x = s.x.raw();
    at.y = s.y.raw();
  } else if (!gr_clip_cross(s.poly_vertex(), e.poly_vertex(), y_axis, (y_axis ? out.y : out.x).raw(), 2, &at)) {
    return;
  }
  if (y_axis) {
    out.x = Fixpoint::from_raw(at.x);
    const uint8_t bits = camera.off_x(out.x);
    out.status.off = static_cast<uint8_t>((out.status.off & ~7) | bits);
    out.status.on_screen = bits == 0;
  } else {
    out.y = Fixpoint::from_raw(at.y);
    const uint8_t bits = camera.off_top(out.y);
    out.status.off = static_cast<uint8_t>((out.status.off & ~7) | bits);
    out.status.off_bottom = camera.off_bottom(out.y);
    out.status.on_screen = bits == 0 && !out.status.off_bottom;
  }
}

// ---------------------------------------------------------------------------
// Triangles

void Renderer::pipeline(const RendererTriangle& tri) const {
  for (RendererVertex* v : tri.vertices) camera.top->transform_point_in_place(v->point);
  pipeline_transformed(tri);
}

void Renderer::pipeline_transformed(const RendererTriangle& tri) const {
  for (RendererVertex* v : tri.vertices) camera.project_if_in_front(*v);
  pipeline_projected(tri);
}

void Renderer::pipeline_projected(const RendererTriangle& tri) const {
  CameraVertex::Status any, all;
  status_over(tri.vertices, 3, any, all);
  if (all.in_front && all.on_screen)
    tri.render(1);
  else if (any.in_front)
    clip_and_render(tri, Camera::PLANE_HITHER, 1);
}

void Renderer::clip_and_render(const RendererTriangle& tri, int plane, int more) const {
  RendererVertex* a = tri.vertices[0];
  RendererVertex* b = tri.vertices[1];
  RendererVertex* c = tri.vertices[2];
  const Fixpoint da = distance(*a, plane);
  const Fixpoint db = distance(*b, plane);
  const Fixpoint dc = distance(*c, plane);
  const int mask = (da.raw() > 0) + 2 * (db.raw() > 0) + 4 * (dc.raw() > 0);
  if (mask == 0) return;
  if (mask == 7) {
    next_clip_and_render(tri, next_plane(plane), more);
    return;
  }
  RendererVertex x, y;
  RendererTriangle t = tri;
  auto go_on = [&](RendererVertex* p, RendererVertex* q, RendererVertex* r) {
    t.vertices[0] = p;
    t.vertices[1] = q;
    t.vertices[2] = r;
    next_clip_and_render(t, next_plane(plane), more);
  };
  switch (mask) {
    case 1:  // only a inside
      clip(plane, *b, db, *a, da, x);
      clip(plane, *c, dc, *a, da, y);
      go_on(a, &x, &y);
      break;
    case 2:
      clip(plane, *a, da, *b, db, x);
      clip(plane, *c, dc, *b, db, y);
      go_on(&x, b, &y);
      break;
    case 4:
      clip(plane, *a, da, *c, dc, x);
      clip(plane, *b, db, *c, dc, y);
      go_on(&x, &y, c);
      break;
    case 6:  // a outside
      clip(plane, *a, da, *b, db, x);
      clip(plane, *a, da, *c, dc, y);
      go_on(&x, b, c);
      go_on(&x, c, &y);
      break;
    case 5:
      clip(plane, *b, db, *a, da, x);
      clip(plane, *b, db, *c, dc, y);
      go_on(a, &y, c);
      go_on(&x, &y, a);
      break;
    default:  // 3: c outside
      clip(plane, *c, dc, *a, da, x);
      clip(plane, *c, dc, *b, db, y);
      go_on(a, b, &x);
      go_on(b, &y, &x);
      break;
  }
}

void Renderer::next_clip_and_render(const RendererTriangle& tri, int plane, int more) const {
  // Triangles are not snapped: the clipping entries draw them.
  if (more && plane >= 0)
    clip_and_render(tri, plane, 1);
  else
    tri.render(0);
}

// ---------------------------------------------------------------------------
// Routing to the 2D library

namespace {
void render_through_table(Texture* texture, uint8_t* clut, uint8_t colour, uint8_t perspective, int n,
                          RendererVertex* const* v, int unclipped) {
  grs_poly_vertex* vpl[RendererPolygon::MAX_VERTICES];
  for (int i = 0; i < n; ++i) vpl[i] = v[i]->poly_vertex();
  grs_canvas_table& table = *grd_driver_canvas_table;
  if (!texture) {
    const int c = clut ? clut[colour] : colour;
    (unclipped ? table.upoly : table.poly)(c, n, vpl);
    return;
  }
  grs_bitmap* bm = &texture->bitmap;
  const int slot = 2 * bm->type + (unclipped ? 0 : 1);
  if (!perspective) {
    if (clut)
      table.clut_lin_map[slot](bm, n, vpl, clut);
    else
      gri_blend_map(bm, n, vpl, table.lin_map[slot]);
  } else if (clut) {
    table.clut_per_map[slot](bm, n, vpl, clut);
  } else {
    table.per_map[slot](bm, n, vpl);
  }
}
}  // namespace
