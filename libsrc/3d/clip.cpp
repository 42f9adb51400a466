// Clipping against the view pyramid: the near plane just in front of the
// eye and the four sides |x| = z, |y| = z.
#include <cstring>
#include <utility>

#include "2d.h"
#include "g3arith.h"
#include "g3clip.h"
#include "g3poly.h"
#include "tmap.h"

uint8_t g3_clip_extras = 0;

namespace {

constexpr fix NEAR_Z = 1;  // the smallest positive fix

enum Plane { NEAR, LEFT, TOP, RIGHT, BOTTOM, PLANES };
constexpr uint8_t plane_bit[PLANES] = {G3_CC_BEHIND, G3_CC_LEFT, G3_CC_ABOVE, G3_CC_RIGHT,
                                       G3_CC_BELOW};
// Bits that say a point lies outside a plane. The clipper's edge marks
// (0x10, 0x20) share their bits with the projection-overflow code, so they
// never count when deciding that nothing is left.
constexpr uint8_t SIDE_BITS =
    G3_CC_BEHIND | G3_CC_LEFT | G3_CC_RIGHT | G3_CC_ABOVE | G3_CC_BELOW;

g3s_point temps[G3_CLIP_TEMP_POINTS];
fix temp_uv[G3_CLIP_TEMP_POINTS][2];
int temps_used = 0;

g3s_point* stage[2][G3_CLIP_MAX_CORNERS];

// The crossing at num / den of the way from a to b. For a real crossing
// num / den lies in 0..1 and the product-quotient is exact; a zero
// denominator (an edge lying in the plane, or a corner already on it)
// keeps the base. The differences are taken wide: between corners near the
// ends of the fix range they need 33 bits, and wrapped they would put the
// crossing off the edge altogether.
struct Cut {
  int64_t num, den;
  fix value(fix a, fix b) const {
    if (den == 0) return a;
    const __int128 q = static_cast<__int128>(int64_t{b} - a) * num / den;
    // Saturated as the 32-bit product-quotient does, for a cut that is no
    // real crossing.
    const fix step = q > INT32_MAX ? FIX_MAX : q < INT32_MIN ? FIX_SAT_NEG : static_cast<fix>(q);
    return fix_add_wrap(a, step);
  }
  int32_t value32(int32_t a, int32_t b) const { return value(a, b); }
};

void uv_pair_of(const g3s_point* p, fix out[2]) {
  if ((p->flags & G3_PF_UV_REF) && p->uv_ref) {
    out[0] = p->uv_ref[0];
    out[1] = p->uv_ref[1];
  } else {
    out[0] = fix_from_int(p->u);
    out[1] = fix_from_int(p->v);
  }
}

void uv16_of(const g3s_point* p, int32_t out[2]) {
  if ((p->flags & G3_PF_UV_REF) && p->uv_ref) {
    out[0] = static_cast<int16_t>(p->uv_ref[0] >> 16);
    out[1] = static_cast<int16_t>(p->uv_ref[1] >> 16);
  } else {
    out[0] = p->u;
    out[1] = p->v;
  }
}

// The three channels of a packed colour, each with twelve fraction bits.
void rgb_channels(uint32_t c, int32_t out[3]) {
  out[0] = static_cast<int32_t>((c & 0x3FFu) << 12);
  out[1] = static_cast<int32_t>(((c >> 11) & 0x3FFu) << 12);
  out[2] = static_cast<int32_t>(((c >> 22) & 0x3FFu) << 12);
}

// The end with the greater depth is the base, so an edge gives the same
// point whichever way it is walked; equal depths are ordered by x, then y.
bool base_first(const g3s_point* a, const g3s_point* b) {
  if (a->z != b->z) return a->z > b->z;
  if (a->x != b->x) return a->x > b->x;
  return a->y >= b->y;
}

// The point where edge a-b crosses the plane, or null when the store is
// full.
g3s_point* intersect(Plane plane, const g3s_point* a, const g3s_point* b) {
  if (!base_first(a, b)) std::swap(a, b);
  if (temps_used >= G3_CLIP_TEMP_POINTS) return nullptr;
  const int k = temps_used++;
  g3s_point* n = &temps[k];
  *n = *a;

  const int64_t ax = a->x, ay = a->y, az = a->z;
  const int64_t dx = b->x - ax, dy = b->y - ay, dz = b->z - az;
  Cut t{};
  uint8_t codes = 0;
  switch (plane) {
    case NEAR:
      t = {NEAR_Z - az, dz};
      n->x = t.value(a->x, b->x);
      n->y = t.value(a->y, b->y);
      n->z = NEAR_Z;
      if (n->x >= n->z) codes |= G3_CC_RIGHT;
      else if (n->x <= g3_neg(n->z)) codes |= G3_CC_LEFT;
      if (n->y >= n->z) codes |= G3_CC_ABOVE;
      else if (n->y <= g3_neg(n->z)) codes |= G3_CC_BELOW;
      break;
    case LEFT:
      t = {-az - ax, dx + dz};
      n->y = t.value(a->y, b->y);
      n->z = t.value(a->z, b->z);
      n->x = g3_neg(n->z);
      if (n->y >= n->z) codes |= G3_CC_ABOVE;
      else if (n->y <= g3_neg(n->z)) codes |= G3_CC_BELOW;
      codes |= G3_CC_OVERFLOW;
      break;
    case TOP:
      t = {ay - az, dz - dy};
      n->x = t.value(a->x, b->x);
      n->z = t.value(a->z, b->z);
      n->y = n->z;
      if (n->x >= n->z) codes |= G3_CC_RIGHT;
      codes |= G3_CC_EDGE_TB;
      if (a->codes & b->codes & G3_CC_OVERFLOW) codes |= G3_CC_OVERFLOW;
      break;
    case RIGHT:
      t = {az - ax, dx - dz};
      n->y = t.value(a->y, b->y);
      n->z = t.value(a->z, b->z);
      n->x = n->z;
      if (n->y <= g3_neg(n->z)) codes |= G3_CC_BELOW;
      codes |= G3_CC_OVERFLOW;
      if (a->codes & b->codes & G3_CC_EDGE_TB) codes |= G3_CC_EDGE_TB;
      break;
    case BOTTOM:
    default:
      t = {ay + az, -dy - dz};
      n->x = t.value(a->x, b->x);
      n->z = t.value(a->z, b->z);
      n->y = g3_neg(n->z);
      codes |= G3_CC_EDGE_TB;
      if (a->codes & b->codes & G3_CC_OVERFLOW) codes |= G3_CC_OVERFLOW;
      break;
  }
  n->codes = codes;
  n->flags = static_cast<uint8_t>(a->flags | G3_PF_PROJECTED | G3_PF_CLIPPER);

  const uint8_t extras = g3_clip_extras;
  if (extras & G3_EXTRA_RGB) {
    int32_t ca[3], cb[3];
    rgb_channels(a->rgb, ca);
    rgb_channels(b->rgb, cb);
    uint32_t c = 0;
    const int place[3] = {0, 11, 22};
    for (int ch = 0; ch < 3; ch++) {
      const uint32_t level = (static_cast<uint32_t>(t.value32(ca[ch], cb[ch])) >> 12) & 0x3FFu;
      c |= level << place[ch];
    }
    n->rgb = c;
  } else if (n->flags & G3_PF_UV_REF) {
    // The pair lives as long as the made point does.
    fix pa[2], pb[2];
    uv_pair_of(a, pa);
    uv_pair_of(b, pb);
    fix* pair = temp_uv[k];
    if (extras & G3_EXTRA_UV) {
      pair[0] = t.value(pa[0], pb[0]);
      pair[1] = t.value(pa[1], pb[1]);
    } else {
      pair[0] = pa[0];
      pair[1] = pa[1];
    }
    n->uv_ref = pair;
  } else if (extras & G3_EXTRA_UV) {
    int32_t ua[2], ub[2];
    uv16_of(a, ua);
    uv16_of(b, ub);
    n->u = static_cast<int16_t>(t.value32(ua[0], ub[0]));
    n->v = static_cast<int16_t>(t.value32(ua[1], ub[1]));
  }
  if (extras & G3_EXTRA_I) n->i = static_cast<uint16_t>(t.value32(a->i, b->i));
  return n;
}

// Screen coordinates of clip-made points: points on a side go exactly on
// the matching canvas edge.
void place_on_screen(g3s_point* p) {
  const g3s_view_state& vs = g3d_view_state;
  const int32_t w = grd_canvas ? grd_canvas->bm.w : vs.canvas_w;
  const int32_t h = grd_canvas ? grd_canvas->bm.h : vs.canvas_h;
  const uint8_t edge = p->codes & (G3_CC_OVERFLOW | G3_CC_EDGE_TB);
  if (edge == G3_CC_OVERFLOW)
    p->sx = p->x <= 0 ? 0 : fix_from_int(w);
  else
    p->sx = fix_mul(vs.x_scale, fix_add_wrap(fix_div(p->x, p->z), FIX_UNIT));
  if (edge == G3_CC_EDGE_TB)
    p->sy = p->y >= 0 ? 0 : fix_from_int(h);
  else
    p->sy = fix_mul(vs.y_scale, fix_sub_wrap(FIX_UNIT, fix_div(p->y, p->z)));
}

void place_made_points(g3s_point** list, int n) {
  for (int k = 0; k < n; k++)
    if (list[k]->flags & G3_PF_CLIPPER) place_on_screen(list[k]);
}

// One plane over a polygon; -1 when the result would not fit.
int clip_plane(Plane plane, g3s_point* const* in, int n, g3s_point** out) {
  const uint8_t bit = plane_bit[plane];
  int m = 0;
  for (int k = 0; k < n; k++) {
    g3s_point* p = in[k];
    g3s_point* q = in[k + 1 < n ? k + 1 : 0];
    if (!(p->codes & bit)) {
      if (m >= G3_CLIP_MAX_CORNERS) return -1;
      out[m++] = p;
    }
    if ((p->codes ^ q->codes) & bit) {
      if (m >= G3_CLIP_MAX_CORNERS) return -1;
      g3s_point* x = intersect(plane, p, q);
      if (!x) return -1;
      out[m++] = x;
    }
  }
  return m;
}

}  // namespace

int g3_clip_line(g3s_point* const in[2], g3s_point* out[2]) {
  g3s_point* a = in[0];
  g3s_point* b = in[1];
  uint8_t any = a->codes | b->codes;
  if (any == 0) {
    out[0] = a;
    out[1] = b;
    return 0;
  }
  if (a->codes & b->codes) return 0x10;
  temps_used = 0;
  for (int plane = NEAR; plane < PLANES; plane++) {
    const uint8_t bit = plane_bit[plane];
    if (!(any & bit)) continue;
    // The ends share no side, so exactly one of them is outside this one.
    g3s_point* x = intersect(static_cast<Plane>(plane), a, b);
    if (!x) return 0x10;
    if (a->codes & bit)
      a = x;
    else
      b = x;
    any = a->codes | b->codes;
    if (a->codes & b->codes & SIDE_BITS) return 0x10;
  }
  out[0] = a;
  out[1] = b;
  place_made_points(out, 2);
  return 0;
}

int g3_clip_polygon(g3s_point* const* in, g3s_point** out, int n) {
  if (n <= 0 || n > G3_CLIP_MAX_IN) return 0;
  uint8_t any = 0;
  for (int k = 0; k < n; k++) any |= in[k]->codes;
  if (any == 0) {
    if (out != in) std::memmove(out, in, sizeof(*out) * static_cast<size_t>(n));
    return n;
  }
  temps_used = 0;
  g3s_point* const* src = in;
  int count = n;
  int side = 0;
  for (int plane = NEAR; plane < PLANES && count > 0; plane++) {
    if (!(any & plane_bit[plane])) continue;
    g3s_point** dst = stage[side];
    count = clip_plane(static_cast<Plane>(plane), src, count, dst);
    if (count < 0) return 0;
    src = dst;
    side ^= 1;
    any = 0;
    for (int k = 0; k < count; k++) any |= src[k]->codes;
  }
  for (int k = 0; k < count; k++) out[k] = src[k];
  place_made_points(out, count);
  return count;
}

void g3_sfix_uv_to_fix_uv(int n, g3s_point** points, fix (*pairs)[2]) {
  for (int k = 0; k < n; k++) {
    g3s_point* p = points[k];
    if (p->flags & G3_PF_UV_REF) continue;
    pairs[k][0] = fix_from_int(p->u);
    pairs[k][1] = fix_from_int(p->v);
    p->uv_ref = pairs[k];
    p->flags |= G3_PF_UV_REF;
  }
}

void g3_fix_uv_to_sfix_uv(int n, g3s_point** points) {
  for (int k = 0; k < n; k++) {
    g3s_point* p = points[k];
    if (!(p->flags & G3_PF_UV_REF)) continue;
    if (p->uv_ref) {
      p->u = static_cast<int16_t>(p->uv_ref[0] >> 16);
      p->v = static_cast<int16_t>(p->uv_ref[1] >> 16);
    }
    p->flags &= static_cast<uint8_t>(~G3_PF_UV_REF);
  }
}

namespace {

g3s_vector read_vector(const uint8_t* block, int offset) {
  fix f[3];
  for (int k = 0; k < 3; k++) {
    const uint8_t* b = block + offset + 4 * k;
    f[k] = static_cast<fix>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                            uint32_t{b[3]} << 24);
  }
  return {f[0], f[1], f[2]};
}

}  // namespace

void g3_object_bbox(const uint8_t* model) {
  const g3s_vector hi = read_vector(model, G3_MODEL_BOX_MAX_OFFSET);
  const g3s_vector lo = read_vector(model, G3_MODEL_BOX_MIN_OFFSET);
  const fix dx = fix_sub_wrap(hi.x, lo.x);
  const fix dy = fix_sub_wrap(hi.y, lo.y);
  const fix dz = fix_sub_wrap(hi.z, lo.z);
  g3s_point* p[8] = {};
  p[0] = g3_transform_point(&lo);
  if (p[0]) {
    p[1] = g3_new_offset_point_x(p[0], dx);
    if (p[1]) p[2] = g3_new_offset_point_y(p[1], dy);
    p[3] = g3_new_offset_point_y(p[0], dy);
    p[4] = g3_new_offset_point_z(p[0], dz);
    if (p[4]) {
      p[5] = g3_new_offset_point_x(p[4], dx);
      if (p[5]) p[6] = g3_new_offset_point_y(p[5], dy);
      p[7] = g3_new_offset_point_y(p[4], dy);
    }
  }
  bool whole = true;
  for (g3s_point* q : p) whole = whole && q;
  if (whole) {
    for (int i = 0; i < 4; i++) {
      const int j = (i + 1) % 4;
      g3_draw_line(p[i], p[j]);
      g3_draw_line(p[4 + i], p[4 + j]);
      g3_draw_line(p[i], p[4 + i]);
    }
  }
  // With the pool short, nothing is drawn and what was had goes back.
  for (int k = 7; k >= 0; k--)
    if (p[k]) g3_free_point(p[k]);
}

void g3_compute_bbox(const uint8_t* model, g3s_vector out[4]) {
  const g3s_vector hi = read_vector(model, G3_MODEL_BOX_MAX_OFFSET);
  const g3s_vector c = read_vector(model, G3_MODEL_CENTRE_OFFSET);
  const g3s_vector ex = {fix_sub_wrap(hi.x, c.x), 0, 0};
  const g3s_vector ey = {0, fix_sub_wrap(hi.y, c.y), 0};
  const g3s_vector ez = {0, 0, fix_sub_wrap(hi.z, c.z)};
  g3_rotate_vector(&c, &out[0]);
  g3_rotate_vector(&ex, &out[1]);
  g3_rotate_vector(&ey, &out[2]);
  g3_rotate_vector(&ez, &out[3]);
}
