/*
 * Turns buttons into the byte records of a page. A set draws or accepts a normal and a highlighted
 * raster, encodes them at once and keeps four parallel lists, in which one index means one button.
 * Writing then stores those lists, with a screen record, at fixed offsets from the page's base id.
 * Multi-byte numbers are laid out low byte first by shifts, whatever the host's byte order.
 */
#include "pilebuttons.h"

#include <stdexcept>
#include <utility>

#include "pileres.h"

Raster pile_button(const FontSource& font, const std::string& label, int w, int h, const PileButtonInk& ink) {
  Raster r(w, h, ink.face);
  r.rect(0, 0, w, 1, ink.light);
  r.rect(0, 0, 1, h, ink.light);
  r.rect(0, h - 1, w, h, ink.dark);
  // The dark sides come last and so take the top right and bottom left corners.
  r.rect(w - 1, 0, w, h, ink.dark);
  const int tw = Raster::text_width(font, label, 1);
  r.text(font, label, (w - tw) / 2, (h - font.height) / 2, 1, ink.text);
  return r;
}

Bytes pile_button_item(const Raster& r) { return pile_frame_item(r.width(), r.height(), r.pixels()); }

Bytes pile_box_item(const PileBox& b) {
  Bytes out(8);
  const int16_t v[4] = {b.left, b.top, b.right, b.bottom};
  for (int i = 0; i < 4; i++) {
    // Going through uint16_t keeps a negative coordinate's bits: -2 is stored as 254, 255, and 300
    // as 44, 1.
    out[2 * i] = uint8_t(uint16_t(v[i]));
    out[2 * i + 1] = uint8_t(uint16_t(v[i]) >> 8);
  }
  return out;
}

Bytes pile_action(uint8_t kind, uint8_t b1, uint8_t b2, uint8_t b3) { return Bytes{kind, b1, b2, b3}; }

// Page 1501 becomes 1, 221, 5, 0.
Bytes pile_page_action(uint16_t page) { return pile_action(1, uint8_t(page), uint8_t(page >> 8), 0); }

// Mode 2 at 320 x 400 becomes 2, 0, 0, 0, 64, 1, 144, 1.
Bytes pile_screen_record(int32_t mode, int16_t w, int16_t h) {
  const uint32_t m = uint32_t(mode);
  return Bytes{uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16), uint8_t(m >> 24),
               uint8_t(uint16_t(w)), uint8_t(uint16_t(w) >> 8), uint8_t(uint16_t(h)), uint8_t(uint16_t(h) >> 8)};
}

const char* pile_lesson_title(int lesson) {
  static const char* const kTitles[PILE_LESSONS] = {
      "Straight and level", "Level turns", "Level-flight game", "Take-off", "Inside loop",
      "Aileron roll", "Inverted flight", "Slow roll", "Barrel roll", "Spin entry",
      "Spin recovery on heading", "Two-turn spin", "Loop in the Pitts", "Half Cuban eight", "Steep turns",
      "Chandelle", "Snap roll", "Hammerhead", "Tail slide", "Vertical up-line",
      "Vertical roll", "Knife edge", "Inverted turns", "Rolling turn", "Immelmann",
      "Split-S", "Cuban eight", "Square loop", "Reverse half Cuban", "Inverted spin",
      "Outside loop", "Avalanche", "Free sequence practice", "Competition sequence", "Orientation"};
  return lesson >= 0 && lesson < PILE_LESSONS ? kTitles[lesson] : "";
}

void PileButtonSet::add(const Raster& normal, const Raster& hi, PileBox box, Bytes action) {
  // Tested before the first push, so a refused button leaves the lists equally long.
  if (normal.width() != box.w() || normal.height() != box.h()) throw std::logic_error("a button not its box's size");
  pictures.push_back(pile_button_item(normal));
  hilites.push_back(pile_button_item(hi));
  boxes.push_back(pile_box_item(box));
  actions.push_back(std::move(action));
}

void PileButtonSet::button(const FontSource& font, const std::string& label, PileBox box, Bytes action) {
  add(pile_button(font, label, box.w(), box.h(), ink), pile_button(font, label, box.w(), box.h(), hilite), box,
      std::move(action));
}

bool PileButtonSet::write(ResFileNum out, Id base) const {
  Bytes table;
  // Actions are joined without separators or lengths, so with four-byte ones button i's starts at
  // 4 * i.
  for (const Bytes& a : actions) table.insert(table.end(), a.begin(), a.end());
  // The chain stops at the first failed write, leaving the earlier resources in out.
  return pile_write_compound(out, Id(base + 1), pictures, 0, RDF_LZW) &&
         pile_write_compound(out, Id(base + 2), hilites, 0, RDF_LZW) && pile_write_compound(out, Id(base + 3), boxes) &&
         pile_write_plain(out, Id(base + 4), pile_screen_record(2, w, h)) && pile_write_plain(out, Id(base + 5), table);
}
