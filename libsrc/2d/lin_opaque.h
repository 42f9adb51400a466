// True-linear mappers for opaque flat8 textures on flat8 canvases: plain,
// through a clut, lit, and lit with dithering.  Each triangle's texture
// gradients are constant; u and v travel as one texel index with two
// 16-bit fractions, so a pixel costs a fetch, a lookup and a store.
#pragma once

#include "2d.h"
#include "fix.h"
#include "tmap.h"

// One side's walking state in the true-linear loops, shared by every
// linear family with its own edge routines.
struct grs_lin_edge {
  ptrdiff_t off;       // span-end column: byte offset from the canvas bits
  int32_t step_int;    // x step per scanline, whole part
  uint16_t step_frac;  // and its 16-bit fraction
  uint16_t frac;       // fraction of the ceiling form of x
  fix i, di;           // lit members: intensity and its step
};

// Where a side starts: the prestep from A to its first scanline y0, the
// side's column there and its height.
struct grs_lin_edge_start {
  fix p, dy;
  int32_t y0, col;
};
// The x step per scanline of a side dx across and dy down: one unit less
// when it goes left. Every routine that rounds polygon sides to pixels
// steps them so, or two polygons drawn by different ones would leave
// pixels of their shared edge to neither.
inline fix gri_lin_x_step(fix dx, fix dy) {
  const fix s = fix_div(dx, dy);
  return dx < 0 ? fix_sub_wrap(s, 1) : s;
}
// Sets up a side from A to B on a canvas with `row` bytes per row (the x
// step is one unit less when B is left of A) and stores its end scanline
// in the shell's record.
grs_lin_edge_start gri_lin_edge_setup(grs_lin_edge *e, grs_map_edge *shell_side,
                                      const grs_poly_vertex *a, const grs_poly_vertex *b,
                                      int32_t row);
// One scanline down; answers 1 when the fraction carried.
inline int gri_lin_edge_step(grs_lin_edge *e, int32_t row) {
  const uint32_t f = static_cast<uint32_t>(e->frac) + e->step_frac;
  e->frac = static_cast<uint16_t>(f);
  const int carry = static_cast<int>(f >> 16);
  e->off += static_cast<ptrdiff_t>(e->step_int) + row + carry;
  return carry;
}

// Per-call constants and edge state of the opaque true-linear members.
struct grs_true_lin_ctx {
  const uint8_t *tex;
  uint32_t wlog;
  uint32_t mask;  // 2^(wlog + hlog) - 1
  uint8_t *dst;
  int32_t row;
  fix dudx, dvdx, dudy, dvdy;
  uint16_t du_frac, dv_frac;
  uint32_t s0, s1;  // texel-index steps without and with v's carry
  const uint8_t *clut;
  const uint8_t *ltab;
  grs_lin_edge l, r;
  fix u, v;        // at the left end of the current span
  fix su, sv;      // their steps per scanline (without the carry's extra)
  uint32_t phase;  // dithered: row phase
};

void gri_opaque_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
void gri_opaque_clut_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                        uint8_t *clut);
void gri_opaque_lit_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                       uint8_t *clut);
void gri_opaque_dither_true_lin_umap_init(grs_bitmap *bm, int n, grs_poly_vertex **vpl,
                                          uint8_t *clut);

void gri_opaque_true_lin_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                   grs_poly_vertex **start, int side);
void gri_opaque_clut_true_lin_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                        grs_poly_vertex **start, int side);
void gri_opaque_lit_true_lin_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                       grs_poly_vertex **start, int side);
void gri_opaque_dither_true_lin_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                          grs_poly_vertex **start, int side);
void gri_opaque_true_lin_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                    grs_poly_vertex **start, int side);
void gri_opaque_clut_true_lin_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                         grs_poly_vertex **start, int side);
void gri_opaque_lit_true_lin_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                        grs_poly_vertex **start, int side);
void gri_opaque_dither_true_lin_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                           grs_poly_vertex **start, int side);

int gri_opaque_true_lin_umap_loop(grs_map_state *ms);
int gri_opaque_clut_true_lin_umap_loop(grs_map_state *ms);
int gri_opaque_lit_true_lin_umap_loop(grs_map_state *ms);
int gri_opaque_dither_true_lin_umap_loop(grs_map_state *ms);

constexpr void gri_put_flat8_opaque_lin_ops(grs_function_table &t) {
  constexpr int PLAIN = GRC_TRUE_LIN - GRC_TRUE_LIN, LIT = GRC_LIT_TRUE_LIN - GRC_TRUE_LIN,
                CLUT = GRC_CLUT_TRUE_LIN - GRC_TRUE_LIN;
  grs_function_column &n = t.fill[FILL_NORM].col[BMT_FLAT8];
  n.true_lin_init[PLAIN] = gri_opaque_true_lin_umap_init;  // 153
  n.true_lin_init[LIT] = gri_opaque_lit_true_lin_umap_init;  // 155
  n.true_lin_init[CLUT] = gri_opaque_clut_true_lin_umap_init;  // 157
  grs_function_column &c = t.fill[FILL_CLUT].col[BMT_FLAT8];
  c.true_lin_init[PLAIN] = gri_opaque_clut_true_lin_umap_init;
  c.true_lin_init[LIT] = gri_opaque_clut_true_lin_umap_init;
  c.true_lin_init[CLUT] = gri_opaque_clut_true_lin_umap_init;
}
