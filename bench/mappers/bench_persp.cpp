// The perspective mappers on a full 640 x 480 screen with a 256 x 256
// texture: a floor receding to the top of the screen (scanned by rows), a
// wall receding to the left (by columns) and a tilted plane (rows with a
// slope), each plain, transparent, clut, lit and dithered lit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "2d.h"
#include "persp.h"
#include "tmap.h"

namespace {

// A single scene, built on first use, holds the textures, the tables and three full-screen quads,
// and leaves the library's globals pointing at its buffers. Each run takes a quad from its first
// argument and a way of drawing from its second, clears the frame, then draws the same quad over
// and over. After the timed loop the frame is counted to show how much of it was covered.
constexpr int W = 640, H = 480, T = 256;

struct scene {
  std::vector<uint8_t> frame = std::vector<uint8_t>(W * H, 0);
  std::vector<uint8_t> bits = std::vector<uint8_t>(T * T);
  std::vector<uint8_t> ltab = std::vector<uint8_t>(GRD_LTAB_ROWS * 256);
  uint8_t clut[256];
  grs_canvas canvas;
  grs_screen screen;
  grs_bitmap tex, holes;
  std::vector<uint8_t> hole_bits = std::vector<uint8_t>(T * T);
  grs_poly_vertex vs[3][4];
  grs_poly_vertex *list[3][4];

  scene() {
    for (int k = 0; k < T * T; k++) {
      // The remainder plus 1 keeps texels within 1 to 255, leaving 0 for the holes: k = 256 gives
      // 1805 % 255 = 20, stored as 21.
      bits[k] = static_cast<uint8_t>(1 + (k * 7 + (k >> 8) * 13) % 255);
      // Every fourth texel is a hole, and as 256 is a multiple of 4 the holes line up in columns.
      hole_bits[k] = (k & 3) ? bits[k] : 0;
    }
    for (size_t k = 0; k < ltab.size(); k++) ltab[k] = static_cast<uint8_t>(k + (k >> 8));
    for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k);
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    gr_init_canvas(&canvas, frame.data(), BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
    memset(static_cast<void *>(&screen), 0, sizeof screen);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    gr_init_bitmap(&tex, bits.data(), BMT_FLAT8, 0, T, T);
    gr_init_bitmap(&holes, hole_bits.data(), BMT_FLAT8, BMF_TRANS, T, T);
    // The far edge has w 0.25 and the near edge 1.0. Down the floor's right side u goes from
    // 1024.0 to 256.0, so u w stays at 256.0.
    constexpr fix X = W << 16, Y = H << 16, far = 1 << 14, near = 1 << 16;
    constexpr fix u = 4 * T << 16, v = 8 * T << 16;
    // Planes: u w and v w linear on the screen, like w itself.
    const grs_poly_vertex floor[4] = {{0, 0, 0, v, far, 4 << 16},
                                      {X, 0, u, v, far, 20 << 16},
                                      {X, Y, u / 4, 0, near, 60 << 16},
                                      {0, Y, 0, 0, near, 40 << 16}};
    // The floor with its axes exchanged: w is the same at both ends of each side edge, so it
    // changes across the screen and not down it.
    const grs_poly_vertex wall[4] = {{0, 0, v, 0, far, 4 << 16},
                                     {X, 0, 0, 0, near, 60 << 16},
                                     {X, Y, 0, u / 4, near, 40 << 16},
                                     {0, Y, v, u, far, 20 << 16}};
    const grs_poly_vertex tilt[4] = {{0, 0, 0, v, far, 4 << 16},
                                     {X, 0, u, v / 2, far * 2, 20 << 16},
                                     {X, Y, u / 4, 0, near, 60 << 16},
                                     {0, Y, 0, v / 4, near / 2, 40 << 16}};
    for (int k = 0; k < 4; k++) {
      vs[0][k] = floor[k];
      vs[1][k] = wall[k];
      vs[2][k] = tilt[k];
      // The lists point into this object's own vs, so a copied scene would still use the
      // original's corners.
      for (int p = 0; p < 3; p++) list[p][k] = &vs[p][k];
    }
  }
};

scene &the_scene() {
  static scene s;
  return s;
}

// The values index names in BM_persp and arrive as its second argument, so a change of order has
// to be made there too.
enum family { PLAIN, TRANS, CLUT, LIT, DITHER };

void BM_persp(benchmark::State &state) {
  scene &s = the_scene();
  const int plane = static_cast<int>(state.range(0));
  const family f = static_cast<family>(state.range(1));
  if (f == DITHER) gr_enable_dither();
  // The scene is shared, so pixels left by an earlier run would otherwise be counted as drawn by
  // this one.
  std::fill(s.frame.begin(), s.frame.end(), 0);
  for (auto _ : state) {
    // PLAIN and TRANS share a call and differ by the bitmap, holes being flagged BMF_TRANS; LIT
    // and DITHER differ only by the global dither switch.
    switch (f) {
      case PLAIN: temp_per_umap(&s.tex, 4, s.list[plane]); break;
      case TRANS: temp_per_umap(&s.holes, 4, s.list[plane]); break;
      case CLUT: temp_clut_per_umap(&s.tex, 4, s.list[plane], s.clut); break;
      case LIT:
      case DITHER: temp_lit_per_umap(&s.tex, 4, s.list[plane]); break;
    }
    benchmark::ClobberMemory();
  }
  if (f == DITHER) gr_disable_dither();
  // Share of the screen written: texels are never 0 (but the holes).
  state.counters["drawn"] = static_cast<double>(W * H - std::count(s.frame.begin(), s.frame.end(), 0)) / (W * H);
  // Counts the whole screen for each iteration, including pixels that the holes leave unwritten.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * W * H);
  static const char *const planes[] = {"floor/rows", "wall/columns", "tilted/rows"};
  static const char *const names[] = {"plain", "transparent", "clut", "lit", "dithered"};
  state.SetLabel(std::string(planes[plane]) + " " + names[f]);
}
BENCHMARK(BM_persp)->ArgsProduct({{0, 1, 2}, {PLAIN, TRANS, CLUT, LIT, DITHER}});

}  // namespace
