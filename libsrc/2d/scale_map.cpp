// Scale maps.  Rows and columns take the nearest lower texel; a texel
// position outside the bitmap is clamped to its edge, so a request that
// runs past the far edge by rounding, or a mirrored one, never reads
// beyond the bitmap.
#include "scale_map.h"

#include "fix.h"
#include "poly.h"

namespace {

// What happens to each texel. Being a template argument, it is settled when the loop is compiled
// and costs no test per pixel.
enum body : uint8_t { opaque, trans, clut, trans_clut, trans_solid };

template <body B>
inline void put(const grs_scale_ctx *c, uint8_t *p, uint8_t s) {
  if constexpr (B == opaque) {
    *p = s;
  } else if constexpr (B == clut) {
    *p = c->clut[s];
  } else {
    // Transparency is judged on the texel itself, before the clut, so a colour that the clut turns
    // into 0 is still written.
    if (s == 0) return;
    if constexpr (B == trans) *p = s;
    else if constexpr (B == trans_clut) *p = c->clut[s];
    else *p = c->colour;
  }
}

// Needs n of at least 1; draw returns early on an empty bitmap.
inline int32_t clamp(int64_t x, int32_t n) { return x < 0 ? 0 : x >= n ? n - 1 : static_cast<int32_t>(x); }

template <body B>
int draw(grs_map_state *ms, const grs_scale_ctx *c) {
  // Covers pixels from ceil(left) up to but not including ceil(right): 2.25 to 5.0 draws 3 and 4,
  // so spans that share an edge never overlap.
  const int32_t xl = gri_ceil(ms->left.x), xr = gri_ceil(ms->right.x);
  const int32_t width = xr - xl;
  if (width <= 0 || ms->count <= 0) return 0;
  // The u range is widened by 1/65536 away from zero before the division.
  fix d = fix_sub_wrap(ms->right.u, ms->left.u);
  if (d > 0) d = fix_add_wrap(d, 1);
  else if (d < 0) d = fix_sub_wrap(d, 1);
  const fix du = fix_div(d, fix_sub_wrap(ms->right.x, ms->left.x));
  // Moves u from the exact left edge to the first whole pixel: with left.x = 2.25, by 0.75 of a
  // step.
  const fix u0 = fix_add_wrap(ms->left.u, fix_mul(du, fix_sub_wrap(fix_from_int(xl), ms->left.x)));
  const uint8_t *const tex = ms->bm.bits;
  const int32_t tw = ms->bm.w < ms->bm.row ? ms->bm.w : ms->bm.row, th = ms->bm.h, trow = ms->bm.row;
  if (tw <= 0 || th <= 0) return 0;
  // The columns read: the same on every row.
  const int64_t c0 = u0 >> 16, c1 = static_cast<int64_t>(u0) + static_cast<int64_t>(width - 1) * du;
  // u changes linearly, so if the first and last columns are inside, all between them are, and the
  // loop can go without clamping.
  const bool inside = c0 >= 0 && c0 < tw && (c1 >> 16) >= 0 && (c1 >> 16) < tw;
  const uint32_t fu0 = static_cast<uint16_t>(u0), dfrac = static_cast<uint16_t>(du);
  const int32_t dint = du >> 16;
  uint8_t *dst = c->row + xl;
  fix v = ms->left.v;
  for (int32_t j = ms->count; j > 0; j--, dst += c->row_bytes, v = fix_add_wrap(v, ms->left.dv)) {
    const uint8_t *src = tex + static_cast<ptrdiff_t>(clamp(v >> 16, th)) * trow;
    if (inside) {
      const uint8_t *s = src + c0;
      uint32_t f = fu0;
      for (int32_t k = 0; k < width; k++) {
        put<B>(c, dst + k, *s);
        // The fraction is kept apart and its carry added to the whole step. This serves mirrored
        // maps too: du = -0.25 splits into -1 and 0.75, so from 3.5 the next position is 3.25.
        f += dfrac;
        s += dint + static_cast<int32_t>(f >> 16);
        f &= 0xFFFF;
      }
    } else {
      int64_t u = u0;
      for (int32_t k = 0; k < width; k++, u += du) put<B>(c, dst + k, src[clamp(u >> 16, tw)]);
    }
  }
  return 0;
}

// Without texels, or without a clut for a body that needs one, it returns before setting the edges
// and loop.
void init(grs_map_state *ms, body b) {
  if (!ms->bm.bits) return;
  if ((b == clut || b == trans_clut) && !ms->clut_table()) return;
  grs_scale_ctx *c = gri_map_context_init<grs_scale_ctx>(ms);
  c->row_bytes = grd_canvas->bm.row;
  c->row = grd_canvas->bm.bits + static_cast<ptrdiff_t>(ms->row) * c->row_bytes;
  c->body = b;
  // ms->clut doubles as the fill colour for the solid body; its low byte is used.
  c->colour = static_cast<uint8_t>(ms->clut);
  c->clut = ms->clut_table();
  ms->left_edge = gri_scale_edge;
  ms->right_edge = gri_null_map_edge;
  ms->loop = gri_scale_umap_loop;
}

}  // namespace

void gri_opaque_scale_umap_init(grs_map_state *ms, grs_poly_vertex **) { init(ms, opaque); }
void gri_trans_scale_umap_init(grs_map_state *ms, grs_poly_vertex **) { init(ms, trans); }
void gri_opaque_clut_scale_umap_init(grs_map_state *ms, grs_poly_vertex **) { init(ms, clut); }
void gri_trans_clut_scale_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  init(ms, trans_clut);
}
void gri_trans_solid_scale_umap_init(grs_map_state *ms, grs_poly_vertex **) {
  init(ms, trans_solid);
}

void gri_opaque_solid_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl) {
  gri_solid_poly_init(ms, vpl);
  // Set after the solid set-up so that these edge routines are the ones that stay.
  ms->left_edge = gri_scale_edge;
  ms->right_edge = gri_null_map_edge;
}

// Draws all ms->count rows in one call, choosing the body once from the context that init filled.
int gri_scale_umap_loop(grs_map_state *ms) {
  const grs_scale_ctx *c = gri_map_context<grs_scale_ctx>(ms);
  switch (c->body) {
    case trans: return draw<trans>(ms, c);
    case clut: return draw<clut>(ms, c);
    case trans_clut: return draw<trans_clut>(ms, c);
    case trans_solid: return draw<trans_solid>(ms, c);
    default: return draw<opaque>(ms, c);
  }
}
