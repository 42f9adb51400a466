// RSD8 textures: the set-ups convert the texture into the unpack buffer and
// hand over to the entry of the converted type's column.
#include "rsd8tm.h"

#include "persp.h"
#include "rsd8.h"
#include "tmap.h"

void rsd8_tm_init(grs_map_state *ms, grs_poly_vertex **vpl) {
  grs_bitmap flat;
  if (gr_rsd8_convert(&ms->bm, &flat)) return;
  // The state's own copy of the header takes the unpacked rows; the
  // packed header's row of 0 would make every row the first.
  ms->bm.bits = flat.bits;
  ms->bm.row = flat.row;
  ms->count += (flat.type - BMT_RSD8) * GRD_FUNCTION_OPS;
  gr_function_map_init(grd_function_table, ms->count)(ms, vpl);
}

void rsd8_pm_init(grs_bitmap *bm, grs_per_setup *ps) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return;
  // The caller's own header: the front end puts the packed bits back; the
  // row, which nothing reads in a packed header, stays at the width.
  bm->bits = flat.bits;
  bm->row = flat.row;
  ps->step_a += (flat.type - BMT_RSD8) * GRD_FUNCTION_OPS;
  gr_function_per_init(grd_function_table, ps->step_a)(bm, ps);
}
