// Texture-map entries of the canvas table: the choice between true-linear
// triangles and the scanline shell, triangle gradients, lighting through a
// clut, scale entries, floor and wall entries, and the tolerances.
#include <cstdlib>

#include "fix.h"
#include "tmap.h"
#include "tmpalloc.h"

// Sends each texture-map call either to a triangle init from the function table or to a general
// mapper (h_umap, v_umap, per_umap or per_map), which gets a request holding an operation, flags
// and a clut. Lit entries first ask gr_check_clut_lit whether the light is even enough for a
// single table row, and then run as clut entries. The linear map entries clip into a temporary
// list and pass it to their umap twin. The tolerances are globals shared by all callers, and the
// setters below change them for every later call.
uint8_t flat8_per_ltol = 4;
uint8_t flat8_per_wftol = 5;
fix gr_clut_lit_tol = 2 * FIX_UNIT;
// Each entry holds ltol, wftol and the light tolerance. A light tolerance of 0, as in level 2,
// turns the clut shortcut off, because hi - lo >= 0 holds for any polygon.
grs_per_detail gr_per_detail_list[3] = {{0, 0, 4 * FIX_UNIT}, {3, 4, 2 * FIX_UNIT}, {4, 5, 0}};
// Nonzero makes the linear entries skip the triangle inits and use the scanline shell.
uint8_t grd_bilin_always = 0;

void gr_set_per_tol(int ltol, int wftol) {
  // Only the low three bits are kept, so 9 is stored as 1.
  flat8_per_ltol = static_cast<uint8_t>(ltol & 7);
  flat8_per_wftol = static_cast<uint8_t>(wftol & 7);
}

void gr_set_clut_lit_tol(fix tol) { gr_clut_lit_tol = tol; }

void gr_set_per_detail_level(int level) {
  // A level outside 0 to 2 leaves the current tolerances alone.
  if (level < 0 || level > 2) return;
  const grs_per_detail &d = gr_per_detail_list[level];
  flat8_per_ltol = d.ltol;
  flat8_per_wftol = d.wftol;
  gr_clut_lit_tol = d.clut_lit_tol;
}

// Changes the stored entry only; it takes effect at the next gr_set_per_detail_level with that
// level.
void gr_set_per_detail_level_param(int ltol, int wftol, fix tol, int level) {
  if (level < 0 || level > 2) return;
  gr_per_detail_list[level] = {static_cast<uint8_t>(ltol & 7), static_cast<uint8_t>(wftol & 7),
                               tol};
}

// ---------------------------------------------------------------------------
// Gradients and the clut shortcut

namespace {

// Unsigned, so that the most negative fix also has a magnitude.
inline uint32_t mag(fix a) {
  return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// d(value)/d(across) of a triangle given the edges p0-p1 and p0-p2, from
// the side with the larger extent along the other axis.
fix gradient(fix a1, fix a2, fix o1, fix o2, fix f1, fix f2) {
  // a: the axis of the gradient, o: the other axis, f: the value.
  if (mag(o1) > mag(o2)) {
    // Takes the point on the longer edge level with the other vertex, then divides the change in
    // value between them by the distance d. Example: edges (0, 4) with f1 = 8 and (10, 2) with f2
    // = 14 give d = 10 - 0 and a change of 14 - 2 * 8 / 4 = 10, so the gradient is 1.
    const fix d = fix_sub_wrap(a2, fix_mul_div(o2, a1, o1));
    return fix_div(fix_sub_wrap(f2, fix_mul_div(o2, f1, o1)), d);
  }
  const fix d = fix_sub_wrap(a1, fix_mul_div(o1, a2, o2));
  return fix_div(fix_sub_wrap(f1, fix_mul_div(o1, f2, o2)), d);
}

}  // namespace

void gr_calc_uv_deltas(grs_map_state *ms, grs_poly_vertex **tri) {
  const grs_poly_vertex *p0 = tri[0], *p1 = tri[1], *p2 = tri[2];
  const fix dx1 = fix_sub_wrap(p1->x, p0->x), dy1 = fix_sub_wrap(p1->y, p0->y);
  const fix dx2 = fix_sub_wrap(p2->x, p0->x), dy2 = fix_sub_wrap(p2->y, p0->y);
  const fix du1 = fix_sub_wrap(p1->u, p0->u), dv1 = fix_sub_wrap(p1->v, p0->v);
  const fix du2 = fix_sub_wrap(p2->u, p0->u), dv2 = fix_sub_wrap(p2->v, p0->v);
  // left and right are not polygon edges here: left receives the change per unit of x, right the
  // change per unit of y. Swapping the axis arguments turns the one into the other.
  ms->left.du = gradient(dx1, dx2, dy1, dy2, du1, du2);
  ms->left.dv = gradient(dx1, dx2, dy1, dy2, dv1, dv2);
  ms->right.du = gradient(dy1, dy2, dx1, dx2, du1, du2);
  ms->right.dv = gradient(dy1, dy2, dx1, dx2, dv1, dv2);
}

// Returns the light table row to use as a clut when the light varies by less than the tolerance,
// else null. The row lies inside the screen's table, so the caller must not free it.
uint8_t *gr_check_clut_lit(int n, grs_poly_vertex **vpl) {
  if (n <= 0) return nullptr;
  fix lo = vpl[0]->i, hi = vpl[0]->i;
  for (int k = 1; k < n; k++) {
    if (vpl[k]->i < lo) lo = vpl[k]->i;
    if (vpl[k]->i > hi) hi = vpl[k]->i;
  }
  // Subtracted in 64 bits, since the difference of two fix values can exceed 32.
  if (static_cast<int64_t>(hi) - lo >= gr_clut_lit_tol) return nullptr;
  if (!grd_screen || !grd_screen->ltab) return nullptr;
  // The shift by 17 halves the sum and drops the 16 fraction bits: 3.0 and 4.5 average 3.75,
  // giving level 3.
  const int64_t level = (static_cast<int64_t>(lo) + hi) >> 17;
  return grd_screen->ltab + gri_ltab_row(static_cast<int32_t>(level)) * 256;
}

// ---------------------------------------------------------------------------
// Linear entries

namespace {

// The order matters: kind_op steps two operations per kind, leaving the odd place for the
// transparent variant.
enum class lin { plain, lit, clut };

inline bool rows_p2(const grs_bitmap *bm) { return bm->row == (1u << bm->wlog); }
inline int kind_op(lin k, int plain) { return plain + 2 * static_cast<int>(k); }

// Splits a convex polygon into triangles around vertex 0: five vertices give 0-1-2, 0-2-3 and
// 0-3-4. The first call is unconditional, so n must be at least 3.
void fan(grt_lin_init init, grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  init(bm, 3, vpl, clut);
  for (int k = 3; k < n; k++) {
    grs_poly_vertex *tri[3] = {vpl[0], vpl[k - 1], vpl[k]};
    init(bm, 3, tri, clut);
  }
}

void lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, lin kind, uint8_t *clut) {
  if (!bm || !grd_canvas || n < 3) return;
  const grs_context &gc = grd_canvas->gc;
  const bool p2 = rows_p2(bm);
  if (!grd_bilin_always && p2) {
    // The transparency flag is added straight into the table index, so opaque and transparent
    // inits must be neighbours.
    const int k = bm->type * GRD_FUNCTION_OPS + kind_op(kind, GRC_TRUE_LIN) + (bm->flags & BMF_TRANS);
    const grt_lin_init init = gr_function_lin_init(grd_function_table, k);
    // An empty slot is no error; the polygon falls through to the shell below.
    if (init != gr_null_for<grt_lin_init>()) {
      // The canvas's own clut is the default. A clut call replaces it with the caller's, except
      // under FILL_CLUT.
      uint8_t *c = gr_fill_clut(grd_canvas);
      if (kind == lin::clut && gc.fill_type != FILL_CLUT) c = clut;
      fan(init, bm, n, vpl, c);
      return;
    }
  }
  // Plain and lit polygons whose rows are not a power of two wide are dropped here unless the fill
  // is FILL_CLUT; clut calls go on.
  if (kind != lin::clut && !p2 && gc.fill_type != FILL_CLUT) return;
  grs_map_request req{static_cast<uint16_t>(kind_op(kind, GRC_LIN)),
                      static_cast<uint16_t>(kind == lin::clut ? GRM_CLUT : 0),
                      kind == lin::clut ? clut : nullptr};
  h_umap(bm, n, vpl, &req);
}

// Clips with the given fields, then runs `draw` on the clipped list.
template <typename F>
int clipped(int n, grs_poly_vertex **vpl, int fields, F draw) {
  // Stays null if the clipper sets no list, so the free below is conditional. The list must live
  // until draw returns.
  grs_poly_vertex **out = nullptr;
  const int m = gr_clip_poly(n, fields, vpl, &out);
  if (m >= 3) draw(m, out);
  if (out) TempFree(out);
  // 0x10 means fewer than three vertices were left and nothing was drawn; partial clipping is
  // reported as 0.
  return m >= 3 ? 0 : 0x10;
}

}  // namespace

int temp_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  lin_umap(bm, n, vpl, lin::plain, nullptr);
  return 0;
}

int temp_lit_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // Light that is nearly even needs no interpolation, so one table row does the whole polygon.
  if (uint8_t *row = gr_check_clut_lit(n, vpl)) return temp_clut_lin_umap(bm, n, vpl, row);
  lin_umap(bm, n, vpl, lin::lit, nullptr);
  return 0;
}

int temp_clut_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  lin_umap(bm, n, vpl, lin::clut, clut);
  return 0;
}

int temp_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  return clipped(n, vpl, 4, [bm](int m, grs_poly_vertex **l) { temp_lin_umap(bm, m, l); });
}

int temp_lit_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // Six fields instead of four, because the light level must be carried to the vertices that
  // clipping creates.
  return clipped(n, vpl, 6, [bm](int m, grs_poly_vertex **l) { temp_lit_lin_umap(bm, m, l); });
}

int temp_clut_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  return clipped(n, vpl, 4,
                 [bm, clut](int m, grs_poly_vertex **l) { temp_clut_lin_umap(bm, m, l, clut); });
}

namespace {

void bilin(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint16_t op, uint16_t flags,
           uint8_t *clut, bool need_rows) {
  if (!bm || !grd_canvas) return;
  // The same row width rule as in lin_umap; clut calls pass need_rows as false to get past it.
  if (need_rows && !rows_p2(bm) && grd_canvas->gc.fill_type != FILL_CLUT) return;
  grs_map_request req{op, flags, clut};
  h_umap(bm, n, vpl, &req);
}

}  // namespace

int temp_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  bilin(bm, n, vpl, GRC_LIN, 0, nullptr, true);
  return 0;
}
int temp_lit_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  bilin(bm, n, vpl, GRC_LIT_LIN, 0, nullptr, true);
  return 0;
}
int temp_clut_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  bilin(bm, n, vpl, GRC_CLUT_LIN, GRM_CLUT, clut, false);
  return 0;
}

// ---------------------------------------------------------------------------
// Perspective, floor and wall entries: only rows a power of two wide

int temp_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // Still returns 0 when the bitmap is refused, so the result does not tell whether anything was
  // drawn.
  if (!bm || !rows_p2(bm)) return 0;
  grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
  per_umap(bm, n, vpl, &req);
  return 0;
}

int temp_clut_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  if (!bm || !rows_p2(bm)) return 0;
  grs_map_request req{GRC_CLUT_PER_HSCAN, GRM_CLUT, clut};
  per_umap(bm, n, vpl, &req);
  return 0;
}

int temp_lit_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  if (!bm || !rows_p2(bm)) return 0;
  grs_map_request req{GRC_LIT_PER_HSCAN, 0, nullptr};
  // Replaces operation, flags and clut together; a clut operation needs all three to agree.
  if (uint8_t *row = gr_check_clut_lit(n, vpl)) req = {GRC_CLUT_PER_HSCAN, GRM_CLUT, row};
  per_umap(bm, n, vpl, &req);
  return 0;
}

int temp_per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // Unlike the umap entries, a refused bitmap is reported here with the code for nothing drawn.
  if (!bm || !rows_p2(bm)) return 0x10;
  grs_map_request req{GRC_PER_HSCAN, 0, nullptr};
  return per_map(bm, n, vpl, &req);
}

int temp_clut_per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  if (!bm || !rows_p2(bm)) return 0x10;
  grs_map_request req{GRC_CLUT_PER_HSCAN, GRM_CLUT, clut};
  return per_map(bm, n, vpl, &req);
}

namespace {

void surface(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint16_t op, uint16_t flags,
             uint8_t *clut, bool wall) {
  if (!bm || !rows_p2(bm)) return;
  // Floors and walls differ from the perspective entries in this flag, and from each other in the
  // mapper: walls go to v_umap, floors to h_umap.
  grs_map_request req{op, static_cast<uint16_t>(flags | GRM_W_LINEAR), clut};
  if (wall)
    v_umap(bm, n, vpl, &req);
  else
    h_umap(bm, n, vpl, &req);
}

}  // namespace

int temp_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  surface(bm, n, vpl, GRC_FLOOR, 0, nullptr, false);
  return 0;
}
int temp_clut_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  surface(bm, n, vpl, GRC_CLUT_FLOOR, GRM_CLUT, clut, false);
  return 0;
}
int temp_lit_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  if (uint8_t *row = gr_check_clut_lit(n, vpl))
    surface(bm, n, vpl, GRC_CLUT_FLOOR, GRM_CLUT, row, false);
  else
    surface(bm, n, vpl, GRC_LIT_FLOOR, 0, nullptr, false);
  return 0;
}
int temp_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  surface(bm, n, vpl, GRC_WALL, 0, nullptr, true);
  return 0;
}
int temp_clut_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  surface(bm, n, vpl, GRC_CLUT_WALL, GRM_CLUT, clut, true);
  return 0;
}
int temp_lit_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  if (uint8_t *row = gr_check_clut_lit(n, vpl))
    surface(bm, n, vpl, GRC_CLUT_WALL, GRM_CLUT, row, true);
  else
    surface(bm, n, vpl, GRC_LIT_WALL, 0, nullptr, true);
  return 0;
}

// ---------------------------------------------------------------------------
// Scale entries

int gri_scale_clip(grs_poly_vertex *a, grs_poly_vertex *b) {
  // a is the top left corner and b the bottom right. a's u and v are taken to be 0 on entry, since
  // clipping overwrites them.
  const grs_clip &k = grd_canvas->gc.clip;
  if (a->x >= k.right || b->x <= k.left || a->y >= k.bot || b->y <= k.top) return 0x10;
  // The steps must come from the unclipped size, so they are worked out before any corner moves.
  const fix su = fix_div(b->u, fix_sub_wrap(b->x, a->x));
  const fix sv = fix_div(b->v, fix_sub_wrap(b->y, a->y));
  int code = 0;
  if (a->x < k.left) {
    a->u = fix_mul(su, k.left - a->x);
    a->x = k.left;
    code |= 1;
  }
  if (b->x > k.right) {
    b->x = k.right;
    // Builds on a as already clipped, so left must come before right. A 32-wide bitmap on x 0 to
    // 64 with a clip from 16 to 48 has su = 0.5; a->u becomes 8 and b->u 8 + 0.5 * 32 = 24.
    b->u = fix_add_wrap(a->u, fix_mul(su, k.right - a->x));
    code |= 4;
  }
  if (a->y < k.top) {
    a->v = fix_mul(sv, k.top - a->y);
    a->y = k.top;
    code |= 2;
  }
  if (b->y > k.bot) {
    b->y = k.bot;
    b->v = fix_add_wrap(a->v, fix_mul(sv, k.bot - a->y));
    code |= 8;
  }
  return code;
}

namespace {

void scale_corners(const grs_bitmap *bm, short x, short y, short w, short h, grs_poly_vertex *a,
                   grs_poly_vertex *b) {
  *a = {fix_from_int(x), fix_from_int(y), 0, 0, 0, 0};
  *b = {fix_from_int(x + w), fix_from_int(y + h), fix_from_int(bm->w), fix_from_int(bm->h), 0, 0};
}

int scale(grs_bitmap *bm, short x, short y, short w, short h, bool use_clut, uint8_t *clut,
          bool clip) {
  if (!bm || !grd_canvas) return 0x10;
  grs_poly_vertex a, b;
  scale_corners(bm, x, y, w, h, &a, &b);
  int code = 0;
  if (clip && (code = gri_scale_clip(&a, &b)) == 0x10) return code;
  // A scale passes two opposite corners rather than a polygon, hence the count of 2.
  grs_poly_vertex *l[2] = {&a, &b};
  grs_map_request req = use_clut ? grs_map_request{GRC_CLUT_SCALE, GRM_CLUT, clut}
                             : grs_map_request{GRC_SCALE, 0, nullptr};
  h_umap(bm, 2, l, &req);
  return code;
}

}  // namespace

int temp_scale_umap(grs_bitmap *bm, short x, short y, short w, short h) {
  scale(bm, x, y, w, h, false, nullptr, false);
  return 0;
}
int temp_scale_map(grs_bitmap *bm, short x, short y, short w, short h) {
  return scale(bm, x, y, w, h, false, nullptr, true);
}
int temp_clut_scale_umap(grs_bitmap *bm, short x, short y, short w, short h, uint8_t *clut) {
  scale(bm, x, y, w, h, true, clut, false);
  return 0;
}
int temp_clut_scale_map(grs_bitmap *bm, short x, short y, short w, short h, uint8_t *clut) {
  return scale(bm, x, y, w, h, true, clut, true);
}
