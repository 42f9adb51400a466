// The 28-byte frame header of the pile's pictures: the stored bitmap
// header (flat 8-bit, the row as wide as the picture), the anchor x, y as
// two signed 16-bit values, four zero bytes, and the offset of a palette
// record from the start of the resource's data (0 for none).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t FRAME_HEADER = 28;

void put_frame_header(uint8_t* p, int w, int h, int x, int y, uint32_t palette_offset);
