// Costs of the 3D drawers before the 2D fill: reject, clip, project and
// build the 2D records; and of one light evaluation.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "g3clip.h"
#include "g3light.h"
#include "g3poly.h"

namespace {

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  grs_canvas canvas{};
  Frame() {
    g3_init(700, 1, 2, 3);
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);  // polygon slots do nothing: only the 3D side counts
    g3_start_frame_size(640, 480, FIX_UNIT);
    const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
    const g3s_vector eye = {0, 0, 0};
    g3_set_view_matrix(FIX_UNIT, &eye, &id);
  }
  ~Frame() {
    grd_canvas = nullptr;
    g3_shutdown();
  }
  std::vector<g3s_point*> polygon(const std::vector<g3s_vector>& v) {
    std::vector<g3s_point*> p(v.size());
    g3_transform_list(v.data(), p.data(), int(v.size()));
    return p;
  }
};

constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }

void draw(benchmark::State& st, const std::vector<g3s_vector>& corners) {
  Frame f;
  std::vector<g3s_point*> p = f.polygon(corners);
  for (auto _ : st) benchmark::DoNotOptimize(g3_draw_spoly(1, int(p.size()), p.data()));
}

void BM_poly_inside(benchmark::State& st) {
  draw(st, {{F(-1), F(-1), F(4)}, {F(0), F(1), F(4)}, {F(1), F(-1), F(4)}, {F(0), F(-2), F(5)}});
}
BENCHMARK(BM_poly_inside);

void BM_poly_two_sides(benchmark::State& st) {
  draw(st, {{F(-9), F(-1), F(4)}, {F(0), F(7), F(4)}, {F(1), F(-1), F(4)}, {F(0), F(-2), F(5)}});
}
BENCHMARK(BM_poly_two_sides);

void BM_poly_near_and_sides(benchmark::State& st) {
  draw(st, {{F(-9), F(-1), F(-4)}, {F(0), F(7), F(4)}, {F(9), F(-1), F(4)}, {F(0), F(-9), F(5)}});
}
BENCHMARK(BM_poly_near_and_sides);

void BM_light_diffuse_and_specular(benchmark::State& st) {
  Frame f;
  g3s_light_state& ls = g3d_light_state;
  ls.light_flags = 6;
  ls.diffuse_weight = F(0.6);
  ls.specular_weight = F(0.4);
  ls.ambient = F(0.2);
  const g3s_vector src = {0, F(0.6), F(0.8)};
  g3_set_light_src(&src);
  const g3s_vector centre = {0, 0, 0};
  g3_eval_light_obj_cen(&centre);
  g3s_vector n = {F(0.36), F(0.48), F(0.8)};
  for (auto _ : st) {
    benchmark::DoNotOptimize(g3_light(&n, &centre));
    n.x ^= 1;
  }
}
BENCHMARK(BM_light_diffuse_and_specular);

}  // namespace

