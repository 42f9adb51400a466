// RSD8 textures in the scan-line set-ups: unpack, then dispatch again in
// the unpacked type's column.
#pragma once

#include "2d.h"

void rsd8_tm_init(grs_map_state *ms, grs_poly_vertex **vpl);
void rsd8_pm_init(grs_bitmap *bm, grs_per_setup *ps);

// Rows of the normal, clut, xor and blend fills; the solid fill keeps its
// own set-ups.  Op 21 is the polygon kind's and the true-linear set-ups
// take no state, so neither is among them.
constexpr void gri_put_rsd8_tm_ops(grs_function_table &t) {
  for (int f = FILL_NORM; f <= FILL_BLEND; f++) {
    grs_function_column &c = t.fill[f].col[BMT_RSD8];
    for (int k = 0; k < 6; k++) {
      c.scale_init[k] = rsd8_tm_init;
      c.lin_init[k] = rsd8_tm_init;
      c.floor_init[k] = rsd8_tm_init;
      c.wall_init[k] = rsd8_tm_init;
      c.sixth_init[k] = rsd8_tm_init;
      c.per_hscan_init[k] = rsd8_pm_init;
      c.per_vscan_init[k] = rsd8_pm_init;
    }
    c.blend_clut_lin_init = rsd8_tm_init;
  }
}
