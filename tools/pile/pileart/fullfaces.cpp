/*
 * Paints four dial faces for each aircraft and resolution and writes them as one compound of
 * pictures and one of rectangles. Each rectangle from place sets its picture's size, so the two
 * resources agree item by item. The first failed write ends the run with false, leaving the
 * earlier resources written.
 */
#include "fullfaces.h"

#include "dialfaces.h"
#include "layouts.h"
#include "panel2d.h"
#include "pileres.h"

namespace {

// The record's colours: the flight palette's fixed ones.
constexpr int kRecordColours = 64;
constexpr int kDesignW = 640, kDesignH = 480, kDesignSide = 96, kDesignMargin = 8;

constexpr FaceKind kItems[4] = {FaceKind::AIRSPEED, FaceKind::ALTIMETER, FaceKind::GMETER, FaceKind::FIFTH};

// Rounds to the nearest whole pixel by adding half the divisor: 96 at 1024 wide gives (98304 +
// 320) / 640 = 154, where plain division gives 153.
int scaled(int v, int to, int from) { return (v * to + from / 2) / from; }

// Item k's corner: top left, top right, bottom left, bottom right.
LayoutRect place(int k, int res) {
  int w, h;
  layout_screen_size(res, w, h);
  const int dw = scaled(kDesignSide, w, kDesignW), dh = scaled(kDesignSide, h, kDesignH);
  const int mx = scaled(kDesignMargin, w, kDesignW), my = scaled(kDesignMargin, h, kDesignH);
  const int x = k % 2 ? w - mx - dw : mx, y = k / 2 ? h - my - dh : my;
  return {x, y, x + dw, y + dh};
}

}  // namespace

bool write_full_faces(ResFileNum out, const uint8_t* palette, const FontSource& font) {
  const FaceStyle style{PANEL_FACE, PANEL_RIM, PANEL_TICK, PANEL_LABEL, 0.62, 0.80, 0.45};
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int res = 0; res < LAYOUT_RESOLUTIONS; res++) {
      std::vector<Bytes> pictures, rects;
      const uint32_t offset = RefTableSize(4);
      // Item order follows kItems in both lists. At 320 x 200 a face is 48 x 40, under
      // paint_dial_face's 72-row limit, so it gets ticks but no labels.
      for (int k = 0; k < 4; k++) {
        const LayoutRect p = place(k, res);
        const int w = p.right - p.left, h = p.bottom - p.top;
        Raster face(w, h, 0);
        paint_dial_face(face, 0, 0, w, h, kItems[k], a, style, font);
        // Item 0 carries the palette record after its pixels.
        const uint32_t record_at = k == 0 ? offset + uint32_t(PILE_FRAME_HEADER + face.pixels().size()) : 0;
        const Bytes record =
            k == 0 ? pile_palette_record(0, Bytes(palette, palette + 3 * kRecordColours)) : Bytes();
        pictures.push_back(pile_frame_item(w, h, face.pixels(), record_at, record));
        rects.push_back(layout_rect_item(p));
      }
      const int k = 4 * a + res;
      if (!pile_write_compound(out, Id(FULLFACES_PICTURE_BASE + k), pictures, 0, RDF_LZW) ||
          !pile_write_compound(out, Id(FULLFACES_RECT_BASE + k), rects))
        return false;
    }
  return true;
}
