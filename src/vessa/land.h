// The terrain of one location: a wrapping map of 2 across x 2 down tiles, the
// data tiles of the catalogue in one quadrant and their mirrored views in the
// other three; the rule from height indices to heights; detail textures;
// the mesh sizes of the detail setting; and the coarse textures of levels
// 3..8. Land coordinates are world units, x east and y south.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "qvec3.h"

class DataTile;
class GameScreen;
class ImageCoOrd;
class Matrix33;
class Renderer;
class Texture;
class Tile;
class Transform;
class Window;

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
  // A detail texture covers one detail-map pixel, 4 x 4 texels of level 0,
  // at four times their scale (the tile's detail path).
  static constexpr unsigned detail_texture_side = 16;
  static constexpr int coarse_first = 3;  // coarse levels 3..8
  static constexpr int coarse_count = 6;
  using DetailSetting = unsigned char;

  // From the open catalogue; per_tile (when given) sees each data tile as it
  // loads. A missing or malformed header, a map outside 1..100 tiles, a
  // detail texture count outside 0..255 or a detail texture that is not
  // 16 x 16 is fatal.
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

  // The terrain pass of one frame: levels hi down to lo around the eye
  // (world frame), each drawn by every visible window that is not fast,
  // objects facet by facet. altitude: the eye over the terrain.
  void render(GameScreen* screen, const QVec3& eye, const Matrix33& orientation, const Transform& view,
              int nwindow, Window** windows, Renderer** renderers, Fixpoint altitude, int lo, int hi);
  // Places the nested squares of levels lo..hi around the eye's land
  // position, pushed ahead along the land forward direction: origin[L] the
  // land position of level L's corner, eye_cell[L] the facet that holds
  // the eye.
  static void place_levels(ImageCoOrd origin[11], ImageCoOrd eye_cell[11], const ImageCoOrd& eye,
                           const QVec3& forward, const int quality[11], int lo, int hi);
  // The squares of levels lo..hi as the frame's terrain pass places them
  // for an eye (world frame) and its orientation.
  void place_frame_levels(const QVec3& eye, const Matrix33& orientation, int lo, int hi, ImageCoOrd origin[11],
                          ImageCoOrd eye_cell[11]) const;
  // Heights, textures, haze and facet flags of the mesh's current level.
  void setup_level_grid(const Transform& view, const ImageCoOrd& eye_cell, const ImageCoOrd& coarser_origin,
                        int coarser_quality, int level, int has_hole, int previous);
  // height_vectors for the frame's view.
  void setup_height_table(const Transform& view);
  // The mesh level's box over every height the land can have.
  void estimate_bounding_box(const Transform& view);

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

// The terrain pass's integer rules, for the pass and its tests.
// floor(log2 r2) / 2, the binary exponent of the distance whose square is
// r2; 0 for a distance of 0.
int land_distance_exponent(int64_t r2);
// The haze row of a facet at squared distance r2 (whole world units):
// 0..256, or -1 for none.
int land_haze_row(int64_t r2, int32_t density_squared);
// Perspective mapping at level L: never at 500.0 or more over the terrain,
// always at the finest level lo, at lo + 1 when an edge midpoint of the
// finest square (origin_lo, quality_lo) lies within the radius.
int land_per_map(Fixpoint altitude, int L, int lo, const ImageCoOrd& origin_lo, int quality_lo,
                 const ImageCoOrd& eye, int per_map_radius);
