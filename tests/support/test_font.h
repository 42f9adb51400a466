// A small font built in code in the library's font format, for the tests.
//
// Characters 32 (space, width 2, no pixels) to 104 ('h'); 'a' to 'h' have
// widths 2, 3, 4, 5, 2, 3, 4, 5, every other character in the range width
// 0.  Glyphs are 5 pixels high; pixel (i, j) of character c is set when
// (i + j + c) % 3 != 0.  A colour font has the pixel value c + j there
// (0 elsewhere), a mono font a set bit.
#pragma once

#include <cstdint>
#include <vector>

#include "2d.h"

inline constexpr int TEST_FONT_FIRST = 32;
inline constexpr int TEST_FONT_LAST = 104;
inline constexpr int TEST_FONT_HEIGHT = 5;

int test_font_width(int c);
bool test_font_set(int c, int i, int j);
uint8_t test_font_colour(int c, int j);

std::vector<uint8_t> make_test_font(bool colour);
inline grs_font *as_font(std::vector<uint8_t> &data) {
  return reinterpret_cast<grs_font *>(data.data());
}
