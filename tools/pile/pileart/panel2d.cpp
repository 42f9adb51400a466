/*
 * Paints each aircraft's instrument panel at each resolution and writes it with a matching
 * palette. The layout's rectangles decide where everything goes, and the raster is built back to
 * front: hue, lit strip, windows, frames, then dials, so later shapes cover earlier ones. The
 * writer loads the font and converts the palette once, then shares both across the loop.
 */
#include "panel2d.h"

#include <algorithm>

#include "dialart.h"
#include "layouts.h"
#include "pileres.h"

namespace {

constexpr int kGlider = 4;

// The layout item of each face; the glider's items 6..8 take other roles.
int face_item(DialFace k, int a) {
  // The glider's airspeed, altimeter and VSI sit at items 8, 7 and 6, where the other aircraft
  // have 7, 6 and 8.
  const bool g = a == kGlider;
  switch (k) {
    case DialFace::AIRSPEED: return g ? 8 : 7;
    case DialFace::GMETER: return 9;
    case DialFace::ALTIMETER: return g ? 7 : 6;
    case DialFace::VSI: return g ? 6 : 8;
    case DialFace::FIFTH: return 10;
  }
  return 0;
}

// A window's place framed two pixels wide just inside it, lit from the
// top left.
void frame(Raster& r, const LayoutRect& e, const CockpitHue& hue) {
  r.rect(e.left, e.top, e.right, e.bottom, cockpit_coaming());
  r.rect(e.left, e.top, e.right, e.top + 2, hue.dark);
  r.rect(e.left, e.top, e.left + 2, e.bottom, hue.dark);
  // Drawn after the dark sides, so the light ones own the top right and bottom left corners.
  r.rect(e.left, e.bottom - 2, e.right, e.bottom, hue.light);
  r.rect(e.right - 2, e.top, e.right, e.bottom, hue.light);
}

}  // namespace

Raster panel2d_picture(int a, int res, const FontSource& font) {
  int w, h;
  layout_screen_size(res, w, h);
  const CockpitHue hue = cockpit_hue(a);
  Raster r(w, h, hue.body);
  // A lit edge where the panel meets the forward window, then the world
  // windows' places.
  const LayoutRect forward = layout_rect(a, res, 0);
  // One pixel per 240 rows, at least one: 480 rows give 2, 200 give 1.
  r.rect(0, forward.bottom, w, std::min(h, forward.bottom + std::max(1, h / 240)), hue.light);
  for (int item : {0, 1, 2}) {
    const LayoutRect e = layout_rect(a, res, item);
    r.rect(e.left, e.top, e.right, e.bottom, cockpit_coaming());
  }
  frame(r, layout_rect(a, res, 3), hue);
  frame(r, layout_rect(a, res, 4), hue);
  for (DialFace k : {DialFace::AIRSPEED, DialFace::ALTIMETER, DialFace::GMETER, DialFace::VSI, DialFace::FIFTH})
    draw_panel_dial(r, layout_rect(a, res, face_item(k, a)), k, a, font);
  return r;
}

bool write_panel2d(ResFileNum out, const uint8_t* world_palette, const std::string& font_dir) {
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) return false;
  const Bytes colours = cockpit_art_palette(world_palette);
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int res = 0; res < LAYOUT_RESOLUTIONS; res++) {
      const Raster picture = panel2d_picture(a, res, font);
      // Aircraft 2 at resolution 3 gives 11, so picture 10062 and palette 10082; from 20 on,
      // picture ids would run into the palettes'.
      const int k = 4 * a + res;
      if (!pile_write_plain(out, Id(PANEL2D_PICTURE_BASE + k),
                            pile_frame_item(picture.width(), picture.height(), picture.pixels()), 0, RDF_LZW) ||
          !pile_write_plain(out, Id(PANEL2D_PALETTE_BASE + k), colours))
        return false;
    }
  return true;
}
