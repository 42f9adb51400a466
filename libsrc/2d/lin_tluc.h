// Linear maps of tluc8 textures: a texel whose colour has a translucency
// table remaps the canvas pixel through it, any other colour is written.
// The translucent mapper serves power-of-two textures whose colour 0 is
// transparent; the general loop serves the other cases by mode.
#pragma once

#include "2d.h"
#include "tmap.h"

// Mode bits of the general loop.
inline constexpr uint8_t GRT_TLUC_TRANS = 1;  // colour 0 is not drawn
inline constexpr uint8_t GRT_TLUC_POW2 = 2;   // masked addressing, else the row table
inline constexpr uint8_t GRT_TLUC_CLUT = 4;   // the colour goes through the clut

// General loop state.
struct grs_tluc8_lin_ctx {
  uint8_t *row;        // current destination row
  int32_t row_bytes;
  const uint8_t *tex;
  uint32_t wlog;
  uint32_t mask;
  const int32_t *vtab;
  int32_t tw, th;
  bool wrap_u, wrap_v;
  uint8_t mode;
  const uint8_t *clut;
  uint8_t *const *tluc;
};

void gri_tluc8_trans_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_tluc8_trans_lin_uvx_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                       grs_poly_vertex **start, int side);
void gri_tluc8_trans_lin_uvx_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                        grs_poly_vertex **start, int side);
int gri_tluc8_trans_lin_umap_loop(grs_map_state *ms);

void gri_tluc8_opaque_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_tluc8_opaque_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_tluc8_trans_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
int gri_tluc8_lin_umap_loop(grs_map_state *ms);

constexpr void gri_put_tluc8_lin_ops(grs_function_table &t) {
  constexpr int OP = 0, TR = 1, LIT = GRC_LIT_LIN - GRC_LIN, CLUT = GRC_CLUT_LIN - GRC_LIN;
  for (int f : {FILL_NORM, FILL_BLEND}) {
    grs_function_column &n = t.fill[f].col[BMT_TLUC8];
    n.lin_init[OP] = gri_tluc8_opaque_lin_umap_init;               // 29
    n.lin_init[TR] = gri_tluc8_trans_lin_umap_init;                // 30
    n.lin_init[CLUT] = gri_tluc8_opaque_clut_lin_umap_init;        // 33
    n.lin_init[CLUT + 1] = gri_tluc8_trans_clut_lin_umap_init;     // 34
  }
  grs_function_column &c = t.fill[FILL_CLUT].col[BMT_TLUC8];
  for (int k : {OP, LIT, CLUT}) {
    c.lin_init[k] = gri_tluc8_opaque_clut_lin_umap_init;
    c.lin_init[k + 1] = gri_tluc8_trans_clut_lin_umap_init;
  }
}
