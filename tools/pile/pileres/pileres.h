// Writing the sample pile's resources: plain blocks and compounds of items
// into a resource file open for writing.
#pragma once

#include <cstdint>
#include <vector>

#include "res.h"

typedef std::vector<uint8_t> Bytes;

// False when the resource cannot be made or written.
bool pile_write_plain(ResFileNum file, Id id, const void* data, size_t size, uint8_t type = 0,
                      uint8_t flags = 0);
bool pile_write_plain(ResFileNum file, Id id, const Bytes& data, uint8_t type = 0, uint8_t flags = 0);
bool pile_write_compound(ResFileNum file, Id id, const std::vector<Bytes>& items, uint8_t type = 0,
                         uint8_t flags = 0);

// A picture item: a 28-byte frame header (the 16-byte bitmap header of a
// w x h flat bitmap, the anchor x, y, four zero bytes, the palette
// record's offset from the start of the resource's data, 0 none), the
// pixels row by row, then `after` (a palette record, say).
Bytes pile_frame_item(int w, int h, const std::vector<uint8_t>& pixels, uint32_t palette_offset = 0,
                      const Bytes& after = {}, int x = 0, int y = 0);
constexpr size_t PILE_FRAME_HEADER = 28;
// A palette record: u16 first, u16 count, count RGB triples.
Bytes pile_palette_record(int first, const Bytes& rgb);
