// The sun and its flare: the sun's picture and tables, the sun in the sky,
// the glare and white-out as the sun is looked at, hidden or switched off,
// counted in simulated time, and the flare's elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fxfix.h"
#include "palfx.h"
#include "res.h"
#include "shape.h"
#include "sun.h"
#include "test_png.h"
#include "world.h"

namespace {

constexpr int kBackground = 7;
constexpr uint8_t kSky = 100;  // no translucent colour

// A 64 x 64 sun: a disc of 248 with a ring of 251, on the background.
Bytes sun_pixels() {
  Bytes p(64 * 64, kBackground);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double r = std::hypot(x - 31.5, y - 31.5);
      if (r < 24) p[size_t(y * 64 + x)] = 248;
      else if (r < 30) p[size_t(y * 64 + x)] = 251;
    }
  return p;
}

class SunTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    sun_fx_enabled = 1;
    white_out_degree = Fixpoint::from_raw(0);
    init_flare(palette.data());
  }
  void TearDown() override {
    shutdown_sun();
    World::window_hook = nullptr;
    sun_fx_camera = nullptr;
    sun_fx_canvas = nullptr;
    sunfx_pref(1);
    FxTest::TearDown();
  }
  // The sun's picture with its palette record in a file of its own.
  void write_sun() {
    Bytes rgb(palette.begin() + 3 * 248, palette.end());
    const uint32_t record = first_item_offset(1) + 28 + 64 * 64;
    ASSERT_GE(ResPile().compound(SUN_RES, {frame_item(64, 64, sun_pixels(), 0, 0, record, palette_record(248, rgb))})
                  .open("cokres.res"),
              0);
  }
  // The eye at the origin, turned away from the sun's direction by
  // `off` radians about the vertical.
  static Matrix33 looking_at_sun(double off = 0) {
    const double s = std::sin(off), c = std::cos(off);
    const QVec3 d = sun_vec;
    const QVec3 turned(Fixpoint::from_raw(fx(c * dbl(d.x) - s * dbl(d.y))),
                       Fixpoint::from_raw(fx(s * dbl(d.x) + c * dbl(d.y))), d.z);
    return DirectionMatrix33(turned);
  }
  // One frame: the sky, the sun into it, the flare and white-out after.
  void frame(MemCanvas& canvas, Camera& camera, double dt, bool sun_shown = true) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kSky);
    if (sun_shown) render_bitmap_sun(camera);
    setup_sun_fx(camera, &canvas.canvas, Fixpoint::from_raw(fx(dt)));
    render_sun_fx();
  }
};

TEST_F(SunTest, TheSunsPictureLosesItsBackgroundAndStaysLockedUntilShutdown) {
  write_sun();
  init_sun();
  EXPECT_EQ(World::window_hook, render_bitmap_sun);
  ASSERT_NE(sun_bm.bits, nullptr);
  EXPECT_EQ(sun_bm.w, 64);
  EXPECT_EQ(sun_bm.h, 64);
  EXPECT_TRUE(sun_bm.flags & BMF_TRANS);
  EXPECT_EQ(sun_bm.bits[0], 0);
  EXPECT_EQ(sun_bm.bits[63 * 64 + 63], 0) << "every background pixel";
  EXPECT_NE(sun_bm.bits[32 * 64 + 32], 0);
  EXPECT_EQ(RESDESC(SUN_RES)->lock, 1u);
  const uint8_t centre = sun_bm.bits[32 * 64 + 32];
  const Fixpoint length = sun_vec_unit.length();
  EXPECT_NEAR(dbl(length), 1.0, 1e-3);
  EXPECT_NEAR(dbl(sun_vec_unit.x), -8 / std::sqrt(136.0), 1e-3);
  // Set up again: its pixels are not translated a second time.
  init_sun();
  EXPECT_EQ(sun_bm.bits[32 * 64 + 32], centre);
  EXPECT_EQ(RESDESC(SUN_RES)->lock, 1u);
  shutdown_sun();
  EXPECT_EQ(RESDESC(SUN_RES)->lock, 0u);
  EXPECT_EQ(sun_bm.bits, nullptr);
}

TEST_F(SunTest, WithoutTheSunsPictureThereIsNoSunAndNoFlare) {
  init_sun();  // no resource 10050 anywhere
  EXPECT_EQ(sun_bm.bits, nullptr);
  MemCanvas canvas(320, 200);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun());
  white_out_degree = Fixpoint::from_raw(fx(0.5));
  frame(canvas, camera, 1.0 / 30);
  EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), kSky), 320 * 200) << "nothing drawn";
  EXPECT_NEAR(dbl(white_out_degree), 0.25, 1e-4) << "the white-out fades";
}

TEST_F(SunTest, TheSunIsDrawnAtItsDirectionAtTwelveHundredthsOfTheHeight) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kSky);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun(), 2.0);
  render_bitmap_sun(camera);
  int x0 = 320, x1 = -1, y0 = 200, y1 = -1;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (canvas.at(x, y) == kSky) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  // 200 x 0.12 x zoom 2: 48 pixels, of which the disc covers 60 of 64.
  EXPECT_NEAR(x0 + x1, 320, 3) << "centred";
  EXPECT_NEAR(y0 + y1, 200, 3);
  EXPECT_NEAR(y1 - y0 + 1, 48 * 60 / 64, 3);
  EXPECT_NEAR(x1 - x0 + 1, 48 * 60 / 64, 3);
  // Where the canvas shows a translucent colour, the sun's texel goes
  // through that colour's table; elsewhere it is drawn as it is.
  const uint8_t texel = sun_bm.bits[32 * 64 + 32];
  EXPECT_EQ(canvas.at(170, 100), texel);
  for (int y = 0; y < 200; y++) std::fill_n(canvas.pixels.begin() + y * 320, 160, uint8_t(253));
  render_bitmap_sun(camera);
  EXPECT_EQ(canvas.at(150, 100), cloud_t8tab[5][texel]);
  EXPECT_EQ(canvas.at(170, 100), texel);
  EXPECT_EQ(canvas.at(10, 100), 253) << "outside the sun";
  for (int t = 0; t < 8; t++) EXPECT_EQ(grd_tluc8_list[248 + t], nullptr) << "cleared again";
  EXPECT_EQ(camera.shift, 0);

  // Turned away, nothing.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kSky);
  MinusXAxisCamera away = camera_at(vec(0, 0, 0), looking_at_sun(3.14159));
  render_bitmap_sun(away);
  EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), kSky), 320 * 200);
}

TEST_F(SunTest, TheSunsTablesBlendItsColourOverThePalette) {
  // Table t blends colour 248 + t at weight (10 + 4t) / 64 over each
  // colour, red and green at least the sun colour's own 5 bits, blue the
  // sun colour's.
  const uint8_t* F = &palette[3 * 253];  // t = 5, w = 30
  for (int k : {0, 37, 200, 253}) {
    const uint8_t* P = &palette[3 * k];
    const int r = std::max((30 * F[0] + 34 * P[0]) / 512, std::min((F[0] + 7) / 8, 31));
    const int g = std::max((30 * F[1] + 34 * P[1]) / 512, std::min((F[1] + 7) / 8, 31));
    const int b = std::min((F[2] + 7) / 8, 31);
    EXPECT_EQ(cloud_t8tab[5][k], grd_ipal[b * 1024 + g * 32 + r]) << k;
  }
}

TEST_F(SunTest, LookingStraightAtAClearSunGlaresAtEightTenthsAndTheWhiteOutConverges) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun());
  frame(canvas, camera, 1.0 / 30);
  EXPECT_NEAR(dbl(sun_fx_visible), 1.0, 1e-3);
  EXPECT_NEAR(dbl(sun_fx_glare), 0.8, 0.005);
  const double g = dbl(sun_fx_glare);
  EXPECT_NEAR(dbl(white_out_degree), g / 2, 1e-4) << "halfway in one step";
  EXPECT_EQ(palfx_sun, white_out_degree) << "handed to the palette effects";
  for (int i = 2; i <= 12; i++) {
    frame(canvas, camera, 1.0 / 30);
    EXPECT_NEAR(dbl(white_out_degree), g * (1 - std::pow(0.5, i)), 2e-4) << i;
  }
}

TEST_F(SunTest, TheWhiteOutMovesEquallyFastAtAnyFrameRate) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  MinusXAxisCamera looking = camera_at(vec(0, 0, 0), looking_at_sun());
  MinusXAxisCamera away = camera_at(vec(0, 0, 0), looking_at_sun(3.14159));
  std::vector<std::vector<fix>> runs;
  for (int rate : {8, 24, 40, 120, 240}) {
    // Off and on again: no white-out, nothing carried.
    sunfx_pref(0);
    render_sun_fx();
    sunfx_pref(1);
    std::vector<fix> seen;
    // A quarter of a second looking, half a second more, then three
    // eighths looking away (times off the steps' edges, which a frame
    // time rounded to 16.16 could fall either side of).
    for (double until : {0.25, 0.75}) {
      for (int n = 0; n < int(std::lround((until == 0.25 ? 0.25 : 0.5) * rate)); n++) frame(canvas, looking, 1.0 / rate);
      seen.push_back(white_out_degree.raw());
    }
    for (int n = 0; n < rate * 3 / 8; n++) frame(canvas, away, 1.0 / rate);
    seen.push_back(white_out_degree.raw());
    runs.push_back(seen);
  }
  for (size_t i = 1; i < runs.size(); i++)
    for (size_t k = 0; k < runs[0].size(); k++) EXPECT_NEAR(runs[i][k], runs[0][k], 2) << "rate " << i << " at " << k;
  EXPECT_GT(runs[0][0], fx(0.7)) << "7 steps toward 0.8";
  EXPECT_LT(runs[0][2], runs[0][1] / 1000) << "11 halvings";
  // A frame whose simulated time stands still moves nothing.
  const fix before = white_out_degree.raw();
  frame(canvas, looking, 0);
  EXPECT_EQ(white_out_degree.raw(), before);
}

TEST_F(SunTest, AHiddenSunDrawsNoFlareAndItsWhiteOutDecays) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun(0.2));
  white_out_degree = Fixpoint::from_raw(fx(0.8));
  frame(canvas, camera, 1.0 / 30, false);  // the scenery covers it
  EXPECT_EQ(dbl(sun_fx_visible), 0.0);
  EXPECT_EQ(sun_fx_glare.raw(), 0);
  EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), kSky), 320 * 200) << "no flare";
  EXPECT_NEAR(dbl(white_out_degree), 0.4, 1e-4);
  frame(canvas, camera, 2.0 / 30, false);
  EXPECT_NEAR(dbl(white_out_degree), 0.1, 1e-4);
}

TEST_F(SunTest, OffTheViewAxisTheWhiteOutHalvesEachStep) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  // Turned 60 degrees about the vertical (some 51 degrees off the sun): in
  // front, beyond the flare's cone.
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun(60 * 3.14159 / 180), 0.5);
  white_out_degree = Fixpoint::from_raw(fx(0.6));
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kSky);
  setup_sun_fx(camera, &canvas.canvas, Fixpoint::from_raw(fx(1.0 / 30)));
  render_sun_fx();
  EXPECT_NEAR(dbl(white_out_degree), 0.3, 1e-4);
  EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), kSky), 320 * 200);
}

TEST_F(SunTest, WithTheSunEffectsOffTheWhiteOutIsNoneAtOnce) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun());
  white_out_degree = Fixpoint::from_raw(fx(0.6));
  sunfx_pref(0);
  EXPECT_EQ(sun_fx_enabled, 0);
  frame(canvas, camera, 1.0 / 30);
  EXPECT_EQ(white_out_degree.raw(), 0);
  EXPECT_EQ(palfx_sun.raw(), 0);
  sunfx_pref(5);
  EXPECT_EQ(sun_fx_enabled, 1);
}

TEST_F(SunTest, TheFlareStringsItsDiscsFromTheSunThroughTheCentre) {
  write_sun();
  init_sun();
  MemCanvas canvas(320, 200);
  spy_discs();
  // 20 degrees off to one side: the flare crosses the picture.
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), looking_at_sun(20 * 3.14159 / 180));
  frame(canvas, camera, 1.0 / 30);
  EXPECT_TRUE(write_canvas_png("sun_flare", &canvas.canvas, palette.data()));
  const SubPixelImageCoOrd sun = camera.project(camera.top->transform_vector(sun_vec));
  ASSERT_EQ(fx_discs.size(), 4u);
  const double dx = 160 - dbl(sun.x), dy = 100 - dbl(sun.y);
  const double positions[4] = {1.0 / 3, 5.0 / 3, -0.5, 0};
  const double sizes[4] = {0.02, 0.015, 0.008, 0};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(fx_discs[size_t(i)].x / 65536.0, dbl(sun.x) + positions[i] * dx, 0.05) << i;
    EXPECT_NEAR(fx_discs[size_t(i)].y / 65536.0, dbl(sun.y) + positions[i] * dy, 0.05) << i;
    EXPECT_NEAR(fx_discs[size_t(i)].r / 65536.0, sizes[i] * 320, 0.02) << i;
    EXPECT_EQ(fx_discs[size_t(i)].colour, 0);
    EXPECT_EQ(fx_discs[size_t(i)].fill, FILL_BLEND);
  }
  // The fourth disc has no size and no strength: it shows nothing.
  MemCanvas blank(320, 200);
  gr_set_fill_type(FILL_BLEND);
  uint8_t none[256];
  gr_init_simple_translucency_table(none, flare_discs[3].intensity.raw(), 0xFFFFFFFFu, palette.data());
  grd_tluc8_list[0] = none;
  grd_canvas->gc.fcolor = 0;
  grd_canvas_table->fix_disk(fx_discs[3].x, fx_discs[3].y, fx_discs[3].r);
  EXPECT_EQ(blank.inked(), 0);
  EXPECT_EQ(flare_discs[3].size.raw(), 0);
  EXPECT_EQ(flare_discs[3].intensity.raw(), 0);
  // The first ring lies around 1.5 of the way, between 0.136 and 0.14 of
  // the flare unit (320 pixels here): drawn alone, with the sun hidden
  // nowhere it is measured.
  for (flare_element& e : flare_discs) e.size = Fixpoint::from_raw(0);
  flare_rings[1].size = flare_rings[1].inner_size = Fixpoint::from_raw(0);
  gr_set_canvas(&canvas.canvas);
  frame(canvas, camera, 1.0 / 30);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (std::hypot(x + 0.5 - dbl(sun.x), y + 0.5 - dbl(sun.y)) < 30) canvas.pixels[size_t(y * 320 + x)] = kSky;
  const double rx = dbl(sun.x) + 1.5 * dx, ry = dbl(sun.y) + 1.5 * dy;
  int on_ring = 0, inside = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const double r = std::hypot(x + 0.5 - rx, y + 0.5 - ry);
      if (r > 42 && r < 45.5) on_ring += canvas.at(x, y) != kSky;
      if (r > 25 && r < 40) inside += canvas.at(x, y) != kSky;
    }
  EXPECT_EQ(inside, 0) << "a ring, not a disc";
  EXPECT_GT(on_ring, 10);
}

}  // namespace
