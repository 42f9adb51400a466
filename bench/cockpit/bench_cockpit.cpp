// One frame of the 3D cockpit at 640 x 480 over the sample pile: the five
// dials drawn into the interior texture, their needles moving, and the lit
// interior model drawn over the world picture (the full-screen dials off).
// The aim is below 300 us a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "aircraftstate.h"
#include "cokpit3d.h"
#include "ltable.h"
#include "models.h"
#include "forces.h"
#include "palette.h"
#include "readout.h"
#include "res.h"
#include "sun.h"
#include "window.h"
#include "world.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint8_t kSky = 160;

// The view's world: its palette only; nothing is rendered.
class NoScene : public WorldScene {
 public:
  Palette* palette = nullptr;
  Palette* screen_palette() const override { return palette; }
  void set_view_scale(int, int) override {}
  void render(GameScreen*, const QVec3&, const Matrix33&, const Transform&, int, Window**, Renderer**) override {}
};

struct Scene {
  // Two pages of display memory; the 2D library draws on them as on flat
  // bitmaps.
  std::vector<uint8_t> pages = std::vector<uint8_t>(size_t(2) * kW * kH, 0);
  std::unique_ptr<Palette> palette;
  NoScene world;
  grs_screen* screen = nullptr;
  std::unique_ptr<Cokpit3D> cockpit;
  int frame = 0;
  bool ok = false;

  Scene() {
    ResStartup();
    const std::string cat = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    const ResFileNum f = ResOpenResFile(cat.c_str(), ROM_READ);
    if (f < 0) return;
    palette.reset(Palette::read_res());
    ResCloseResFile(f);
    if (!palette || ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ) < 0 ||
        ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ) < 0)
      return;
    world.palette = palette.get();
    gri_init();
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    grd_canvas_table_list[BMT_DEVICE] = &flat8_canvas_table_aligned;
    grd_function_table_list[BMT_DEVICE] = &pelor_aligned_flat8_function_table;
    grd_uline_fill_table_list[BMT_DEVICE] = flat8_uline_fill_table;
    grd_cap->w = kW;
    grd_cap->h = kH;
    grd_cap->pitch = kW;
    grd_cap->aspect = FIX_UNIT;
    grd_cap->vbase = pages.data();
    grd_cap->vbase2 = pages.data() + size_t(kW) * kH;
    screen = gr_alloc_screen(kW, 2 * kH);
    if (!screen) return;
    gr_set_screen(screen);
    gr_set_pal(0, 256, palette->data());
    gr_init_ipal();
    make_lighting_table_from_pal(palette->data());
    g3_init(700, 1, 3, 2);
    model_init();
    use_aircraft = 0;
    if (model_load(6805) != 0) return;
    aircraft_orientation = IdentityMatrix33();
    sun_vec_unit = QVec3(Fixpoint::from_double(0.3), Fixpoint::from_double(-0.4), Fixpoint::from_double(0.866));
    cokpit_fullscreen_dials = 0;
    cockpit = std::make_unique<Cokpit3D>(20, screen, &world, 0, 0, nullptr, nullptr);
    ok = cockpit->texture != nullptr;
  }
  ~Scene() {
    cockpit.reset();
    model_term();
    g3_shutdown();
    if (screen) gr_free_screen(screen);
    grd_screen = nullptr;
    grd_canvas = nullptr;
    gr_free_ipal();
    ResShutdown();
  }
  // The world picture as the renderer would leave it, then the frame's
  // cockpit with the read-outs moved on.
  void clear_world() {
    grs_canvas* c = cockpit->window->canvas();
    for (int y = 0; y < c->bm.h; y++) std::fill_n(c->bm.bits + size_t(y) * c->bm.row, c->bm.w, kSky);
  }
  void draw() {
    frame++;
    Vl_X = Fixpoint::from_double(40 + 20 * std::sin(frame * 0.05));
    field_elevation = Fixpoint::from_double(-300 - frame % 200);
    cockpit->render_cokpit_stuff();
  }
};

void BM_cokpit3d_frame(benchmark::State& st) {
  Scene s;
  if (!s.ok) {
    st.SkipWithError("no sample pile in the game folder");
    return;
  }
  for (auto _ : st) {
    st.PauseTiming();
    s.clear_world();
    st.ResumeTiming();
    s.draw();
  }
  s.clear_world();
  s.draw();
  grs_canvas* c = s.cockpit->window->canvas();
  long drawn = 0;
  for (int y = 0; y < c->bm.h; y++)
    drawn += std::count_if(c->bm.bits + size_t(y) * c->bm.row, c->bm.bits + size_t(y) * c->bm.row + c->bm.w,
                           [](uint8_t p) { return p != kSky; });
  if (drawn == 0) st.SkipWithError("the interior drew nothing");
  st.counters["pixels"] = double(drawn);
}
BENCHMARK(BM_cokpit3d_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
