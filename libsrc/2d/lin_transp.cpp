// Transparent linear mappers.  Each loop serves its members through one
// template per member, chosen once per band; a texel 0 leaves the canvas
// as it was (the opaque clut member excepted).
#include "lin_transp.h"

#include "rsd8.h"
#include "scale.h"
#include "uvlin.h"

namespace {

// Each enumerator stands for a way of fetching and writing texels, and run is instantiated once
// for each. The inits check the bitmap, let start fill the shared context and install one of three
// loops with its edge routines; when a check fails they return before installing. plain and solid
// share a loop, as do clut, np2_solid and opaque_clut, so the member stored in the context tells
// the loop which instance to run. The edge routines must have filled left and right before that,
// because run derives the steps of each span from them.
enum member : uint8_t { plain, solid, lit, clut, np2_solid, opaque_clut };

// The written value may borrow the low byte of an accumulator in the
// fastest form of these loops, so that fraction keeps only 24 bits; the
// pixels depend on it.
constexpr uint32_t KEPT_FRAC = 0xFFFFFF00u;

// The opaque_clut branch comes before the zero test so that texel 0 is written as clut[0]. lit has
// no branch, as run writes lit pixels itself.
template <member M>
inline void put(const grs_uv_lin_ctx *c, uint8_t *p, uint8_t t) {
  if constexpr (M == opaque_clut) {
    *p = c->clut[t];
  } else {
    if (t == 0) return;
    if constexpr (M == plain) *p = t;
    else if constexpr (M == solid || M == np2_solid) *p = c->colour;
    else if constexpr (M == clut) *p = c->clut[t];
  }
}

template <member M>
int run(grs_map_state *ms, grs_uv_lin_ctx *c) {
  return gri_uv_lin_run<grs_wide_span::stops, M == lit>(ms, c, [ms, c](ptrdiff_t w) {
    grs_uv_step su = gri_uv_span_step(ms->left.u, ms->right.u, w);
    grs_uv_step sv = gri_uv_span_step(ms->left.v, ms->right.v, w);
    uint8_t *const p = c->dst + c->l.off;
    if constexpr (M == lit) {
      sv.frac &= KEPT_FRAC;
      const grs_uv_step si = gri_uv_span_step(ms->left.i, ms->right.i, w);
      const uint8_t dlev = static_cast<uint8_t>(si.whole);
      uint8_t lev = static_cast<uint8_t>(ms->left.i >> 16);
      // The 16-bit fraction moves to the top of 32 bits, so an overflow of the sum is the carry:
      // 3.5 starts as lev 3 and fr 0x80000000, and a step of 0.5 wraps fr to 0 and makes lev 4.
      uint32_t fr = static_cast<uint32_t>(ms->left.i & 0xFFFF) << 16;
      const uint8_t *const ltab = c->ltab;
      gri_uv_walk_masked(c, ms->left.u, ms->left.v, su, sv, p, w, [&](uint8_t *d, uint8_t t) {
        if (t != 0) *d = ltab[gri_ltab_row(lev) * 256 + t];
        // The level advances for transparent texels too, or later pixels would lag behind; lev
        // wraps at 8 bits, so a whole step of -1 is added as 255.
        const uint32_t n = fr + si.frac;
        lev = static_cast<uint8_t>(lev + dlev + (n < fr ? 1 : 0));
        fr = n;
      });
    } else {
      su.frac &= KEPT_FRAC;
      const auto w_put = [c](uint8_t *d, uint8_t t) { put<M>(c, d, t); };
      // The walker has to match the init: p2_init sets the mask for these two, while rows_init
      // sets the row table for the rest.
      if constexpr (M == plain || M == solid)
        gri_uv_walk_masked(c, ms->left.u, ms->left.v, su, sv, p, w, w_put);
      else
        gri_uv_walk_rows(c, ms->left.u, ms->left.v, su, sv, p, w, w_put);
    }
  });
}

// The constants every member takes from the record and the canvas.
grs_uv_lin_ctx *start(grs_map_state *ms, member m) {
  grs_uv_lin_ctx *c = gri_map_context_init<grs_uv_lin_ctx>(ms);
  c->tex = ms->bm.bits;
  c->dst = grd_canvas->bm.bits;
  c->row = grd_canvas->bm.row;
  c->wlog = ms->bm.wlog;
  // rows_init does not limit wlog, so & 31 keeps the shift defined; it then replaces step with the
  // real row size.
  c->step = 1u << (c->wlog & 31);
  c->member = m;
  return c;
}

// The masks must keep every read inside the bitmap: its rows hold at least
// 2^wlog bytes and it has at least 2^hlog of them.
bool masked_header_fits(const grs_bitmap &bm) {
  return bm.bits && bm.wlog <= 16 && bm.hlog <= 15 && bm.h > 0 && (1 << bm.wlog) <= bm.row &&
         (1 << bm.hlog) <= bm.h;
}

void install_p2(grs_map_state *ms) {
  ms->loop = gri_trans_lin_umap_loop;
  ms->left_edge = gri_trans_lin_uvx_left_edge;
  ms->right_edge = gri_trans_lin_uvx_right_edge;
}

void p2_init(grs_map_state *ms, member m) {
  if (!masked_header_fits(ms->bm)) return;
  grs_uv_lin_ctx *c = start(ms, m);
  c->mask = (1u << (ms->bm.wlog + ms->bm.hlog)) - 1;
  c->colour = static_cast<uint8_t>(ms->clut);
  install_p2(ms);
}

void rows_init(grs_map_state *ms, member m) {
  const grs_bitmap &bm = ms->bm;
  if (!bm.bits || bm.w <= 0 || bm.h <= 0) return;
  if (m != np2_solid && !ms->clut_table()) return;
  int32_t *vtab = gr_make_vtab(&ms->bm);
  if (!vtab) return;  // no row table, nothing drawn
  ms->vtab = vtab;
  grs_uv_lin_ctx *c = start(ms, m);
  c->step = bm.row;
  c->vtab = vtab;
  c->tw = bm.w < bm.row ? bm.w : bm.row;
  c->th = bm.h;
  c->wrap_u = gri_is_pow2(c->tw);
  c->wrap_v = gri_is_pow2(c->th);
  // ms->clut serves two purposes: its low byte is the colour of the solid member, while the clut
  // members read a table through clut_table().
  c->colour = static_cast<uint8_t>(ms->clut);
  c->clut = m == np2_solid ? nullptr : ms->clut_table();
  ms->loop = gri_trans_clut_lin_umap_loop;
  ms->left_edge = gri_trans_clut_lin_uvx_left_edge;
  ms->right_edge = gri_trans_clut_lin_uvx_right_edge;
}

}  // namespace

void gri_trans_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) { p2_init(ms, plain); }

void gri_trans_solid_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl) {
  const grs_bitmap &bm = ms->bm;
  const uint16_t w = static_cast<uint16_t>(1u << (bm.wlog & 15)),
                 h = static_cast<uint16_t>(1u << (bm.hlog & 15));
  // p2_init would accept longer rows, but solid is masked only when the sizes match exactly; with
  // wlog 6, row 64 passes and row 72 goes to the row table.
  if (bm.wlog > 15 || bm.hlog > 15 || bm.row != w || static_cast<uint16_t>(bm.h) != h) {
    gri_trans_np2_solid_lin_umap_init(ms, vpl);
    return;
  }
  p2_init(ms, solid);
}

void gri_trans_lit_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  const grs_bitmap &bm = ms->bm;
  const uint8_t *ltab = grd_screen ? grd_screen->ltab : nullptr;
  // (h << wlog) - 1 stays inside when the rows hold 2^wlog bytes.
  if (!ltab || !bm.bits || bm.h <= 0 || bm.wlog > 16 || (1 << bm.wlog) > bm.row) return;
  grs_uv_lin_ctx *c = start(ms, lit);
  c->mask = (static_cast<uint32_t>(bm.h) << bm.wlog) - 1;
  c->ltab = ltab;
  ms->loop = gri_trans_lit_lin_umap_loop;
  ms->left_edge = gri_trans_lit_lin_uvix_left_edge;
  ms->right_edge = gri_trans_lit_lin_uvix_right_edge;
}

void gri_trans_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) { rows_init(ms, clut); }
void gri_trans_np2_solid_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  rows_init(ms, np2_solid);
}
void gri_opaque_np2_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  rows_init(ms, opaque_clut);
}

void gri_trans_blend_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl) {
  if (!grd_unpack_buf) return;
  grs_bitmap &bm = ms->bm;
  if (!bm.bits || bm.w <= 0 || bm.h <= 0) return;
  uint8_t *copy = grd_unpack_buf;
  // A source already in the unpack buffer is followed by its copy, so doubling does not overwrite
  // what it reads: 32 rows of 64 bytes put the copy at offset 2048.
  if (bm.bits == grd_unpack_buf) copy += static_cast<ptrdiff_t>(bm.h) * bm.row;
  grs_bitmap dst = bm;
  dst.bits = copy;
  dst.w = static_cast<int16_t>(2 * bm.w);
  dst.h = static_cast<int16_t>(2 * bm.h);
  dst.row = static_cast<uint16_t>(2 * bm.w);
  flat8_flat8_smooth_hv_double_ubitmap(&bm, &dst);
  bm.bits = dst.bits;
  bm.w = dst.w;
  bm.h = dst.h;
  bm.row = dst.row;
  // count holds a function-table index at this point, not a number of scanlines.
  ms->count = GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_CLUT_LIN + 1;  // 164
  gr_function_map_init(grd_function_table, ms->count)(ms, vpl);
}

// The second argument must agree with the M == lit flag that run passes to gri_uv_lin_run, as the
// lit loop reads intensity from the side records.
#define GRI_TRANS_EDGES(name, lit)                                                           \
  void gri_trans_##name##_left_edge(grs_map_state *ms, grs_poly_vertex **e,                \
                                    grs_poly_vertex **s, int) {                            \
    gri_uv_lin_edge<true, lit>(ms, e, s);                                                  \
  }                                                                                        \
  void gri_trans_##name##_right_edge(grs_map_state *ms, grs_poly_vertex **e,               \
                                     grs_poly_vertex **s, int) {                           \
    gri_uv_lin_edge<false, lit>(ms, e, s);                                                 \
  }

GRI_TRANS_EDGES(lin_uvx, false)
GRI_TRANS_EDGES(lit_lin_uvix, true)
GRI_TRANS_EDGES(clut_lin_uvx, false)

int gri_trans_lin_umap_loop(grs_map_state *ms) {
  grs_uv_lin_ctx *c = gri_uv_lin_ctx(ms);
  return c->member == solid ? run<solid>(ms, c) : run<plain>(ms, c);
}

int gri_trans_lit_lin_umap_loop(grs_map_state *ms) { return run<lit>(ms, gri_uv_lin_ctx(ms)); }

int gri_trans_clut_lin_umap_loop(grs_map_state *ms) {
  grs_uv_lin_ctx *c = gri_uv_lin_ctx(ms);
  switch (c->member) {
    case np2_solid:
      return run<np2_solid>(ms, c);
    case opaque_clut:
      return run<opaque_clut>(ms, c);
    default:
      return run<clut>(ms, c);
  }
}
