// Point transform, clip codes of lists, projection and the axis-offset
// families.
#include "3d.h"
#include "g3arith.h"
#include "g3pool.h"

namespace {

// The position in view space: eye subtracted (wrapping), then rotated with
// one rounding per component.
void to_view(const g3s_vector* pos, g3s_point* p) {
  const g3s_view_state& vs = g3d_view_state;
  g3s_vector d;
  g3_vec_sub(&d, pos, &vs.view_position);
  const g3s_matrix& m = vs.view_matrix;
  // The matrix holds m0 to m2 as the world x axis seen in view space, m3 to m5 as the y axis and
  // m6 to m8 as the z axis. The axis offsets further down rely on the same layout.
  p->x = g3_dot3(d.x, m.m0, d.y, m.m3, d.z, m.m6);
  p->y = g3_dot3(d.x, m.m1, d.y, m.m4, d.z, m.m7);
  p->z = g3_dot3(d.x, m.m2, d.y, m.m5, d.z, m.m8);
}

// Returns null when the pool is empty. Projection is tried only in front of the eye, and an
// overflow there is not returned but left as G3_CC_OVERFLOW in the point's codes.
g3s_point* make_point(const g3s_vector* pos, bool project) {
  g3s_point* p = g3_alloc_point();
  if (!p) return nullptr;
  to_view(pos, p);
  p->flags = 0;
  code_point(p);
  if (project && p->z > 0) g3_project_point(p);
  return p;
}

// a * scale / z for z > 0, guarded: the quotient is taken only when it
// fits, otherwise it saturates to the extreme of the product's sign.
fix projection_quotient(fix a, fix scale, fix z) {
  const int64_t prod = static_cast<int64_t>(a) * scale;
  // When half of z exceeds the high word, the quotient is below 2^31 and fits. With a = 1.0, scale
  // = 320.0 and z = 2.0 the high word is 320 and half of z is 65536 raw units, so the result is
  // 160.0. With z = 1 raw unit the half is 0 and the result is FIX_MAX.
  if ((g3_umag(z) >> 1) > g3_umag(g3_hi32(prod))) return static_cast<fix>(prod / z);
  return ((prod >= 0) == (z >= 0)) ? FIX_MAX : static_cast<fix>(0x80000000u);
}

uint32_t all_or_nothing(const g3s_vector* pos, g3s_point** out, int n, bool project) {
  // Counted before the first allocation, because the loop below reads out[k]->codes without
  // testing for null.
  if (n > 0 && g3_count_free_points() < n) {
    // Nothing is taken: a partial list would hand the drawers null points.
    for (int k = 0; k < n; k++) out[k] = nullptr;
    g3_pool_exhausted();
    // Every bit is set in both bytes, so a caller that tests the shared codes sees the whole list
    // as rejected.
    return 0xFFFF;
  }
  uint32_t any = 0, all = 0xFF;
  for (int k = 0; k < n; k++) {
    out[k] = make_point(pos + k, project);
    any |= out[k]->codes;
    all &= out[k]->codes;
  }
  // The low byte has the codes found in at least one point, the next byte those shared by all
  // points. Codes 1 and 3 give 0x0103; an empty list gives 0xFF00.
  return any | (all << 8);
}

void add_offset(const g3s_point* src, const g3s_vector& o, g3s_point* dst) {
  dst->x = fix_add_wrap(src->x, o.x);
  dst->y = fix_add_wrap(src->y, o.y);
  dst->z = fix_add_wrap(src->z, o.z);
}

void offset_in_place(g3s_point* p, const g3s_vector& o) {
  add_offset(p, o, p);
  // The old sx and sy no longer match the position, so the next drawer has to project again; the
  // other flags stay. The codes come last because they depend on the new position.
  p->flags &= static_cast<uint8_t>(~G3_PF_PROJECTED);
  code_point(p);
}

// Only the position is taken from src: shade, colour and texture coordinates are not copied.
// Returns null when the pool is empty.
g3s_point* offset_new(const g3s_point* src, const g3s_vector& o) {
  g3s_point* p = g3_alloc_point();
  if (!p) return nullptr;
  add_offset(src, o, p);
  p->flags = 0;
  code_point(p);
  return p;
}

// Writes into a record the caller already holds, so no allocation can fail. All flags are cleared,
// unlike in offset_in_place.
void offset_set(const g3s_point* src, const g3s_vector& o, g3s_point* dst) {
  add_offset(src, o, dst);
  dst->flags = 0;
  code_point(dst);
}

// These return the offset by value so that the in-place, new-point and set families below can
// share one set of calculations.
g3s_vector axis_x(fix d) { g3s_vector o; g3_axis_offset_x(d, &o); return o; }
g3s_vector axis_y(fix d) { g3s_vector o; g3_axis_offset_y(d, &o); return o; }
g3s_vector axis_z(fix d) { g3s_vector o; g3_axis_offset_z(d, &o); return o; }
g3s_vector axis_xy(fix a, fix b) { g3s_vector o; g3_axis_offset_xy(a, b, &o); return o; }
g3s_vector axis_xz(fix a, fix b) { g3s_vector o; g3_axis_offset_xz(a, b, &o); return o; }
g3s_vector axis_yz(fix a, fix b) { g3s_vector o; g3_axis_offset_yz(a, b, &o); return o; }
g3s_vector axis_xyz(fix x, fix y, fix z) { g3s_vector o; g3_rotate_offset(x, y, z, &o); return o; }

}  // namespace

g3s_point* g3_transform_point(const g3s_vector* pos) { return make_point(pos, true); }

g3s_point* g3_transform_point_unprojected(const g3s_vector* pos) { return make_point(pos, false); }

uint32_t g3_transform_list(const g3s_vector* pos, g3s_point** out, int n) {
  return all_or_nothing(pos, out, n, true);
}

uint32_t g3_transform_list_unprojected(const g3s_vector* pos, g3s_point** out, int n) {
  return all_or_nothing(pos, out, n, false);
}

// A point at or behind the eye is refused with its codes untouched. On overflow the point is
// marked and does not gain the projected flag, though sy may already have been written.
bool g3_project_point(g3s_point* p) {
  if (p->z <= 0) return false;
  const g3s_view_state& vs = g3d_view_state;
  // Vertical first; the view axis is the screen centre and y grows upward.
  fix sy;
  // With centre_y = 100.0, y = 1.0, y_scale = 100.0 and z = 2.0 the quotient is 50.0, so sy
  // becomes 50.0.
  if (g3_add_overflow(vs.centre_y, g3_neg(projection_quotient(p->y, vs.y_scale, p->z)), &sy)) {
    p->codes |= G3_CC_OVERFLOW;
    return false;
  }
  p->sy = sy;
  fix sx;
  if (g3_add_overflow(projection_quotient(p->x, vs.x_scale, p->z), vs.centre_x, &sx)) {
    p->codes |= G3_CC_OVERFLOW;
    return false;
  }
  p->sx = sx;
  p->flags |= G3_PF_PROJECTED;
  return true;
}

uint32_t g3_project_list(g3s_point** points, int n) {
  uint32_t any = 0, all = 0xFF;
  for (int k = 0; k < n; k++) {
    // The codes are gathered before each projection, so an overflow raised here shows in the point
    // itself and not in the returned mask.
    any |= points[k]->codes;
    all &= points[k]->codes;
    g3_project_point(points[k]);
  }
  return any | (all << 8);
}

uint32_t g3_codes_list(g3s_point** points, int n) {
  uint32_t any = 0, all = 0xFF;
  for (int k = 0; k < n; k++) {
    any |= points[k]->codes;
    all &= points[k]->codes;
  }
  return any | (all << 8);
}

// Treats v as a direction: the eye position is not subtracted. Only x, y and z are written here.
g3s_point* g3_rotate_point(const g3s_vector* v) {
  g3s_point* p = g3_alloc_point();
  if (!p) return nullptr;
  g3s_vector r;
  g3_vec_rotate(v, &g3d_view_state.view_matrix, &r);
  p->x = r.x;
  p->y = r.y;
  p->z = r.z;
  return p;
}

void g3_rotate_vector(const g3s_vector* v, g3s_vector* out) {
  const g3s_vector t = g3d_view_state.object_translation;
  g3s_vector r;
  g3_vec_rotate(v, &g3d_view_state.object_matrix, &r);
  // The rotated vector is held in a local until now, so out may be the same vector as v.
  g3_vec_add(out, &r, &t);
}

g3s_point* g3_rotate_descale_point(const g3s_vector* v) {
  const g3s_view_state& vs = g3d_view_state;
  g3s_point* p = g3_alloc_point();
  if (!p) return nullptr;
  g3s_vector r;
  g3_vec_rotate(v, &vs.unscaled_matrix, &r);
  p->z = fix_div(r.z, vs.axis_scale.z);
  p->x = fix_div(r.x, vs.axis_scale.x);
  const fix y = fix_div(r.y, vs.axis_scale.y);
  // Before the first frame there is no screen; do not divide by its zero height.
  const int64_t prod = static_cast<int64_t>(y) * vs.x_scale;
  // The product is kept in 64 bits until the division. With y = 2.0, x_scale = 100.0 and y_scale =
  // 200.0, q is 1.0 and the stored y is -1.0.
  const fix q = vs.y_scale != 0 ? static_cast<fix>(prod / vs.y_scale)
                                : (prod >= 0 ? FIX_MAX : FIX_SAT_NEG);
  p->y = g3_neg(q);
  p->flags = 0;
  return p;
}

// ------------------------------------------------------------ offsets

void g3_axis_offset_x(fix d, g3s_vector* out) {
  // A step along a world axis needs just that axis's three matrix entries and no eye subtraction,
  // since both ends of the step are seen from the same eye.
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {fix_mul(d, m.m0), fix_mul(d, m.m1), fix_mul(d, m.m2)};
}

void g3_axis_offset_y(fix d, g3s_vector* out) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {fix_mul(d, m.m3), fix_mul(d, m.m4), fix_mul(d, m.m5)};
}

void g3_axis_offset_z(fix d, g3s_vector* out) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {fix_mul(d, m.m6), fix_mul(d, m.m7), fix_mul(d, m.m8)};
}

void g3_axis_offset_xy(fix a, fix b, g3s_vector* out) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {g3_dot2(a, m.m0, b, m.m3), g3_dot2(a, m.m1, b, m.m4), g3_dot2(a, m.m2, b, m.m5)};
}

void g3_axis_offset_xz(fix a, fix b, g3s_vector* out) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {g3_dot2(a, m.m0, b, m.m6), g3_dot2(a, m.m1, b, m.m7), g3_dot2(a, m.m2, b, m.m8)};
}

void g3_axis_offset_yz(fix a, fix b, g3s_vector* out) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  *out = {g3_dot2(a, m.m3, b, m.m6), g3_dot2(a, m.m4, b, m.m7), g3_dot2(a, m.m5, b, m.m8)};
}

void g3_rotate_offset(fix x, fix y, fix z, g3s_vector* out) {
  const g3s_vector d = {x, y, z};
  g3_vec_rotate(&d, &g3d_view_state.view_matrix, out);
}

void g3_rotate_offset_vec(const g3s_vector* v, g3s_vector* out) {
  g3_vec_rotate(v, &g3d_view_state.view_matrix, out);
}

void g3_offset_point_x(g3s_point* p, fix d) { offset_in_place(p, axis_x(d)); }
void g3_offset_point_y(g3s_point* p, fix d) { offset_in_place(p, axis_y(d)); }
void g3_offset_point_z(g3s_point* p, fix d) { offset_in_place(p, axis_z(d)); }
void g3_offset_point_xy(g3s_point* p, fix a, fix b) { offset_in_place(p, axis_xy(a, b)); }
void g3_offset_point_xz(g3s_point* p, fix a, fix b) { offset_in_place(p, axis_xz(a, b)); }
void g3_offset_point_yz(g3s_point* p, fix a, fix b) { offset_in_place(p, axis_yz(a, b)); }
void g3_offset_point_xyz(g3s_point* p, fix x, fix y, fix z) { offset_in_place(p, axis_xyz(x, y, z)); }
// The vector is added as it stands, so it must already be in view space; g3_rotate_offset_vec
// produces such a vector from a world one.
void g3_offset_point_vec(g3s_point* p, const g3s_vector* v) { offset_in_place(p, *v); }

g3s_point* g3_new_offset_point_x(const g3s_point* s, fix d) { return offset_new(s, axis_x(d)); }
g3s_point* g3_new_offset_point_y(const g3s_point* s, fix d) { return offset_new(s, axis_y(d)); }
g3s_point* g3_new_offset_point_z(const g3s_point* s, fix d) { return offset_new(s, axis_z(d)); }
g3s_point* g3_new_offset_point_xy(const g3s_point* s, fix a, fix b) { return offset_new(s, axis_xy(a, b)); }
g3s_point* g3_new_offset_point_xz(const g3s_point* s, fix a, fix b) { return offset_new(s, axis_xz(a, b)); }
g3s_point* g3_new_offset_point_yz(const g3s_point* s, fix a, fix b) { return offset_new(s, axis_yz(a, b)); }
g3s_point* g3_new_offset_point_xyz(const g3s_point* s, fix x, fix y, fix z) {
  return offset_new(s, axis_xyz(x, y, z));
}
g3s_point* g3_new_offset_point_vec(const g3s_point* s, const g3s_vector* v) { return offset_new(s, *v); }

// The source is left unchanged, and dst must be projected again before its screen position is
// used.
void g3_set_offset_point_x(const g3s_point* s, fix d, g3s_point* dst) { offset_set(s, axis_x(d), dst); }
void g3_set_offset_point_y(const g3s_point* s, fix d, g3s_point* dst) { offset_set(s, axis_y(d), dst); }
void g3_set_offset_point_z(const g3s_point* s, fix d, g3s_point* dst) { offset_set(s, axis_z(d), dst); }
