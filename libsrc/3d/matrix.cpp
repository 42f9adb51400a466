// Rotation matrices, the view set-up and clip codes.
#include <cstdint>
#include <utility>

#include "3d.h"
#include "g3arith.h"

namespace {

// Builds rotation matrices from angles, turns one into the scaled view matrix and derives clip
// codes and the view's corner directions from that scaling. Vectors are rows multiplied from the
// left, so each matrix column yields one output coordinate. Both view setters store a rotation in
// the shared view state and then call common_view_setup, which exchanges axes and scales in place;
// the matrix must therefore be stored afresh before each set-up. After it, a point is in view when
// x and y both lie between -z and z.
struct Trig {
  fix s0, c0, s1, c1, s2, c2;
};

Trig angle_trig(const g3s_angles* a, bool negate_sines) {
  Trig t;
  const fix_sincos_pair x = fix_sincos_regs(a->rot_x);
  const fix_sincos_pair y = fix_sincos_regs(a->rot_y);
  const fix_sincos_pair z = fix_sincos_regs(a->rot_z);
  t.s0 = x.sin;
  t.c0 = x.cos;
  t.s1 = y.sin;
  t.c1 = y.cos;
  t.s2 = z.sin;
  t.c2 = z.cos;
  if (negate_sines) {
    t.s0 = g3_neg(t.s0);
    t.s1 = g3_neg(t.s1);
    t.s2 = g3_neg(t.s2);
  }
  return t;
}

// The three formula sets, in their exact product grouping (it decides the
// rounding).
void set_a(const Trig& t, g3s_matrix* m) {
  // In all three sets, zero angles give the identity: m0, m4 and m8 come to one and the other
  // entries each carry a sine.
  m->m0 = fix_mul(t.c1, t.c2);
  m->m1 = g3_neg(fix_mul(t.c1, t.s2));
  m->m2 = t.s1;
  const fix t1 = fix_mul(t.s0, t.c2);
  const fix t2 = fix_mul(t1, t.s1);
  const fix t3 = fix_mul(t.c0, t.s2);
  m->m3 = fix_add_wrap(t3, t2);
  m->m7 = fix_add_wrap(fix_mul(t3, t.s1), t1);
  const fix t4 = fix_mul(t.s0, t.s2);
  const fix t5 = fix_mul(t4, t.s1);
  const fix t6 = fix_mul(t.c0, t.c2);
  m->m4 = fix_sub_wrap(t6, t5);
  m->m6 = fix_sub_wrap(t4, fix_mul(t6, t.s1));
  m->m5 = g3_neg(fix_mul(t.s0, t.c1));
  m->m8 = fix_mul(t.c0, t.c1);
}

void set_b(const Trig& t, g3s_matrix* m) {
  const fix t1 = fix_mul(t.c2, t.c1);
  const fix t2 = fix_mul(t.s2, t.s1);
  m->m0 = fix_add_wrap(fix_mul(t2, t.s0), t1);
  m->m7 = fix_add_wrap(fix_mul(t1, t.s0), t2);
  const fix t3 = fix_mul(t.s2, t.c1);
  const fix t4 = fix_mul(t.c2, t.s1);
  m->m1 = fix_sub_wrap(fix_mul(t4, t.s0), t3);
  m->m6 = fix_sub_wrap(fix_mul(t3, t.s0), t4);
  m->m2 = fix_mul(t.s1, t.c0);
  m->m3 = fix_mul(t.s2, t.c0);
  m->m4 = fix_mul(t.c2, t.c0);
  m->m5 = g3_neg(t.s0);
  m->m8 = fix_mul(t.c1, t.c0);
}

void set_c(const Trig& t, g3s_matrix* m) {
  m->m0 = fix_mul(t.c1, t.c2);
  const fix t1 = fix_mul(t.c1, t.c0);
  const fix t2 = fix_mul(t1, t.s2);
  const fix t3 = fix_mul(t.s1, t.s0);
  m->m1 = fix_sub_wrap(t3, t2);
  m->m8 = fix_sub_wrap(t1, fix_mul(t3, t.s2));
  const fix t4 = fix_mul(t.c1, t.s0);
  const fix t5 = fix_mul(t4, t.s2);
  const fix t6 = fix_mul(t.s1, t.c0);
  m->m2 = fix_add_wrap(t6, t5);
  m->m7 = fix_add_wrap(fix_mul(t6, t.s2), t4);
  m->m3 = t.s2;
  m->m4 = fix_mul(t.c2, t.c0);
  m->m5 = g3_neg(fix_mul(t.c2, t.s0));
  m->m6 = g3_neg(fix_mul(t.s1, t.c2));
}

// Applies the axis assignment of g3_init to the three vectors.
void assign_axes(g3s_matrix* m) {
  const uint8_t sw = g3d_view_state.axis_swaps;
  const uint8_t fl = g3d_view_state.axis_flips;
  auto vec = [&](fix& x, fix& y, fix& z) {
    // Swaps run in this order and the flips then act on the new positions: sw = 1 with fl = 1
    // turns (x, y, z) into (-y, x, z).
    if (sw & 1) std::swap(x, y);
    if (sw & 2) std::swap(x, z);
    if (sw & 4) std::swap(y, z);
    if (fl & 1) x = g3_neg(x);
    if (fl & 2) y = g3_neg(y);
    if (fl & 4) z = g3_neg(z);
  };
  vec(m->m0, m->m1, m->m2);
  vec(m->m3, m->m4, m->m5);
  vec(m->m6, m->m7, m->m8);
}

void common_view_setup(fix zoom, const g3s_vector* pos) {
  g3s_view_state& vs = g3d_view_state;
  vs.zoom = zoom;
  vs.view_position = *pos;
  assign_axes(&vs.view_matrix);
  // Copied after the axis exchange but before the scaling, so it remains a pure rotation.
  vs.unscaled_matrix = vs.view_matrix;

  fix xs = FIX_UNIT, ys = FIX_UNIT, zs = FIX_UNIT;
  // Zoom is applied only by shrinking, so no scale exceeds one: a zoom of 0.5 halves z, a zoom of
  // 2 halves x and y instead.
  if (zoom <= FIX_UNIT)
    zs = zoom;
  else
    xs = ys = fix_div(FIX_UNIT, zoom);
  const fix r = g3_screen_ratio(vs.canvas_h, vs.aspect, vs.canvas_w);
  // The screen ratio also only shrinks: a ratio of 2 halves ys, a ratio of 0.5 halves xs.
  if (r > FIX_UNIT)
    ys = fix_div(ys, r);
  else
    xs = fix_mul(xs, r);
  vs.axis_scale = {xs, ys, zs};

  auto vec = [&](fix& x, fix& y, fix& z) {
    // Scaling each row by component scales the columns, so one rotation by view_matrix also
    // applies zoom and aspect.
    x = fix_mul(x, xs);
    y = fix_mul(y, ys);
    z = fix_mul(z, zs);
  };
  g3s_matrix& m = vs.view_matrix;
  vec(m.m0, m.m1, m.m2);
  vec(m.m3, m.m4, m.m5);
  vec(m.m6, m.m7, m.m8);
  vs.inst_depth = 0;
}

// n / d as a fix, saturated where the quotient does not fit (or d is 0).
fix quotient64(int64_t n, fix d) {
  // INT64_MIN / -1 overflows just as a zero divisor fails, so both skip the division; the signs
  // then choose the limit, with 5 / 0 giving FIX_MAX and -5 / 0 giving FIX_SAT_NEG.
  if (d != 0 && !(d == -1 && n == INT64_MIN)) {
    const int64_t q = n / d;
    if (q >= INT32_MIN && q <= INT32_MAX) return static_cast<fix>(q);
  }
  return ((n >= 0) == (d >= 0)) ? FIX_MAX : FIX_SAT_NEG;
}

}  // namespace

void angles_2_matrix(const g3s_angles* angles, g3s_matrix* m, int code) {
  switch (code) {
    case 0:
    case 7:
      set_a(angle_trig(angles, false), m);
      break;
    case 1:
      set_b(angle_trig(angles, false), m);
      break;
    case 3:
      set_c(angle_trig(angles, false), m);
      break;
    // Codes 4 and 6 are the reverse orders of 3 and 1: negated sines give the inverse of each
    // single turn, and transposing that product inverts it again, leaving the original turns in
    // opposite order.
    case 4:
      set_c(angle_trig(angles, true), m);
      g3_transpose(m);
      break;
    case 6:
      set_b(angle_trig(angles, true), m);
      g3_transpose(m);
      break;
    default:  // 2, 5 and anything out of range: no rotation order, M unchanged
      break;
  }
}

void g3_vec_rotate(const g3s_vector* v, const g3s_matrix* m, g3s_vector* out) {
  // The copy lets out be the same vector as v; otherwise the new x would spoil y and z.
  const g3s_vector a = *v;
  out->x = g3_dot3(a.x, m->m0, a.y, m->m3, a.z, m->m6);
  out->y = g3_dot3(a.x, m->m1, a.y, m->m4, a.z, m->m7);
  out->z = g3_dot3(a.x, m->m2, a.y, m->m5, a.z, m->m8);
}

void g3_transpose(g3s_matrix* m) {
  std::swap(m->m1, m->m3);
  std::swap(m->m2, m->m6);
  std::swap(m->m5, m->m7);
}

void g3_copy_transpose(const g3s_matrix* src, g3s_matrix* dst) {
  const g3s_matrix s = *src;
  *dst = {s.m0, s.m3, s.m6, s.m1, s.m4, s.m7, s.m2, s.m5, s.m8};
}

void g3_matrix_x_matrix(const g3s_matrix* a, const g3s_matrix* b, g3s_matrix* dst) {
  // Built aside: a destination that is also an input stays correct.
  g3s_vector r[3] = {{a->m0, a->m1, a->m2}, {a->m3, a->m4, a->m5}, {a->m6, a->m7, a->m8}};
  // Rotating the rows of a by b gives the product that applies a first and b second.
  for (g3s_vector& v : r) g3_vec_rotate(&v, b, &v);
  *dst = {r[0].x, r[0].y, r[0].z, r[1].x, r[1].y, r[1].z, r[2].x, r[2].y, r[2].z};
}

void g3_set_view_angles(fix zoom, const g3s_vector* pos, const g3s_angles* angles, int code) {
  // Built from the identity, as object angles are: a code without a
  // rotation order is no rotation, not the last view with its axis
  // exchange and scaling applied once more.
  g3s_matrix m = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
  angles_2_matrix(angles, &m, code);
  g3d_view_state.view_matrix = m;
  common_view_setup(zoom, pos);
}

void g3_set_view_matrix(fix zoom, const g3s_vector* pos, const g3s_matrix* m) {
  g3d_view_state.view_matrix = *m;
  common_view_setup(zoom, pos);
}

void g3_get_view_pyramid(g3s_vector out[4]) {
  const g3s_matrix& m = g3d_view_state.view_matrix;
  const g3s_vector X = {m.m0, m.m3, m.m6};
  const g3s_vector Y = {m.m1, m.m4, m.m7};
  const g3s_vector Z = {m.m2, m.m5, m.m8};
  g3s_vector nX, nY, xmz, nxmz, ymz, nymz;
  nX = {g3_neg(X.x), g3_neg(X.y), g3_neg(X.z)};
  nY = {g3_neg(Y.x), g3_neg(Y.y), g3_neg(Y.z)};
  // A side of the view is where x or y equals z or -z, so X - Z, for example, is the normal of the
  // plane x = z.
  g3_vec_sub(&xmz, &X, &Z);
  g3_vec_sub(&nxmz, &nX, &Z);
  g3_vec_sub(&ymz, &Y, &Z);
  g3_vec_sub(&nymz, &nY, &Z);
  const g3s_vector* corners[4][2] = {{&xmz, &ymz}, {&xmz, &nymz}, {&nxmz, &nymz}, {&nxmz, &ymz}};

  for (int k = 0; k < 4; k++) {
    const g3s_vector& u = *corners[k][0];
    const g3s_vector& w = *corners[k][1];
    // Two side planes meet in a corner edge, and the cross product of their normals runs along it;
    // the products stay 64 bits wide to keep their low bits.
    const int64_t n[3] = {
        static_cast<int64_t>(g3_raw(u.y, w.z) - g3_raw(u.z, w.y)),
        static_cast<int64_t>(g3_raw(u.z, w.x) - g3_raw(u.x, w.z)),
        static_cast<int64_t>(g3_raw(u.x, w.y) - g3_raw(u.y, w.x)),
    };
    auto as_fix = [](int64_t v) { return static_cast<fix>(static_cast<uint32_t>(g3_asr64(v, 16))); };
    // The divisor should be at least 0x8000, one half, in size so the quotients stay small; z is
    // tried first, then x. With z = 0.75 and x = 0.375 the direction gets x = 0.5 and z = 1.
    int div = 1;  // y unless z or x is large enough
    if (g3_umag(as_fix(n[2])) >= 0x8000)
      div = 2;
    else if (g3_umag(as_fix(n[0])) >= 0x8000)
      div = 0;
    const fix d = as_fix(n[div]);
    fix c[3];
    for (int i = 0; i < 3; i++) c[i] = (i == div) ? FIX_UNIT : quotient64(n[i], d);
    g3s_vector dir = {c[0], c[1], c[2]};
    g3_vec_normalize(&dir);
    const int64_t along =
        static_cast<int64_t>(g3_raw(dir.x, Z.x) + g3_raw(dir.y, Z.y) + g3_raw(dir.z, Z.z));
    // Dividing by a negative component reverses the edge, so a direction that runs against the
    // depth axis is turned to point ahead.
    if (along < 0) dir = {g3_neg(dir.x), g3_neg(dir.y), g3_neg(dir.z)};
    out[k] = dir;
  }
}

uint8_t code_point(g3s_point* p) {
  // Relies on the view scaling. The sides are inclusive, so x = z is not right of the view; at x =
  // y = 0, z = -5 all five codes are set, while z = 0 sets only the behind code.
  const fix nz = g3_neg(p->z);
  uint8_t c = 0;
  if (p->x < nz) c |= G3_CC_LEFT;
  if (p->x > p->z) c |= G3_CC_RIGHT;
  if (p->y < nz) c |= G3_CC_BELOW;
  if (p->y > p->z) c |= G3_CC_ABOVE;
  if (p->z <= 0) c |= G3_CC_BEHIND;
  p->codes = c;
  return c;
}
