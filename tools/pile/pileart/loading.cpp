/*
 * Paints a dusk airfield for picture k and packs it as a frame item with its own palette. The
 * scene is built from back to front, with sky, sun, hills, ground, runway, lights and beacon, and
 * each layer paints over the earlier ones, so the order of the steps matters. Picture 0 is 640 x
 * 480 and the others 320 x 400, with k shifting the horizon, sun, hills and runway.
 */
#include "loading.h"

#include <algorithm>
#include <cmath>

#include "pileraster.h"
#include "pileres.h"

namespace {

constexpr int kSky = 1, kSkyCount = 96;  // top (night blue) to the horizon (orange)
constexpr int kGround = 100, kGroundCount = 32;
constexpr int kRunway = 140, kRunwayCount = 16;
constexpr int kEdgeLight = 160, kWhite = 161, kBlack = 162, kRedLight = 163, kSun = 164, kHill = 165;

// Row 0 gets index 1 and row horizon - 1 gets 96; lower rows are held at 96. The horizon must be
// greater than 1, or the division is by zero.
uint8_t sky_shade(int y, int horizon) {
  return static_cast<uint8_t>(kSky + std::min(y, horizon - 1) * (kSkyCount - 1) / (horizon - 1));
}

}  // namespace

int loading_picture_id(int k) { return k == 0 ? 1563 : 1584 + k; }

Bytes loading_palette() {
  Bytes p(768, 0);
  // Squaring t keeps red and green low through the upper sky, so the orange gathers near the
  // horizon: halfway down, red is 75, not 130.
  palette_ramp(p, kSky, kSkyCount, [](double t) { return Rgb{20 + 220 * t * t, 25 + 115 * t * t, 70 - 10 * t}; });
  palette_ramp(p, kGround, kGroundCount, [](double t) { return Rgb{12 + 30 * t, 18 + 40 * t, 14 + 20 * t}; });
  palette_ramp(p, kRunway, kRunwayCount, [](double t) { return Rgb{35 + 45 * t, 35 + 45 * t, 40 + 45 * t}; });
  palette_set(p, kEdgeLight, {255, 225, 140});
  palette_set(p, kWhite, {250, 250, 250});
  palette_set(p, kBlack, {6, 6, 12});
  palette_set(p, kRedLight, {225, 40, 30});
  palette_set(p, kSun, {255, 190, 80});
  palette_set(p, kHill, {30, 28, 45});
  return p;
}

Bytes loading_item(int k, uint32_t item_offset) {
  const bool wide = k == 0;
  const int w = wide ? 640 : 320, h = wide ? 480 : 400;
  Raster r(w, h, kSky);
  // Each narrow picture its own horizon, sun and runway.
  const int horizon = h * (wide ? 62 : 52 + 4 * k) / 100;
  for (int y = 0; y < horizon; y++) r.rect(0, y, w, y + 1, sky_shade(y, horizon));
  r.disc(w * (0.25 + 0.12 * k), horizon - 2, w * 0.05, kSun);
  // Low hills against the light.
  for (int x = 0; x < w; x++) {
    const double hill = 10 + 8 * std::sin(x * 0.021 + k) + 5 * std::sin(x * 0.057 + 2 * k);
    r.rect(x, horizon - static_cast<int>(hill * h / 480), x + 1, horizon, kHill);
  }
  for (int y = horizon; y < h; y++)
    r.rect(0, y, w, y + 1, static_cast<uint8_t>(kGround + (y - horizon) * (kGroundCount - 1) / (h - horizon)));

  // The runway from the bottom edge to a point on the horizon.
  const double vanish = w * (0.5 + 0.06 * (k - 3)), near_half = w * 0.3, far_half = w * 0.01;
  // Here t runs from 0 at the horizon to just under 1 at the bottom, moving the centre from the
  // vanishing point to mid-screen and widening the half width from 1% to 30% of w. The square root
  // in the dash test makes dashes longer towards the viewer.
  for (int y = horizon; y < h; y++) {
    const double t = (y - horizon) / double(h - horizon);
    const double cx = vanish + (w * 0.5 - vanish) * t, half = far_half + (near_half - far_half) * t;
    r.rect(static_cast<int>(cx - half), y, static_cast<int>(cx + half), y + 1,
           static_cast<uint8_t>(kRunway + static_cast<int>(t * (kRunwayCount - 1))));
    // The centre line in dashes, and edge lights every few rows.
    if (static_cast<int>(std::sqrt(t) * 24) % 2 == 0)
      r.rect(static_cast<int>(cx - 1 - t * 3), y, static_cast<int>(cx + 1 + t * 3), y + 1, kWhite);
  }
  for (int i = 1; i <= 12; i++) {
    // Squaring crowds the lights towards the horizon: light 1 is at t = 1/144, light 6 at 1/4 and
    // light 12 on the bottom row.
    const double t = (i / 12.0) * (i / 12.0);
    const int y = horizon + static_cast<int>(t * (h - horizon - 1));
    const double cx = vanish + (w * 0.5 - vanish) * t, half = far_half + (near_half - far_half) * t;
    const double size = 1 + 3 * t * w / 640;
    r.disc(cx - half - size, y, size, kEdgeLight);
    r.disc(cx + half + size, y, size, kEdgeLight);
  }
  // A beacon on a mast at the side of the field.
  const int mast = static_cast<int>(w * (k % 2 ? 0.82 : 0.12));
  r.rect(mast, horizon - h / 12, mast + 2, horizon, kBlack);
  r.disc(mast + 1, horizon - h / 12, 3, kRedLight);

  // The frame item, its palette record after the pixels.
  const uint32_t record_at = item_offset + static_cast<uint32_t>(PILE_FRAME_HEADER + r.pixels().size());
  return pile_frame_item(w, h, r.pixels(), record_at, pile_palette_record(0, loading_palette()));
}
