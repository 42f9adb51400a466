// The recorder display's artwork for genpile/cokres.res: resource 7546,
// whose item 0 carries the artwork's palette, and per flight graphics mode
// r (320x200, 320x400, 640x480, 1024x768) resource 7547 + r: item 0 the
// display's background with its counter window, items 1..6 the six lamps
// lit, 7..12 unlit, 13 the picture shown after a crash. Sizes follow the
// display's places in each mode, so the lamps sit where the game draws
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res.h"

namespace vcrart {

constexpr Id kPaletteArt = 7546;
constexpr Id kArt = 7547;
constexpr int kModes = 4;
constexpr int kLamps = 6;
// Artwork colours: the counter's LED font draws in 1 (lit) and 2 (unlit),
// and the window behind it is 0.
constexpr uint8_t kWindow = 0, kLedLit = 1, kLedUnlit = 2;
// The display's body, its lit edge and the lamps' wells; the lamps' faces
// lit and dark; their symbols; the crash picture.
enum : uint8_t {
  kBody = 3,
  kBodyLight = 4,
  kEdge = 5,
  kWell = 6,
  kRecordLit = 7,
  kRecordDark = 8,
  kGoLit = 9,
  kGoDark = 10,
  kWindLit = 11,
  kWindDark = 12,
  kSymbol = 13,
  kCrash = 14,
  kWhite = 15,
};

// The artwork's palette, as RGB triples of colours 0..15.
std::vector<uint8_t> palette();
// The display's size in mode r's pixels.
int width(int r);
int height(int r);
// A lamp's size in mode r's pixels.
int lamp_w(int r);
int lamp_h(int r);
// Item i of resource 7547 + r, pixels only (width x height of the item).
std::vector<uint8_t> item_pixels(int r, int i, int& w, int& h, const std::string& font_dir);
// Writes 7546 and 7547..7550; false when a resource cannot be written.
bool write(ResFileNum out, const std::string& font_dir);

}  // namespace vcrart
