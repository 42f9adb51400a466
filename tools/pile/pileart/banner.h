// The title banner: its palette (resource 7400, 256 RGB triples) and its
// picture (resource 7401, one frame item: a 28-byte header, the pixels,
// then the palette record the header's last word points at).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

constexpr int BANNER_W = 640, BANNER_H = 480;

Bytes banner_palette();
class Raster;

// An aircraft climbing away seen from below and behind, about 220 x 120
// pixels at scale 1, centred at (cx, cy) and turned by a radians.
void silhouette(Raster& r, double cx, double cy, double a, double scale, uint8_t colour);

// The one item; item_offset is where the item begins in the resource's
// data (after its table), from which the palette offset counts.
Bytes banner_item(const std::string& font_dir, uint32_t item_offset);

// A location's banner: its name over an evening sky of its own, with its
// palette record (one item, after a table of one).
Bytes location_banner_item(const std::string& font_dir, const std::string& name, int index, uint32_t item_offset);
// A farewell picture: two lines of text over a sunset, the aircraft
// climbing away or coming home to land.
Bytes farewell_item(const std::string& font_dir, const std::string& line1, const std::string& line2, bool landing,
                    uint32_t item_offset);
