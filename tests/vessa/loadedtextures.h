// A land's tile textures read in from its catalogue, every level, as the
// texture cache would load them; put back to the default texture at the end.
// Free of the test framework, so that the benchmarks use it too.
#pragma once

#include "image.h"
#include "land.h"
#include "resimage.h"
#include "tile.h"

struct LoadedTextures {
  explicit LoadedTextures(Land* l) : land(l) {
    for (int t = 0; t < land->num_tiles; t++)
      for (int L = 0; L < Tile::levels; L++) {
        const unsigned side = 256u >> L;
        Texture* tex = new Texture(new ByteImage(side, side), 0);
        ResImage::read(*tex, DataTile::texture_id(t, L));
        land->tiles[t]->texture_levels[L] = tex;
      }
    land->make_coarse_levels();
  }
  ~LoadedTextures() {
    land->free_coarse_levels();
    for (int t = 0; t < land->num_tiles; t++)
      for (int L = 0; L < Tile::levels; L++) {
        delete land->tiles[t]->texture_levels[L];
        land->tiles[t]->texture_levels[L] = &default_texture();
      }
  }
  LoadedTextures(const LoadedTextures&) = delete;
  LoadedTextures& operator=(const LoadedTextures&) = delete;
  Land* land;
};
