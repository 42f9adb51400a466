// The instrument panel's pictures (resources 10051 + 4 a + r, block
// pictures over the whole screen) and the palettes they are drawn in
// (10071 + 4 a + r, 768 bytes): the panel in the aircraft's colour, a flat
// dark colour where the world windows lie, the five dial faces at their
// layout rectangles and frames round the judge's and the sequence windows.
// The pictures are drawn in the flight palette's fixed colours, which are
// also their palette, so the game's mapping through the inverse palette
// keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "pileraster.h"
#include "res.h"

typedef std::vector<uint8_t> Bytes;

constexpr int PANEL2D_PICTURE_BASE = 10051;
constexpr int PANEL2D_PALETTE_BASE = 10071;

// Colours of the panel pictures, entries of the flight palette.
enum : uint8_t {
  PANEL_WINDOWS = 31,     // under the world windows
  PANEL_FACE = 31,
  PANEL_RIM = 34,
  PANEL_TICK = 1,
  PANEL_LABEL = 36,
  PANEL_FRAME_LIGHT = 33,
  PANEL_FRAME_DARK = 46,
};
// The panel's own colour for an aircraft (a ramp of greys in the flight
// palette, so its bevels take the entries either side).
uint8_t panel_colour(int aircraft);

// The picture of aircraft a at resolution r.
Raster panel2d_picture(int aircraft, int resolution, const FontSource& font);
// A block picture resource: the 28-byte frame header with its anchor at
// (x, y), then the rows.
Bytes block_picture(const Raster& r, int x, int y);

// All twenty pictures and their palettes; palette is the flight palette.
bool write_panel2d(ResFileNum out, const uint8_t* palette, const FontSource& font);
