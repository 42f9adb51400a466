#include "panel2d.h"

#include <algorithm>

#include "dialfaces.h"
#include "layouts.h"
#include "pileres.h"

namespace {

constexpr int kGlider = 4;

// The layout item of each face; the glider's items 6..8 take other roles.
int face_item(FaceKind k, int a) {
  const bool g = a == kGlider;
  switch (k) {
    case FaceKind::AIRSPEED: return g ? 8 : 7;
    case FaceKind::GMETER: return 9;
    case FaceKind::ALTIMETER: return g ? 7 : 6;
    case FaceKind::VSI: return g ? 6 : 8;
    case FaceKind::FIFTH: return 10;
  }
  return 0;
}

// A frame two pixels wide just inside the rectangle, lit from the top left.
void frame(Raster& r, const LayoutRect& e) {
  r.rect(e.left, e.top, e.right, e.bottom, PANEL_WINDOWS);
  r.rect(e.left, e.top, e.right, e.top + 2, PANEL_FRAME_DARK);
  r.rect(e.left, e.top, e.left + 2, e.bottom, PANEL_FRAME_DARK);
  r.rect(e.left, e.bottom - 2, e.right, e.bottom, PANEL_FRAME_LIGHT);
  r.rect(e.right - 2, e.top, e.right, e.bottom, PANEL_FRAME_LIGHT);
}

}  // namespace

uint8_t panel_colour(int a) {
  static constexpr uint8_t kColour[5] = {41, 57, 43, 53, 38};
  return kColour[a];
}

Raster panel2d_picture(int a, int res, const FontSource& font) {
  int w, h;
  layout_screen_size(res, w, h);
  const uint8_t base = panel_colour(a);
  Raster r(w, h, base);
  // A lighter edge where the panel meets the forward window, then the
  // windows' places.
  const LayoutRect forward = layout_rect(a, res, 0);
  r.rect(0, forward.bottom, w, std::min(h, forward.bottom + std::max(1, h / 240)), uint8_t(base - 2));
  for (int item : {0, 1, 2}) {
    const LayoutRect e = layout_rect(a, res, item);
    r.rect(e.left, e.top, e.right, e.bottom, PANEL_WINDOWS);
  }
  frame(r, layout_rect(a, res, 3));
  frame(r, layout_rect(a, res, 4));
  const FaceStyle style{PANEL_FACE, PANEL_RIM, PANEL_TICK, PANEL_LABEL, 0.80, 0.98, 0.62};
  for (FaceKind k : {FaceKind::AIRSPEED, FaceKind::ALTIMETER, FaceKind::GMETER, FaceKind::VSI, FaceKind::FIFTH}) {
    const LayoutRect e = layout_rect(a, res, face_item(k, a));
    paint_dial_face(r, e.left, e.top, e.right - e.left, e.bottom - e.top, k, a, style, font);
  }
  return r;
}

Bytes block_picture(const Raster& r, int x, int y) {
  return pile_frame_item(r.width(), r.height(), r.pixels(), 0, {}, x, y);
}

bool write_panel2d(ResFileNum out, const uint8_t* palette, const FontSource& font) {
  const Bytes colours(palette, palette + 768);
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int res = 0; res < LAYOUT_RESOLUTIONS; res++) {
      const int k = 4 * a + res;
      if (!pile_write_plain(out, Id(PANEL2D_PICTURE_BASE + k), block_picture(panel2d_picture(a, res, font), 0, 0), 0,
                            RDF_LZW) ||
          !pile_write_plain(out, Id(PANEL2D_PALETTE_BASE + k), colours))
        return false;
    }
  return true;
}
