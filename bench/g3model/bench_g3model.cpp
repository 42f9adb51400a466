// Costs of models: the load-time check, and one draw of the sample
// aircraft (interpreter, transform, clip and 2D records; the 2D fills of
// the canvas table are whatever this build has).
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "3d.h"
#include "g3interp.h"
#include "g3light.h"
#include "modelbuild.h"

namespace {

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  std::vector<uint8_t> light_table = std::vector<uint8_t>(128 * 256);
  grs_canvas canvas{};
  Frame(uint8_t light_flags) {
    g3_init(700, 1, 3, 2);
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);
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
    grd_canvas = nullptr;
    g3_shutdown();
  }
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

void draw_aircraft(benchmark::State& st, uint8_t light_flags) {
  const std::vector<uint8_t> m = modelbuild::aircraft_model();
  Frame f(light_flags);
  fixang turn = 0;
  for (auto _ : st) {
    f.start();
    const g3s_vector pos = {0, 0, 0};
    const g3s_angles angles = {0x0800, 0, turn};
    turn = static_cast<fixang>(turn + 0x0123);
    g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
    g3_interpret_object(m.data(), nullptr);
    g3_end_object();
  }
}

void BM_draw_aircraft_unlit(benchmark::State& st) { draw_aircraft(st, 0); }
BENCHMARK(BM_draw_aircraft_unlit);

void BM_draw_aircraft_lit(benchmark::State& st) { draw_aircraft(st, 6); }
BENCHMARK(BM_draw_aircraft_lit);

}  // namespace
