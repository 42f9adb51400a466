// Ground school: grschool.res, the panel (its buttons 1113..1117 on base
// 1112), each lesson's movie 1600 + l of block-coded slides three seconds
// apart, its pause list 1635 + l and the replay rectangles 1670; and the
// lessons' loading pictures 1514 + l (320 x 400, the screen ground school
// leaves), which go into scrnres.res since the flight after ground school
// reads them when grschool.res is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res.h"

constexpr int GNDSKUL_MOVIE_W = 320, GNDSKUL_MOVIE_H = 336;
// Slides of lesson l: 4 to 6.
int gndskul_slide_count(int lesson);
// Slide k of lesson l, row by row, in the movie's palette.
std::vector<uint8_t> gndskul_slide(const std::string& font_dir, int lesson, int k);
std::vector<uint8_t> gndskul_palette();

bool write_grschool(ResFileNum out, const std::string& font_dir);
bool write_lesson_cards(ResFileNum out, const std::string& font_dir);
