// The sun's scaled-bitmap routines: drawn behind the translucent colours
// already on the canvas, or measured for how much of it is still seen.
#include "fix.h"
#include "raster.h"
#include "tmap.h"

namespace {

// Occlusion counters of the current measure.
int32_t occ_texels, occ_matches;

// Texel coordinates are kept inside the texture; in range they already are.
inline int32_t inside(int32_t c, int32_t size) { return c < 0 ? 0 : c >= size ? size - 1 : c; }

// Occlusion counts texels, the other form draws them. The area is an upright rectangle, so the
// span and the u steps are worked out once and only v changes from line to line. Returns 1 for an
// empty span, else 0.
template <bool Occlusion>
int scale_loop(grs_map_state *ms) {
  const int32_t x0 = gri_ceil16(ms->left.x), x1 = gri_ceil16(ms->right.x);
  if (x1 <= x0) return 1;
  const fix du = fix_div(fix_sub_wrap(ms->right.u, ms->left.u),
                         fix_sub_wrap(ms->right.x, ms->left.x));
  const fix u0 = fix_add_wrap(ms->left.u, fix_mul(du, gri_prestep(ms->left.x)));
  const grs_bitmap &bm = ms->bm;
  const grs_bitmap &c = grd_canvas->bm;
  // The smaller of width and row, so a column never reaches into the next texture line.
  const int32_t tw = bm.w < bm.row ? bm.w : bm.row;
  for (int32_t j = 0; j < ms->count; j++) {
    const uint8_t *src = bm.bits + static_cast<ptrdiff_t>(inside(ms->left.v >> 16, bm.h)) * bm.row;
    uint8_t *dst = c.bits + static_cast<ptrdiff_t>(ms->row + j) * static_cast<uint16_t>(c.row);
    fix u = u0;
    for (int32_t x = x0; x < x1; x++, u = fix_add_wrap(u, du)) {
      const uint8_t t = src[inside(u >> 16, tw)];
      // Texel 0 is transparent: it is neither drawn nor counted.
      if (!t) continue;
      if constexpr (Occlusion) {
        occ_texels++;
        if (dst[x] == t) occ_matches++;
      } else {
        // The canvas pixel picks the table and the texel the entry, which puts the canvas colour
        // in front. Where it has no table, the texel replaces it.
        const uint8_t *table = grd_tluc8_list ? grd_tluc8_list[dst[x]] : nullptr;
        dst[x] = table ? table[t] : t;
      }
    }
    ms->left.v = fix_add_wrap(ms->left.v, ms->left.dv);
  }
  ms->row += ms->count;
  return 0;
}

void scale_shell(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grt_map_loop loop) {
  if (!grd_canvas || !bm || !bm->bits || n < 2) return;
  grs_map_state ms{};
  ms.bm = *bm;
  ms.row = gri_ceil(vpl[0]->y);
  ms.loop = loop;
  ms.left_edge = gri_scale_edge;
  ms.right_edge = gri_null_map_edge;
  gri_lin_shell(&ms, n, vpl);
}

// The rectangle's two corners, clipped to the canvas.
int corners(grs_bitmap *bm, short x, short y, short w, short h, grs_poly_vertex *a,
            grs_poly_vertex *b) {
  // Shifted as unsigned so that negative coordinates work: -1 becomes 0xFFFF0000, which is -1.0.
  auto f = [](int v) { return static_cast<fix>(static_cast<uint32_t>(static_cast<int16_t>(v)) << 16); };
  *a = grs_poly_vertex{f(x), f(y), 0, 0, 0, 0};
  *b = grs_poly_vertex{fix_add_wrap(f(x), f(w)), fix_add_wrap(f(y), f(h)), f(bm->w), f(bm->h), 0,
                       0};
  return gri_scale_clip(a, b);
}

}  // namespace

int gri_scale_check_occlusion_loop(grs_map_state *ms) { return scale_loop<true>(ms); }
int gri_inv_tluc8_scale_umap_loop(grs_map_state *ms) { return scale_loop<false>(ms); }

fix gri_scale_check_occlusion(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // The loop adds to these file-wide counters, so each measure starts from zero and two must not
  // overlap.
  occ_texels = occ_matches = 0;
  scale_shell(bm, n, vpl, gri_scale_check_occlusion_loop);
  // Dividing two plain counts gives a fixed-point fraction: 30 matches in 120 texels is 0x4000, or
  // 0.25.
  return fix_div(occ_matches, occ_texels);
}

void gri_inv_tluc8_scale_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  scale_shell(bm, n, vpl, gri_inv_tluc8_scale_umap_loop);
}

fix gr_scale_check_occlusion(grs_bitmap *bm, short x, short y, short w, short h) {
  if (!grd_canvas || !bm) return 0;
  grs_poly_vertex a, b;
  if (corners(bm, x, y, w, h, &a, &b) == 0x10) return 0;
  // The corner at (x, y) comes first, because the shell takes its starting row from vertex 0.
  grs_poly_vertex *l[2] = {&a, &b};
  return gri_scale_check_occlusion(bm, 2, l);
}

int gr_inv_tluc8_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  if (!grd_canvas || !bm) return 0x10;
  grs_poly_vertex a, b;
  const int code = corners(bm, x, y, w, h, &a, &b);
  if (code != 0x10) {
    grs_poly_vertex *l[2] = {&a, &b};
    gri_inv_tluc8_scale_umap(bm, 2, l);
  }
  return code;
}
