#include "sun.h"

#include <algorithm>
#include <cmath>

#include "frames.h"
#include "qzbytes.h"

namespace {

constexpr size_t kHeader = FRAME_HEADER;
// White to the core's edge, then outward through the yellows; nothing past
// the rim.
constexpr double kCore = 20.0, kRim = 30.0;

}  // namespace

Bytes sun_item(uint32_t item_offset, const uint8_t* palette) {
  const size_t pixels = size_t(SUN_SIDE) * SUN_SIDE;
  Bytes b(kHeader + pixels + 4 + 3 * SUN_COLOUR_COUNT, 0);
  put_frame_header(b.data(), SUN_SIDE, SUN_SIDE, 0, 0, item_offset + uint32_t(kHeader + pixels));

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
