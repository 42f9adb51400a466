// The front end's two screens in terr4.res: the title shown on the first
// visit (640 x 480) and the frame around the view (320 x 400), each a
// block picture (a frame header, then the rows) with a palette of its own.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "frontpile.h"
#include "pileraster.h"
#include "pileres.h"

namespace frontpile {
namespace {

struct Rgb {
  double r, g, b;
};

void put(Bytes& p, int i, Rgb c) {
  p[3 * size_t(i)] = uint8_t(std::clamp(std::lround(c.r), 0L, 255L));
  p[3 * size_t(i) + 1] = uint8_t(std::clamp(std::lround(c.g), 0L, 255L));
  p[3 * size_t(i) + 2] = uint8_t(std::clamp(std::lround(c.b), 0L, 255L));
}
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

FontSource font() {
  const FontSource f = load_font(std::string(PILE_FONT_DIR) + "/plain7.txt");
  if (f.height == 0) throw std::runtime_error("no font for the front end's screens in " PILE_FONT_DIR);
  return f;
}

void centred_text(Raster& r, const FontSource& f, const std::string& s, int cx, int y, int scale, uint8_t c,
                  uint8_t shadow) {
  const int x = cx - Raster::text_width(f, s, scale) / 2;
  const int off = std::max(1, scale / 2);
  r.text(f, s, x + off, y + off, scale, shadow);
  r.text(f, s, x, y, scale, c);
}

// A raised (or, sunk, a lowered) bevel d pixels wide around a rectangle.
void bevel(Raster& r, int x0, int y0, int x1, int y1, int d, uint8_t light, uint8_t dark, bool sunk) {
  const uint8_t top = sunk ? dark : light, bottom = sunk ? light : dark;
  for (int k = 1; k <= d; k++) {
    r.rect(x0 - k, y0 - k, x1 + k, y0 - k + 1, top);
    r.rect(x0 - k, y0 - k, x0 - k + 1, y1 + k, top);
    r.rect(x0 - k, y1 + k - 1, x1 + k, y1 + k, bottom);
    r.rect(x1 + k - 1, y0 - k, x1 + k, y1 + k, bottom);
  }
}

// The title's colours: a dusk sky, the hills, the clubhouse and its lights.
enum : uint8_t { T_SKY = 1, T_SKY_COUNT = 96, T_HILL = 100, T_HILL_COUNT = 24, T_HOUSE = 130, T_ROOF, T_LIT, T_WHITE,
                 T_SHADOW, T_SOCK, T_POLE };

// The frame's colours.
enum : uint8_t { F_BACK = 1, F_BACK_COUNT = 32, F_LIGHT = 40, F_DARK, F_STRIP, F_STRIP_EDGE, F_TEXT, F_GOLD, F_WING };

}  // namespace

Bytes title_palette() {
  Bytes p(768, 0);
  for (int k = 0; k < T_SKY_COUNT; k++)
    put(p, T_SKY + k, mix({24, 30, 80}, {250, 170, 110}, k / double(T_SKY_COUNT - 1)));
  for (int k = 0; k < T_HILL_COUNT; k++)
    put(p, T_HILL + k, mix({30, 50, 40}, {70, 110, 60}, k / double(T_HILL_COUNT - 1)));
  put(p, T_HOUSE, {90, 60, 40});
  put(p, T_ROOF, {60, 30, 25});
  put(p, T_LIT, {250, 220, 120});
  put(p, T_WHITE, {250, 248, 240});
  put(p, T_SHADOW, {20, 20, 40});
  put(p, T_SOCK, {240, 110, 30});
  put(p, T_POLE, {200, 200, 200});
  return p;
}

Bytes title_picture() {
  constexpr int W = 640, H = 480, kHorizon = 340;
  Raster r(W, H, T_SKY);
  for (int y = 0; y < kHorizon; y++) r.rect(0, y, W, y + 1, uint8_t(T_SKY + y * (T_SKY_COUNT - 1) / (kHorizon - 1)));
  for (int x = 0; x < W; x++) {
    const double top = kHorizon - 30 - 22 * std::sin(x * 0.011) - 12 * std::sin(x * 0.031 + 1.0);
    for (int y = int(top); y < H; y++)
      r.set(x, y, uint8_t(T_HILL + std::min(T_HILL_COUNT - 1, std::max(0, (y - int(top)) * T_HILL_COUNT / 160))));
  }
  // The clubhouse: walls, a pitched roof, lit windows and the door.
  r.rect(200, 300, 440, 390, T_HOUSE);
  r.polygon({{185, 300}, {320, 240}, {455, 300}}, T_ROOF);
  for (int k = 0; k < 4; k++) r.rect(220 + 56 * k, 320, 250 + 56 * k, 345, T_LIT);
  r.rect(305, 350, 335, 390, T_ROOF);
  // A windsock on its pole.
  r.rect(500, 270, 504, 390, T_POLE);
  r.polygon({{504, 272}, {560, 280}, {560, 292}, {504, 290}}, T_SOCK);

  const FontSource f = font();
  centred_text(r, f, "Velivar", W / 2, 60, 12, T_WHITE, T_SHADOW);
  centred_text(r, f, "The clubhouse", W / 2, 170, 4, T_WHITE, T_SHADOW);
  return pile_frame_item(W, H, r.pixels());
}

Bytes frame_palette() {
  Bytes p(768, 0);
  for (int k = 0; k < F_BACK_COUNT; k++) put(p, F_BACK + k, mix({40, 48, 70}, {14, 18, 30}, k / double(F_BACK_COUNT - 1)));
  put(p, F_LIGHT, {150, 160, 190});
  put(p, F_DARK, {8, 8, 16});
  put(p, F_STRIP, {30, 34, 48});
  put(p, F_STRIP_EDGE, {90, 96, 120});
  put(p, F_TEXT, {235, 225, 200});
  put(p, F_GOLD, {220, 170, 60});
  put(p, F_WING, {200, 205, 215});
  return p;
}

Bytes frame_picture() {
  constexpr int W = 320, H = 400;
  Raster r(W, H, F_BACK);
  for (int y = 0; y < H; y++) r.rect(0, y, W, y + 1, uint8_t(F_BACK + y * (F_BACK_COUNT - 1) / (H - 1)));
  // The view's hole, with a sunk edge round it.
  r.rect(kViewLeft, kViewTop, kViewRight, kViewBottom, 0);
  bevel(r, kViewLeft, kViewTop, kViewRight, kViewBottom, 3, F_LIGHT, F_DARK, true);
  // The name above the view.
  const FontSource f = font();
  centred_text(r, f, "VELIVAR", W / 2, 8, 2, F_GOLD, F_DARK);
  // The help strip: a plate with an emblem on its left, the text beside it.
  // The text runs from 84 to 4 short of the right edge.
  r.rect(3, kHelpTop + 4, W - 3, H - 4, F_STRIP);
  bevel(r, 3, kHelpTop + 4, W - 3, H - 4, 2, F_STRIP_EDGE, F_DARK, true);
  const double cx = 44, cy = kHelpTop + (H - kHelpTop) / 2.0;
  r.ring(cx, cy, 20, 26, F_GOLD);
  r.polygon({{cx - 34, cy + 2}, {cx - 6, cy - 6}, {cx + 6, cy - 6}, {cx + 34, cy + 2}, {cx + 6, cy + 2}, {cx - 6, cy + 2}},
            F_WING);
  r.disc(cx, cy - 3, 6, F_GOLD);
  return pile_frame_item(W, H, r.pixels());
}

}  // namespace frontpile
