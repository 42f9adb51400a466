// One frame of dials at 640 x 480 with the needles moving: the half-screen
// cockpit's five on the panel below the world (the full update into the
// page being drawn and the mid-frame one into the visible page), and the
// full-screen cockpit's four over the world (whole, see-through, shorter
// needles); first the dials alone over faces drawn here, then the two
// cockpits themselves over the sample pile's art, a frame as the frame
// loop has it (its start, the terrain pass's four idle calls, the
// cockpit's drawing). The aim is below 30 us each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2d.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "dialdrv.h"
#include "dials.h"
#include "forces.h"
#include "movra.h"
#include "palette.h"
#include "readout.h"
#include "res.h"
#include "world.h"

namespace {

constexpr int W = 640, H = 480;

struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(W * H);
  grs_canvas canvas{};
  Page() { gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, W, H); }
};

struct Rect {
  int x, y, w, h;
};

// A face: greys of the neutral ramp, a rim, twelve ticks, and colour 0
// outside the rim when it is to be see-through.
void draw_face(uint8_t* at, int row, int w, int h, bool see_through) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double r = std::sqrt(dx * dx + dy * dy);
      uint8_t c = r > 1.0 ? (see_through ? 0 : 44) : r > 0.94 ? 60 : 34;
      const double a = std::atan2(dx, -dy) * 6 / 3.14159265358979;
      if (r > 0.8 && r < 0.94 && std::fabs(a - std::round(a)) < 0.04) c = 63;
      at[y * row + x] = c;
    }
}

// Flight state for frame k: climbing, speeding up and slowing down, pulling
// g both ways, the engine and the vertical speed swinging. Worked out
// ahead, so that the frames time the dials alone.
struct Flight {
  Fixpoint field, speed, load, engine, climb;
};
const std::vector<Flight>& flights() {
  static const std::vector<Flight> f = [] {
    std::vector<Flight> v(1024);
    for (int k = 0; k < 1024; k++) {
      const double s = std::sin(k * 0.05), c = std::cos(k * 0.031);
      v[k] = {Fixpoint::from_int(-(k * 7) % 12000), Fixpoint::from_double(55 + 30 * s),
              Fixpoint::from_double((1 + 4 * c) / 0.10204), Fixpoint::from_double((2200 + 900 * s) / 9.49),
              Fixpoint::from_double(12 * c / 1.917)};
    }
    return v;
  }();
  return f;
}
void fly(int k) {
  const Flight& f = flights()[k & 1023];
  S[0][2][0] = Fixpoint::from_int(0);
  field_elevation = f.field;
  Vl_X = f.speed;
  G_load = f.load;
  omega_engine = f.engine;
  S[0][2][1] = f.climb;
  MOVRA_global_timestamp = Fixpoint::from_raw(1966 / 2);
}

struct Backdrop {
  std::vector<uint8_t> pixels;
  Backdrop(const grs_canvas& from, const Rect& r) : pixels(static_cast<size_t>(r.w) * r.h) {
    for (int y = 0; y < r.h; y++)
      for (int x = 0; x < r.w; x++) pixels[y * r.w + x] = from.bm.bits[(r.y + y) * from.bm.row + r.x + x];
  }
};

struct HalfScreen {
  Page page[2];
  // Vertical speed, altimeter, g-meter, airspeed, fifth dial: the panel's
  // lower half holds them side by side.
  Rect rect[5] = {{16, 304, 112, 112}, {140, 304, 112, 112}, {264, 304, 112, 112},
                  {388, 304, 112, 112}, {512, 304, 112, 112}};
  std::unique_ptr<Dial> dial[5];
  std::vector<std::unique_ptr<Backdrop>> backdrops;
  grs_canvas canvas[5][2];
  std::vector<uint8_t> scratch_pixels = std::vector<uint8_t>(112 * 112);
  grs_bitmap scratch{};
  int frame = 0;

  HalfScreen() {
    gri_init();
    for (Page& p : page) {
      for (int y = H / 2; y < H; y++)
        for (int x = 0; x < W; x++) p.pixels[y * W + x] = static_cast<uint8_t>(40 + (x / 32 + y / 48) % 4);
      for (const Rect& r : rect) draw_face(&p.pixels[r.y * W + r.x], W, r.w, r.h, false);
    }
    auto size = [this](int k) { return ImageCoOrd(rect[k].w, rect[k].h); };
    dial[0] = std::make_unique<VSIMeter>(size(0), 0);
    dial[1] = std::make_unique<Altimeter>(size(1), 0);
    dial[2] = std::make_unique<GMeter>(size(2), 0);
    dial[3] = std::make_unique<AirspeedMeter>(size(3), 0);
    dial[4] = std::make_unique<FrameRateMeter>(size(4), 0);
    for (int k = 0; k < 5; k++) {
      for (int p = 0; p < 2; p++)
        gr_init_sub_canvas(&page[p].canvas, &canvas[k][p], static_cast<short>(rect[k].x), static_cast<short>(rect[k].y),
                           static_cast<short>(rect[k].w), static_cast<short>(rect[k].h));
      backdrops.push_back(std::make_unique<Backdrop>(page[0].canvas, rect[k]));
      gr_init_bitmap(&dial[k]->backdrop, backdrops.back()->pixels.data(), BMT_FLAT8, 0,
                     static_cast<short>(rect[k].w), static_cast<short>(rect[k].h));
    }
    gr_init_bitmap(&scratch, scratch_pixels.data(), BMT_FLAT8, 0, 112, 112);
    gr_set_canvas(&page[0].canvas);  // the game always has a canvas current
  }
  void render_dials(int p, bool fast) {
    for (int k = 0; k < 5; k++) dial[k]->render(&canvas[k][p], scratch, p, fast, 0, 0);
  }
  // The fast update lands on the visible page during the terrain pass; the
  // full one on the page being drawn.
  void one_frame() {
    const int drawn = ++frame & 1;
    fly(frame);
    render_dials(drawn ^ 1, true);
    render_dials(drawn, false);
  }
};

struct FullScreen {
  Page world;
  // Airspeed, g-meter, altimeter, fifth dial in the corners.
  Rect rect[4] = {{8, 8, 96, 96}, {536, 8, 96, 96}, {8, 376, 96, 96}, {536, 376, 96, 96}};
  std::unique_ptr<Dial> dial[4];
  std::vector<std::vector<uint8_t>> faces;
  grs_canvas canvas[4];
  std::vector<uint8_t> scratch_pixels = std::vector<uint8_t>(96 * 96);
  grs_bitmap scratch{};
  int frame = 0;

  FullScreen() {
    gri_init();
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) world.pixels[y * W + x] = static_cast<uint8_t>(100 + (x + y) % 50);
    auto size = [this](int k) { return ImageCoOrd(rect[k].w, rect[k].h); };
    dial[0] = std::make_unique<AirspeedMeter>(size(0), 3);
    dial[1] = std::make_unique<GMeter>(size(1), 3);
    dial[2] = std::make_unique<Altimeter>(size(2), 3);
    dial[3] = std::make_unique<FrameRateMeter>(size(3), 3);
    for (int k = 0; k < 4; k++) {
      faces.emplace_back(static_cast<size_t>(rect[k].w) * rect[k].h);
      draw_face(faces.back().data(), rect[k].w, rect[k].w, rect[k].h, true);
      gr_init_bitmap(&dial[k]->backdrop, faces.back().data(), BMT_FLAT8, 0, static_cast<short>(rect[k].w),
                     static_cast<short>(rect[k].h));
      gr_init_sub_canvas(&world.canvas, &canvas[k], static_cast<short>(rect[k].x), static_cast<short>(rect[k].y),
                         static_cast<short>(rect[k].w), static_cast<short>(rect[k].h));
    }
    gr_init_bitmap(&scratch, scratch_pixels.data(), BMT_FLAT8, 0, 96, 96);
    gr_set_canvas(&world.canvas);
  }
  void one_frame() {
    const int drawn = ++frame & 1;
    fly(frame);
    Hand::scale = Fixpoint::from_raw(0xD000);
    for (int k = 0; k < 4; k++) dial[k]->render(&canvas[k], scratch, drawn, false, 1, 1);
    Hand::scale = Fixpoint::from_int(1);
  }
};

void BM_HalfScreenDials(benchmark::State& st) {
  HalfScreen h;
  for (auto _ : st) {
    h.one_frame();
    benchmark::ClobberMemory();
  }
  grd_canvas = nullptr;
}
BENCHMARK(BM_HalfScreenDials)->Unit(benchmark::kMicrosecond);

void BM_FullScreenDials(benchmark::State& st) {
  FullScreen f;
  for (auto _ : st) {
    f.one_frame();
    benchmark::ClobberMemory();
  }
  grd_canvas = nullptr;
}
BENCHMARK(BM_FullScreenDials)->Unit(benchmark::kMicrosecond);

// --- the cockpits over the sample pile

// The cockpits ask the world for its palette and a view scale only.
class Scenery : public WorldScene {
 public:
  Palette* screen_palette() const override { return nullptr; }
  void set_view_scale(int, int) override {}
  void render(GameScreen*, const QVec3&, const Matrix33&, const Transform&, int, Window**, Renderer**) override {}
};

// Two flat 8-bit pages as the display's, the sample pile's cockpit
// resources and location 3's palette with its inverse.
struct Display {
  Page page[2];
  grs_screen screen{};
  Scenery scenery;
  bool ok = false;

  Display() {
    ResStartup();
    const std::string cat = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    const ResFileNum f = ResOpenResFile(cat.c_str(), ROM_READ);
    if (f < 0) return;
    std::unique_ptr<Palette> palette(Palette::read_res());
    ResCloseResFile(f);
    if (!palette || ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ) < 0) return;
    gri_init();
    grd_cap->w = W;
    grd_cap->h = H;
    grd_cap->aspect = FIX_UNIT;
    grd_cap->vbase = page[0].pixels.data();
    grd_cap->vbase2 = page[1].pixels.data();
    for (int p = 0; p < 2; p++) screen.canvas[p] = page[p].canvas;
    screen.c = &screen.canvas[0];
    grd_screen = &screen;
    gr_set_canvas(&screen.canvas[0]);
    gr_set_pal(0, 256, palette->data());
    gr_init_ipal();
    ok = true;
  }
  ~Display() {
    grd_canvas = nullptr;
    grd_screen = nullptr;
    gr_free_ipal();
    ResShutdown();
  }
};

template <class Kind>
void cokpit_frames(benchmark::State& st) {
  Display d;
  if (!d.ok) {
    st.SkipWithError("no sample pile");
    return;
  }
  Kind c(20, &d.screen, &d.scenery, 0, 0, nullptr, nullptr);
  cokpit_fullscreen_dials = 1;
  int k = 0;
  for (auto _ : st) {
    fly(++k);
    c.frame_start();
    for (int t = 0; t < 4; t++) c.ticktock_fast();
    c.render_cokpit_stuff();
    benchmark::ClobberMemory();
  }
  cokpit_fullscreen_dials = 0;
}

void BM_HalfScreenCokpit(benchmark::State& st) { cokpit_frames<CokpitHalfScreen>(st); }
BENCHMARK(BM_HalfScreenCokpit)->Unit(benchmark::kMicrosecond);

void BM_FullScreenCokpit(benchmark::State& st) { cokpit_frames<CokpitFullScreen>(st); }
BENCHMARK(BM_FullScreenCokpit)->Unit(benchmark::kMicrosecond);

}  // namespace
