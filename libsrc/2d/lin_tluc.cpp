// Linear maps of tluc8 textures.
#include "lin_tluc.h"

#include "fix.h"
#include "uvlin.h"

namespace {

// Maps tluc8 texels onto the canvas by two routes. The first addresses the texture by mask through
// the shared uv walker; the second is a loop of its own, instantiated for the eight combinations
// of its mode bits. An init that finds its bitmap usable fills a context and installs the loop and
// edge routines in the map state; otherwise it returns with none installed. The edge routines have
// to set the left and right records before a loop runs. Both loops pass the texels they draw to
// tluc_colour with the canvas pixel underneath, so what was drawn earlier affects the result.
inline uint8_t tluc_colour(uint8_t *const *list, uint8_t t, uint8_t old) {
  const uint8_t *table = list ? list[t] : nullptr;
  return table ? table[old] : t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Translucent mapper

void gri_tluc8_trans_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  const grs_bitmap &bm = ms->bm;
  // The mask must keep every read inside the bitmap.
  if (!bm.bits || bm.wlog > 16 || bm.hlog > 15 || bm.h <= 0 || (1 << bm.wlog) > bm.row ||
      (1 << bm.hlog) > bm.h)
    return;
  grs_uv_lin_ctx *c = gri_map_context_init<grs_uv_lin_ctx>(ms);
  c->tex = bm.bits;
  c->wlog = bm.wlog;
  c->step = 1u << bm.wlog;
  // With wlog 5 and hlog 4 the mask is 511; the limits checked above keep the sum at 31 or less,
  // so the shift is defined.
  c->mask = (1u << (bm.wlog + bm.hlog)) - 1;
  c->tluc = grd_tluc8_list;
  c->dst = grd_canvas->bm.bits;
  c->row = grd_canvas->bm.row;
  ms->loop = gri_tluc8_trans_lin_umap_loop;
  ms->left_edge = gri_tluc8_trans_lin_uvx_left_edge;
  ms->right_edge = gri_tluc8_trans_lin_uvx_right_edge;
}

void gri_tluc8_trans_lin_uvx_left_edge(grs_map_state *ms, grs_poly_vertex **e,
                                       grs_poly_vertex **s, int) {
  gri_uv_lin_edge<true, false>(ms, e, s);
}
void gri_tluc8_trans_lin_uvx_right_edge(grs_map_state *ms, grs_poly_vertex **e,
                                        grs_poly_vertex **s, int) {
  gri_uv_lin_edge<false, false>(ms, e, s);
}

int gri_tluc8_trans_lin_umap_loop(grs_map_state *ms) {
  grs_uv_lin_ctx *c = gri_uv_lin_ctx(ms);
  return gri_uv_lin_run<grs_wide_span::skipped, false>(ms, c, [ms, c](ptrdiff_t w) {
    const grs_uv_step su = gri_uv_span_step(ms->left.u, ms->right.u, w);
    const grs_uv_step sv = gri_uv_span_step(ms->left.v, ms->right.v, w);
    uint8_t *const *list = c->tluc;
    gri_uv_walk_masked(c, ms->left.u, ms->left.v, su, sv, c->dst + c->l.off, w,
                       [list](uint8_t *d, uint8_t t) {
                         if (t != 0) *d = tluc_colour(list, t, *d);
                       });
  });
}

// ---------------------------------------------------------------------------
// General loop

namespace {

void general_init(grs_map_state *ms, uint8_t mode) {
  const grs_bitmap &bm = ms->bm;
  if (!bm.bits || bm.w <= 0 || bm.h <= 0) return;
  if ((mode & GRT_TLUC_CLUT) && !ms->clut_table()) return;
  // Masking takes the texture rows to be exactly 2^wlog bytes apart: wlog 6 with row 64 qualifies,
  // while row 80 goes to the row table.
  const bool pow2 = bm.wlog <= 15 && bm.hlog <= 15 &&
                    bm.row == static_cast<uint16_t>(1u << bm.wlog) &&
                    static_cast<uint16_t>(bm.h) == static_cast<uint16_t>(1u << bm.hlog);
  int32_t *vtab = nullptr;
  if (!pow2) {
    vtab = gr_make_vtab(&ms->bm);
    if (!vtab) return;  // no row table, nothing drawn
    ms->vtab = vtab;
  } else {
    mode |= GRT_TLUC_POW2;
  }
  grs_tluc8_lin_ctx *c = gri_map_context_init<grs_tluc8_lin_ctx>(ms);
  c->row_bytes = grd_canvas->bm.row;
  // The row pointer starts at ms->row, which must therefore hold the first scanline when the init
  // runs.
  c->row = grd_canvas->bm.bits + static_cast<ptrdiff_t>(ms->row) * c->row_bytes;
  c->tex = bm.bits;
  c->wlog = bm.wlog;
  c->mask = pow2 ? (1u << (bm.wlog + bm.hlog)) - 1 : 0;
  c->vtab = vtab;
  c->tw = bm.w < bm.row ? bm.w : bm.row;
  c->th = bm.h;
  c->wrap_u = gri_is_pow2(c->tw);
  c->wrap_v = gri_is_pow2(c->th);
  c->mode = mode;
  c->clut = ms->clut_table();
  c->tluc = grd_tluc8_list;
  ms->v_mask = static_cast<int32_t>(c->mask);
  // The mode replaces hlog in the record, and bm refers to that same record, so the mask must have
  // been computed before this.
  ms->bm.hlog = mode;
  ms->loop = gri_tluc8_lin_umap_loop;
  ms->left_edge = ms->right_edge = gri_uvx_edge;
}

template <uint8_t Mode>
int general(grs_map_state *ms, grs_tluc8_lin_ctx *c) {
  do {
    // Both ends round up and the right one is excluded: sides at 2.25 and 5.0 give 3 and 5, a
    // width of 2, pixels 3 and 4.
    const fix xl = static_cast<fix>((static_cast<uint32_t>(ms->left.x) + 0xFFFFu) & 0xFFFF0000u);
    const fix xr = static_cast<fix>((static_cast<uint32_t>(ms->right.x) + 0xFFFFu) & 0xFFFF0000u);
    const int32_t width = fix_sub_wrap(xr, xl) >> 16;
    if (width < 0) return 1;
    if (width > 0) {
      const fix dx = fix_sub_wrap(ms->right.x, ms->left.x);
      const fix du = fix_div(fix_sub_wrap(ms->right.u, ms->left.u), dx);
      const fix dv = fix_div(fix_sub_wrap(ms->right.v, ms->left.v), dx);
      // q moves u and v from the side to the first pixel's column; it is 0.75 for a side at 2.25.
      const fix q = fix_sub_wrap(xl, ms->left.x);
      fix u = fix_add_wrap(ms->left.u, fix_mul(du, q));
      fix v = fix_add_wrap(ms->left.v, fix_mul(dv, q));
      uint8_t *p = c->row + (xl >> 16);
      for (uint8_t *const e = p + width; p < e; p++) {
        uint8_t t;
        if constexpr ((Mode & GRT_TLUC_POW2) != 0) {
          t = c->tex[(static_cast<uint32_t>(u >> 16) + (static_cast<uint32_t>(v >> 16) << c->wlog)) &
                     c->mask];
        } else {
          t = c->tex[c->vtab[gri_uv_fit(v >> 16, c->th, c->wrap_v)] +
                     gri_uv_fit(u >> 16, c->tw, c->wrap_u)];
        }
        // u and v step before the transparency test, as its continue would otherwise leave them on
        // the same texel.
        u = fix_add_wrap(u, du);
        v = fix_add_wrap(v, dv);
        // Transparency is judged on the raw texel, and the clut is applied after blending, to the
        // colour tluc_colour returns.
        if ((Mode & GRT_TLUC_TRANS) != 0 && t == 0) continue;
        uint8_t out = tluc_colour(c->tluc, t, *p);
        if constexpr ((Mode & GRT_TLUC_CLUT) != 0) out = c->clut[out];
        *p = out;
      }
    }
    ms->left.x = fix_add_wrap(ms->left.x, ms->left.dx);
    ms->right.x = fix_add_wrap(ms->right.x, ms->right.dx);
    ms->left.u = fix_add_wrap(ms->left.u, ms->left.du);
    ms->right.u = fix_add_wrap(ms->right.u, ms->right.du);
    ms->left.v = fix_add_wrap(ms->left.v, ms->left.dv);
    ms->right.v = fix_add_wrap(ms->right.v, ms->right.dv);
    c->row += c->row_bytes;
  } while (--ms->count > 0);
  return 0;
}

}  // namespace

void gri_tluc8_opaque_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  general_init(ms, 0);
}
void gri_tluc8_opaque_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  general_init(ms, GRT_TLUC_CLUT);
}
void gri_tluc8_trans_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  general_init(ms, GRT_TLUC_CLUT | GRT_TLUC_TRANS);
}

// Mode 5, for example, is clut plus transparent over the row table. Choosing the instance once per
// call keeps the choice of addressing and clut out of the pixel loop.
int gri_tluc8_lin_umap_loop(grs_map_state *ms) {
  grs_tluc8_lin_ctx *c = gri_map_context<grs_tluc8_lin_ctx>(ms);
  switch (c->mode & 7) {
    case 0: return general<0>(ms, c);
    case 1: return general<1>(ms, c);
    case 2: return general<2>(ms, c);
    case 3: return general<3>(ms, c);
    case 4: return general<4>(ms, c);
    case 5: return general<5>(ms, c);
    case 6: return general<6>(ms, c);
    default: return general<7>(ms, c);
  }
}
