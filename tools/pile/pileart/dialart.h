// The cockpits' dial art in cokres.res, for each aircraft a and
// resolution index r:
//   10091+4a+r  the half-screen panel: a block picture of the screen's
//               lower half, placed at (0, h/2), with five dial faces
//   10111+4a+r  the 768-byte palette it is drawn in
//   10171+4a+r  its dials' rectangles: 0 vertical speed, 1 airspeed,
//               2 altimeter, 3 g-meter, 4 fifth dial
//   10131+4a+r  the full-screen dial pictures: items 0 airspeed,
//               1 altimeter, 2 g-meter, 3 fifth dial, see-through (colour
//               0) where no ring, tick or label is, the palette record on
//               item 0
//   10191+4a+r  their rectangles in the screen's corners, in that order
// Each face has its ticks where the game's dial drivers put the needle
// for the value: the half-screen faces around the rim, the full-screen
// ones further in, where the shorter needles end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layouts.h"
#include "pileraster.h"
#include "res.h"

// world_palette: the flight palette's fixed colours (any location's); the
// art is drawn in them, so that the inverse palette finds them again.
bool write_cockpit_dials(ResFileNum out, const uint8_t* world_palette, const std::string& font_dir);

// What the other cockpit pictures share with this art.
enum class DialFace { VSI, AIRSPEED, ALTIMETER, GMETER, FIFTH };
// A face as the half-screen panel's are drawn (opaque, ticked round the
// rim), in its bezel, over `at` of the raster.
void draw_panel_dial(Raster& r, const LayoutRect& at, DialFace face, int aircraft, const FontSource& font);
// The art's own palette: the flight palette's entries it is drawn in.
std::vector<uint8_t> cockpit_art_palette(const uint8_t* world_palette);
// A panel's colours: its body in the aircraft's hue with a lighter and a
// darker shade, and the dark coaming.
struct CockpitHue {
  uint8_t light, body, dark;
};
CockpitHue cockpit_hue(int aircraft);
uint8_t cockpit_coaming();
