// Costs of the 3D drawers: shaded polygons drawn through the started 2D
// library with a real light table (the _3d_only cases hand the polygons to
// fills that draw nothing: reject, clip, project and the 2D records only),
// points transformed and projected, and one light evaluation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "2d.h"
#include "../g3fills.h"
#include "g3clip.h"
#include "g3light.h"
#include "g3poly.h"

namespace {

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  std::vector<uint8_t> ltab = std::vector<uint8_t>(256 * 256);
  grs_canvas canvas{};
  grs_screen screen{};
  grs_canvas_table quiet{};
  explicit Frame(bool fills = true) {
    g3_init(700, 1, 2, 3);
    gri_init();
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);
    // Row r darkens every colour by r / 32, the last rows black.
    for (int r = 0; r < 256; r++)
      for (int c = 0; c < 256; c++) ltab[r * 256 + c] = static_cast<uint8_t>(c * std::max(0, 32 - r) / 32);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    if (!fills) g3bench_quiet_fills(&quiet);
    g3_start_frame_size(640, 480, FIX_UNIT);
    const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
    const g3s_vector eye = {0, 0, 0};
    g3_set_view_matrix(FIX_UNIT, &eye, &id);
  }
  ~Frame() {
    grd_screen = nullptr;
    grd_canvas = nullptr;
    g3_shutdown();
  }
  // Transformed corners with light levels 2, 12, 24, 6 and so on.
  std::vector<g3s_point*> polygon(const std::vector<g3s_vector>& v) {
    std::vector<g3s_point*> p(v.size());
    g3_transform_list(v.data(), p.data(), int(v.size()));
    static const uint16_t level[] = {2, 12, 24, 6};
    for (size_t k = 0; k < p.size(); k++) p[k]->i = static_cast<uint16_t>(level[k % 4] << 8);
    return p;
  }
  int drawn() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint8_t c) { return c != 0; }));
  }
};

constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }

// Colour 200 over a black frame, so that every drawn pixel shows.
void draw(benchmark::State& st, const std::vector<g3s_vector>& corners, bool fills) {
  Frame f(fills);
  std::vector<g3s_point*> p = f.polygon(corners);
  for (auto _ : st) benchmark::DoNotOptimize(g3_draw_spoly(200, int(p.size()), p.data()));
  if (!fills) return;
  const int px = f.drawn();
  if (px == 0) st.SkipWithError("the polygon drew nothing");
  st.counters["pixels"] = px;
  st.counters["pixels/s"] = benchmark::Counter(double(px), benchmark::Counter::kIsIterationInvariantRate);
}

const std::vector<g3s_vector> inside = {
    {F(-1), F(-1), F(4)}, {F(0), F(1), F(4)}, {F(1), F(-1), F(4)}, {F(0), F(-2), F(5)}};
const std::vector<g3s_vector> two_sides = {
    {F(-9), F(-1), F(4)}, {F(0), F(7), F(4)}, {F(1), F(-1), F(4)}, {F(0), F(-2), F(5)}};
const std::vector<g3s_vector> near_and_sides = {
    {F(-9), F(-1), F(-4)}, {F(0), F(7), F(4)}, {F(9), F(-1), F(4)}, {F(0), F(-9), F(5)}};

void BM_poly_inside(benchmark::State& st) { draw(st, inside, true); }
BENCHMARK(BM_poly_inside);
void BM_poly_two_sides(benchmark::State& st) { draw(st, two_sides, true); }
BENCHMARK(BM_poly_two_sides);
void BM_poly_near_and_sides(benchmark::State& st) { draw(st, near_and_sides, true); }
BENCHMARK(BM_poly_near_and_sides);

void BM_poly_inside_3d_only(benchmark::State& st) { draw(st, inside, false); }
BENCHMARK(BM_poly_inside_3d_only);
void BM_poly_two_sides_3d_only(benchmark::State& st) { draw(st, two_sides, false); }
BENCHMARK(BM_poly_two_sides_3d_only);
void BM_poly_near_and_sides_3d_only(benchmark::State& st) { draw(st, near_and_sides, false); }
BENCHMARK(BM_poly_near_and_sides_3d_only);

// Points transformed and projected per second, in lists of 256 spread over
// the view (some outside it, as a scene has).
void BM_transform_points(benchmark::State& st) {
  Frame f;
  std::vector<g3s_vector> v(256);
  for (size_t k = 0; k < v.size(); k++)
    v[k] = {F(int(k % 16) - 7.5), F(int(k / 16) - 7.5), F(3.0 + (k * 37 % 11))};
  std::vector<g3s_point*> p(v.size());
  for (auto _ : st) {
    benchmark::DoNotOptimize(g3_transform_list(v.data(), p.data(), int(v.size())));
    g3_free_list(int(p.size()), p.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
BENCHMARK(BM_transform_points);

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
