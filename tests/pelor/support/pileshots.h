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

// How many of the captures prefix+f (f in [from, to)) show the lesson's
// loading card as stored, below the loading message's line, on the 320 x
// 400 screen ground school left.
inline int lesson_card_frames(const std::string& pile, int lesson, const std::string& prefix, int from, int to) {
  const int fd = ResOpenResFile((pile + "/scrnres.res").c_str(), ROM_READ);
  if (fd < 0) return 0;
  GrioFrame pic;
  int cards = 0;
  if (grio_get_frame(MKREF(Id(1514 + lesson), 0), &pic) && pic.bm.w >= 320 && pic.bm.h >= 400)
    for (int frame = from; frame < to; frame++) {
      const PngImage card = png_read8((prefix + std::to_string(frame) + ".png").c_str());
      if (!card.error.empty() || card.w != 640 || card.h != 400) continue;
      int differ = 0;
      for (int y = 20; y < 400; y++)
        for (int x = 0; x < 320; x++) differ += pic.bm.bits[y * pic.bm.row + x] != card.at(2 * x, y);
      cards += differ == 0;
    }
  ResCloseResFile(fd);
  return cards;
}
