// The instrument panel's pictures (resources 10051 + 4 a + r, block
// pictures over the whole screen) and the palettes they are drawn in
// (10071 + 4 a + r, 768 bytes): the panel in the aircraft's hue, the dark
// coaming where the world windows lie, the five dial faces of the other
// cockpits at the layout's dial rectangles, and frames round the judge's
// and the sequence windows.
#pragma once

#include <cstdint>
#include <string>

#include "pileraster.h"
#include "res.h"

constexpr int PANEL2D_PICTURE_BASE = 10051;
constexpr int PANEL2D_PALETTE_BASE = 10071;

// The picture of aircraft a at resolution r.
Raster panel2d_picture(int aircraft, int resolution, const FontSource& font);

// All twenty pictures and their palettes, drawn in the flight palette's
// fixed colours (world_palette: any location's).
bool write_panel2d(ResFileNum out, const uint8_t* world_palette, const std::string& font_dir);
