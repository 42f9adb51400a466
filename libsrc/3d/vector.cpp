// Vector operations.
#include "3d.h"
#include "g3arith.h"

void g3_vec_add(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b) {
  dst->x = fix_add_wrap(a->x, b->x);
  dst->y = fix_add_wrap(a->y, b->y);
  dst->z = fix_add_wrap(a->z, b->z);
}

void g3_vec_sub(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b) {
  dst->x = fix_sub_wrap(a->x, b->x);
  dst->y = fix_sub_wrap(a->y, b->y);
  dst->z = fix_sub_wrap(a->z, b->z);
}

void g3_vec_scale(g3s_vector* dst, const g3s_vector* v, fix s) {
  dst->x = fix_mul(v->x, s);
  dst->y = fix_mul(v->y, s);
  dst->z = fix_mul(v->z, s);
}

namespace {
uint64_t square_sum(const g3s_vector* v) { return g3_raw(v->x, v->x) + g3_raw(v->y, v->y) + g3_raw(v->z, v->z); }

fix root(uint64_t s) {
  return static_cast<fix>(quad_sqrt(static_cast<uint32_t>(s), static_cast<int32_t>(static_cast<uint32_t>(s >> 32))));
}
}  // namespace

fix g3_vec_mag(const g3s_vector* v) { return root(square_sum(v)); }

fix g3_vec_dotprod(const g3s_vector* a, const g3s_vector* b) {
  return g3_dot3(a->x, b->x, a->y, b->y, a->z, b->z);
}

void g3_vec_normalize(g3s_vector* v) {
  // A vector longer than a fix can hold would give a meaningless length;
  // halving it keeps the direction and brings the length into range.
  g3s_vector w = *v;
  // 2^62 is the square of 2^31, so the loop ends once the root is below 2^31. With x = y =
  // 0x60000000 and z = 0 the sum is 18 * 2^58, over the limit of 16 * 2^58; one halving leaves 4.5
  // * 2^58.
  while (square_sum(&w) >= (uint64_t{1} << 62)) {
    w.x = g3_asr(w.x, 1);
    w.y = g3_asr(w.y, 1);
    w.z = g3_asr(w.z, 1);
  }
  const fix m = g3_vec_mag(&w);
  // A zero vector has no direction, so it becomes the unit vector along x instead of causing a
  // division by zero.
  if (m == 0) {
    *v = {FIX_UNIT, 0, 0};
    return;
  }
  // The division takes w, not v, because m is the length of the halved copy.
  v->x = fix_div(w.x, m);
  v->y = fix_div(w.y, m);
  v->z = fix_div(w.z, m);
}

// Crosses the edge p0 to p1 with the edge p1 to p2, so reversing the point order flips the normal.
// Its length is not normalised.
void g3_compute_normal(const g3s_vector* p0, const g3s_vector* p1, const g3s_vector* p2,
                       g3s_vector* out) {
  g3s_vector a, b;
  g3_vec_sub(&a, p1, p0);
  g3_vec_sub(&b, p2, p1);
  const int64_t n[3] = {
      static_cast<int64_t>(g3_raw(a.y, b.z) - g3_raw(a.z, b.y)),
      static_cast<int64_t>(g3_raw(a.z, b.x) - g3_raw(a.x, b.z)),
      static_cast<int64_t>(g3_raw(a.x, b.y) - g3_raw(a.y, b.x)),
  };
  // Shift all three down by the bits the largest has above 31.
  uint32_t h = 0;
  for (int64_t c : n) h |= static_cast<uint32_t>(g3_umag64(c) >> 31);
  unsigned k = 0;
  if (h != 0) {
    // The table is looked up with h below 256, so whole bytes come off first. For a largest
    // magnitude of 2^40, h is 512: k becomes 8, h becomes 2, the table adds 2, and 2^40 >> 10 =
    // 2^30 fits a fix.
    while (h >= 256) {
      k += 8;
      h >>= 8;
    }
    k += g3d_bit_length[h];
  }
  out->x = static_cast<fix>(static_cast<uint32_t>(g3_asr64(n[0], k)));
  out->y = static_cast<fix>(static_cast<uint32_t>(g3_asr64(n[1], k)));
  out->z = static_cast<fix>(static_cast<uint32_t>(g3_asr64(n[2], k)));
}

void g3_compute_normal(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2,
                       g3s_vector* out) {
  const g3s_vector v0 = {p0->x, p0->y, p0->z};
  const g3s_vector v1 = {p1->x, p1->y, p1->z};
  const g3s_vector v2 = {p2->x, p2->y, p2->z};
  g3_compute_normal(&v0, &v1, &v2, out);
}

// Points on one line give a zero cross product, which g3_vec_normalize turns into the x unit
// vector.
void g3_compute_unit_normal(const g3s_vector* p0, const g3s_vector* p1, const g3s_vector* p2,
                            g3s_vector* out) {
  g3_compute_normal(p0, p1, p2, out);
  g3_vec_normalize(out);
}

void g3_compute_unit_normal(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2,
                            g3s_vector* out) {
  g3_compute_normal(p0, p1, p2, out);
  g3_vec_normalize(out);
}
