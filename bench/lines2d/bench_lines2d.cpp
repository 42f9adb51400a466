// Costs of the 2D lines and shapes on a 640 x 480 flat8 canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "line.h"
#include "shape.h"

namespace {

// Each benchmark makes its own Screen, which points the library's current canvas at a zeroed 640 x
// 480 byte buffer and sets the screen capabilities to match, then times one drawing call per
// iteration. Nothing is erased between iterations, so each pass draws over the same pixels. F
// turns coordinates into 16.16 fixed point for the calls that take fractions, truncating toward
// zero.
constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }

struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  grs_canvas canvas{};
  // Copied before the constructor body changes the record, so the destructor can put all of it
  // back.
  grs_drvcap saved = *grd_cap;
  Screen() {
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);
    grd_cap->w = 640;
    grd_cap->h = 480;
    grd_cap->aspect = 0x10000;  // square pixels
  }
  // The canvas and its pixels go away with this object, so the global pointer to them is cleared.
  ~Screen() {
    grd_canvas = nullptr;
    *grd_cap = saved;
  }
};

// A long line crossing the canvas, clipped at both ends.
void BM_ClippedLine(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gen_fix_line(F(-100.3), F(20.7), F(900.1), F(450.2)));
}
BENCHMARK(BM_ClippedLine);

void BM_IntLineSteep(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gr_int_line(10, 0, 300, 479));
}
BENCHMARK(BM_IntLineSteep);

void BM_ShadedLine(benchmark::State &st) {
  Screen s;
  for (auto _ : st)
    benchmark::DoNotOptimize(gen_fix_sline(F(0.5), F(10.5), F(10), F(639.5), F(300.5), F(200)));
}
BENCHMARK(BM_ShadedLine);

void BM_FullScreenRect(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gen_rect(0, 0, 640, 480));
}
BENCHMARK(BM_FullScreenRect);

// Radius 100 in 320-wide units: 200 pixels at 640 x 480.
void BM_Disk(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gen_int_disk(320, 240, 100));
}
BENCHMARK(BM_Disk);

void BM_Circle(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gen_int_circle(320, 240, 100));
}
BENCHMARK(BM_Circle);

void BM_Ring(benchmark::State &st) {
  Screen s;
  for (auto _ : st) benchmark::DoNotOptimize(gen_int_ring(320, 240, 100, 80));
}
BENCHMARK(BM_Ring);

}  // namespace
