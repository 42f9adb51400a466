// The loading screens' pictures: a runway at dusk, resource 1563 for the
// wide modes (640 x 480) and 1585..1589 for the narrow ones (320 x 400),
// each one frame item carrying the pictures' palette as its record.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

constexpr int LOADING_PICTURES = 6;  // the wide one, then the five narrow
int loading_picture_id(int k);
// 256 RGB triples, entry 0 black.
Bytes loading_palette();
// Picture k's one item, which begins item_offset bytes into its resource.
Bytes loading_item(int k, uint32_t item_offset);
