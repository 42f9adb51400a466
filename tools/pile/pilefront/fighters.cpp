/*
 * Draws stick-figure poses as small rasters and packs them as sprite frame items, along with the
 * palette record that colours them. Both figures come from one drawing that faces right: it is
 * made once in each body colour, and the second set is then flipped. Pixel values are palette
 * entries, so the colour constants and kColours have to change together.
 */
#include "fighters.h"

#include <algorithm>

#include "pileraster.h"
#include "pileres.h"

namespace frontpile {

namespace {

// Colours of the sprites' own palette record (0 is see-through).
constexpr uint8_t kLeftBody = 1, kRightBody = 2, kHead = 3, kFist = 4;
// The triples of kColours run from this entry on: kLeftBody (1) takes 90, 200, 255 and kFist (4)
// takes 255, 255, 255.
constexpr int kFirst = 1;
const Bytes kColours = {90, 200, 255, 255, 120, 40, 250, 215, 170, 255, 255, 255};

// A stick figure facing right: 0 standing, 1 guard (crouched, arms up), 2
// striking (arm and leg out).
Raster figure(int pose, uint8_t body) {
  Raster r(kFighterW, kFighterH);
  const double hip = pose == 1 ? 10.5 : 10;
  r.disc(5.5, 2.5, 2.2, kHead);
  r.line(5.5, 4.5, 5.5, hip, body);
  switch (pose) {
    case 0:
      r.line(5.5, 6, 8.5, 8.5, body);
      r.line(5.5, 6, 3, 9, body);
      r.line(5.5, hip, 3, 15, body);
      r.line(5.5, hip, 8, 15, body);
      break;
    case 1:
      r.line(5.5, 6, 8.5, 4.5, body);
      r.line(5.5, 6.5, 7.5, 3.5, body);
      r.line(5.5, hip, 2.5, 13, body);
      r.line(2.5, 13, 3.5, 15, body);
      r.line(5.5, hip, 8.5, 13, body);
      r.line(8.5, 13, 8, 15, body);
      break;
    default:
      r.line(5.5, 6, 11, 6, body);
      // Set after the arm, so that the line cannot paint over the fist; column 11 is the last of
      // the 12.
      r.set(11, 6, kFist);
      r.line(5.5, 6, 3, 8.5, body);
      r.line(5.5, hip, 3, 15, body);
      r.line(5.5, hip, 11, 12, body);
      break;
  }
  return r;
}

// Column x takes column width - 1 - x: at width 12, column 0 reads column 11.
std::vector<uint8_t> mirrored(const Raster& r) {
  std::vector<uint8_t> px(r.pixels().size());
  for (int y = 0; y < r.height(); y++)
    for (int x = 0; x < r.width(); x++) px[size_t(y * r.width() + x)] = r.at(r.width() - 1 - x, y);
  return px;
}

}  // namespace

Bytes fighter_palette() { return pile_palette_record(kFirst, kColours); }

std::vector<Bytes> fighter_sprites() {
  std::vector<Bytes> items;
  for (int pose = 0; pose < kFighterPoses; pose++)
    items.push_back(pile_frame_item(kFighterW, kFighterH, figure(pose, kLeftBody).pixels()));
  for (int pose = 0; pose < kFighterPoses; pose++)
    items.push_back(pile_frame_item(kFighterW, kFighterH, mirrored(figure(pose, kRightBody))));
  return items;
}

}  // namespace frontpile
