// The renderer's per-facet cost: a quad wholly on screen (status pass and one
// call) and a quad across the hither and side planes (copy, five planes,
// snapping), with the 2D entries doing nothing so only the renderer counts.
#include <benchmark/benchmark.h>

#include "2d.h"
#include "axiscamera.h"
#include "renderer.h"

namespace {

int no_poly(int, int, grs_poly_vertex**) { return 0; }

struct Scene {
  MinusXAxisCamera cam{ImageCoOrd(640, 480), Fixpoint::from_raw(0x18000), Fixpoint::from_int(1), IdentityTransform()};
  RendererVertex v[4] = {};
  RendererPolygon poly{};
  grs_canvas_table table = flat8_canvas_table;

  explicit Scene(double near_x, double half) {
    const double pts[4][3] = {{-20, -half, -2}, {near_x, -half, -2}, {near_x, half, -2}, {-20, half, -2}};
    for (int i = 0; i < 4; ++i) {
      v[i].point = QVec3(Fixpoint::from_raw(static_cast<fix>(pts[i][0] * 65536)),
                         Fixpoint::from_raw(static_cast<fix>(pts[i][1] * 65536)),
                         Fixpoint::from_raw(static_cast<fix>(pts[i][2] * 65536)));
      cam.project_if_in_front(v[i]);
      poly.vertices[i] = &v[i];
    }
    poly.count = 4;
    table.upoly = table.poly = no_poly;
    grd_driver_canvas_table = &table;
  }
};

void BM_QuadOnScreen(benchmark::State& state) {
  Scene s(-10, 2);
  const Renderer r(s.cam);
  for (auto _ : state) r.pipeline_projected(s.poly);
}
BENCHMARK(BM_QuadOnScreen);

void BM_QuadClipped(benchmark::State& state) {
  Scene s(2, 40);  // behind the eye at one end, past both sides
  const Renderer r(s.cam);
  for (auto _ : state) r.pipeline_projected(s.poly);
}
BENCHMARK(BM_QuadClipped);

}  // namespace
