// Pieces of the data-driven panels for the pile programs: a page's button
// pictures (frame items without a palette of their own), their rectangles
// (8-byte items) and actions (4 bytes a button), and the 8-byte screen
// record a page may carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pileraster.h"
#include "res.h"

typedef std::vector<uint8_t> Bytes;

struct PileBox {
  int16_t left, top, right, bottom;  // right and bottom exclusive
  int w() const { return right - left; }
  int h() const { return bottom - top; }
};

// The colours a button is drawn in.
struct PileButtonInk {
  uint8_t face, light, dark, text;
};

// A w x h button: the face, a bevel a pixel wide, the label centred (at
// scale 1 in the font); its raster.
Raster pile_button(const FontSource& font, const std::string& label, int w, int h, const PileButtonInk& ink);
// The raster as an item of a compound without a palette record.
Bytes pile_button_item(const Raster& r);
Bytes pile_box_item(const PileBox& b);
Bytes pile_action(uint8_t kind, uint8_t b1, uint8_t b2, uint8_t b3);
// Kind 1: to the page of base id page.
Bytes pile_page_action(uint16_t page);
// Mode, width and height: the screen a page asks for.
Bytes pile_screen_record(int32_t mode, int16_t w, int16_t h);

// The curriculum's lesson titles, lessons 0..34 ("" for any other).
constexpr int PILE_LESSONS = 35;
const char* pile_lesson_title(int lesson);

// A page's buttons as a data-driven panel reads them from B + 1 .. B + 5:
// the pictures, the highlighted pictures, the rectangles, the screen record
// (mode 2 at w x h) and the action table.
struct PileButtonSet {
  PileButtonInk ink, hilite;
  int16_t w = 320, h = 400;
  std::vector<Bytes> pictures, hilites, boxes, actions;
  PileButtonSet(const PileButtonInk& normal, const PileButtonInk& hi) : ink(normal), hilite(hi) {}
  // A button drawn apart; each raster the size of its box.
  void add(const Raster& normal, const Raster& hi, PileBox box, Bytes action);
  // A labelled button in the set's colours.
  void button(const FontSource& font, const std::string& label, PileBox box, Bytes action);
  bool write(ResFileNum out, Id base) const;
};
