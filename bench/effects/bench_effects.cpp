// One flight frame's effects at 640 x 480: 256 smoke and 30 dust particles
// updated and drawn, the sun into the sky and its flare with the white-out,
// and the aircraft's ground shadow laid on the terrain and drawn. The aim
// is below 150 us for the whole; the parts are timed on their own too.
// The sky under the sun and the particles are put back between frames
// outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "axiscamera.h"
#include "flightfx.h"
#include "g3interp.h"
#include "ltable.h"
#include "modelbuild.h"
#include "palette.h"
#include "particles.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "physworld.h"
#include "res.h"
#include "shadow.h"
#include "sun.h"
#include "transform.h"
#include "world.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint8_t kSky = 160;

Fixpoint F(double v) { return Fixpoint::from_raw(fix(v * 65536.0)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
// Level ground 5 m under the eye.
Fixpoint flat_land(const QVec3&) { return F(-5.0 / 3); }

struct Scene {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, kSky), sky;
  grs_canvas canvas{};
  grs_screen screen{};
  HeadlessPhysics physics;
  PhysicsServices* saved = nullptr;
  std::vector<uint8_t> model_bytes = modelbuild::aircraft_model();
  g3s_model model;
  _PelorObj* owner = nullptr;
  _PelorObj* shadow = nullptr;
  std::unique_ptr<MinusXAxisCamera> camera;
  QVec3 aircraft = V(-20, 0, 0);
  // The particles as the scene starts, put back between frames.
  std::vector<pSystemElem> smoke_pool, dust_pool;
  int last_drawn = 0;
  bool ok = false;

  Scene() {
    ResStartup();
    const std::string cat = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    const ResFileNum f = ResOpenResFile(cat.c_str(), ROM_READ);
    if (f < 0) return;
    std::unique_ptr<Palette> palette(Palette::read_res());
    ResCloseResFile(f);
    if (!palette || ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ) < 0) return;
    gri_init();
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    grd_cap->w = kW;
    grd_cap->h = kH;
    grd_cap->aspect = FIX_UNIT;
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, kW, kH);
    gr_set_canvas(&canvas);
    gr_set_pal(0, 256, palette->data());
    gr_init_ipal();
    grd_screen = &screen;
    make_lighting_table_from_pal(palette->data());
    g3_init(700, 1, 3, 2);
    physics.has_world = true;
    physics.data_w = physics.data_h = 5;
    physics.map_w = physics.map_h = 10;
    saved = set_physics_services(&physics);
    world_land_height = flat_land;
    InitObjSystem(10, 10);

    // The smoke a loop behind the aircraft, the dust about its wheels.
    flight_particles_init();
    particlesys_tluctab_setup();
    const QVec3 still = V(0, 0, 0);
    smoke->moving_source = 0;
    // The eye 20 degrees to the side of the sun and 10 degrees up (some 29
    // degrees off it), the aircraft 25 m ahead and a little below, its trail
    // winding away ahead of the eye.
    const QVec3 toward(F(-8 * 0.94 - 6 * 0.342), F(-8 * 0.342 + 6 * 0.94), F(1.76));
    const Matrix33 orientation = DirectionMatrix33(toward);
    camera.reset(new MinusXAxisCamera(ImageCoOrd(kW, kH), F(1.5), Fixpoint::from_int(1),
                                      Transform(orientation, V(0, 0, 0)).inverse()));
    aircraft = orientation * V(-25, 0, -2);
    // Puffs aged along the trail, as forty a second over four seconds and
    // more leave them.
    for (int i = 0; i < 256; i++) {
      const QVec3 p = orientation * V(-26 - 0.7 * i, 8 * std::sin(i * 0.05), -2 + 4 * std::sin(i * 0.03));
      particlesys_source(smoke, Fixpoint::from_int(1), &p, &still, &still, 0, 0, F(0.25), Fixpoint::from_int(1),
                         F(0.25), Fixpoint::from_int(4), -1);
      smoke->pool[i].age = F(i / 256.0 * 4);
    }
    for (int i = 0; i < 30; i++) {
      const QVec3 p = orientation * V(-25 + 0.1 * i, (i % 3) - 1, -3.5);
      particlesys_source(dust, Fixpoint::from_int(1), &p, &still, &still, 0, 0, Fixpoint::from_int(1),
                         Fixpoint::from_int(1), F(0.05), F(1.2), -1);
      dust->pool[i].age = F(i / 30.0);
    }
    smoke_pool.assign(smoke->pool, smoke->pool + smoke->capacity);
    dust_pool.assign(dust->pool, dust->pool + dust->capacity);
    for (int i = 1; i <= 48; i++) grd_tluc8_list[i] = dither_lighting_table + (32 + i % 32) * 256;

    init_flare(palette->data());
    init_sun();
    if (g3_check_model(model_bytes.data(), model_bytes.size(), &model) != 0) return;
    owner = CreateObj(&aircraft, &orientation, Fixpoint::from_int(2), nullptr, 0, nullptr, nullptr);
    shadow = owner ? SetupShadowObject(owner, &model) : nullptr;
    if (!shadow || !sun_bm.bits) return;
    render_bitmap_sun(*camera);
    sky = pixels;
    ok = true;
  }
  ~Scene() {
    shutdown_sun();
    flight_particles_free();
    particlesys_tluc_parm_list_free();
    FreeObjSystem();
    world_land_height = nullptr;
    set_physics_services(saved);
    g3_shutdown();
    grd_screen = nullptr;
    grd_canvas = nullptr;
    gr_free_ipal();
    ResShutdown();
  }
  void restore(benchmark::State& st) {
    st.PauseTiming();
    std::memcpy(pixels.data(), sky.data(), pixels.size());
    std::copy(smoke_pool.begin(), smoke_pool.end(), smoke->pool);
    std::copy(dust_pool.begin(), dust_pool.end(), dust->pool);
    smoke->live = smoke->capacity;
    dust->live = dust->capacity;
    st.ResumeTiming();
  }
  void particles() {
    flight_particles_update(F(1.0 / 30));
    last_drawn = particlesys_render(smoke, *camera, aircraft, 0);
    particlesys_render(dust, *camera, aircraft, 0);
  }
  void sun() {
    render_bitmap_sun(*camera);
    setup_sun_fx(*camera, &canvas, F(1.0 / 30));
    render_sun_fx();
  }
  void shade() {
    UpdateShadow(shadow);
    g3_start_frame_size(kW, kH, FIX_UNIT);
    const Matrix33& o = camera->top->R;
    // The eye's view in the library's axes: x right, y ahead, z up, from the
    // camera's rows (right is +y of the camera, ahead -x, up +z).
    const g3s_matrix m = {o.m[1][0].raw(), -o.m[0][0].raw(), o.m[2][0].raw(), o.m[1][1].raw(), -o.m[0][1].raw(),
                          o.m[2][1].raw(), o.m[1][2].raw(), -o.m[0][2].raw(), o.m[2][2].raw()};
    const g3s_vector eye = {0, 0, 0};
    g3_set_view_matrix(F(1.5).raw(), &eye, &m);
    RenderShadow(shadow, nullptr);
    g3_end_frame();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

bool ready(benchmark::State& st) {
  if (!scene().ok) st.SkipWithError("no sample world or sun in the game folder");
  return scene().ok;
}

// Pixels a part changes on the bare sky: it must draw something.
template <typename Part>
long drawn(Part part) {
  Scene& s = scene();
  std::memcpy(s.pixels.data(), s.sky.data(), s.pixels.size());
  std::copy(s.smoke_pool.begin(), s.smoke_pool.end(), smoke->pool);
  std::copy(s.dust_pool.begin(), s.dust_pool.end(), dust->pool);
  part();
  long n = 0;
  for (size_t i = 0; i < s.pixels.size(); i++) n += s.pixels[i] != s.sky[i];
  return n;
}

void BM_effects_frame(benchmark::State& st) {
  if (!ready(st)) return;
  Scene& s = scene();
  for (auto _ : st) {
    s.restore(st);
    s.particles();
    s.sun();
    s.shade();
  }
  st.counters["white_out"] = white_out_degree.raw() / 65536.0;
  st.counters["glare"] = sun_fx_glare.raw() / 65536.0;
}
BENCHMARK(BM_effects_frame)->Unit(benchmark::kMicrosecond);

void BM_particles(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st) {
    scene().restore(st);
    scene().particles();
  }
  st.counters["alive"] = smoke->live + dust->live;
  st.counters["discs"] = scene().last_drawn;
  st.counters["pixels"] = double(drawn([] { scene().particles(); }));
}
BENCHMARK(BM_particles)->Unit(benchmark::kMicrosecond);

void BM_sun_and_flare(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st) {
    scene().restore(st);
    scene().sun();
  }
  st.counters["pixels"] = double(drawn([] { scene().sun(); }));
}
BENCHMARK(BM_sun_and_flare)->Unit(benchmark::kMicrosecond);

void BM_shadow(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st) scene().shade();
  const long n = drawn([] { scene().shade(); });
  if (n == 0) st.SkipWithError("the shadow drew nothing");
  st.counters["pixels"] = double(n);
}
BENCHMARK(BM_shadow)->Unit(benchmark::kMicrosecond);

}  // namespace
