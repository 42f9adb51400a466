#include "banner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "2d.h"
#include "qzbytes.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

// The palette: a sky ramp, a ground ramp and a few plain colours.
constexpr int kSky = 1, kSkyCount = 128;    // top (deep blue) to horizon (pale)
constexpr int kGround = 130, kGroundCount = 32;
constexpr int kWhite = 200, kShadow = 201, kSilhouette = 202, kRunway = 203;

}  // namespace

Bytes banner_palette() {
  Bytes p(768, 0);
  palette_ramp(p, kSky, kSkyCount, [](double t) { return Rgb{30 + 180 * t, 60 + 170 * t, 140 + 105 * t}; });
  palette_ramp(p, kGround, kGroundCount, [](double t) { return Rgb{40 + 50 * t, 90 + 70 * t, 30 + 30 * t}; });
  palette_set(p, kWhite, {250, 250, 245});
  palette_set(p, kShadow, {20, 30, 60});
  palette_set(p, kSilhouette, {25, 25, 35});
  palette_set(p, kRunway, {90, 90, 95});
  return p;
}

Bytes banner_item(const std::string& font_dir, uint32_t item_offset) {
  Raster r(BANNER_W, BANNER_H, kSky);
  const int horizon = 360;
  for (int y = 0; y < horizon; y++) r.rect(0, y, BANNER_W, y + 1, static_cast<uint8_t>(kSky + y * (kSkyCount - 1) / (horizon - 1)));
  for (int y = horizon; y < BANNER_H; y++)
    r.rect(0, y, BANNER_W, y + 1, static_cast<uint8_t>(kGround + (y - horizon) * (kGroundCount - 1) / (BANNER_H - horizon - 1)));
  // A runway running off to the horizon.
  r.polygon({{300, horizon}, {340, horizon}, {470, BANNER_H}, {170, BANNER_H}}, kRunway);

  // An aircraft climbing away, seen from below and behind: wings, tailplane,
  // fin and fuselage.
  const double cx = 430, cy = 150, a = -0.35;
  auto at = [&](double x, double y) {
    return std::pair<double, double>{cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)};
  };
  r.polygon({at(-110, -6), at(110, -6), at(104, 10), at(-104, 10)}, kSilhouette);       // wing
  r.polygon({at(-12, -40), at(12, -40), at(9, 60), at(-9, 60)}, kSilhouette);           // fuselage
  r.polygon({at(-38, 48), at(38, 48), at(34, 58), at(-34, 58)}, kSilhouette);           // tailplane
  r.polygon({at(-3, 30), at(3, 30), at(3, 60), at(-3, 60), at(0, 78)}, kSilhouette);     // fin
  r.disc(at(0, -44).first, at(0, -44).second, 16, kSilhouette);                         // the disc

  // The name, large, with a shadow.
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no font for the banner in " + font_dir);
  const std::string name = "Velivar";
  const int scale = 12, w = Raster::text_width(font, name, scale);
  const int x = (BANNER_W - w) / 2, y = 230;
  r.text(font, name, x + 6, y + 6, scale, kShadow);
  r.text(font, name, x, y, scale, kWhite);

  // The frame item, its palette record after the pixels.
  const uint32_t record_at = item_offset + static_cast<uint32_t>(PILE_FRAME_HEADER + r.pixels().size());
  return pile_frame_item(BANNER_W, BANNER_H, r.pixels(), record_at, pile_palette_record(0, banner_palette()));
}
