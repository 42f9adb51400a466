// World frames along a fixed flight over location 0's large sample
// catalogue: a take-off roll, a climb, a turn at 300 m and a view from
// 1,500 m, 60 frames each, at 640 x 480 and at the largest 8-bit mode the
// display offers, on one thread. Counters: frames a second (fps) and the
// share of the frame spent inside the 2D library's fills and mappers
// (mapper_share, from a second pass with every entry the terrain, sky and
// clouds use timed by the cycle counter).
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "axiscamera.h"
#include "land.h"
#include "loadedtextures.h"
#include "matrix33.h"
#include "pl_display.h"
#include "renderer.h"
#include "res.h"
#include "tmap.h"
#include "window.h"
#include "world.h"

namespace {

constexpr int kSegmentFrames = 60;
constexpr int kSegments = 4;

Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(v * 65536.0)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
double D(Fixpoint f) { return f.raw() / 65536.0; }

struct Pose {
  QVec3 eye;
  QVec3 direction;
  double roll;
};

// A window over an own canvas.
struct CanvasWindow : Window {
  grs_canvas* c = nullptr;
  CanvasWindow() {
    visible = 1;
    fast = 0;
  }
  grs_canvas* canvas() override { return c; }
};

// The world, its textures all in, and the flight's poses.
struct Flight {
  std::unique_ptr<World> world;
  std::unique_ptr<LoadedTextures> textures;
  std::vector<Pose> poses;

  Flight() {
    flat8_function_table = &pelor_aligned_flat8_function_table;
    gri_init();
    g3_init(700, 1, 3, 2);
    ResStartup();
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(0, 0);
    world.reset(new World(name.c_str(), nullptr, nullptr));
    Land* land = world->land;
    land->set_detail(4);
    textures.reset(new LoadedTextures(land));

    const QVec3 start = world->place_position(0), h = world->place_direction(0);
    const double hx = D(h.x), hy = D(h.y), sx = D(start.x), sy = D(start.y), field = D(start.z);
    auto along = [&](double s, double z) { return V(sx + hx * s, sy + hy * s, z); };
    for (int i = 0; i < kSegmentFrames; i++) {  // take-off roll, 3 m up
      poses.push_back({along(3.0 * i, field + 1), h, 0});
    }
    for (int i = 0; i < kSegmentFrames; i++) {  // climb to 300 m, nose up
      const double s = 180 + 4.0 * i, z = field + 1 + 99.0 * i / kSegmentFrames;
      poses.push_back({along(s, z), V(hx * std::cos(0.14), hy * std::cos(0.14), std::sin(0.14)), 0});
    }
    const QVec3 c = along(420, 0);
    for (int i = 0; i < kSegmentFrames; i++) {  // a turn at 300 m, banked 30 degrees
      const double a = M_PI / 2 * i / kSegmentFrames, r = 150;
      const double dx = hx * std::cos(a) - hy * std::sin(a), dy = hx * std::sin(a) + hy * std::cos(a);
      poses.push_back({V(D(c.x) - dy * r, D(c.y) + dx * r, field + 100), V(dx, dy, 0), 0.52});
    }
    for (int i = 0; i < kSegmentFrames; i++) {  // 1,500 m up, looking ahead and down
      poses.push_back({along(420 + 10.0 * i, field + 500), V(hx * std::cos(0.2), hy * std::cos(0.2), -std::sin(0.2)), 0});
    }
  }
};

Flight& flight() {
  static Flight f;
  return f;
}

// One window of a size with its camera and renderer, drawing poses.
struct View {
  std::vector<uint8_t> pixels;
  grs_canvas canvas{};
  CanvasWindow window;
  std::unique_ptr<MinusXAxisCamera> camera;
  std::unique_ptr<Renderer> renderer;
  int w, h;

  View(int aw, int ah) : pixels(size_t(aw) * ah), w(aw), h(ah) {
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, short(w), short(h));
    window.c = &canvas;
    camera.reset(new MinusXAxisCamera(ImageCoOrd(w, h), F(1.5), F(1), IdentityTransform()));
    renderer.reset(new Renderer(*camera));
    flight().world->set_view_scale(w, 0);
  }
  void draw(const Pose& p) {
    const DirectionMatrix33 o(p.direction, F(p.roll));
    const Transform view = Transform(o.transpose()) * TranslationTransform(-p.eye);
    camera->set_view(ImageCoOrd(w, h), F(1.5), F(1), view);
    Window* windows[1] = {&window};
    Renderer* renderers[1] = {renderer.get()};
    flight().world->render(nullptr, p.eye, o, view, 1, windows, renderers);
  }
};

// The largest 8-bit mode the display offers.
void largest_mode(int& w, int& h) {
  PlatDisplayMode modes[64];
  const int n = plat_display_modes(modes, 64);
  w = 640, h = 480;
  for (int i = 0; i < n; i++)
    if (modes[i].bits == 8 && modes[i].w * modes[i].h > w * h) w = modes[i].w, h = modes[i].h;
}

// --- the 2D entries, timed
uint64_t mapper_cycles = 0;
grs_canvas_table original;
grs_canvas_table timed;

template <grt_poly grs_canvas_table::*E>
int timed_poly(int c, int n, grs_poly_vertex** v) {
  const uint64_t t = __rdtsc();
  const int r = (original.*E)(c, n, v);
  mapper_cycles += __rdtsc() - t;
  return r;
}
template <int Slot>
int timed_lin(grs_bitmap* b, int n, grs_poly_vertex** v) {
  const uint64_t t = __rdtsc();
  const int r = original.lin_map[Slot](b, n, v);
  mapper_cycles += __rdtsc() - t;
  return r;
}
template <int Slot>
int timed_per(grs_bitmap* b, int n, grs_poly_vertex** v) {
  const uint64_t t = __rdtsc();
  const int r = original.per_map[Slot](b, n, v);
  mapper_cycles += __rdtsc() - t;
  return r;
}
template <int Slot>
int timed_clut_lin(grs_bitmap* b, int n, grs_poly_vertex** v, uint8_t* c) {
  const uint64_t t = __rdtsc();
  const int r = original.clut_lin_map[Slot](b, n, v, c);
  mapper_cycles += __rdtsc() - t;
  return r;
}
template <int Slot>
int timed_clut_per(grs_bitmap* b, int n, grs_poly_vertex** v, uint8_t* c) {
  const uint64_t t = __rdtsc();
  const int r = original.clut_per_map[Slot](b, n, v, c);
  mapper_cycles += __rdtsc() - t;
  return r;
}
void timed_clear(int c) {
  const uint64_t t = __rdtsc();
  original.clear(c);
  mapper_cycles += __rdtsc() - t;
}

void install_timed() {
  original = *grd_canvas_table_list[BMT_FLAT8];
  timed = original;
  timed.upoly = timed_poly<&grs_canvas_table::upoly>;
  timed.poly = timed_poly<&grs_canvas_table::poly>;
  timed.clear = timed_clear;
  constexpr int u = 2 * BMT_FLAT8, c = u + 1;
  timed.lin_map[u] = timed_lin<u>;
  timed.lin_map[c] = timed_lin<c>;
  timed.per_map[u] = timed_per<u>;
  timed.per_map[c] = timed_per<c>;
  timed.clut_lin_map[u] = timed_clut_lin<u>;
  timed.clut_lin_map[c] = timed_clut_lin<c>;
  timed.clut_per_map[u] = timed_clut_per<u>;
  timed.clut_per_map[c] = timed_clut_per<c>;
  grd_canvas_table_list[BMT_FLAT8] = &timed;
}

// Frames of segment s (kSegments: the whole flight) at a size; size 0 is
// 640 x 480, 1 the largest mode.
void BM_WorldFrames(benchmark::State& state) {
  int w = 640, h = 480;
  if (state.range(0)) largest_mode(w, h);
  const int seg = int(state.range(1));
  Flight& f = flight();
  View view(w, h);
  const size_t first = seg == kSegments ? 0 : size_t(seg) * kSegmentFrames;
  const size_t count = seg == kSegments ? f.poses.size() : size_t(kSegmentFrames);
  size_t i = 0;
  for (auto _ : state) {
    view.draw(f.poses[first + i]);
    benchmark::ClobberMemory();
    if (++i == count) i = 0;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);

  // The same frames again with the 2D entries timed.
  grs_canvas_table* keep = grd_canvas_table_list[BMT_FLAT8];
  install_timed();
  mapper_cycles = 0;
  const uint64_t t0 = __rdtsc();
  for (size_t k = 0; k < count; k++) view.draw(f.poses[first + k]);
  const uint64_t total = __rdtsc() - t0;
  grd_canvas_table_list[BMT_FLAT8] = keep;
  state.counters["mapper_share"] = double(mapper_cycles) / double(total);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " " +
                 (seg == 0 ? "roll" : seg == 1 ? "climb" : seg == 2 ? "turn at 300 m" : seg == 3 ? "1,500 m" : "whole flight"));
}
BENCHMARK(BM_WorldFrames)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

}  // namespace
