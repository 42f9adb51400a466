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
// The one item; item_offset is where the item begins in the resource's
// data (after its table), from which the palette offset counts.
Bytes banner_item(const std::string& font_dir, uint32_t item_offset);
