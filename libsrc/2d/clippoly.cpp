// Clipping polygons to the canvas's clip rectangle, and the saturating
// product-quotient that the clippers (2D, lines, 3D) and the gradients share.
#include <cstring>

#include "fix.h"
#include "tmap.h"
#include "tmpalloc.h"

fix fix_mul_div(fix a, fix b, fix c) {
  const int64_t p = static_cast<int64_t>(a) * b;
  // |p| <= 2^62, so the 64-bit quotient itself never overflows.
  if (c != 0) {
    const int64_t q = p / c;
    if (q >= INT32_MIN && q <= INT32_MAX) return static_cast<fix>(q);
  }
  return ((p >= 0) == (c >= 0)) ? FIX_MAX : FIX_SAT_NEG;
}

namespace {

constexpr fix COORD_LIMIT = 0x20000000;  // 8192.0

// One boundary: inside when the coordinate (x or y) compares as asked.
struct boundary {
  bool y_axis;
  bool keep_above;  // inside when coord >= limit, else when coord <= limit
  fix limit;
};

inline fix coord(const grs_poly_vertex *v, bool y_axis) { return y_axis ? v->y : v->x; }
inline bool inside(const grs_poly_vertex *v, const boundary &b) {
  const fix c = coord(v, b.y_axis);
  return b.keep_above ? c >= b.limit : c <= b.limit;
}
inline fix *field(grs_poly_vertex *v, int f) { return &v->x + f; }

// The crossing of p-c with the boundary, interpolated from the endpoint
// with the greater x (p on equal x).
void cross(const grs_poly_vertex *p, const grs_poly_vertex *c, const boundary &b, int fields,
           grs_poly_vertex *out) {
  const grs_poly_vertex *base = p, *other = c;
  if (c->x > p->x) {
    base = c;
    other = p;
  }
  const int axis = b.y_axis ? 1 : 0;
  const fix num = fix_sub_wrap(b.limit, coord(base, b.y_axis));
  const fix den = fix_sub_wrap(coord(other, b.y_axis), coord(base, b.y_axis));
  for (int f = 0; f < fields; f++) {
    const fix fb = *field(const_cast<grs_poly_vertex *>(base), f);
    const fix fo = *field(const_cast<grs_poly_vertex *>(other), f);
    *field(out, f) = f == axis ? b.limit : fix_add_wrap(fb, fix_mul_div(fix_sub_wrap(fo, fb), num, den));
  }
}

// Answers the new count, or -1 when the lists or the store would overflow
// (only a non-convex outline gets there).
int clip_pass(int n, grs_poly_vertex **in, grs_poly_vertex **out, int cap, const boundary &b,
              int fields, grs_poly_vertex *store, int *used) {
  int m = 0;
  if (n == 0) return 0;
  const grs_poly_vertex *p = in[n - 1];
  bool p_in = inside(p, b);
  for (int k = 0; k < n; k++) {
    grs_poly_vertex *c = in[k];
    const bool c_in = inside(c, b);
    const bool crossing = p_in ? !c_in : (c_in && coord(c, b.y_axis) != b.limit);
    const bool keep = c_in;
    if (m + crossing + keep > cap || *used + crossing > cap) return -1;
    if (crossing) {
      grs_poly_vertex *v = &store[(*used)++];
      cross(p, c, b, fields, v);
      out[m++] = v;
    }
    if (keep) out[m++] = c;
    p = c;
    p_in = c_in;
  }
  return m;
}

bool in_range(const grs_poly_vertex *v) {
  return v->x > -COORD_LIMIT && v->x < COORD_LIMIT && v->y > -COORD_LIMIT && v->y < COORD_LIMIT;
}

}  // namespace

bool gr_clip_cross(const grs_poly_vertex *p, const grs_poly_vertex *c, bool y_axis, fix limit, int fields,
                   grs_poly_vertex *out) {
  if (!in_range(p) || !in_range(c)) return false;
  const int64_t dp = int64_t{coord(p, y_axis)} - limit, dc = int64_t{coord(c, y_axis)} - limit;
  if ((dp > 0 && dc > 0) || (dp < 0 && dc < 0) || dp == dc) return false;
  if (fields < 2) fields = 2;
  if (fields > 6) fields = 6;
  cross(p, c, boundary{y_axis, true, limit}, fields, out);
  return true;
}

// Room for 2n + 8 entries in each list and in the store: a convex polygon
// gains at most two new vertices per boundary, so a triangle may need 8.
static int clip_capacity(int n) { return 2 * n + 8; }

size_t gri_clip_poly_block_size(int n) {
  const size_t cap = static_cast<size_t>(clip_capacity(n > 0 ? n : 0));
  return 2 * cap * sizeof(grs_poly_vertex *) + cap * sizeof(grs_poly_vertex);
}

int gr_clip_poly(int n, int fields, grs_poly_vertex **vpl, grs_poly_vertex ***out) {
  if (n <= 0 || !grd_canvas) return 0;
  if (fields < 2) fields = 2;
  if (fields > 6) fields = 6;
  if (!*out) {
    *out = static_cast<grs_poly_vertex **>(TempMalloc(static_cast<uint32_t>(gri_clip_poly_block_size(n))));
    if (!*out) return 0;
  }
  for (int k = 0; k < n; k++)
    if (!in_range(vpl[k])) return 0;
  const int cap = clip_capacity(n);
  grs_poly_vertex **a = *out;
  grs_poly_vertex **bl = a + cap;
  grs_poly_vertex *store = reinterpret_cast<grs_poly_vertex *>(bl + cap);
  memset(static_cast<void *>(store), 0, static_cast<size_t>(cap) * sizeof *store);
  int used = 0;
  const grs_clip &k = grd_canvas->gc.clip;
  const boundary passes[4] = {
      {false, true, k.left}, {true, true, k.top}, {false, false, k.right}, {true, false, k.bot}};
  grs_poly_vertex **lists[5] = {vpl, bl, a, bl, a};
  int m = n;
  for (int p = 0; p < 4 && m > 0; p++) {
    m = clip_pass(m, lists[p], lists[p + 1], cap, passes[p], fields, store, &used);
    if (m < 0) return 0;
  }
  return m;
}

void check_and_swap(grs_poly_vertex **a, grs_poly_vertex **b) {
  if ((*a)->x < (*b)->x) {
    grs_poly_vertex *t = *a;
    *a = *b;
    *b = t;
  }
}
