#include "sun.h"

#include <algorithm>
#include <cmath>

#include "2d.h"
#include "qzbytes.h"

namespace {

constexpr size_t kHeader = 28;
// White to the core's edge, then outward through the yellows; nothing past
// the rim.
constexpr double kCore = 20.0, kRim = 30.0;

}  // namespace

Bytes sun_item(uint32_t item_offset, const uint8_t* palette) {
  const size_t pixels = size_t(SUN_SIDE) * SUN_SIDE;
  Bytes b(kHeader + pixels + 4 + 3 * SUN_COLOUR_COUNT, 0);
  grs_bitmap bm;
  gr_init_bitmap(&bm, nullptr, BMT_FLAT8, 0, SUN_SIDE, SUN_SIDE);
  b[4] = bm.type;
  PutLE16(&b[8], uint16_t(bm.w));
  PutLE16(&b[10], uint16_t(bm.h));
  PutLE16(&b[12], bm.row);
  b[14] = bm.wlog;
  b[15] = bm.hlog;
  PutLE32(&b[24], item_offset + uint32_t(kHeader + pixels));

  const double c = (SUN_SIDE - 1) / 2.0;
  for (int y = 0; y < SUN_SIDE; y++)
    for (int x = 0; x < SUN_SIDE; x++) {
      const double r = std::hypot(x - c, y - c);
      if (r >= kRim) continue;
      const double t = std::clamp((r - kCore) / (kRim - kCore), 0.0, 1.0);
      const int k = std::min(int(t * SUN_COLOUR_COUNT), SUN_COLOUR_COUNT - 1);
      b[kHeader + size_t(y) * SUN_SIDE + size_t(x)] = uint8_t(SUN_FIRST_COLOUR + k);
    }

  uint8_t* record = &b[kHeader + pixels];
  PutLE16(record, SUN_FIRST_COLOUR);
  PutLE16(record + 2, SUN_COLOUR_COUNT);
  std::copy(palette + 3 * SUN_FIRST_COLOUR, palette + 3 * (SUN_FIRST_COLOUR + SUN_COLOUR_COUNT), record + 4);
  return b;
}
