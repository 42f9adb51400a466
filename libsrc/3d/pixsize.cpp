// Projected sizes and the cross product.
#include "3d.h"
#include "g3arith.h"

namespace {

// r * k / z, saturated unless |z| > 2 * |high word of the product| + 1.
fix pixsize(fix r, fix z, fix k, fix full) {
  const g3s_view_state& vs = g3d_view_state;
  if (z < g3_neg(fix_mul(r, vs.zoom))) return -1;  // the whole sphere is behind the eye
  if (z < 0) return full;                             // it reaches forward: the full screen
  const int64_t p = static_cast<int64_t>(r) * k;
  const uint64_t limit = 2 * uint64_t{g3_umag(g3_hi32(p))} + 1;
  if (uint64_t{g3_umag(z)} > limit) return static_cast<fix>(p / z);
  return ((p >= 0) == (z >= 0)) ? FIX_MAX : FIX_SAT_NEG;
}

}  // namespace

fix g3_w_pixsize(fix r, fix z) {
  const g3s_view_state& vs = g3d_view_state;
  return pixsize(r, z, fix_mul(vs.x_scale, vs.axis_scale.x), g3_twice(vs.x_scale));
}

fix g3_h_pixsize(fix r, fix z) {
  const g3s_view_state& vs = g3d_view_state;
  return pixsize(r, z, fix_mul(vs.y_scale, vs.axis_scale.y), g3_twice(vs.y_scale));
}

fix g3_max_pixsize(fix r, fix z) {
  const g3s_view_state& vs = g3d_view_state;
  const fix kw = fix_mul(vs.x_scale, vs.axis_scale.x);
  const fix kh = fix_mul(vs.y_scale, vs.axis_scale.y);
  const fix half = vs.x_scale > vs.y_scale ? vs.x_scale : vs.y_scale;
  return pixsize(r, z, kw > kh ? kw : kh, g3_twice(half));
}

void g3_vec_cross(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b) {
  // Computed aside, so an output that is also an input does no harm.
  const g3s_vector c = {
      fix_sub_wrap(fix_mul(a->y, b->z), fix_mul(a->z, b->y)),
      fix_sub_wrap(fix_mul(a->z, b->x), fix_mul(a->x, b->z)),
      fix_sub_wrap(fix_mul(a->x, b->y), fix_mul(a->y, b->x)),
  };
  *dst = c;
}
