// One draw of a sample aircraft from the pile, lit, with its moving
// surfaces and its spinning propeller disc, 20 m behind it and a little
// above, into a 640 x 480 frame through the 2D library's fillers. The aim
// is at most 100 us a draw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "dprop.h"
#include "flightinfo.h"
#include "ltable.h"
#include "models.h"
#include "res.h"
#include "skins.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Scene {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 1);
  std::vector<uint8_t> palette = pilemodels::model_palette();
  grs_canvas canvas{};
  grs_screen screen{};
  const void* prop = nullptr;
  int type;
  bool ok = false;

  explicit Scene(int a) : type(a) {
    ResStartup();
    if (ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ) < 0) return;
    gri_init();
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, kW, kH);
    gr_set_canvas(&canvas);
    gr_set_pal(0, 256, palette.data());
    gr_init_ipal();
    grd_screen = &screen;
    make_lighting_table_from_pal(palette.data());
    g3_init(700, 1, 3, 2);
    model_init();
    use_aircraft = a;
    if (model_load(6800 + a) != 0) return;
    if (a < 4) {
      prop = ResLockData(Id(6851 + a));
      if (!prop || !prop_record_set(prop, ResSize(Id(6851 + a)))) return;
    }
    std::memset(&fbd_info, 0, sizeof fbd_info);
    fbd_info.aileron = Fixpoint::from_double(0.2);
    fbd_info.aileron_other = Fixpoint::from_double(-0.2);
    fbd_info.elevator = Fixpoint::from_double(0.2);
    fbd_info.rudder = Fixpoint::from_double(0.1);
    fbd_info.prop_speed = Fixpoint::from_int(a < 4 ? 2400 : 0);
    ok = true;
  }
  ~Scene() {
    prop_record_set(nullptr, 0);
    model_term();
    g3_shutdown();
    grd_screen = nullptr;
    grd_canvas = nullptr;
    gr_disable_dither();
    gr_free_ipal();
    ResShutdown();
  }
  void draw() {
    g3_start_frame_size(kW, kH, FIX_UNIT);
    // The eye 20 m behind (+x) and 2 m above, looking along -x: x runs
    // away from it, y to its right, z up.
    const g3s_matrix m = {0, -FIX_UNIT, 0, FIX_UNIT, 0, 0, 0, 0, FIX_UNIT};
    const g3s_vector eye = {20 * FIX_UNIT, 0, 2 * FIX_UNIT};
    g3_set_view_matrix(0xAAAA, &eye, &m);
    const g3s_vector sun = {FIX_UNIT / 4, -FIX_UNIT / 3, FIX_UNIT * 9 / 10};
    model_lighting_init(&sun);
    model_aircraft_draw(6800 + type);
    model_lighting_onoff(0);
    g3_end_frame();
  }
};

void BM_draw_aircraft(benchmark::State& st) {
  Scene s(static_cast<int>(st.range(0)));
  if (!s.ok) {
    st.SkipWithError("no sample aircraft in the game folder");
    return;
  }
  for (auto _ : st) s.draw();
  std::fill(s.pixels.begin(), s.pixels.end(), 1);
  s.draw();
  const auto px = std::count_if(s.pixels.begin(), s.pixels.end(), [](uint8_t c) { return c != 1; });
  if (px == 0) st.SkipWithError("the aircraft drew nothing");
  st.counters["pixels"] = double(px);
}
BENCHMARK(BM_draw_aircraft)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
