// The 3D cockpit's dial rectangles (resource 10040 + aircraft): the items
// of the panel table, each a rectangle of four signed 16-bit values (left,
// top, right, bottom; right and bottom exclusive) in texture pixels, so the
// live needles land on the faces the panel textures were painted with.
#pragma once

#include <cstdint>
#include <vector>

namespace pilemodels {

constexpr int COKPIT3D_RECTS = 10040;
constexpr int COKPIT3D_RECT_ITEMS = 5;

std::vector<std::vector<uint8_t>> cockpit3d_rect_items(int aircraft);

}  // namespace pilemodels
