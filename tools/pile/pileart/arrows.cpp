#include "arrows.h"

#include <cmath>

#include "2d.h"
#include "qzbytes.h"

namespace {

constexpr size_t kHeader = 28, kPaletteBytes = 768;
constexpr int kBase = 10;  // side in the 320 x 200 mode
constexpr int kModeW[4] = {320, 320, 640, 1024}, kModeH[4] = {200, 400, 480, 768};

// Inside an arrow pointing to +u, over the unit square.
bool inside(double u, double v) {
  const double c = std::fabs(v - 0.5);
  if (u >= 0.45) return c <= 0.5 * (1.0 - u) / 0.55;
  return c <= 0.17;
}

// The rudder's arrows carry a bar at their tail, for the pedal.
bool bar(double u, double v) { return u < 0.12 && std::fabs(v - 0.5) <= 0.42; }

Bytes item(int mode, int k) {
  int w, h;
  arrow_size(mode, &w, &h);
  Bytes b(kHeader + size_t(w) * size_t(h), 0);
  grs_bitmap bm;
  gr_init_bitmap(&bm, nullptr, BMT_FLAT8, BMF_TRANS, short(w), short(h));
  b[4] = bm.type;
  PutLE16(&b[6], bm.flags);
  PutLE16(&b[8], uint16_t(bm.w));
  PutLE16(&b[10], uint16_t(bm.h));
  PutLE16(&b[12], bm.row);
  b[14] = bm.wlog;
  b[15] = bm.hlog;
  const bool rudder = k == 3 || k == 4;
  const uint8_t colour = rudder ? ARROW_RUDDER_COLOUR : ARROW_STICK_COLOUR;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const double x = (i + 0.5) / w, y = (j + 0.5) / h;
      double u, v;  // in the frame of an arrow pointing to +u
      switch (k) {
        case 0: u = y, v = x; break;             // down
        case 5: u = 1.0 - y, v = x; break;       // up
        case 1: case 3: u = 1.0 - x, v = y; break;  // left
        default: u = x, v = y; break;            // right
      }
      if (inside(u, v) || (rudder && bar(u, v))) b[kHeader + size_t(j) * size_t(w) + size_t(i)] = colour;
    }
  if (mode == 0 && k == 0 && b.size() < kPaletteBytes) b.resize(kPaletteBytes, 0);
  return b;
}

}  // namespace

void arrow_size(int mode, int* w, int* h) {
  *w = int(std::lround(kBase * kModeW[mode] / 320.0));
  *h = int(std::lround(kBase * kModeH[mode] / 200.0));
}

std::vector<Bytes> arrow_items() {
  std::vector<Bytes> items;
  for (int mode = 0; mode < 4; mode++)
    for (int k = 0; k < 6; k++) items.push_back(item(mode, k));
  return items;
}
