// What the 3D benchmarks share: the canvas table whose polygon slots draw
// nothing, for the cases that time the 3D side alone.
#pragma once

#include "2d.h"

inline int g3bench_no_fill(int, int, grs_poly_vertex**) { return 0; }

// A copy of the current canvas table with every polygon slot quiet,
// installed as the driver table.
inline void g3bench_quiet_fills(grs_canvas_table* quiet) {
  *quiet = *grd_driver_canvas_table;
  for (grt_poly grs_canvas_table::*slot :
       {&grs_canvas_table::upoly, &grs_canvas_table::poly, &grs_canvas_table::uspoly,
        &grs_canvas_table::spoly, &grs_canvas_table::ucpoly, &grs_canvas_table::cpoly,
        &grs_canvas_table::utpoly, &grs_canvas_table::tpoly, &grs_canvas_table::ustpoly,
        &grs_canvas_table::stpoly})
    quiet->*slot = g3bench_no_fill;
  grd_driver_canvas_table = quiet;
}
