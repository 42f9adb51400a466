// Texture-mapping detail: perspective or linear entries for the
// interpreter's textured polygons.
#include "3d.h"

g3_tmap_entry g3_tmap_func = g3_draw_per_tmap;
g3_tmap_entry g3_lit_tmap_func = g3_draw_lit_per_tmap;

void g3_set_tmaps_linear() {
  g3_tmap_func = g3_draw_lin_tmap;
  g3_lit_tmap_func = g3_draw_lit_lin_tmap;
}

void g3_reset_tmaps() {
  g3_tmap_func = g3_draw_per_tmap;
  g3_lit_tmap_func = g3_draw_lit_per_tmap;
}
