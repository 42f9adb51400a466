// Terrain tiles: 256 world units square. A data tile holds one tile of the
// catalogue (seven height images, nine texture levels, an optional detail
// map, usage bits); three views present it mirrored so that the land's map
// wraps without seams. Texture level L has side 256 >> L; height level L
// (2..8) reads height image L - 2 at tile coordinates >> L.
#pragma once

#include "fixpp.h"
#include "grs.h"

class Args;
class ByteImage;
class ImageCoOrd;
class Land;
class SubPixelImageCoOrd;
class Texture;
class TextureHandle;

class Tile {
 public:
  static constexpr int levels = 9;         // texture levels 0..8
  static constexpr int height_image_count = 7;  // images 0..6, of side 64 >> i
  static constexpr int detail_map_side = 64;

  static Fixpoint texture_size;       // 256.0, the side of level 0 in texels
  static Fixpoint real_texture_size;  // one raw unit less: the mirror line
  typedef ByteImage* (*ReduceTerrainFn)(const ByteImage*);
  static ReduceTerrainFn which_reduce_terrain_fn;
  // "/t avg|max|min|med|sub|ext" on a tool's command line chooses it.
  static void select_methods(const Args& args);

  virtual ~Tile() = default;
  // Tile coordinates 0..255; levels 2 and above.
  virtual int height_index_at(const ImageCoOrd& p, int level) = 0;
  virtual void touch(int level) = 0;
  // Corners in level-0 texels (0..256) in; the texture and its corners out.
  virtual void texture_at(TextureHandle& h, int level, int use_detail) = 0;
  virtual Texture* GetTexture(int level) = 0;
  // The level's header and packed pixels into out, keeping out's bits.
  virtual void GetTextureBitmap(int level, grs_bitmap* out) = 0;
  virtual int generalised_colour_index() const = 0;
  virtual unsigned char get_usage_stats() = 0;
  virtual void clear_usage_stats() = 0;
};

// Catalogue resource 2312 + 19 t: 4 bytes, byte 1 = has a detail map.
class DataTileInfo {
 public:
  static constexpr int res_type = 54;
  // 0, or -4 when it is not 4 bytes of type 54 or cannot be read.
  short read_res(int id);
  // 0, or -2 when the write did not report 4 bytes.
  short write_res(int file, int id) const;
  unsigned char bytes[4] = {};
};

class DataTile : public Tile {
 public:
  static constexpr int first_res_id = 2312;
  static constexpr int res_ids_per_tile = 19;
  static int info_id(int t) { return first_res_id + res_ids_per_tile * t; }
  static int height_id(int t, int i) { return info_id(t) + 1 + i; }
  static int texture_id(int t, int level) { return info_id(t) + 8 + level; }
  static int detail_map_id(int t) { return info_id(t) + 18; }

  // Tile t of the open catalogue (the file argument is not used: ids are
  // looked up across the open files). Every image must have its size and
  // every detail value must name one of the land's detail textures, else the
  // tile is refused (fatal).
  DataTile(Land& land, int file, int t);
  static DataTile* read(Land& land, int file, int t);
  // For building: the coarser images and levels are reduced from the finest;
  // the tile takes the images.
  DataTile(Land& land, ByteImage* heights0, ByteImage* texture0, ByteImage* detail, int see_through, int subsample);
  ~DataTile() override;

  // Info record, height images, texture levels and detail map as tile t: 0,
  // or -2 when the info record's write fails.
  short write_res(int file, int t);

  int height_index_at(const ImageCoOrd& p, int level) override;
  void touch(int level) override;
  void texture_at(TextureHandle& h, int level, int use_detail) override;
  Texture* GetTexture(int level) override { return texture_levels[level]; }
  void GetTextureBitmap(int level, grs_bitmap* out) override;
  int generalised_colour_index() const override;
  unsigned char get_usage_stats() override { return usage; }
  void clear_usage_stats() override { usage = 0; }

  ByteImage* get_terrain_image(int i) { return height_images[i]; }
  int maximum_terrain_height();
  void GetMinMax(int& min, int& max);

  Land* land;
  ByteImage* height_images[height_image_count] = {};
  // default_texture where not loaded; loaded ones belong to the texture cache.
  Texture* texture_levels[levels];
  ByteImage* detail_map = nullptr;
  unsigned char usage = 0;

 private:
  void check_images(int t) const;
  Texture* built_[levels] = {};  // the building form's own levels
};

// A data tile seen mirrored; usage bits and textures are the wrapped tile's.
class TransformTile : public Tile {
 public:
  explicit TransformTile(Tile* wrapped) : tile(wrapped) {}

  int height_index_at(const ImageCoOrd& p, int level) override;
  void touch(int level) override { tile->touch(level); }
  void texture_at(TextureHandle& h, int level, int use_detail) override;
  Texture* GetTexture(int level) override { return tile->GetTexture(level); }
  int generalised_colour_index() const override { return tile->generalised_colour_index(); }
  unsigned char get_usage_stats() override { return tile->get_usage_stats(); }
  void clear_usage_stats() override { tile->clear_usage_stats(); }

  virtual void transform(ImageCoOrd& p) const = 0;
  virtual void transform(SubPixelImageCoOrd& p) const = 0;
  virtual void transform(TextureHandle& h) const;

  Tile* tile;
};

// x' = 255 - x, u' = R - u.
class ReflectEastWestTile : public TransformTile {
 public:
  using TransformTile::TransformTile;
  using TransformTile::transform;
  void transform(ImageCoOrd& p) const override;
  void transform(SubPixelImageCoOrd& p) const override;
  void GetTextureBitmap(int level, grs_bitmap* out) override;
};

// y' = 255 - y, v' = R - v.
class ReflectNorthSouthTile : public TransformTile {
 public:
  using TransformTile::TransformTile;
  using TransformTile::transform;
  void transform(ImageCoOrd& p) const override;
  void transform(SubPixelImageCoOrd& p) const override;
  void GetTextureBitmap(int level, grs_bitmap* out) override;
};

// Both.
class Rotate180Tile : public TransformTile {
 public:
  using TransformTile::TransformTile;
  using TransformTile::transform;
  void transform(ImageCoOrd& p) const override;
  void transform(SubPixelImageCoOrd& p) const override;
  void GetTextureBitmap(int level, grs_bitmap* out) override;
};

// Halving of height images, (w + 1) / 2 by (h + 1) / 2: output (x, y) from
// source (2x, 2y) and its four direct neighbours inside the image.
ByteImage* reduce_terrain_taking_average(const ByteImage* img);
ByteImage* reduce_terrain_taking_maximum(const ByteImage* img);
ByteImage* reduce_terrain_taking_minimum(const ByteImage* img);
ByteImage* reduce_terrain_taking_median(const ByteImage* img);
ByteImage* reduce_terrain_taking_subsamples(const ByteImage* img);
ByteImage* reduce_terrain_taking_extrema(const ByteImage* img);
// The next texture level: 2 x 2 blocks averaged in the palette (a see-through
// block with a 0 stays 0), or every other texel with subsample.
Texture* reduce_texture(const Texture* t, int subsample);
