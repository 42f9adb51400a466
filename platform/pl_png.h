// The one PNG writer: an 8-bit indexed picture with its 256-entry palette.
#pragma once
#include <cstdint>
#include <string>

// pixels: h rows of w bytes, pitch bytes apart; palette: 256 RGB triples.
// Compressed; written through a temporary file and a rename. Answers false
// on failure, and then *why (when given) says what failed.
bool plat_write_png8(const char* path, int w, int h, const uint8_t* pixels, int pitch,
                     const uint8_t* palette, std::string* why = nullptr);
