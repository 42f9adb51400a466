/*
 * Packs one aircraft's dial rectangles into 8-byte items, each edge a little-endian 16-bit word;
 * the unsigned cast keeps a negative edge's bits as they are.
 */
#include "cokrects.h"

#include "panelrects.h"
#include "qzbytes.h"

namespace pilemodels {

std::vector<std::vector<uint8_t>> cockpit3d_rect_items(int a) {
  std::vector<std::vector<uint8_t>> items;
  for (int i = 0; i < COKPIT3D_RECT_ITEMS; i++) {
    const PanelRect r = panel_rect(a, i);
    std::vector<uint8_t> b(8);
    PutLE16(&b[0], uint16_t(r.left));
    PutLE16(&b[2], uint16_t(r.top));
    PutLE16(&b[4], uint16_t(r.right));
    PutLE16(&b[6], uint16_t(r.bottom));
    items.push_back(b);
  }
  return items;
}

}  // namespace pilemodels
