// One frame of the clubhouse, pipe_render, along a fixed walk round the
// sample building of location 3 (a turn of 360 frames round the middle,
// looking ahead), in the two view sizes: 200 x 200 (view mode 0) and
// 320 x 400 (view mode 1, the aim being at least 1,000 frames a second on
// one core). The split: the panorama alone, the walls without the
// objects, and the whole frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "fbobuild.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "ltable.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"
#include "res.h"

namespace {

constexpr int kFrames = 360;

struct Clubhouse {
  std::vector<uint8_t> palette;
  grs_screen screen{};
  bool ok = false;

  Clubhouse() {
    ResStartup();
    ResAddSearchPath(VELIVAR_GENPILE);
    if (ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ) < 0 ||
        ResOpenResFile(VELIVAR_GENPILE "/terr4.res", ROM_READ) < 0 ||
        ResOpenResFile(VELIVAR_GENPILE "/fbo03res.res", ROM_READ) < 0)
      return;
    gri_init();
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    const uint8_t* pal = static_cast<const uint8_t*>(ResLockData(155));
    if (!pal) return;
    palette.assign(pal, pal + 768);
    gr_set_pal(0, 256, palette.data());
    gr_init_ipal();
    ResExtractData(160, grd_ipal);
    grd_screen = &screen;
    load_lighting_table(6706);
    g3_init(700, 1, 3, 2);
    model_init();
    fbo_lighting_init(nullptr);
    tm_initialize();
    reset_text();
    init_nutxt();
    no_256 = 1;
    ok = read_bsp_building(FBO_BUILDING_RES) != nullptr;
    load_terrain_bitmap(3);
  }

  // The view of one size, as fbo_setup_canvases makes it on the 320 x 400
  // screen.
  void view(int w, int h) {
    if (off_screen_view_canvas) gr_free_canvas(off_screen_view_canvas);
    off_screen_view_canvas = gr_alloc_canvas(BMT_FLAT8, short(w), short(h));
    viewx = w;
    viewy = h;
    grd_cap->w = FBO_SCREEN_W;
    grd_cap->h = FBO_SCREEN_H;
    grd_cap->aspect = fix(0xC000u * FBO_SCREEN_W / FBO_SCREEN_H);
  }

  // Frame k of the walk: round the room's middle, looking along the way.
  static void place(int k) {
    const double a = 2 * 3.14159265358979 * k / kFrames;
    viewer_position = {fix(65536 * (2.5 + 0.85 * std::cos(a))), fix(65536 * (2.5 + 0.85 * std::sin(a))),
                       fix(65536 * 0.55)};
    viewer_orientation = {0, 0, fixang(uint32_t(65536 * (a / (2 * 3.14159265358979))) & 0xFFFF)};
  }
};

Clubhouse& clubhouse() {
  static Clubhouse c;
  return c;
}

enum Part { PANORAMA, WALLS, WHOLE };

void BM_PipeRender(benchmark::State& state) {
  Clubhouse& c = clubhouse();
  if (!c.ok) {
    state.SkipWithError("no sample clubhouse");
    return;
  }
  const int mode = int(state.range(0));
  const Part part = Part(state.range(1));
  c.view(mode ? 320 : 200, mode ? 400 : 200);
  const int objects = num_fbo_objects;
  if (part == WALLS) num_fbo_objects = 0;
  int k = 0;
  for (auto _ : state) {
    Clubhouse::place(k++ % kFrames);
    if (part == PANORAMA) {
      focus_view();
      draw_outside(viewer_orientation.rot_z, FBO_FOV);
    } else {
      pipe_render();
    }
    benchmark::DoNotOptimize(off_screen_view_canvas->bm.bits[0]);
  }
  num_fbo_objects = objects;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PipeRender)
    ->ArgNames({"mode", "part"})
    ->Args({0, PANORAMA})
    ->Args({0, WALLS})
    ->Args({0, WHOLE})
    ->Args({1, PANORAMA})
    ->Args({1, WALLS})
    ->Args({1, WHOLE})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
