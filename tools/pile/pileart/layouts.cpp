#include "layouts.h"

#include <cstdint>

#include "pileres.h"
#include "qzbytes.h"

namespace {

// Drawn for 640 x 480 and scaled to each screen, so shapes stay as they
// look on a 4:3 display (a round dial is wider than tall at 320 x 200).
constexpr int kDesignW = 640, kDesignH = 480;

constexpr LayoutRect kForward = {0, 0, 640, 288};
constexpr LayoutRect kLeftSide = {0, 288, 160, 384};
constexpr LayoutRect kRightSide = {480, 288, 640, 384};
constexpr LayoutRect kJudge = {0, 384, 160, 480};
constexpr LayoutRect kNotepad = {480, 384, 640, 480};
constexpr LayoutRect kUnused = {0, 0, 0, 0};
// Dial places: airspeed, altimeter and vertical speed across the top row,
// the g-meter and the fifth dial under them.
constexpr LayoutRect kAirspeed = {172, 292, 260, 380};
constexpr LayoutRect kAltimeter = {276, 292, 364, 380};
constexpr LayoutRect kVertical = {380, 292, 468, 380};
constexpr LayoutRect kGMeter = {220, 388, 308, 476};
constexpr LayoutRect kFifth = {332, 388, 420, 476};

// Items 6, 7, 8 are the altimeter, airspeed and vertical speed of the
// powered aircraft, and the vertical speed, altimeter and airspeed of the
// glider.
constexpr LayoutRect kPowered[LAYOUT_ITEMS] = {kForward, kLeftSide,  kRightSide, kJudge,  kNotepad, kUnused,
                                               kAltimeter, kAirspeed, kVertical, kGMeter, kFifth};
constexpr LayoutRect kGlider[LAYOUT_ITEMS] = {kForward, kLeftSide,  kRightSide, kJudge,  kNotepad, kUnused,
                                              kVertical, kAltimeter, kAirspeed, kGMeter, kFifth};
constexpr int kGliderType = 4;

int scaled(int v, int to, int from) { return (v * to + from / 2) / from; }

}  // namespace

void layout_screen_size(int resolution, int& w, int& h) {
  static constexpr int kW[LAYOUT_RESOLUTIONS] = {320, 320, 640, 1024};
  static constexpr int kH[LAYOUT_RESOLUTIONS] = {200, 400, 480, 768};
  w = kW[resolution];
  h = kH[resolution];
}

LayoutRect layout_scaled(const LayoutRect& r, int resolution) {
  int w, h;
  layout_screen_size(resolution, w, h);
  return {scaled(r.left, w, kDesignW), scaled(r.top, h, kDesignH), scaled(r.right, w, kDesignW),
          scaled(r.bottom, h, kDesignH)};
}

LayoutRect layout_rect(int aircraft, int resolution, int item) {
  return layout_scaled((aircraft == kGliderType ? kGlider : kPowered)[item], resolution);
}

Bytes layout_rect_item(const LayoutRect& rect) {
  Bytes b(8);
  PutLE16(&b[0], uint16_t(int16_t(rect.left)));
  PutLE16(&b[2], uint16_t(int16_t(rect.top)));
  PutLE16(&b[4], uint16_t(int16_t(rect.right)));
  PutLE16(&b[6], uint16_t(int16_t(rect.bottom)));
  return b;
}

bool write_cockpit_layouts(ResFileNum out) {
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int r = 0; r < LAYOUT_RESOLUTIONS; r++) {
      std::vector<Bytes> items;
      for (int i = 0; i < LAYOUT_ITEMS; i++) items.push_back(layout_rect_item(layout_rect(a, r, i)));
      if (!pile_write_compound(out, Id(LAYOUT_FIRST + 4 * a + r), items)) return false;
    }
  return true;
}
