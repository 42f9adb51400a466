// The sample worlds: for each location a palette, and for each catalogue size
// a terrain of hills, farmland in fields, forest, water and an airfield,
// with level-0 textures painted from it, a cloud picture and the places.
// Everything follows from the location's seed through the program's 15-bit
// generator, so a build always writes the same catalogues.
#pragma once
#include <cstdint>
#include <vector>

#include "world.h"

namespace worldgen {

constexpr int location_count = 11;
// Data tiles across and down. The small map (2 x 2 data tiles, 1,024 world
// units with its mirrors) holds the hoop courses; the large one (5 x 5,
// 2,560 world units or 7.7 km with its mirrors) is for free flight.
constexpr int small_across = 2;
constexpr int large_across = 5;

constexpr int tile_side = 256;     // world units, and level-0 texels
constexpr int height_step = 4;     // world units per sample of height image 0
constexpr int heights_per_tile = tile_side / height_step;

// Fixed roles of the flight's overlays in every palette.
constexpr int colour_black = 0;
constexpr int colour_white_text = 3;
constexpr int colour_screen_text = 7;
constexpr int colour_hoops_to_fly = 152;
constexpr int colour_fast_window = 247;
constexpr int colour_sun_first = 248;
// The terrain textures' ramps: entries terrain_first .. terrain_end - 1.
constexpr int terrain_first = 64;
constexpr int terrain_end = 134;

uint32_t location_seed(int location);
// The location's 256 colours (red, green, blue), shared by its catalogues.
void make_palette(int location, unsigned char rgb[768]);

struct Rect {
  int x0, y0, x1, y1;  // land units, x0..x1 - 1 by y0..y1 - 1
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// One catalogue's content, in land coordinates (x east, y south).
struct Plan {
  int location = 0;
  int smallp = 0;
  int across = 0, down = 0;  // data tiles
  int width = 0, height = 0;  // world units: 256 across, 256 down
  // (width / 4) x (height / 4) height indices: image 0 of every tile side by
  // side; index h stands for h world units.
  std::vector<uint8_t> heights;
  // width x height level-0 texels, palette indices.
  std::vector<uint8_t> texture;
  // 256 x 256 cloud picture; clear sky is the palette's top sky colour.
  std::vector<uint8_t> sky;
  unsigned char palette[768];
  WorldPlaces places;
  int field_level = 0;  // height index of the airfield
  Rect runway{}, airfield{};

  uint8_t height_sample(int i, int j) const { return heights[size_t(j) * (width / height_step) + i]; }
  uint8_t texel(int x, int y) const { return texture[size_t(y) * width + x]; }
};

Plan make_plan(int location, int smallp);

// The plan as a world catalogue at path, written through the engine's own
// building forms (data tiles, land, world): 0, or the world writer's result.
short write_catalogue(const Plan& plan, const char* path);

}  // namespace worldgen
