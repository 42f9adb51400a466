// The instructor's notepad pictures for genpile/cokres.res: for each
// aircraft a and flight video mode r resource notepad_art[a] + r, item 0 a
// yellow ruled pad the size of the layout's notepad rectangle (e9), with
// its palette record after the pixels. The text goes at the game's text
// origin, under the binding, and is drawn in the world palette's colour 58;
// the rules are a line of the game's notepad font apart (from the fonts
// already in genpile/panel4.res).
#pragma once

#include <cstdint>
#include <string>

#include "res.h"

// The pad's colours in its palette record, from 1 on.
enum : uint8_t {
  NOTEPAD_PAPER = 1,
  NOTEPAD_RULE = 2,
  NOTEPAD_MARGIN = 3,
  NOTEPAD_BINDING = 4,
  NOTEPAD_RING = 5,
  NOTEPAD_EDGE = 6,
};

bool write_notepad_art(ResFileNum out, const std::string& genpile);
