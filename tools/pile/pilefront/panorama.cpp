// A location's panorama: a full turn of sky, far hills and the near field
// around the clubhouse, drawn in the location's own palette so that the
// front end translates it into its palette as it loads it.
#include <algorithm>
#include <cmath>

#include "2d.h"
#include "frontpile.h"
#include "worldgen.h"

namespace frontpile {
namespace {

constexpr double kTau = 6.28318530717958647692;

struct Rgb {
  double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The location palette's entry nearest to a colour (0 included: the
// panorama is drawn as it stands).
uint8_t nearest(const unsigned char* pal, Rgb c) {
  int best = 0;
  double best_d = -1;
  for (int i = 0; i < 256; i++) {
    const double dr = pal[3 * i] - c.r, dg = pal[3 * i + 1] - c.g, db = pal[3 * i + 2] - c.b;
    const double d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return uint8_t(best);
}

// A height around the turn from sines of whole periods, so the panorama
// meets itself at its seam.
double ridge(int location, int layer, double turn) {
  double h = 0;
  for (int k = 1; k <= 5; k++) {
    const double phase = std::fmod(location * 1.7 + layer * 2.3 + k * 0.9, kTau);
    h += std::sin(kTau * turn * (k + layer * 2) + phase) / k;
  }
  return h;
}

}  // namespace

Bytes panorama_palette(int location) {
  unsigned char rgb[768];
  worldgen::make_palette(location, rgb);
  return Bytes(rgb, rgb + 768);
}

Bytes panorama(int location) {
  const Bytes pal = panorama_palette(location);
  Bytes b(16 + size_t(kPanoramaW) * kPanoramaH, 0);
  b[4] = BMT_FLAT8;
  b[8] = uint8_t(kPanoramaW & 0xFF);
  b[9] = uint8_t(kPanoramaW >> 8);
  b[10] = uint8_t(kPanoramaH);
  b[12] = uint8_t(kPanoramaW & 0xFF);
  b[13] = uint8_t(kPanoramaW >> 8);
  b[14] = 10;
  b[15] = 0;  // not a texture: its height is no power of two
  const Rgb zenith{70, 115, 205}, horizon{200, 220, 240}, far_hill{110, 140, 150}, near_hill{70, 120, 60},
      grass{95, 150, 70}, dark_grass{55, 100, 45}, runway{110, 110, 105}, cloud{245, 245, 250};
  const double lush = 0.8 + 0.04 * (location % 5);
  for (int x = 0; x < kPanoramaW; x++) {
    const double t = double(x) / kPanoramaW;
    const int far_top = kHorizon - 12 - int(7 * ridge(location, 0, t));
    const int near_top = kHorizon - 4 - int(4 * std::max(0.0, ridge(location, 1, t)));
    for (int y = 0; y < kPanoramaH; y++) {
      Rgb c;
      if (y < far_top) {
        c = mix(zenith, horizon, double(y) / kHorizon);
        // A few clouds: bands where two ridges of their own meet.
        const double puff = ridge(location, 3, t) + 0.6 * std::sin(y * 0.35 + 3 * t);
        if (y > 10 && y < 45 && puff > 1.6) c = mix(c, cloud, std::min(1.0, puff - 1.6));
      } else if (y < near_top) {
        c = mix(far_hill, horizon, 0.2 * double(near_top - y) / std::max(1, near_top - far_top));
      } else if (y < kHorizon) {
        c = mix(near_hill, far_hill, 0.3 * double(kHorizon - y) / 8);
      } else {
        const double d = double(y - kHorizon) / (kPanoramaH - kHorizon);
        c = mix(grass, dark_grass, d);
        c = {c.r * lush, c.g, c.b * lush};
        // The runway runs off to the east and the west.
        const double w = std::fabs(std::sin(kTau * t)) > 0.97 ? 1 : 0;
        if (w > 0 && y < kHorizon + 4 + int(40 * d)) c = runway;
      }
      b[16 + size_t(y) * kPanoramaW + x] = nearest(pal.data(), c);
    }
  }
  return b;
}

}  // namespace frontpile
