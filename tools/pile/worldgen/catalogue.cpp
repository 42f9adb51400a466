/*
 * Cuts a plan's heights and texture into tiles, builds a world from them with the plan's sky and
 * places, and writes it to path.
 */
#include <cstring>

#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "palette.h"
#include "tile.h"
#include "worldgen.h"

namespace worldgen {

// Returns the result of write_res, which mkworld takes as success when it is 0.
short write_catalogue(const Plan& plan, const char* path) {
  // The levels are reduced in this palette; the tiles' images only point at it.
  const Palette palette(plan.palette);
  Land* land = new Land(ImageCoOrd(plan.across, plan.down));
  land->height_base = Fixpoint::from_raw(0);
  land->height_scale = Fixpoint::from_int(1);
  // Heights are sampled every height_step texels, so this, not plan.width, is the length of a row
  // of plan.heights.
  const int heights_across = plan.width / height_step;
  for (int row = 0; row < plan.down; row++)
    for (int col = 0; col < plan.across; col++) {
      ByteImage* heights = new ByteImage(heights_per_tile, heights_per_tile);
      for (int j = 0; j < heights_per_tile; j++)
        memcpy(&heights->at(0, unsigned(j)),
               &plan.heights[size_t(row * heights_per_tile + j) * heights_across + size_t(col) * heights_per_tile],
               heights_per_tile);
      ByteImage* texture = new ByteImage(tile_side, tile_side);
      for (int y = 0; y < tile_side; y++)
        memcpy(&texture->at(0, unsigned(y)), &plan.texture[size_t(row * tile_side + y) * plan.width + size_t(col) * tile_side],
               tile_side);
      texture->palette = const_cast<Palette*>(&palette);
      // Tiles are added row by row, with the column running fastest.
      land->tiles[land->num_tiles++] = new DataTile(*land, heights, texture, nullptr, 0, 0);
    }
  ByteImage* sky = new ByteImage(World::sky_side, World::sky_side);
  // plan.sky must hold at least sky->size bytes.
  memcpy(sky->data, plan.sky.data(), sky->size);
  World world(land, sky, plan.places, palette);
  return world.write_res(path);
}

}  // namespace worldgen
