// A canvas table that records what reaches it: the flat 8-bit table with its
// polygon fills and its flat 8-bit mappers (plain and through a colour table,
// clipped and not) all handing their calls to one recorder.
#pragma once

#include <cstdint>

#include "2d.h"

// entry is the table's name for the call ("upoly", "clut_per_map", ...);
// bm and clut are null where the entry takes none.
using CanvasRecorder = void (*)(const char* entry, int colour, const grs_bitmap* bm, const uint8_t* clut, int n,
                                grs_poly_vertex** v);

class SpyCanvasTable {
 public:
  // Puts the table in as the driver's until restore().
  void install(CanvasRecorder r) {
    recorder() = r;
    saved_ = grd_driver_canvas_table;
    table_ = flat8_canvas_table;
    table_.upoly = upoly;
    table_.poly = poly;
    const int f8 = 2 * BMT_FLAT8;
    table_.lin_map[f8] = lin<0>;
    table_.lin_map[f8 + 1] = lin<1>;
    table_.per_map[f8] = per<0>;
    table_.per_map[f8 + 1] = per<1>;
    table_.clut_lin_map[f8] = clut_lin<0>;
    table_.clut_lin_map[f8 + 1] = clut_lin<1>;
    table_.clut_per_map[f8] = clut_per<0>;
    table_.clut_per_map[f8 + 1] = clut_per<1>;
    grd_driver_canvas_table = &table_;
  }
  void restore() { grd_driver_canvas_table = saved_; }

 private:
  static CanvasRecorder& recorder() {
    static CanvasRecorder r = nullptr;
    return r;
  }
  static int upoly(int c, int n, grs_poly_vertex** v) { return recorder()("upoly", c, nullptr, nullptr, n, v), 0; }
  static int poly(int c, int n, grs_poly_vertex** v) { return recorder()("poly", c, nullptr, nullptr, n, v), 0; }
  template <int Clipped>
  static int lin(grs_bitmap* bm, int n, grs_poly_vertex** v) {
    return recorder()(Clipped ? "lin_map" : "lin_umap", 0, bm, nullptr, n, v), 0;
  }
  template <int Clipped>
  static int per(grs_bitmap* bm, int n, grs_poly_vertex** v) {
    return recorder()(Clipped ? "per_map" : "per_umap", 0, bm, nullptr, n, v), 0;
  }
  template <int Clipped>
  static int clut_lin(grs_bitmap* bm, int n, grs_poly_vertex** v, uint8_t* clut) {
    return recorder()(Clipped ? "clut_lin_map" : "clut_lin_umap", 0, bm, clut, n, v), 0;
  }
  template <int Clipped>
  static int clut_per(grs_bitmap* bm, int n, grs_poly_vertex** v, uint8_t* clut) {
    return recorder()(Clipped ? "clut_per_map" : "clut_per_umap", 0, bm, clut, n, v), 0;
  }

  grs_canvas_table table_{};
  grs_canvas_table* saved_ = nullptr;
};
