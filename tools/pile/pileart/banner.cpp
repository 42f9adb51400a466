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

// A gradient of `count` colours from a to b.
void gradient(Bytes& p, int first, int count, const double (&a)[3], const double (&b)[3]) {
  for (int k = 0; k < count; k++) {
    const double t = k / double(count - 1);
    for (int c = 0; c < 3; c++) p[3 * size_t(first + k) + c] = static_cast<uint8_t>(std::lround(a[c] + (b[c] - a[c]) * t));
  }
}

// A full-screen picture: rows of the ramp from top to bottom.
void ramp_rows(Raster& r, int first, int count) {
  for (int y = 0; y < r.height(); y++) r.rect(0, y, r.width(), y + 1, static_cast<uint8_t>(first + y * (count - 1) / (r.height() - 1)));
}

void shadowed_text(Raster& r, const FontSource& font, const std::string& s, int y, int scale, uint8_t c, uint8_t shadow) {
  const int x = (r.width() - Raster::text_width(font, s, scale)) / 2;
  r.text(font, s, x + scale / 2 + 1, y + scale / 2 + 1, scale, shadow);
  r.text(font, s, x, y, scale, c);
}

FontSource pile_font(const std::string& font_dir) {
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no font for the banners in " + font_dir);
  return font;
}

// The item with its palette record after the pixels.
Bytes item_with_palette(const Raster& r, uint32_t item_offset, const Bytes& palette) {
  const uint32_t record_at = item_offset + static_cast<uint32_t>(PILE_FRAME_HEADER + r.pixels().size());
  return pile_frame_item(r.width(), r.height(), r.pixels(), record_at, pile_palette_record(0, palette));
}

}  // namespace

void silhouette(Raster& r, double cx, double cy, double a, double scale, uint8_t colour) {
  auto at = [&](double x, double y) {
    x *= scale;
    y *= scale;
    return std::pair<double, double>{cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)};
  };
  // An aircraft climbing away, seen from below and behind: wings, tailplane,
  // fin, fuselage and the disc.
  r.polygon({at(-110, -6), at(110, -6), at(104, 10), at(-104, 10)}, colour);
  r.polygon({at(-12, -40), at(12, -40), at(9, 60), at(-9, 60)}, colour);
  r.polygon({at(-38, 48), at(38, 48), at(34, 58), at(-34, 58)}, colour);
  r.polygon({at(-3, 30), at(3, 30), at(3, 60), at(-3, 60), at(0, 78)}, colour);
  r.disc(at(0, -44).first, at(0, -44).second, 16 * scale, colour);
}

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

  silhouette(r, 430, 150, -0.35, 1.0, kSilhouette);

  // The name, large, with a shadow.
  const FontSource font = pile_font(font_dir);
  const std::string name = "Velivar";
  const int scale = 12, w = Raster::text_width(font, name, scale);
  const int x = (BANNER_W - w) / 2, y = 230;
  r.text(font, name, x + 6, y + 6, scale, kShadow);
  r.text(font, name, x, y, scale, kWhite);

  return item_with_palette(r, item_offset, banner_palette());
}

namespace {

// The location banners' and farewells' colours: a ramp, then the text's.
constexpr int kRamp = 1, kRampCount = 160;
constexpr uint8_t kText = 200, kTextShadow = 201, kShape = 202;

Bytes screen_palette(const double (&top)[3], const double (&bottom)[3]) {
  Bytes p(768, 0);
  gradient(p, kRamp, kRampCount, top, bottom);
  const uint8_t plain[3][3] = {{250, 248, 235}, {15, 15, 30}, {30, 30, 45}};
  const uint8_t at[3] = {kText, kTextShadow, kShape};
  for (int k = 0; k < 3; k++) std::copy(plain[k], plain[k] + 3, p.begin() + 3 * at[k]);
  return p;
}

}  // namespace

Bytes location_banner_item(const std::string& font_dir, const std::string& name, int index, uint32_t item_offset) {
  // Each location its own evening: the hue turns from one banner to the next.
  const double t = index / 11.0;
  const double top[3] = {20 + 60 * t, 40, 110 - 50 * t}, bottom[3] = {230, 150 + 80 * t, 90 + 60 * (1 - t)};
  const Bytes palette = screen_palette(top, bottom);
  Raster r(BANNER_W, BANNER_H, kRamp);
  ramp_rows(r, kRamp, kRampCount);
  silhouette(r, 500, 110, -0.3, 0.6, kShape);
  const FontSource font = pile_font(font_dir);
  const int scale = std::max(1, std::min(8, (BANNER_W - 40) / std::max(1, Raster::text_width(font, name, 1))));
  shadowed_text(r, font, name, 210, scale, kText, kTextShadow);
  return item_with_palette(r, item_offset, palette);
}

Bytes farewell_item(const std::string& font_dir, const std::string& line1, const std::string& line2, bool landing,
                    uint32_t item_offset) {
  const double top[3] = {10, 20, 60}, bottom[3] = {240, 120, 70};
  const Bytes palette = screen_palette(top, bottom);
  Raster r(BANNER_W, BANNER_H, kRamp);
  ramp_rows(r, kRamp, kRampCount);
  // Climbing away into the evening, or coming home to land.
  if (landing)
    silhouette(r, 320, 340, 3.14159, 0.9, kShape);
  else
    silhouette(r, 320, 330, -0.2, 0.9, kShape);
  const FontSource font = pile_font(font_dir);
  shadowed_text(r, font, line1, 80, 7, kText, kTextShadow);
  shadowed_text(r, font, line2, 170, 4, kText, kTextShadow);
  return item_with_palette(r, item_offset, palette);
}
