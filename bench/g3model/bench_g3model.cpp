// Costs of models: the load-time check, and one draw of the sample
// aircraft through the started 2D library into a 640 x 480 frame
// (interpreter, transform, clip and the fills' pixels); the _3d_only case
// hands the polygons to fills that draw nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "2d.h"
#include "../g3fills.h"
#include "3d.h"
#include "g3interp.h"
#include "g3light.h"
#include "modelbuild.h"
#include "qzbytes.h"

namespace {

// Its constructor leaves library globals pointing at this object's own members (canvas, screen,
// light table), so it must stay alive and in place while anything draws, and two must not overlap.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  std::vector<uint8_t> light_table = std::vector<uint8_t>(256 * 256);
  grs_canvas canvas{};
  grs_screen screen{};
  grs_canvas_table quiet{};
  Frame(uint8_t light_flags, bool fills) {
    g3_init(700, 1, 3, 2);
    gri_init();
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);
    // Row r darkens every colour by r / 32 (16 rows per 1.0 of light).
    for (int r = 0; r < 256; r++)
      for (int c = 0; c < 256; c++)
        light_table[r * 256 + c] = static_cast<uint8_t>(c * std::min(r, 32) / 32);
    screen.ltab = light_table.data();
    grd_screen = &screen;
    // The helper copies the driver table current at this moment, so it has to run after the 2D
    // library and the canvas are set up.
    if (!fills) g3bench_quiet_fills(&quiet);
    // These must be nonzero, because draw_aircraft counts a pixel as drawn when its byte differs
    // from 0. A colour looked up in row 0 of the light table also comes out 0 and goes uncounted.
    vcolor_tab[0] = 200;
    vcolor_tab[1] = 220;
    vcolor_tab[2] = 240;
    g3d_light_state.light_flags = light_flags;
    g3d_light_state.light_table = light_table.data();
    g3d_light_state.diffuse_weight = FIX_UNIT / 2;
    g3d_light_state.specular_weight = FIX_UNIT / 4;
    g3d_light_state.ambient = FIX_UNIT / 3;
    g3d_light_state.light_source = {FIX_UNIT / 2, -FIX_UNIT / 2, FIX_UNIT / 2};
  }
  ~Frame() {
    g3d_light_state.light_flags = 0;
    g3d_light_state.light_table = nullptr;
    grd_screen = nullptr;
    grd_canvas = nullptr;
    g3_shutdown();
  }
  // Call before each object is placed. The eye stands 10 units down the y axis from the origin,
  // where draw_aircraft puts the model.
  void start() {
    g3_start_frame_size(640, 480, FIX_UNIT);
    const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
    const g3s_vector eye = {0, -10 * FIX_UNIT, 0};
    g3_set_view_matrix(FIX_UNIT, &eye, &id);
  }
};

void BM_check_aircraft(benchmark::State& st) {
  const std::vector<uint8_t> m = modelbuild::aircraft_model();
  for (auto _ : st) benchmark::DoNotOptimize(g3_check_model(m.data(), m.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * m.size()));
}
BENCHMARK(BM_check_aircraft);

void draw_aircraft(benchmark::State& st, uint8_t light_flags, bool fills) {
  const std::vector<uint8_t> m = modelbuild::aircraft_model();
  g3s_model model;
  // The check also fills in model, which the interpreter needs later. Running it before Frame
  // exists lets a failure return with no library started.
  if (g3_check_model(m.data(), m.size(), &model) != 0) {
    st.SkipWithError("the aircraft model fails its check");
    return;
  }
  Frame f(light_flags, fills);
  fixang turn = 0;
  auto draw = [&] {
    f.start();
    const g3s_vector pos = {0, 0, 0};
    const g3s_angles angles = {0x0800, 0, turn};
    // Each draw turns the model by 291 of 65536 steps, so a full turn takes about 225 draws. The
    // cast wraps the angle: 65475 + 291 becomes 230.
    turn = static_cast<fixang>(turn + 0x0123);
    g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
    g3_interpret_object(model, nullptr);
    g3_end_object();
  };
  for (auto _ : st) draw();
  // Every point of the model is transformed and projected once a draw.
  const double points = GetLE16(&m[66]);
  st.counters["points/s"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
  if (!fills) return;
  // Timed draws pile up in the same buffer at different angles, so it is cleared and one more draw
  // is counted, outside the timing. Its angle follows on from the last timed draw, so the count
  // can vary with the number of iterations.
  std::fill(f.pixels.begin(), f.pixels.end(), 0);
  draw();
  const auto px = std::count_if(f.pixels.begin(), f.pixels.end(), [](uint8_t c) { return c != 0; });
  if (px == 0) st.SkipWithError("the aircraft drew nothing");
  st.counters["pixels"] = double(px);
}

void BM_draw_aircraft_unlit(benchmark::State& st) { draw_aircraft(st, 0, true); }
BENCHMARK(BM_draw_aircraft_unlit);

void BM_draw_aircraft_lit(benchmark::State& st) { draw_aircraft(st, 6, true); }
BENCHMARK(BM_draw_aircraft_lit);

// With the same light flags as the lit case, the difference in time between the two is roughly the
// cost of the fills.
void BM_draw_aircraft_lit_3d_only(benchmark::State& st) { draw_aircraft(st, 6, false); }
BENCHMARK(BM_draw_aircraft_lit_3d_only);

}  // namespace
