// The sample aircraft's paint: the model colours (resource 6855), the one
// palette every model texture is drawn in, the textures themselves (16-byte
// bitmap header and pixels), and the propeller records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pileraster.h"

namespace pilemodels {

typedef std::vector<uint8_t> Bytes;

// Model colours (vcolor_tab entries): three per aircraft, then the shared ones.
constexpr int vc_fuselage(int a) { return 3 * a; }
constexpr int vc_wing(int a) { return 3 * a + 1; }
constexpr int vc_tail(int a) { return 3 * a + 2; }
enum : int {
  VC_GREY = 15,
  VC_BLACK = 16,
  VC_CANOPY = 17,
  VC_GHOST = 18,
  VC_RIGHT_TIP = 19,  // red: the right wing tip
  VC_LEFT_TIP = 20,   // green
  VC_METAL = 21,
  VC_COAMING = 22,
  VC_INTERIOR = 23,
  VC_COUNT = 32,
};
// The model colours' red, green and blue.
struct Rgb {
  uint8_t r, g, b;
};
extern const Rgb kModelColours[VC_COUNT];
// Resource 6855: a 4-byte header (32, then the offset 4), 32 entries of
// three 16-bit values and the terminator: 202 bytes.
Bytes vcolor_resource();

// Entries of an aircraft's exterior (and crash) texture list, in order.
enum : int { TEX_FUSELAGE, TEX_WING, TEX_TAIL, TEX_REGISTRATION, TEX_EXTERIOR_COUNT };
// Entries of the interior lists: the panel, then (detailed only) the sides.
enum : int { TEX_PANEL, TEX_SIDE };

// Texture ids of aircraft a: its block, with the interior panel at its
// fixed id and the others taken in order from the rest of the block.
struct AircraftTextures {
  int exterior[TEX_EXTERIOR_COUNT];
  int panel, side;
};
AircraftTextures aircraft_textures(int a);

// The palette of every model texture (768 bytes).
Bytes model_palette();
// The palette's entry nearest to a colour (never 0).
uint8_t nearest(const Bytes& palette, Rgb c);
// A texture resource: the 16-byte header and the raster's pixels; the
// raster's sides must be powers of two.
Bytes bitmap(const Raster& r);
// Texture resources of aircraft a by id, each a 16-byte header and pixels.
struct Texture {
  int id;
  Bytes bytes;
};
// font_dir: where the pile's font sources are (the registration letters).
std::vector<Texture> aircraft_texture_resources(int a, const std::string& font_dir);

// Propeller record 6851 + a of a powered aircraft (a 0..3).
Bytes prop_resource(int a);
// The propeller's radius in metres (the record's model scale).
double prop_radius(int a);

}  // namespace pilemodels
