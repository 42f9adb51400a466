// Perspective texture mapping: the set-up that finds the lines of constant
// depth, the shells that scan a polygon along them (rows or columns), and
// the span loops that step u and v linearly between exact line ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "2d.h"

struct grs_map_request;

typedef void (*grt_per_shell)(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps);
typedef uint8_t *(*grt_per_calc_p)(int32_t along, int32_t across);
// A run is {start, end, next}: along-coordinates start .. end - 1.
typedef void (*grt_per_span)(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm);

// The loop's per-call constants, fixed by its family's init.
struct grs_per_loop {
  const uint8_t *base;
  uint32_t w, h, wlog;
  uint32_t index_mask, row_mask;
  uint16_t slope_frac;
  int32_t step_a, step_b;
  const uint8_t *clut;   // clut families; the light table for the lit ones
  uint8_t fill_colour;
  bool solid;            // transparent family under the solid fill
  bool flip_a, flip_b;   // dithered: the step kinds that flip the phase
};

struct grs_per_setup {
  grt_per_shell shell;
  intptr_t clut;       // colour table, or the solid fill's parameter
  fix slope;
  int32_t step_a;      // before the init: its function-table index
  int32_t step_b;
  fix u, v;
  fix du_a, dv_a;
  fix du_b, dv_b;
  uint8_t *p;
  int32_t count;
  fix ypos;
  grt_per_calc_p calc_p;
  grt_per_span span;
  fix a_u, b_u;
  fix level;
  fix a_v, b_v;
  fix dlevel;
  fix dUdx, dUdy, dVdx, dVdy;
  fix dWdx, dWdy;  // 3.29
  fix U0, V0;
  fix W0;          // 3.29
  int32_t ref_x, ref_y;
  grs_per_loop k;

  uint8_t *clut_table() const { return reinterpret_cast<uint8_t *>(clut); }
};

// per_umap past the solid fill: blend-doubling magnification, the set-up,
// then the scan shells or the fan of true-linear triangles.
void gri_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);

// Set-up answers.
inline constexpr int GRP_LINEAR = 5;
inline constexpr int GRP_NOTHING = 2;
inline constexpr int GRP_ROWS = 8;
inline constexpr int GRP_COLUMNS = 9;

// The lit shells keep one value per vertex; the 3D library hands over at
// most 100 corners.  Bigger polygons are not drawn by them.
inline constexpr int GRD_Y_PRIME = 100;

extern uint8_t grd_no_tiling;

// Arithmetic of the set-up: 3.29 products and the guarded quotient
// (U << 29) / W.
fix gri_mul29(fix a, fix b);
fix gri_per_quotient(fix u, fix w);

int gri_per_umap_setup(int n, grs_poly_vertex **vpl, grs_per_setup *ps);
uint32_t gri_pick_vertices(int n, grs_poly_vertex **vpl, int *out, int f);
void gr_calc_uvw_deltas(grs_per_setup *ps, grs_poly_vertex **tri, fix wmax);
void gr_calc_uv3d_deltas(grs_per_setup *ps, grs_poly_vertex **tri, fix wmin);
void gri_check_tiling(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
void gri_flip_vertex_list(int n, grs_poly_vertex **vpl);

void gri_per_hscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps);
void gri_per_vscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps);
void gri_lit_per_hscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps);
void gri_lit_per_vscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps);
void gri_per_do_scan(grs_bitmap *bm, const int32_t *chunk, grs_per_setup *ps);
void gri_lit_per_do_scan(grs_bitmap *bm, const int32_t *chunk, grs_per_setup *ps, int n,
                         grs_poly_vertex **vpl);

uint8_t *gri_per_calc_p_hscan(int32_t along, int32_t across);
uint8_t *gri_per_calc_p_vscan(int32_t along, int32_t across);

// Inits (bm, setup).
void gri_opaque_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_trans_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_trans_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_lit_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_lit_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_dither_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_dither_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_clut_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_opaque_clut_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_trans_clut_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_trans_clut_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_tluc8_trans_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps);
void gri_tluc8_trans_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps);

// Span routines.
void gri_opaque_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm);
void gri_trans_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm);
void gri_opaque_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                           grs_bitmap *bm);
void gri_trans_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm);
void gri_opaque_lit_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm);
void gri_opaque_dither_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                             grs_bitmap *bm);
void gri_tluc8_trans_per_umap_loop(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm);

// Loops: draw the run ending at p whose first pixel is at p + count.
void gri_opaque_per_umap_loop(grs_per_setup *ps);
void gri_trans_per_umap_loop(grs_per_setup *ps);
void gri_opaque_clut_per_umap_loop(grs_per_setup *ps);
void gri_trans_clut_per_umap_loop(grs_per_setup *ps);
void gri_opaque_lit_per_umap_loop(grs_per_setup *ps);
void gri_opaque_dither_per_umap_loop(grs_per_setup *ps);

// Function-table entries: flat8 and tluc8 sources (ops 53 .. 64).
constexpr void gri_put_flat8_per_ops(grs_function_table &t) {
  grs_function_column &norm = t.fill[FILL_NORM].col[BMT_FLAT8];
  norm.per_hscan_init[0] = gri_opaque_per_umap_hscan_init;      // 53
  norm.per_hscan_init[1] = gri_trans_per_umap_hscan_init;       // 54
  norm.per_hscan_init[2] = gri_opaque_lit_per_umap_hscan_init;  // 55
  norm.per_hscan_init[4] = gri_opaque_clut_per_umap_hscan_init; // 57
  norm.per_hscan_init[5] = gri_trans_clut_per_umap_hscan_init;  // 58
  norm.per_vscan_init[0] = gri_opaque_per_umap_vscan_init;      // 59
  norm.per_vscan_init[1] = gri_trans_per_umap_vscan_init;
  norm.per_vscan_init[2] = gri_opaque_lit_per_umap_vscan_init;
  norm.per_vscan_init[4] = gri_opaque_clut_per_umap_vscan_init;
  norm.per_vscan_init[5] = gri_trans_clut_per_umap_vscan_init;
  grs_function_column &tluc = t.fill[FILL_NORM].col[BMT_TLUC8];
  tluc.per_hscan_init[1] = gri_tluc8_trans_per_umap_hscan_init;  // 54
  tluc.per_vscan_init[1] = gri_tluc8_trans_per_umap_vscan_init;  // 60
  grs_function_column &clut = t.fill[FILL_CLUT].col[BMT_FLAT8];
  grs_function_column &solid = t.fill[FILL_SOLID].col[BMT_FLAT8];
  for (int k = 0; k < 6; k += 2) {
    clut.per_hscan_init[k] = gri_opaque_clut_per_umap_hscan_init;
    clut.per_hscan_init[k + 1] = gri_trans_clut_per_umap_hscan_init;
    clut.per_vscan_init[k] = gri_opaque_clut_per_umap_vscan_init;
    clut.per_vscan_init[k + 1] = gri_trans_clut_per_umap_vscan_init;
    // Odd ops of the solid fill never get here: the front end hands an
    // opaque texture to the polygon shell.
    solid.per_hscan_init[k + 1] = gri_trans_per_umap_hscan_init;
    solid.per_vscan_init[k + 1] = gri_trans_per_umap_vscan_init;
  }
}
