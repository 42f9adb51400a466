#include "vcrart.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "pelorglob.h"
#include "pelortext.h"
#include "pileraster.h"
#include "pileres.h"

namespace vcrart {

namespace {

// The display in 320x200 coordinates: its top, size, and the lamps' places
// and size (as the game places them).
constexpr int kTop = 154, kBaseW = 52, kBaseH = 46;
constexpr int kLampX[2] = {3, 27}, kLampY[3] = {13, 24, 35};
constexpr int kLampW = 22, kLampH = 9;
// The counter box per mode, in its pixels from the display's top.
constexpr int kCounter[kModes][4] = {{4, 4, 47, 11}, {4, 7, 48, 22}, {7, 7, 96, 27}, {10, 9, 154, 43}};


// A 320x200 coordinate in mode r's pixels, by the game's own scaling.
int in_mode(int r, int v, int (*scale)(int)) {
  const int was = cur_vid_mode;
  const uint8_t front_end = in_fbo;
  cur_vid_mode = r;
  in_fbo = 0;
  const int m = scale(v);
  cur_vid_mode = was;
  in_fbo = front_end;
  return m;
}
int mode_x(int r, int x) { return in_mode(r, x, base_to_mode_x); }
int mode_y(int r, int y) { return in_mode(r, y, base_to_mode_y); }

// The lamp's place inside the display.
std::pair<int, int> lamp_at(int r, int lamp) {
  return {mode_x(r, kLampX[lamp % 2]), mode_y(r, kTop + kLampY[lamp / 2]) - mode_y(r, kTop)};
}

// The lamp's symbol on its face: record a disc, play a triangle, back and
// forward two, rewind two and a bar, eject a triangle over a bar.
void symbol(Raster& ras, int lamp, uint8_t c) {
  const double w = ras.width(), h = ras.height(), cx = w / 2, cy = h / 2, s = std::min(w / 3, h) * 0.4;
  const auto right = [&](double x) { ras.polygon({{x - s, cy - s}, {x + s, cy}, {x - s, cy + s}}, c); };
  const auto left = [&](double x) { ras.polygon({{x + s, cy - s}, {x - s, cy}, {x + s, cy + s}}, c); };
  switch (lamp) {
    case 0:
      ras.disc(cx, cy, s, c);
      break;
    case 1:
      right(cx);
      break;
    case 2:
      left(cx - s);
      left(cx + s);
      break;
    case 3:
      right(cx - s);
      right(cx + s);
      break;
    case 4:
      ras.rect(int(cx - 2.2 * s), int(cy - s), int(cx - 1.6 * s) + 1, int(cy + s) + 1, c);
      left(cx - 0.4 * s);
      left(cx + 1.4 * s);
      break;
    default:
      ras.polygon({{cx - s, cy + 0.2 * s}, {cx, cy - s}, {cx + s, cy + 0.2 * s}}, c);
      ras.rect(int(cx - s), int(cy + 0.5 * s), int(cx + s) + 1, int(cy + s) + 1, c);
      break;
  }
}

std::vector<uint8_t> lamp(int r, int lamp, bool lit, int& w, int& h) {
  w = lamp_w(r);
  h = lamp_h(r);
  Raster ras(w, h, kWell);
  const uint8_t lit_face[3] = {kRecordLit, kGoLit, kWindLit}, dark_face[3] = {kRecordDark, kGoDark, kWindDark};
  const int kind = lamp == 0 ? 0 : lamp <= 3 ? 1 : 2;
  ras.rect(1, 1, w - 1, h - 1, lit ? lit_face[kind] : dark_face[kind]);
  symbol(ras, lamp, lit ? kWell : kEdge);
  return ras.pixels();
}

Raster body(int r) {
  const int w = width(r), h = height(r);
  Raster ras(w, h, kBody);
  ras.rect(0, 0, w, 1, kEdge);
  ras.rect(0, 0, 1, h, kEdge);
  ras.rect(w - 1, 0, w, h, kWell);
  ras.rect(1, 1, w - 1, std::max(2, h / 12), kBodyLight);
  return ras;
}

std::vector<uint8_t> background(int r) {
  Raster ras = body(r);
  const int* c = kCounter[r];
  // The counter's window, a pixel wider than its box.
  ras.rect(c[0] - 1, c[1] - 1, c[2] + 1, c[3] + 1, kWindow);
  for (int i = 0; i < kLamps; i++) {
    const auto [x, y] = lamp_at(r, i);
    ras.rect(x - 1, y - 1, x + lamp_w(r) + 1, y + lamp_h(r) + 1, kWell);
  }
  return ras.pixels();
}

std::vector<uint8_t> crash_picture(int r, const std::string& font_dir) {
  Raster ras = body(r);
  const int w = width(r), h = height(r);
  ras.rect(2, 2, w - 2, h - 2, kCrash);
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no font for the recorder in " + font_dir);
  const int scale = std::max(1, std::min((w - 4) / Raster::text_width(font, "CRASH", 1), h / (3 * font.height)));
  const int tw = Raster::text_width(font, "CRASH", scale);
  ras.text(font, "CRASH", (w - tw) / 2, (h - font.height * scale) / 2, scale, kWhite);
  return ras.pixels();
}

}  // namespace

std::vector<uint8_t> palette() {
  const uint8_t rgb[16][3] = {
      {0, 0, 0},       {255, 96, 40},   {64, 20, 12},    {52, 52, 58},    {96, 96, 104},  {160, 160, 170},
      {20, 20, 24},    {240, 40, 40},   {80, 22, 22},    {70, 230, 90},   {22, 76, 30},   {250, 190, 40},
      {86, 64, 16},    {236, 236, 236}, {200, 30, 30},   {250, 250, 250},
  };
  std::vector<uint8_t> p;
  for (const auto& c : rgb) p.insert(p.end(), c, c + 3);
  return p;
}

int width(int r) { return mode_x(r, kBaseW); }
int lamp_w(int r) { return mode_x(r, kLampW); }
int lamp_h(int r) { return mode_y(r, kTop + kLampH) - mode_y(r, kTop); }
int height(int r) { return mode_y(r, kTop + kBaseH) - mode_y(r, kTop); }

std::vector<uint8_t> item_pixels(int r, int i, int& w, int& h, const std::string& font_dir) {
  if (i == 0 || i == 13) {
    w = width(r);
    h = height(r);
    return i == 0 ? background(r) : crash_picture(r, font_dir);
  }
  return lamp(r, (i - 1) % kLamps, i <= kLamps, w, h);
}

bool write(ResFileNum out, const std::string& font_dir) {
  const Bytes record = pile_palette_record(0, palette());
  // The palette record of item 0 lies after its pixels, counted from the
  // start of the resource's data (the item table first).
  const auto record_offset = [](unsigned items, int w, int h) {
    return RefTableSize(items) + uint32_t(PILE_FRAME_HEADER) + uint32_t(w) * uint32_t(h);
  };
  if (!pile_write_compound(out, kPaletteArt, {pile_frame_item(1, 1, {kWindow}, record_offset(1, 1, 1), record)}))
    return false;
  for (int r = 0; r < kModes; r++) {
    std::vector<Bytes> items;
    for (int i = 0; i <= 13; i++) {
      int w = 0, h = 0;
      const std::vector<uint8_t> px = item_pixels(r, i, w, h, font_dir);
      items.push_back(i == 0 ? pile_frame_item(w, h, px, record_offset(14, w, h), record) : pile_frame_item(w, h, px));
    }
    if (!pile_write_compound(out, Id(kArt + r), items, 0, RDF_LZW)) return false;
  }
  return true;
}

}  // namespace vcrart
