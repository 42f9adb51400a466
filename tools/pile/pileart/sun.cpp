#include "sun.h"

#include <algorithm>
#include <cmath>

#include "pileres.h"

namespace {

// White to the core's edge, then outward through the yellows; nothing past
// the rim.
constexpr double kCore = 20.0, kRim = 30.0;

}  // namespace

Bytes sun_item(uint32_t item_offset, const uint8_t* palette) {
  std::vector<uint8_t> pixels(size_t(SUN_SIDE) * SUN_SIDE, 0);
  const double c = (SUN_SIDE - 1) / 2.0;
  for (int y = 0; y < SUN_SIDE; y++)
    for (int x = 0; x < SUN_SIDE; x++) {
      const double r = std::hypot(x - c, y - c);
      if (r >= kRim) continue;
      const double t = std::clamp((r - kCore) / (kRim - kCore), 0.0, 1.0);
      const int k = std::min(int(t * SUN_COLOUR_COUNT), SUN_COLOUR_COUNT - 1);
      pixels[size_t(y) * SUN_SIDE + size_t(x)] = uint8_t(SUN_FIRST_COLOUR + k);
    }

  // The palette record after the pixels.
  const uint32_t record_at = item_offset + uint32_t(PILE_FRAME_HEADER + pixels.size());
  const Bytes colours(palette + 3 * SUN_FIRST_COLOUR, palette + 3 * (SUN_FIRST_COLOUR + SUN_COLOUR_COUNT));
  return pile_frame_item(SUN_SIDE, SUN_SIDE, pixels, record_at, pile_palette_record(SUN_FIRST_COLOUR, colours));
}
