// The hoop course panels' buttons, in the colours of their backgrounds
// (6250, 6251): the selection and summary set 6256 (the four group tabs,
// the twelve table rows, scrolling, the ghost and aircraft options and the
// summary's three answers) and the preview set 6262 (fly, back to the
// selection, back to the clubhouse and the two options), each with
// pictures B + 1, highlights B + 2, rectangles B + 3, the screen B + 4 and
// actions B + 5.
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelart.h"
#include "pilebuttons.h"
#include "pileraster.h"
#include "pileres.h"
#include "piletext.h"

namespace {

constexpr int kW = 320, kH = 400;
constexpr Id kSelectBase = 6256, kPreviewBase = 6262;
// The backgrounds' colours: panel, frame, ink, band, stripe, paper.
constexpr uint8_t kFrame = 2, kInk = 3, kBand = 4, kStripe = 5, kPaper = 6;
const PileButtonInk kButton{kStripe, kFrame, kBand, kInk};
const PileButtonInk kButtonHi{kPaper, kInk, kBand, kBand};
// The table's rows as the background has them.
constexpr int kRows = 12, kRowTop = 68, kRowStep = 20, kRowHeight = 18;
// Action kinds of the hoop panels beyond the data-driven ones.
constexpr uint8_t kScroll = 0x10, kRow = 0x11, kAnswer = 0x12, kOption = 0x13, kHack = 0xFF;

struct Set : PileButtonSet {
  Set() : PileButtonSet(kButton, kButtonHi) {}
};

// A row's outline (the panel shows the table through it).
Raster outline(int w, int h, uint8_t c) {
  Raster r(w, h, 0);
  r.rect(0, 0, w, 1, c);
  r.rect(0, h - 1, w, h, c);
  r.rect(0, 0, 1, h, c);
  r.rect(w - 1, 0, w, h, c);
  return r;
}

void options(const FontSource& font, Set& s, int16_t top) {
  s.button(font, "", {8, top, 152, int16_t(top + 22)}, pile_action(kOption, 0, 0, 0));
  s.button(font, "", {168, top, 312, int16_t(top + 22)}, pile_action(kOption, 1, 0, 0));
}

std::map<int, std::string> hoop_texts(const std::string& dir) {
  std::ifstream in(dir + "/564-hoops.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::map<int, std::string> items;
  std::string error;
  if (!in || !piletext_parse(text.str(), &items, &error)) throw std::runtime_error("the hoop texts: " + error);
  return items;
}

bool write_hoop_buttons(ResFileNum out, const PanelArtPaths& paths) {
  const FontSource font = load_font(paths.fonts + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no plain7 font in " + paths.fonts);
  std::map<int, std::string> texts = hoop_texts(paths.texts);
  Set select;
  for (int g = 0; g < 4; g++)
    select.button(font, texts[23 + g], {int16_t(8 + 76 * g), 30, int16_t(8 + 76 * g + 72), 48},
                  pile_action(kHack, 0, uint8_t(g), 0));
  for (int r = 0; r < kRows; r++) {
    const int16_t y = int16_t(kRowTop + kRowStep * r - 1);
    const PileBox box{6, y, 314, int16_t(y + kRowHeight + 2)};
    select.add(outline(box.w(), box.h(), kStripe), outline(box.w(), box.h(), kPaper), box,
               pile_action(kRow, uint8_t(r), 0, 0));
  }
  select.button(font, "Up", {8, 312, 80, 334}, pile_action(kScroll, 0, 0, 0));
  select.button(font, "Down", {88, 312, 160, 334}, pile_action(kScroll, 1, 0, 0));
  options(font, select, 340);
  select.button(font, "Fly again", {8, 370, 104, 394}, pile_action(kAnswer, 0, 0, 0));
  select.button(font, "Another course", {112, 370, 208, 394}, pile_action(kAnswer, 1, 0, 0));
  select.button(font, "Leave", {216, 370, 312, 394}, pile_action(kAnswer, 2, 0, 0));
  if (!select.write(out, kSelectBase)) return false;

  Set preview;
  preview.button(font, "Fly", {8, 300, 104, 326}, pile_action(2, 3, 0, 2));
  preview.button(font, "Courses", {112, 300, 208, 326}, pile_action(kHack, 2, 0, 0));
  preview.button(font, "Clubhouse", {216, 300, 312, 326}, pile_action(0, 0, 0, 0));
  options(font, preview, 340);
  return preview.write(out, kPreviewBase);
}

const PanelArt hoop_buttons("hoopbuttons", write_hoop_buttons);

}  // namespace
