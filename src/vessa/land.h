// The terrain of one location: a wrapping map of 2 across x 2 down tiles, the
// data tiles of the catalogue in one quadrant and their mirrored views in the
// other three; the rule from height indices to heights; detail textures;
// the mesh sizes of the detail setting; and the coarse textures of levels
// 3..8. Land coordinates are world units, x east and y south.
#pragma once

#include "fixpp.h"
#include "qvec3.h"

class DataTile;
class ImageCoOrd;
class Texture;
class Tile;

// Catalogue resource 2056: five little-endian 32-bit values.
struct LandHeader {
  static constexpr int res_id = 2056;
  static constexpr int res_type = 51;
  static constexpr int bytes = 20;
  static constexpr int max_bytes = 24;  // readers also take a longer record

  int32_t across;  // data tiles across and down
  int32_t down;
  int32_t num_detail_textures;
  Fixpoint height_base;
  Fixpoint height_scale;
};

class Land {
 public:
  static constexpr int max_tiles = 100;
  static constexpr int max_detail_textures = 255;
  static constexpr int first_detail_texture_id = 2057;
  static constexpr int coarse_first = 3;  // coarse levels 3..8
  static constexpr int coarse_count = 6;
  using DetailSetting = unsigned char;

  // From the open catalogue; per_tile (when given) sees each data tile as it
  // loads. A missing or malformed header, a map outside 1..100 tiles or a
  // detail texture count outside 0..255 is fatal.
  Land(int file, void (*per_tile)(const void* tile));
  // For building: room for 100 tiles and 255 detail textures, no map.
  explicit Land(const ImageCoOrd& size);
  ~Land();
  Land(const Land&) = delete;
  Land& operator=(const Land&) = delete;

  // Heights in 16.16 world units under land point (p.x, p.y), planar over the
  // triangles of the grid of min_level.
  Fixpoint& height_at(Fixpoint& out, const QVec3& p);
  // The same; *on_first_detail = 1 when the point lies on detail texture 0.
  Fixpoint& height_and_surface_at(Fixpoint& out, const QVec3& p, int* on_first_detail);
  // An upward normal (not normalised) of the triangle under p; answers the
  // grid size.
  Fixpoint normal_at(const QVec3& p, QVec3& out);
  // Any whole position: the map wraps.
  int height_index_at(const ImageCoOrd& p, int level);
  // The tile under a whole position.
  Tile* tile_at(int x, int y) const;
  // One map width or height back into the map per axis: x direction in the
  // high 16 bits, y in the low (-1 is 0xFFFF), 0 when nothing moved.
  int wrap_position(QVec3& p);

  void set_detail(DetailSetting s);
  void set_detail_table(const int* table, int radius, int min_level);
  void set_texture_bias(int a, int b);

  void make_coarse_levels();
  void free_coarse_levels();
  // Coarse level i (3..8), entry (j, k): map tiles rows 2j, 2j+1 and columns
  // 2k, 2k+1 in a texture of side 256 >> i. Null before make_coarse_levels.
  Texture* coarse_texture(int i, int j, int k) const;

  void height_range(Fixpoint& low, Fixpoint& high);

  // 0, or -4 when resource 2056 is missing, not of type 51, not 20..24 bytes
  // long or unreadable.
  static int read_header(LandHeader* header);
  int write_header(int file);
  // Header, detail textures, tiles: 0 or the first failing result.
  short write_res(int file);

  int num_tiles = 0;
  DataTile** tiles = nullptr;
  int across = 0, down = 0;
  int map_across = 0, map_down = 0;
  Tile*** map = nullptr;  // map[row][column]
  int num_detail_textures = 0;
  Texture** detail_textures = nullptr;
  Texture** coarse_levels[coarse_count] = {};  // down x across entries each
  int texture_bias = -6;
  Fixpoint height_base = Fixpoint::from_raw(0);
  Fixpoint height_scale = Fixpoint::from_int(1);
  int quality[11] = {};
  int per_map_radius = 0;
  int min_level = 2;  // until a detail setting is applied
  DetailSetting detail_setting = 0;
  QVec3 height_vectors[256];

 private:
  void build_map();
  void* map_block_ = nullptr;
  unsigned char* coarse_pixels_ = nullptr;
  Fixpoint z_at(int a, int b, Fixpoint base);
};
