// The hoop course panels' art: the selection and summary background (6250:
// a title band, room for the four group tabs, a table of 12 rows of four
// fields), the preview background (6251: a title band and a framed
// description area), both 320 x 400 with their palette on item 0, and the
// field rectangles (6268: row r's field f at item 4r + f, then the
// description area, the title and the preview's name line).
#include <string>
#include <vector>

#include "panelart.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

constexpr int kW = 320, kH = 400;
constexpr Id kSelection = 6250, kPreview = 6251, kFields = 6268;
constexpr int kRows = 12;
constexpr int kRowTop = 68, kRowStep = 20, kRowHeight = 18;
// The four fields' left and right edges: course, pilot, time, missed.
constexpr int kField[4][2] = {{8, 96}, {98, 214}, {216, 270}, {272, 312}};
constexpr int kTitle[4] = {8, 4, 312, 22};
constexpr int kDescription[4] = {20, 44, 300, 220};
constexpr int kNameLine[4] = {20, 228, 300, 260};
enum : uint8_t { kBlack = 0, kPanel = 1, kFrame = 2, kInk = 3, kBand = 4, kStripe = 5, kPaper = 6 };

std::vector<uint8_t> palette() {
  std::vector<uint8_t> pal(768, 0);
  palette_set(pal, kPanel, {24, 40, 88});
  palette_set(pal, kFrame, {176, 188, 220});
  palette_set(pal, kInk, {250, 250, 240});
  palette_set(pal, kBand, {12, 20, 52});
  palette_set(pal, kStripe, {32, 52, 108});
  palette_set(pal, kPaper, {236, 228, 200});
  palette_ramp(pal, 16, 240, [](double t) { return Rgb{255 * t, 255 * t, 255 * t}; });
  return pal;
}

void frame(Raster& r, int x0, int y0, int x1, int y1, uint8_t c) {
  r.rect(x0, y0, x1, y0 + 1, c);
  r.rect(x0, y1 - 1, x1, y1, c);
  r.rect(x0, y0, x0 + 1, y1, c);
  r.rect(x1 - 1, y0, x1, y1, c);
}

Raster background() {
  Raster r(kW, kH, kPanel);
  r.rect(0, 0, kW, 26, kBand);
  frame(r, 2, 2, kW - 2, kH - 2, kFrame);
  return r;
}

Raster selection(const FontSource& font) {
  Raster r = background();
  static const char* kHeads[4] = {"Course", "Pilot", "Time", "Missed"};
  for (int f = 0; f < 4; f++) r.text(font, kHeads[f], kField[f][0], kRowTop - 12, 1, kFrame);
  for (int row = 0; row < kRows; row++) {
    const int y = kRowTop + kRowStep * row;
    if (row % 2 == 0) r.rect(6, y - 1, kW - 6, y + kRowHeight + 1, kStripe);
  }
  frame(r, 6, kRowTop - 14, kW - 6, kRowTop + kRowStep * kRows, kFrame);
  return r;
}

Raster preview() {
  Raster r = background();
  r.rect(kDescription[0] - 4, kDescription[1] - 4, kDescription[2] + 4, kDescription[3] + 4, kPaper);
  frame(r, kDescription[0] - 5, kDescription[1] - 5, kDescription[2] + 5, kDescription[3] + 5, kFrame);
  frame(r, kNameLine[0] - 2, kNameLine[1] - 2, kNameLine[2] + 2, kNameLine[3] + 2, kFrame);
  return r;
}

Bytes picture(const Raster& r) {
  const std::vector<uint8_t> pal = palette();
  const uint32_t record_at = RefTableSize(1) + uint32_t(PILE_FRAME_HEADER) + uint32_t(r.pixels().size());
  return pile_frame_item(r.width(), r.height(), r.pixels(), record_at, pile_palette_record(0, Bytes(pal.begin(), pal.end())));
}

Bytes rect(int x0, int y0, int x1, int y1) {
  Bytes b;
  for (int v : {x0, y0, x1, y1}) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return b;
}

bool write_hoop_panels(ResFileNum out, const PanelArtPaths& paths) {
  const FontSource font = load_font(paths.fonts + "/plain7.txt");
  if (font.height == 0) return false;
  if (!pile_write_compound(out, kSelection, {picture(selection(font))})) return false;
  if (!pile_write_compound(out, kPreview, {picture(preview())})) return false;
  std::vector<Bytes> fields;
  for (int row = 0; row < kRows; row++)
    for (int f = 0; f < 4; f++) {
      const int y = kRowTop + kRowStep * row;
      fields.push_back(rect(kField[f][0], y, kField[f][1], y + kRowHeight));
    }
  fields.push_back(rect(kDescription[0], kDescription[1], kDescription[2], kDescription[3]));
  fields.push_back(rect(kTitle[0], kTitle[1], kTitle[2], kTitle[3]));
  fields.push_back(rect(kNameLine[0], kNameLine[1], kNameLine[2], kNameLine[3]));
  return pile_write_compound(out, kFields, fields);
}

const PanelArt hoop_panels("hooppanels", write_hoop_panels);

}  // namespace
