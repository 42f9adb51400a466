// The instructor's edge arrows (resource 1118): six per video mode, item
// 6 x mode + k, k 0 down, 1 left, 2 right (the stick), 3 left, 4 right
// (the rudder), 5 up; frame items in the flight palette on colour 0, which
// is not drawn. Item 0 is padded to 768 bytes, since the comment rows also
// read it as a palette.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

constexpr int ARROW_ITEMS = 24;
// White for the stick, the title colour for the rudder.
constexpr uint8_t ARROW_STICK_COLOUR = 3, ARROW_RUDDER_COLOUR = 23;

std::vector<Bytes> arrow_items();
// The size of the arrows of a video mode 0..3.
void arrow_size(int mode, int* w, int* h);
