// Flat fill and the opaque linear mappers on a full 640 x 480 quad with a
// 256 x 256 texture, beside a memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "2d.h"
#include "poly.h"
#include "tmap.h"

namespace {

// One scene, built on first use and shared by the benchmarks, holds the frame, the texture, the
// tables and a full-screen quad. Its constructor points the library's globals at these buffers, so
// the_scene() has to run before a mapper is called. Each benchmark then repeats one fill of the
// frame, with ClobberMemory keeping the writes from being optimised away.
constexpr int W = 640, H = 480, T = 256;

struct scene {
  std::vector<uint8_t> frame = std::vector<uint8_t>(W * H, 0);
  std::vector<uint8_t> bits = std::vector<uint8_t>(T * T);
  std::vector<uint8_t> ltab = std::vector<uint8_t>(256 * 256);
  uint8_t clut[256];
  grs_canvas canvas;
  grs_screen screen;
  grs_bitmap tex;
  grs_poly_vertex v[4];
  grs_poly_vertex *list[4];

  scene() {
    for (int k = 0; k < T * T; k++) bits[k] = static_cast<uint8_t>(k * 7 + (k >> 8) * 13);
    // Row r, column c holds r + c modulo 256: k = 517 is row 2, column 5, and gives 7.
    for (int k = 0; k < 256 * 256; k++) ltab[k] = static_cast<uint8_t>(k + (k >> 8));
    for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k);
    // Reciprocals in 16.16, truncated: entry 3 is 21845. Zero has none, so entry 0 takes the
    // largest positive 32-bit value.
    inverse_table[0] = 0x7FFFFFFF;
    for (int k = 1; k < 1024; k++) inverse_table[k] = 65536 / k;
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    gr_init_canvas(&canvas, frame.data(), BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
    // The screen has no initialiser, so it is cleared first; clearing it after the next line would
    // wipe the light table pointer.
    memset(static_cast<void *>(&screen), 0, sizeof screen);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    gr_init_bitmap(&tex, bits.data(), BMT_FLAT8, 0, T, T);
    // The texture twice across, once and a half down; light 4.0 to 40.0.
    const fix u1 = 2 * T << 16, v1 = 3 * T << 15;
    // In 16.16, u1 is 512.0 and v1 is 384.0: shifting 768 by 15 instead of 16 halves it.
    v[0] = {0, 0, 0, 0, 0, 4 << 16};
    v[1] = {W << 16, 0, u1, 0, 0, 20 << 16};
    v[2] = {W << 16, H << 16, u1, v1, 0, 40 << 16};
    v[3] = {0, H << 16, 0, v1, 0, 24 << 16};
    // The pointers lead into this object's own v, so a copied scene would still use the original's
    // corners.
    for (int k = 0; k < 4; k++) list[k] = &v[k];
  }
};

scene &the_scene() {
  static scene s;
  return s;
}

// A flat8 pixel is one byte, so the item and byte counts are equal.
void report(benchmark::State &state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * W * H);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H);
}

void BM_memset(benchmark::State &state) {
  scene &s = the_scene();
  uint8_t c = 0;
  for (auto _ : state) {
    memset(s.frame.data(), c++, s.frame.size());
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_memset);

void BM_flat_fill(benchmark::State &state) {
  scene &s = the_scene();
  for (auto _ : state) {
    temp_upoly(17, 4, s.list);
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_flat_fill);

void BM_linear_plain(benchmark::State &state) {
  scene &s = the_scene();
  for (auto _ : state) {
    temp_lin_umap(&s.tex, 4, s.list);
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_linear_plain);

void BM_linear_clut(benchmark::State &state) {
  scene &s = the_scene();
  for (auto _ : state) {
    temp_clut_lin_umap(&s.tex, 4, s.list, s.clut);
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_linear_clut);

void BM_linear_lit(benchmark::State &state) {
  scene &s = the_scene();
  for (auto _ : state) {
    temp_lit_lin_umap(&s.tex, 4, s.list);
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_linear_lit);

void BM_linear_lit_dithered(benchmark::State &state) {
  scene &s = the_scene();
  // Dithering is a global switch, turned off again after the loop so that it does not carry over
  // into later benchmarks.
  gr_enable_dither();
  for (auto _ : state) {
    temp_lit_lin_umap(&s.tex, 4, s.list);
    benchmark::ClobberMemory();
  }
  gr_disable_dither();
  report(state);
}
BENCHMARK(BM_linear_lit_dithered);

}  // namespace
