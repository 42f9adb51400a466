// Scale maps: a bitmap stretched or shrunk onto an axis-aligned rectangle
// through the scanline shell; one loop call draws every row.
#pragma once

#include "2d.h"
#include "tmap.h"

// Scale loop state, fixed by the init.
struct grs_scale_ctx {
  uint8_t *row;  // the rectangle's first scanline
  int32_t row_bytes;
  uint8_t body;
  uint8_t colour;
  const uint8_t *clut;
};

void gri_opaque_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_opaque_clut_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_clut_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_trans_solid_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_opaque_solid_scale_umap_init(grs_map_state *ms, grs_poly_vertex **vpl);
int gri_scale_umap_loop(grs_map_state *ms);

// Writes only the slots named here; the lit slots under FILL_NORM and FILL_BLEND, for instance,
// keep whatever the table already held.
constexpr void gri_put_flat8_scale_ops(grs_function_table &t) {
  // Offsets of the plain, lit and clut kinds from the first scale slot; the slot after each one is
  // its transparent twin. Clut lies 4 further on, which is how slot 15 leads to 19 and 20.
  constexpr int S = 0, LS = GRC_LIT_SCALE - GRC_SCALE, CS = GRC_CLUT_SCALE - GRC_SCALE;
  for (int f : {FILL_NORM, FILL_BLEND}) {
    grs_function_column &n = t.fill[f].col[BMT_FLAT8];
    n.scale_init[S] = gri_opaque_scale_umap_init;             // 15
    n.scale_init[S + 1] = gri_trans_scale_umap_init;          // 16
    n.scale_init[CS] = gri_opaque_clut_scale_umap_init;       // 19
    n.scale_init[CS + 1] = gri_trans_clut_scale_umap_init;    // 20
  }
  grs_function_column &c = t.fill[FILL_CLUT].col[BMT_FLAT8];
  // Under FILL_CLUT the plain, lit and clut kinds all go through the same pair of clut inits.
  for (int k : {S, LS, CS}) {
    c.scale_init[k] = gri_opaque_clut_scale_umap_init;
    c.scale_init[k + 1] = gri_trans_clut_scale_umap_init;
  }
  for (int type : {BMT_FLAT8, BMT_RSD8, BMT_TLUC8}) {
    grs_function_column &s = t.fill[FILL_SOLID].col[type];
    for (int k : {S, LS, CS}) {
      s.scale_init[k] = gri_opaque_solid_scale_umap_init;
      // BMT_RSD8 gets the opaque init alone; its transparent slots stay as they were.
      if (type != BMT_RSD8) s.scale_init[k + 1] = gri_trans_solid_scale_umap_init;
    }
  }
}
