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
