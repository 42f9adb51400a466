// Fonts from glyphs drawn in text.
//
//   # a comment
//   height 3
//   kind mono            (or: kind colour, with "ink <char> <index>" lines)
//   char 65              (or: char 'A'), then `height` rows of equal length
//   .#.
//   #.#
//   ###
//
// In rows '.' is an empty pixel; in a mono font any other character sets
// the pixel, in a colour font it takes the index of its ink.  Codes between
// the lowest and highest glyph that have none get width 0.
//
//   segments 12
//
// gives the digits and ':' as seven-segment glyphs that high, lit segments
// in '#' and the unlit ones in '-' (so a colour font gives both an ink).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontGlyph {
  int code;
  std::vector<std::string> rows;
};

struct FontSource {
  bool colour = false;
  int height = 0;
  int ink[256] = {};  // colour fonts: pixel index of each row character
  std::vector<FontGlyph> glyphs;
};

// False with a message naming the line when the text is not a font.
bool fontgen_parse(const std::string &text, FontSource *out, std::string *error);
// The font's bytes; false with a message when it cannot be laid out.
bool fontgen_build(const FontSource &src, std::vector<uint8_t> *out, std::string *error);

// A scale factor: a whole number, one with a decimal fraction ("1.5") or a
// ratio ("9/7"). False when the text is none or not above 0.
bool fontgen_parse_scale(const std::string &text, int *num, int *den, std::string *error);
// Every glyph and the height scaled by num / den (rounded down, at least
// one pixel), each pixel taken from the source pixel it falls on.
FontSource fontgen_scale(const FontSource &src, int num, int den);
// The seven-segment digits 0..9 and ':' at a height of at least 5.
std::vector<FontGlyph> fontgen_seven_segment(int height);
