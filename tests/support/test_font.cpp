// The tests' font, written field by field at the format's offsets.
#include "test_font.h"

#include "qzbytes.h"

namespace {

void put16(std::vector<uint8_t> &d, size_t at, uint32_t v) { PutLE16(&d[at], static_cast<uint16_t>(v)); }

void put32(std::vector<uint8_t> &d, size_t at, uint32_t v) { PutLE32(&d[at], v); }

}  // namespace

int test_font_width(int c) {
  if (c == ' ') return 2;
  // The widths cycle, so 'e' is back at 2, like 'a'.
  if (c >= 'a' && c <= 'h') return 2 + (c - 'a') % 4;
  return 0;
}

bool test_font_set(int c, int i, int j) { return c != ' ' && (i + j + c) % 3 != 0; }

uint8_t test_font_colour(int c, int j) { return static_cast<uint8_t>(c + j); }

std::vector<uint8_t> make_test_font(bool colour) {
  const int n = TEST_FONT_LAST - TEST_FONT_FIRST + 1;
  int columns = 0;
  for (int c = TEST_FONT_FIRST; c <= TEST_FONT_LAST; c++) columns += test_font_width(c);
  // The widths add up to 30 columns: a colour row takes 30 bytes, a mono row 4 after rounding up.
  const int row = colour ? columns : (columns + 7) / 8;
  // There are n + 1 column offsets of two bytes each, so with 73 characters the pixels start at 84
  // + 148 = 232.
  const size_t strip = 84 + 2 * static_cast<size_t>(n + 1);
  std::vector<uint8_t> d(strip + static_cast<size_t>(row) * TEST_FONT_HEIGHT, 0);
  put16(d, 0, colour ? 0xCCCC : 0x0001);
  put16(d, 36, TEST_FONT_FIRST);
  put16(d, 38, TEST_FONT_LAST);
  put32(d, 76, static_cast<uint32_t>(strip));
  put16(d, 80, static_cast<uint32_t>(row));
  put16(d, 82, TEST_FONT_HEIGHT);
  int col = 0;
  for (int c = TEST_FONT_FIRST; c <= TEST_FONT_LAST; c++) {
    put16(d, 84 + 2 * static_cast<size_t>(c - TEST_FONT_FIRST), static_cast<uint32_t>(col));
    for (int i = 0; i < test_font_width(c); i++, col++)
      for (int j = 0; j < TEST_FONT_HEIGHT; j++) {
        if (!test_font_set(c, i, j)) continue;
        // In a mono row the leftmost pixel is the high bit: column 10 is bit 0x20 of byte 1. Unset
        // pixels rely on the buffer starting as zeros.
        uint8_t *r = &d[strip + static_cast<size_t>(j) * row];
        if (colour)
          r[col] = test_font_colour(c, j);
        else
          r[col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
      }
  }
  // The extra entry marks where the last glyph ends. 'h' starts at column 25, and this 30 gives
  // its width of 5.
  put16(d, 84 + 2 * static_cast<size_t>(n), static_cast<uint32_t>(col));
  return d;
}
