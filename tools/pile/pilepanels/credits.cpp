// The credits: three pictures of 640 x 480 (7592, 7593 and 7591 in the
// order shown), the project's own lines in white and gold over a dusk sky,
// each with its palette record in its item.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelart.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

// Paints each credits page as one full-screen raster and writes it as a compound resource of a
// single item. write_credits loads the font and builds the palette once, then passes both to
// page_item for each page in turn. The pages are drawn in palette indices, so the constants below
// tie palette() and page_item together: an index changed in one must keep its colour in the other.
constexpr int kW = 640, kH = 480;
constexpr int kSky = 1, kSkyCount = 120;
constexpr uint8_t kWhite = 200, kGold = 201, kShadow = 202;

Bytes palette() {
  std::vector<uint8_t> p(768, 0);
  palette_ramp(p, kSky, kSkyCount, [](double t) { return Rgb{20 + 90 * t, 24 + 60 * t, 70 + 40 * t}; });
  palette_set(p, kWhite, Rgb{250, 250, 245});
  palette_set(p, kGold, Rgb{235, 190, 70});
  palette_set(p, kShadow, Rgb{8, 8, 20});
  return p;
}

struct Page {
  int id;
  std::vector<std::string> title, lines;
};

// Each page's title in gold, its lines in white, centred, with a shadow.
Bytes page_item(const FontSource& font, const Page& page, const Bytes& pal) {
  Raster r(kW, kH);
  // Integer scaling spreads the ramp over the full height: row 0 takes index 1 and row 479 takes 1
  // + 479 * 119 / 479 = 120, the ramp's last entry.
  for (int y = 0; y < kH; y++) r.rect(0, y, kW, y + 1, uint8_t(kSky + y * (kSkyCount - 1) / (kH - 1)));
  auto centred = [&](const std::string& s, int y, int scale, uint8_t c) {
    const int x = (kW - Raster::text_width(font, s, scale)) / 2;
    // The shadow goes down first, so that the letters cover it where the two overlap.
    r.text(font, s, x + 2, y + 2, scale, kShadow);
    r.text(font, s, x, y, scale, c);
  };
  int y = 60;
  for (const std::string& t : page.title) {
    centred(t, y, 4, kGold);
    y += 40;
  }
  y += 30;
  for (const std::string& l : page.lines) {
    // An empty string draws nothing but still moves y by 24, which makes it a blank line between
    // paragraphs.
    if (!l.empty()) centred(l, y, 2, kWhite);
    y += 24;
  }
  // The palette record follows the pixels, and its offset counts from the start of the resource,
  // so the one-entry item table is included.
  const uint32_t record_at = RefTableSize(1) + uint32_t(PILE_FRAME_HEADER) + uint32_t(kW * kH);
  return pile_frame_item(kW, kH, r.pixels(), record_at, pile_palette_record(0, pal));
}

bool write_credits(ResFileNum out, const PanelArtPaths& paths) {
  const FontSource font = load_font(paths.fonts + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no font for the credits in " + paths.fonts);
  const Bytes pal = palette();
  const Page pages[] = {
      {7592,
       {"VELIVAR"},
       {"A civil aerobatics flight simulator", "", "Flight model, world and clubhouse", "by the Velivar developers", "",
        "Built for Linux over its own platform layer"}},
      {7593,
       {"THE FLYING"},
       {"Five aircraft, eleven fields", "Lessons with an instructor who watches", "Hoop courses against the clock",
        "", "Every picture, sound and line of text", "made in code for this game"}},
      {7591,
       {"THANK YOU"},
       {"Thank you for flying with us.", "", "Fly smooth, keep your speed up,", "and always leave room to recover."}},
  };
  for (const Page& p : pages)
    if (!pile_write_compound(out, Id(p.id), {page_item(font, p, pal)}, 0, RDF_LZW)) return false;
  return true;
}

const PanelArt registered("credits", write_credits);

}  // namespace
