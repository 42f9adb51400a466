// The clubhouse palette, its inverse, and the wall textures drawn in it.
#include <algorithm>
#include <cmath>
#include <functional>

#include "2d.h"
#include "frontpile.h"

namespace frontpile {
namespace {

// Channels on a scale of 0 to 255, kept as fractions so that blending and scaling do not round at
// each step.
struct Rgb {
  double r, g, b;
};

Rgb lerp(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scaled(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

// Rounds and clamps, so a colour scaled past 255 stays at full brightness instead of wrapping to a
// dark one.
void put(Bytes& p, int i, Rgb c) {
  p[3 * i] = uint8_t(std::clamp(std::lround(c.r), 0L, 255L));
  p[3 * i + 1] = uint8_t(std::clamp(std::lround(c.g), 0L, 255L));
  p[3 * i + 2] = uint8_t(std::clamp(std::lround(c.b), 0L, 255L));
}

// Ramps of 16 from near black up to their colour, from entry 21 on.
const Rgb kRamps[] = {{255, 255, 255}, {205, 140, 80},  {245, 232, 205}, {150, 190, 250}, {110, 200, 90},  {230, 60, 50},
                      {250, 160, 50},  {250, 230, 90},  {170, 185, 210}, {60, 140, 70},   {190, 150, 100}, {170, 90, 190}};
constexpr int kRampFirst = 21, kRampLength = 16;

// A 64 x 64 wall texture from a colour per texel; no colour at all is a
// pane, colour 0.
typedef std::function<bool(int x, int y, Rgb* c)> Painter;

// Repeatable noise from 0 to 1 inclusive: the same texel and seed give the same value on every
// run, so the textures come out identical. The arithmetic is unsigned because it relies on
// wrapping.
double hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

struct Variant {
  Rgb plaster, wood, floor, frame;
  int seed;
};

// v must be 0 to 6, as it indexes the tables directly. Floor and frame borrow the wood of other
// variants, so that they stand out from the panels: variant 0 takes its floor from wood 3, a
// little lighter, and its frame from wood 1, darkened to {91, 59.5, 35}.
Variant variant(int v) {
  static const Rgb plaster[7] = {{236, 226, 200}, {225, 215, 190}, {230, 222, 210}, {215, 225, 205},
                                 {238, 220, 190}, {220, 220, 225}, {232, 210, 200}};
  static const Rgb wood[7] = {{160, 105, 60}, {130, 85, 50}, {180, 125, 70}, {120, 80, 45},
                              {170, 110, 55}, {145, 95, 55}, {190, 140, 85}};
  return {plaster[v], wood[v], scaled(wood[(v + 3) % 7], 1.1), scaled(wood[(v + 1) % 7], 0.7), 101 + v};
}

// Plaster is flat: any grain would only flicker between two entries.
Rgb plaster_at(const Variant& s, int, int) { return s.plaster; }

Rgb wood_at(const Variant& s, Rgb base, int x, int y, int planks, bool across) {
  const int along = across ? y : x, cross = across ? x : y;
  const int plank = along * planks / 64;
  double k = 0.82 + 0.1 * std::sin((cross + 7 * plank) * 0.35 + 2 * std::sin(along * 0.5)) + 0.08 * hash(plank, cross / 8, s.seed);
  // True for the first texel of each plank: with 8 planks, 8 x 8 % 64 = 0 is a joint and 9 x 8 %
  // 64 = 8 is not. This holds only for plank counts that divide 64.
  if (along * planks % 64 < planks) k = 0.55;  // the joints
  return scaled(base, k);
}

// The skirting board along a wall's foot.
bool skirting(const Variant& s, int x, int y, Rgb* c) {
  // Above the board c is left untouched, and the caller must paint the texel itself.
  if (y < 58) return false;
  *c = scaled(s.frame, y == 58 ? 0.7 : 1.0);
  (void)x;
  return true;
}

Painter plaster_wall(const Variant& s) {
  // The variant is captured by value, so a painter stays valid after the Variant it was made from
  // is gone.
  return [s](int x, int y, Rgb* c) {
    if (!skirting(s, x, y, c)) *c = plaster_at(s, x, y);
    return true;
  };
}

// A window: its frame of wood round panes between mullions.
Painter window_wall(const Variant& s, bool wide) {
  return [s, wide](int x, int y, Rgb* c) {
    // Half-open bounds. The narrow window spans x 12 to 51 and y 12 to 45, with bars three texels
    // thick crossing at (32, 29). The wide one spans x 4 to 59 and has upright bars only: three
    // texels at 32 and single ones at 18 and 46.
    const int x0 = wide ? 4 : 12, x1 = wide ? 60 : 52, y0 = wide ? 8 : 12, y1 = wide ? 50 : 46;
    if (x >= x0 && x < x1 && y >= y0 && y < y1) {
      const bool edge = x < x0 + 3 || x >= x1 - 3 || y < y0 + 3 || y >= y1 - 3;
      const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      const bool mullion = std::abs(x - cx) <= 1 || (!wide && std::abs(y - cy) <= 1) ||
                           (wide && (std::abs(x - (x0 + cx) / 2) <= 0 || std::abs(x - (cx + x1) / 2) <= 0));
      if (edge || mullion) {
        *c = scaled(s.frame, edge ? 0.9 : 1.05);
        return true;
      }
      return false;  // a pane
    }
    // The sill reaches two texels past the frame on both sides; under the wide window it covers
    // rows 50 to 52, which keeps it clear of the skirting at row 58.
    if (y >= y1 && y < y1 + 3 && x >= x0 - 2 && x < x1 + 2) {
      *c = scaled(s.frame, 1.2);  // the sill
      return true;
    }
    if (!skirting(s, x, y, c)) *c = plaster_at(s, x, y);
    return true;
  };
}

Painter panel_wall(const Variant& s) {
  return [s](int x, int y, Rgb* c) {
    if (y < 6)
      *c = plaster_at(s, x, y);
    else if (y < 8)
      *c = scaled(s.frame, 0.8);
    else
      *c = wood_at(s, s.wood, x, y, 8, false);
    return true;
  };
}

Painter floor_tex(const Variant& s) {
  return [s](int x, int y, Rgb* c) {
    *c = wood_at(s, s.floor, x, y, 4, true);
    return true;
  };
}

Painter ceiling_tex(const Variant& s) {
  // Five texels of beam at either edge, so two such textures side by side show one beam of ten.
  return [s](int x, int y, Rgb* c) {
    *c = (x < 5 || x >= 59) ? wood_at(s, s.frame, x, y, 1, true) : plaster_at(s, x, y);
    return true;
  };
}

// A wall with a doorway's frame, the door itself a model standing in it.
Painter door_wall(const Variant& s) {
  return [s](int x, int y, Rgb* c) {
    // Tested before the skirting, so the doorway runs down to the last row and the board stops at
    // its frame.
    if (x >= 20 && x < 44 && y >= 6) {
      const bool frame = x < 23 || x >= 41 || y < 9;
      *c = frame ? scaled(s.frame, 0.9) : scaled(s.wood, 0.45);
      return true;
    }
    if (!skirting(s, x, y, c)) *c = plaster_at(s, x, y);
    return true;
  };
}

Bytes texture(const Bytes& palette, const Painter& paint) {
  Bytes b(16 + 64 * 64, 0);
  b[4] = BMT_FLAT8;
  b[8] = 64;
  b[10] = 64;
  b[12] = 64;
  b[14] = b[15] = 6;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // Stays unset when the painter reports a pane, so it may be read only after paint returns
      // true.
      Rgb c;
      b[16 + y * 64 + x] = paint(x, y, &c) ? front_colour(palette, int(c.r), int(c.g), int(c.b)) : 0;
    }
  return b;
}

}  // namespace

Bytes front_palette() {
  Bytes p(768, 0);
  for (int i = 0; i < 10; i++) {
    const double t = i / 9.0;
    put(p, 1 + i, lerp({15, 25, 85}, {255, 250, 205}, t));   // highlighted: ink 1 .. page 10
    put(p, 11 + i, lerp({45, 32, 20}, {228, 216, 182}, t));  // normal: ink 11 .. page 20
  }
  // Twelve ramps of 16 fill entries 21 to 212, the 27 colours of the 3 x 3 x 3 cube 213 to 239,
  // and the tints the last 16. Another ramp would take the place of the tints and then run past
  // the 768 bytes.
  int at = kRampFirst;
  for (const Rgb& top : kRamps)
    for (int l = 0; l < kRampLength; l++) put(p, at++, scaled(top, (l + 1.0) / kRampLength));
  for (int r = 0; r < 3; r++)
    for (int g = 0; g < 3; g++)
      for (int b = 0; b < 3; b++) put(p, at++, {127.5 * r, 127.5 * g, 127.5 * b});
  // The rest: light tints between white and the ramps' colours.
  for (int k = 0; at < 256; k++) put(p, at++, lerp(kRamps[k % 12], {255, 255, 255}, 0.5));
  return p;
}

// Least squared distance; on a tie the lowest entry wins. Entry 0 is left out because in the wall
// textures it means a pane: in the clubhouse palette pure black gives 213, the cube's own black.
uint8_t front_colour(const Bytes& palette, int r, int g, int b) {
  int best = 1;
  long best_d = -1;
  for (int i = 1; i < 256; i++) {
    const long dr = long(palette[3 * i]) - r, dg = long(palette[3 * i + 1]) - g, db = long(palette[3 * i + 2]) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return uint8_t(best);
}

Bytes inverse_palette(const Bytes& palette) {
  uint32_t bpal[256];
  for (int i = 0; i < 256; i++) bpal[i] = gr_bpal_pack(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  // One byte for each 5:5:5 colour, 32 x 32 x 32; the table must have its full size before the
  // library fills it.
  Bytes table(32768);
  gri_build_ipal(bpal, table.data());
  return table;
}

std::vector<Resource> wall_textures(const Bytes& palette) {
  std::vector<Resource> out;
  for (int v = 0; v < kWallVariants; v++) {
    const Variant s = variant(v);
    // The order must follow WallKind, since k picks both the painter and the id. Variant 0's
    // plaster becomes 5049 and variant 6's wide window 5000 + 42 + 6 + 49 = 5097.
    const Painter painters[WALL_KINDS] = {plaster_wall(s), window_wall(s, false), panel_wall(s), floor_tex(s),
                                          ceiling_tex(s),  door_wall(s),          window_wall(s, true)};
    for (int k = 0; k < WALL_KINDS; k++) out.push_back({wall_id(v, k) + kWallStored, texture(palette, painters[k])});
  }
  return out;
}

}  // namespace frontpile
