// Opaque true-linear mappers.  The four members share one loop, edge
// routine and init, specialised by member so that no pixel asks which
// member it belongs to.
#include "lin_opaque.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fix.h"
#include "spanwalk.h"

// Draws textured polygons whose u and v gradients are constant. The init template checks its
// inputs, lets install put the member's edge routines and loop into a map state, stores the
// gradients in the context and passes the polygon to gri_lin_shell. Each edge routine rounds its
// side to pixels through gri_lin_edge_setup, and the left one also sets u and v for the first
// span. The loop needs both sides set, since a span's width is the difference of their offsets.
grs_lin_edge_start gri_lin_edge_setup(grs_lin_edge *e, grs_map_edge *shell_side,
                                      const grs_poly_vertex *a, const grs_poly_vertex *b,
                                      int32_t row) {
  shell_side->end = gri_ceil(b->y);
  const fix dy = fix_sub_wrap(b->y, a->y), dx = fix_sub_wrap(b->x, a->x);
  const fix step = gri_lin_x_step(dx, dy);
  const int32_t y0 = gri_ceil(a->y);
  const fix p = gri_prestep(a->y);
  // Adding 0xFFFF before the shift rounds x up: 2.25 (0x24000) becomes 0x33FFF, column 3 with
  // fraction 0x3FFF, while an exact 3.0 stays column 3 with fraction 0xFFFF.
  const fix c = fix_add_wrap(fix_add_wrap(a->x, fix_mul(step, p)), 0xFFFF);
  const int32_t col = c >> 16;
  e->off = static_cast<ptrdiff_t>(y0) * row + col;
  e->frac = static_cast<uint16_t>(c);
  // The shift floors and the fraction is then never negative, so a step of -0.25 is stored as -1
  // and 0xC000, and a carry can only add one column.
  e->step_int = step >> 16;
  e->step_frac = static_cast<uint16_t>(step);
  return {p, dy, y0, col};
}

namespace {

enum class member { plain, clut, lit, dither };

constexpr bool lit(member m) { return m == member::lit || m == member::dither; }

inline grs_true_lin_ctx *ctx(grs_map_state *ms) { return gri_map_context<grs_true_lin_ctx>(ms); }

inline fix times(fix a, int32_t k) {
  return static_cast<fix>(static_cast<uint32_t>(a) * static_cast<uint32_t>(k));
}

template <member M, bool Left>
void edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int) {
  grs_true_lin_ctx *c = ctx(ms);
  const grs_poly_vertex *a = *start, *b = *end;
  grs_lin_edge &e = Left ? c->l : c->r;
  const grs_lin_edge_start s = gri_lin_edge_setup(&e, Left ? &ms->left : &ms->right, a, b, c->row);
  if constexpr (Left) {
    // The triangle's plane at the span's first pixel.
    const fix dxp = fix_sub_wrap(fix_from_int(s.col), a->x);
    // The plane is evaluated at the rounded column, not at the vertex: with a->x 2.25 and column
    // 3, dxp is 0.75; s.p covers the distance down to the first scanline.
    c->u = fix_add_wrap(fix_add_wrap(a->u, fix_mul(c->dudx, dxp)), fix_mul(c->dudy, s.p));
    c->v = fix_add_wrap(fix_add_wrap(a->v, fix_mul(c->dvdx, dxp)), fix_mul(c->dvdy, s.p));
    // One row down, the first pixel moves step_int columns, so u changes by that many dudx plus
    // one dudy; the extra column of a carry is added in the loop.
    c->su = fix_add_wrap(times(c->dudx, e.step_int), c->dudy);
    c->sv = fix_add_wrap(times(c->dvdx, e.step_int), c->dvdy);
    if constexpr (M == member::dither) c->phase = static_cast<uint32_t>(s.y0) & 1;
  }
  if constexpr (lit(M)) {
    e.di = fix_div(fix_sub_wrap(b->i, a->i), s.dy);
    e.i = fix_add_wrap(a->i, fix_mul(e.di, s.p));
  }
}

// The cast turns a negative width into a huge one, so a single test keeps lit widths within 0 to
// 1023, the range in which the writer indexes inverse_table.
inline bool bad_width(member m, ptrdiff_t width) {
  return lit(m) ? static_cast<size_t>(width) >= 1024 : width < 0;
}

// What pixel k of a span writes, with the level row already stepped.
template <member M>
struct writer {
  // Held here, not read through c: a byte store could be to anywhere.
  uint8_t *p;
  const uint8_t *clut, *ltab;
  [[maybe_unused]] int64_t level, dlevel;
  [[maybe_unused]] uint32_t phase;

  writer(const grs_true_lin_ctx *c, uint8_t *dst, ptrdiff_t width)
      : p(dst), clut(c->clut), ltab(c->ltab) {
    level = dlevel = 0;
    phase = 0;
    if constexpr (lit(M)) {
      const int64_t di = fix_sub_wrap(c->r.i, c->l.i);
      // level has 32 fraction bits, so a left intensity of 5.0 (0x50000) becomes 5 << 32 and
      // operator() gets the row back with >> 32.
      dlevel = di * inverse_table[width];
      level = static_cast<int64_t>(c->l.i) * 65536;
    }
    // Neighbouring bytes differ in parity, so phases alternate along the span; the loop flips
    // c->phase per row, which with an even row size gives a checkerboard.
    if constexpr (M == member::dither)
      phase = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) + c->phase) & 1);
  }
  // Lit and dithered members advance level and phase by call and not by k, so the walkers must
  // call this once per pixel, from left to right.
  void operator()(ptrdiff_t k, uint8_t t) {
    if constexpr (M == member::plain) {
      p[k] = t;
    } else if constexpr (M == member::clut) {
      p[k] = clut[t];
    } else {
      // The step comes before the lookup: from a left level of 4.0 with a step of 1.0 the first
      // pixel uses 5.
      level += dlevel;
      int32_t r = static_cast<int32_t>(level >> 32);
      if constexpr (M == member::dither) {
        // 64 levels, the second phase in the rows after them.
        r = (r & 63) + static_cast<int32_t>(64 * phase);
        phase ^= 1;
      }
      p[k] = ltab[gri_ltab_row(r) * 256 + t];
    }
  }
};

template <member M>
void span(const grs_true_lin_ctx *c, ptrdiff_t width) {
  uint8_t *const p = c->dst + c->l.off;
  writer<M> put(c, p, width);
  const int64_t most = std::max(std::abs(static_cast<int64_t>(c->dudx)),
                                std::abs(static_cast<int64_t>(c->dvdx)));
  if (gri_walk_fits(most, width)) {
    gri_walk_linear(c->tex, gri_walk_base(c->u, c->v, c->wlog), c->wlog, c->mask, c->u, c->v,
                    c->dudx, c->dvdx, width, put);
    return;
  }
  // Step by step: the index and two 16-bit fractions.
  uint32_t idx = gri_walk_base(c->u, c->v, c->wlog);
  uint32_t fu = static_cast<uint16_t>(c->u), fv = static_cast<uint16_t>(c->v);
  const uint32_t du = c->du_frac, dv = c->dv_frac, s0 = c->s0, s1 = c->s1, mask = c->mask;
  for (ptrdiff_t k = 0; k < width; k++) {
    put(k, c->tex[idx & mask]);
    // Bit 16 of a fraction sum is its carry: 0xC000 + 0x8000 gives 0x14000, one texel further in u
    // with 0x4000 left. A carry in v picks s1, one texture row more.
    fu += du;
    fv += dv;
    idx += (fu >> 16) + ((fv >> 16) ? s1 : s0);
    fu &= 0xFFFF;
    fv &= 0xFFFF;
  }
}

// Draws count scanlines and returns 0, or returns 1 as soon as a width is bad. The next row's
// width is tested before count is lowered, so sides that cross right below the last scanline also
// give 1.
template <member M>
int loop(grs_map_state *ms) {
  grs_true_lin_ctx *c = ctx(ms);
  ptrdiff_t width = c->r.off - c->l.off;
  if (bad_width(M, width)) return 1;
  for (;;) {
    if (width > 0) span<M>(c, width);
    const int carry = gri_lin_edge_step(&c->l, c->row);
    gri_lin_edge_step(&c->r, c->row);
    if constexpr (M == member::dither) c->phase ^= 1;
    width = c->r.off - c->l.off;
    if (bad_width(M, width)) return 1;
    c->u = fix_add_wrap(c->u, c->su);
    c->v = fix_add_wrap(c->v, c->sv);
    if (carry) {
      c->u = fix_add_wrap(c->u, c->dudx);
      c->v = fix_add_wrap(c->v, c->dvdx);
    }
    if constexpr (lit(M)) {
      c->l.i = fix_add_wrap(c->l.i, c->l.di);
      c->r.i = fix_add_wrap(c->r.i, c->r.di);
    }
    if (--ms->count <= 0) return 0;
  }
}

template <member M>
void install(grs_map_state *ms) {
  if constexpr (M == member::plain) {
    ms->loop = gri_opaque_true_lin_umap_loop;
    ms->left_edge = gri_opaque_true_lin_left_edge;
    ms->right_edge = gri_opaque_true_lin_right_edge;
  } else if constexpr (M == member::clut) {
    ms->loop = gri_opaque_clut_true_lin_umap_loop;
    ms->left_edge = gri_opaque_clut_true_lin_left_edge;
    ms->right_edge = gri_opaque_clut_true_lin_right_edge;
  } else if constexpr (M == member::lit) {
    ms->loop = gri_opaque_lit_true_lin_umap_loop;
    ms->left_edge = gri_opaque_lit_true_lin_left_edge;
    ms->right_edge = gri_opaque_lit_true_lin_right_edge;
  } else {
    ms->loop = gri_opaque_dither_true_lin_umap_loop;
    ms->left_edge = gri_opaque_dither_true_lin_left_edge;
    ms->right_edge = gri_opaque_dither_true_lin_right_edge;
  }
}

template <member M>
void init(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  if (!bm || !bm->bits || !grd_canvas || n < 3) return;
  const uint8_t *ltab = grd_screen ? grd_screen->ltab : nullptr;
  if (M == member::clut && !clut) return;
  if (lit(M) && !ltab) return;
  const uint32_t logs = static_cast<uint32_t>(bm->wlog) + bm->hlog;
  if (logs >= 32) return;

  grs_map_state ms;
  memset(static_cast<void *>(&ms), 0, sizeof ms);
  grs_true_lin_ctx *c = gri_map_context_init<grs_true_lin_ctx>(&ms);
  install<M>(&ms);
  c->tex = bm->bits;
  c->wlog = bm->wlog;
  c->mask = (1u << logs) - 1;
  c->dst = grd_canvas->bm.bits;
  c->row = grd_canvas->bm.row;
  c->clut = clut;
  c->ltab = ltab;

  // gr_calc_uv_deltas leaves the gradients in the side records: per column in left, per row in
  // right.
  gr_calc_uv_deltas(&ms, vpl);
  c->dudx = ms.left.du;
  c->dvdx = ms.left.dv;
  c->dudy = ms.right.du;
  c->dvdy = ms.right.dv;
  c->du_frac = static_cast<uint16_t>(c->dudx);
  c->dv_frac = static_cast<uint16_t>(c->dvdx);
  // With wlog 6, dudx 1.5 and dvdx -0.25 the whole parts are 1 and -1, so s0 is 1 - 64 = -63 and
  // s1 is 1; dv_frac 0xC000 then carries on three pixels of four.
  c->s0 = static_cast<uint32_t>(c->dudx >> 16) + (static_cast<uint32_t>(c->dvdx >> 16) << c->wlog);
  c->s1 = c->s0 + (1u << c->wlog);
  gri_lin_shell(&ms, lit(M) ? 3 : n, vpl);
}

}  // namespace

void gri_opaque_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut) {
  init<member::plain>(bm, n, vpl, clut);
}
void gri_opaque_clut_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                        uint8_t *clut) {
  init<member::clut>(bm, n, vpl, clut);
}
void gri_opaque_lit_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                       uint8_t *clut) {
  init<member::lit>(bm, n, vpl, clut);
}
void gri_opaque_dither_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                          uint8_t *clut) {
  init<member::dither>(bm, n, vpl, clut);
}

#define GRI_TRUE_LIN_ROUTINES(name, m)                                                          \
  void gri_opaque##name##true_lin_left_edge(grs_map_state *ms, grs_poly_vertex **e,           \
                                            grs_poly_vertex **s, int side) {                  \
    edge<m, true>(ms, e, s, side);                                                            \
  }                                                                                           \
  void gri_opaque##name##true_lin_right_edge(grs_map_state *ms, grs_poly_vertex **e,          \
                                             grs_poly_vertex **s, int side) {                 \
    edge<m, false>(ms, e, s, side);                                                           \
  }                                                                                           \
  int gri_opaque##name##true_lin_umap_loop(grs_map_state *ms) { return loop<m>(ms); }

GRI_TRUE_LIN_ROUTINES(_, member::plain)
GRI_TRUE_LIN_ROUTINES(_clut_, member::clut)
GRI_TRUE_LIN_ROUTINES(_lit_, member::lit)
GRI_TRUE_LIN_ROUTINES(_dither_, member::dither)
