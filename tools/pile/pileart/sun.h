// The sun (resource 10050): one frame item, a 64 x 64 disc whose soft edge
// runs through the palette's sun whites and yellows (248..255), on a
// background of colour 0 (its first pixel), then the palette record of
// those eight colours that the header's last word points at.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

constexpr int SUN_SIDE = 64;
constexpr int SUN_FIRST_COLOUR = 248, SUN_COLOUR_COUNT = 8;

// item_offset is where the item begins in the resource's data; palette is
// the flight palette whose entries 248..255 the record carries.
Bytes sun_item(uint32_t item_offset, const uint8_t* palette);
