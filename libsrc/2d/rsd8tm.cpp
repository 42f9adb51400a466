// RSD8 textures: the set-ups convert the texture into the unpack buffer and
// hand over to the entry of the converted type's column.
#include "rsd8tm.h"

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
