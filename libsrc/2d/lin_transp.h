// Linear mappers for flat8 textures whose colour 0 is transparent: u and v
// carried down both sides, per-pixel steps per span.  Three loops: the
// power-of-two loop (plain and solid), the lit loop and the row-table loop
// (clut, solid and opaque clut for textures of any size).
#pragma once

#include "2d.h"
#include "tmap.h"

// The table set-up below installs five of these inits; the two np2 ones are not put in any slot
// there, so a caller has to name them directly.
void gri_trans_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_solid_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_lit_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_np2_solid_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_opaque_np2_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_blend_clut_lin_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);

// In the edge functions end comes before start. Both have the same type, so a call with the two
// swapped still compiles.
void gri_trans_lin_uvx_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                 grs_poly_vertex **start, int side);
void gri_trans_lin_uvx_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                  grs_poly_vertex **start, int side);
void gri_trans_lit_lin_uvix_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                      grs_poly_vertex **start, int side);
void gri_trans_lit_lin_uvix_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                       grs_poly_vertex **start, int side);
void gri_trans_clut_lin_uvx_left_edge(grs_map_state *ms, grs_poly_vertex **end,
                                      grs_poly_vertex **start, int side);
void gri_trans_clut_lin_uvx_right_edge(grs_map_state *ms, grs_poly_vertex **end,
                                       grs_poly_vertex **start, int side);

int gri_trans_lin_umap_loop(grs_map_state *ms);
int gri_trans_lit_lin_umap_loop(grs_map_state *ms);
int gri_trans_clut_lin_umap_loop(grs_map_state *ms);

// Being constexpr, this can fill a table at compile time. It writes only the slots named here and
// leaves the rest of t as it was, so a builder that runs later and writes the same slots wins.
constexpr void gri_put_flat8_trans_lin_ops(grs_function_table &t) {
  // The slots count from GRC_LIN, so PLAIN comes to 1 whatever value GRC_LIN has.
  constexpr int PLAIN = GRC_LIN + 1 - GRC_LIN, LIT = GRC_LIT_LIN + 1 - GRC_LIN,
                CLUT = GRC_CLUT_LIN + 1 - GRC_LIN;
  grs_function_column &n = t.fill[FILL_NORM].col[BMT_FLAT8];
  n.lin_init[PLAIN] = gri_trans_lin_umap_init;      // 160
  n.lin_init[LIT] = gri_trans_lit_lin_umap_init;    // 162
  n.lin_init[CLUT] = gri_trans_clut_lin_umap_init;  // 164
  n.blend_clut_lin_init = gri_trans_blend_clut_lin_umap_init;  // 152
  grs_function_column &c = t.fill[FILL_CLUT].col[BMT_FLAT8];
  // Under the clut fill the plain, lit and clut slots share one init, so a lit request is mapped
  // exactly like a clut one.
  c.lin_init[PLAIN] = c.lin_init[LIT] = c.lin_init[CLUT] = gri_trans_clut_lin_umap_init;
  // A solid fill needs no lighting or clut either, so its three slots share one init, for the
  // flat8 and tluc8 columns alike.
  for (int type : {BMT_FLAT8, BMT_TLUC8}) {
    grs_function_column &s = t.fill[FILL_SOLID].col[type];
    s.lin_init[PLAIN] = s.lin_init[LIT] = s.lin_init[CLUT] = gri_trans_solid_lin_umap_init;
  }
}
