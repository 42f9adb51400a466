// Where the five instrument faces lie on each aircraft's interior panel
// texture, in texture pixels: rectangles (left, top, right, bottom; right
// and bottom exclusive) in the item order of the 3D cockpit's rectangle
// resource 10040 + aircraft. The panel textures are painted from this
// table, and the cockpit file's rectangles are to be written from it.
#pragma once

#include <cstdint>

namespace pilemodels {

struct PanelRect {
  int16_t left, top, right, bottom;
};

// The interior texture of each aircraft type, and its size.
constexpr int kPanelTexture[5] = {7005, 7018, 7030, 7045, 7052};
constexpr int kPanelW = 256, kPanelH = 128;

// The instruments, and which item each is for each aircraft (the cockpit's
// own table: fifth dial, altimeter, g-meter, airspeed, vertical speed).
enum PanelDial { DIAL_FIFTH, DIAL_ALTIMETER, DIAL_G, DIAL_AIRSPEED, DIAL_VSI };
constexpr int kPanelItem[5][5] = {{4, 0, 2, 1, 3}, {4, 3, 1, 0, 2}, {3, 1, 2, 0, 4}, {0, 3, 2, 1, 4}, {1, 2, 4, 0, 3}};

// Each dial's place on the panel, the same for every aircraft: the three
// large ones in a row, the g-meter and the fifth dial stacked at the right.
constexpr PanelRect kDialPlace[5] = {
    {186, 74, 226, 114},  // fifth dial
    {76, 40, 124, 88},    // altimeter
    {186, 22, 226, 62},   // g-meter
    {20, 40, 68, 88},     // airspeed
    {132, 40, 180, 88},   // vertical speed
};

// Item i of aircraft a's rectangles.
constexpr PanelRect panel_rect(int aircraft, int item) {
  for (int d = 0; d < 5; d++)
    if (kPanelItem[aircraft][d] == item) return kDialPlace[d];
  return PanelRect{0, 0, 0, 0};
}

}  // namespace pilemodels
