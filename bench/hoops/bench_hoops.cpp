// The hoop course's cost a frame: the run's step (the pass test of every
// hoop still ahead, misses, hits and the clock) over a 24-hoop course
// flown at 60 frames a second, run after run; and the drawing of 24 hoops
// seen face on at 640 x 480, six tetrahedra each.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "3d.h"
#include "aircraft.h"
#include "hoops.h"
#include "inputvars.h"
#include "pelorobjs.h"
#include "physserv.h"

namespace {

constexpr int kHoops = 24;
constexpr double kStep = 1.0 / 60;

Fixpoint D(double v) { return Fixpoint::from_double(v); }

void lay_course(bool objects) {
  hoop_startup();
  const Matrix33 facing = IdentityMatrix33();
  for (int i = 0; i < kHoops; i++) {
    HoopRecord* r = hoop_get_next();
    r->size = 20;
    if (!objects) continue;
    const QVec3 p(D(3000 - 100.0 * i), D(30.0 * (i % 3)), D(800));
    r->obj = CreateObj(&p, &facing, Fixpoint::from_int(32), r, 0x8000, nullptr, RenderAHoop);
  }
  type_hoops();
}

void BM_HoopStep(benchmark::State& state) {
  HeadlessPhysics physics;
  set_physics_services(&physics);
  InitObjSystem(8, 8);
  aircraft_obj = CreateObj(nullptr, nullptr, Fixpoint::from_int(4), nullptr, 0xC000, nullptr, nullptr);
  lay_course(true);
  hoop_course_start();
  double x = 3050.3, t = 0;
  for (auto _ : state) {
    MoveObj(aircraft_obj, QVec3(D(x), D(0), D(800)));
    sim_C_time = int64_t(t * 65536);
    benchmark::DoNotOptimize(aircraft_hoop_physics(nullptr));
    x -= 50 * kStep;
    t += kStep;
    if (x < 600) {
      x = 3050.3;
      hoop_course_start();
    }
  }
  hoop_shutdown();
  FreeObjSystem();
  aircraft_obj = nullptr;
  set_physics_services(nullptr);
}
BENCHMARK(BM_HoopStep);

void BM_Draw24Hoops(benchmark::State& state) {
  std::vector<uint8_t> pixels(640 * 480);
  grs_canvas canvas{};
  g3_init(700, 1, 2, 3);
  gri_init();
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
  gr_set_canvas(&canvas);
  lay_course(false);
  hoop_course_start();
  // Face on: the hoop's first axis along the view's.
  const g3s_matrix face = {0, 0, -FIX_UNIT, 0, FIX_UNIT, 0, FIX_UNIT, 0, 0};
  for (auto _ : state) {
    g3_start_frame_size(640, 480, FIX_UNIT);
    const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
    const g3s_vector eye = {0, 0, 0};
    g3_set_view_matrix(FIX_UNIT, &eye, &id);
    for (int i = 0; i < kHoops; i++) {
      const g3s_vector at = {(i % 6 - 2) * 200 * FIX_UNIT - 100 * FIX_UNIT, (i / 6 - 2) * 200 * FIX_UNIT + 100 * FIX_UNIT,
                             1200 * FIX_UNIT};
      if (!g3_start_object_matrix(&at, &face)) continue;
      draw_single_hoop(hoop_rec(i));
      g3_end_object();
    }
    g3_end_frame();
  }
  int inked = 0;
  for (uint8_t p : pixels) inked += p != 0;
  state.counters["inked"] = inked;
  hoop_shutdown();
  grd_canvas = nullptr;
  g3_shutdown();
}
BENCHMARK(BM_Draw24Hoops);

}  // namespace
