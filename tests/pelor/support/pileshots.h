// What the game's captures show, for the scripted runs of the program:
// runway grey under the nose, a panel's picture from the sample pile.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grio.h"
#include "png_read.h"
#include "res.h"

// Runway grey across the bottom of the world (the top half of the default
// view).
inline int grey_at_the_bottom_of_the_world(const PngImage& p) {
  int n = 0;
  for (int x = 0; x < p.w; x++) {
    const uint8_t* c = &p.palette[3 * p.at(x, p.h / 2 - 6)];
    n += std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8 && c[0] < 160;
  }
  return n;
}

// Whether a capture (a 320-wide screen stretched to twice its width) shows
// item 0 of the picture in the pile's file in rows y0..y1, in its palette.
inline bool shows_pile_picture(const PngImage& shot, const std::string& pile, const char* file, Id id, int y0, int y1) {
  const int f = ResOpenResFile((pile + "/" + file).c_str(), ROM_READ);
  if (f < 0) return false;
  GrioFrame pic;
  bool same = grio_get_frame(MKREF(id, 0), &pic) && shot.w == 2 * pic.bm.w;
  for (int y = y0; same && y < y1; y++)
    for (int x = 0; same && x < pic.bm.w; x++) same = pic.bm.bits[y * pic.bm.row + x] == shot.at(2 * x, y);
  uint8_t rgb[768] = {};
  same = same && grio_compound_palette(id, rgb) && std::vector<uint8_t>(rgb, rgb + 768) == shot.palette;
  ResCloseResFile(f);
  return same;
}
