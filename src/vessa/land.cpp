/*
 * Loads a terrain from the catalogue, answers height, normal and texture queries on it, and writes
 * it back. Loading runs in a fixed order: header, detail textures, data tiles, then the map, whose
 * mirrored views are built from the loaded tiles. A height query finds the grid cell of min_level
 * under a point, fetches corner height indices through the map, and turns them into heights with
 * height_base and height_scale. Detail settings change min_level and with it the triangles these
 * queries see. The coarse levels are drawn from the finished map and can be dropped and rebuilt.
 */
#include "land.h"

#include <cstring>
#include <new>

#include "2d.h"
#include "dbg.h"
#include "image.h"
#include "imagecoord.h"
#include "landlinks.h"
#include "memall.h"
#include "pelorobjs.h"
#include "qzbytes.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"

LandLinks land_links;

namespace {

// The C++ remainder takes the sign of a, so negative results are lifted into 0..n - 1:
// floormod(-1, 8) is 7.
int floormod(int a, int n) {
  const int r = a % n;
  return r < 0 ? r + n : r;
}

// The views are placed in one block; all three have one size.
static_assert(sizeof(ReflectEastWestTile) == sizeof(TransformTile) &&
              sizeof(ReflectNorthSouthTile) == sizeof(TransformTile) && sizeof(Rotate180Tile) == sizeof(TransformTile));
// Works because the alignment is a power of two: with an alignment of 16, 20 becomes 32.
constexpr size_t align_up(size_t n) { return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

struct DetailRow {
  int quality[9];
  int radius, min_level;
};
// Row s - 1 serves detail setting s. Within a row, quality is indexed by level, as place_levels
// reads it.
constexpr DetailRow detail_rows[6] = {
    {{4, 1, 3, 3, 3, 3, 3, 3, 4}, 8500, 6},  {{5, 1, 3, 4, 4, 4, 5, 5, 5}, 500, 2},
    {{6, 1, 5, 5, 5, 5, 5, 5, 6}, 800, 2},   {{8, 2, 4, 5, 7, 7, 7, 7, 8}, 1000, 2},
    {{8, 2, 5, 7, 7, 7, 7, 7, 8}, 1000, 2},  {{10, 2, 8, 8, 7, 7, 6, 6, 10}, 1200, 2},
};

// The hook is optional; while it is null, new mesh sizes are just stored in the land.
void setup_mesh(int* quality) {
  if (land_links.mesh_setup_detail) land_links.mesh_setup_detail(quality);
}

}  // namespace

int Land::read_header(LandHeader* h) {
  const Id id = LandHeader::res_id;
  const uint32_t size = ResSize(id);
  if (ResType(id) != LandHeader::res_type || size < uint32_t(LandHeader::bytes) ||
      size > uint32_t(LandHeader::max_bytes))
    return -4;
  // The size test above guarantees that the record fits this buffer. The last four bytes of a
  // 24-byte record are ignored.
  unsigned char b[LandHeader::max_bytes];
  if (!ResExtractData(id, b)) return -4;
  h->across = GetLE32s(b);
  h->down = GetLE32s(b + 4);
  h->num_detail_textures = GetLE32s(b + 8);
  h->height_base = Fixpoint::from_raw(GetLE32s(b + 12));
  h->height_scale = Fixpoint::from_raw(GetLE32s(b + 16));
  return 0;
}

int Land::write_header(int file) {
  unsigned char b[LandHeader::bytes];
  PutLE32(b, uint32_t(across));
  PutLE32(b + 4, uint32_t(down));
  PutLE32(b + 8, uint32_t(num_detail_textures));
  PutLE32(b + 12, uint32_t(height_base.raw()));
  PutLE32(b + 16, uint32_t(height_scale.raw()));
  const Id id = LandHeader::res_id;
  if (!ResMake(id, b, sizeof b, LandHeader::res_type, file, 0)) return -2;
  const long written = ResWrite(id);
  // Comes before the result is judged, so a short write also passes through ResUnmake before the
  // local buffer b goes out of scope.
  ResUnmake(id);
  return written == long(sizeof b) ? 0 : -2;
}

Land::Land(int file, void (*per_tile)(const void* tile)) {
  LandHeader h;
  if (read_header(&h) != 0) {
    DbgError(1, "Land::Land(): no land header (res %d: type %d, 20..24 bytes)\n", LandHeader::res_id,
             LandHeader::res_type);
    // If DbgError comes back, the members keep their defaults, with null arrays and zero counts,
    // which the destructor's loops accept.
    return;
  }
  // The header sizes every array below.
  if (h.across < 1 || h.down < 1 || h.across > max_tiles || h.down > max_tiles || h.across * h.down > max_tiles) {
    // Each side was checked before the multiplication, so the product is at most 10000. 25 x 4
    // tiles pass, 26 x 4 do not.
    DbgError(1, "Land::Land(): a land of %d x %d tiles (1 to %d tiles)\n", h.across, h.down, max_tiles);
    return;
  }
  if (h.num_detail_textures > max_detail_textures) {
    DbgError(1, "Too many detail textures: %d\n", h.num_detail_textures);
    return;
  }
  if (h.num_detail_textures < 0) {
    DbgError(1, "Land::Land(): %d detail textures\n", h.num_detail_textures);
    return;
  }
  across = h.across;
  down = h.down;
  num_detail_textures = h.num_detail_textures;
  height_base = h.height_base;
  height_scale = h.height_scale;
  map_across = 2 * across;
  map_down = 2 * down;
  num_tiles = across * down;
  // Needs the doubled map size set above, and leaves an object system that is already running as
  // it is.
  if (!ObjSystemReady()) InitObjSystem(map_across, map_down);

  if (num_detail_textures > 0) {
    detail_textures = new Texture*[num_detail_textures]();
    for (int i = 0; i < num_detail_textures; i++) {
      detail_textures[i] = ResImage::read_texture(first_detail_texture_id + i);
      // A facet on the detail path spans 16 x 16 texels: a larger texture
      // would show only its corner, one of another shape would be read
      // outside its bitmap.
      const ByteImage* img = detail_textures[i] ? detail_textures[i]->image : nullptr;
      if (img && (img->width != detail_texture_side || img->height != detail_texture_side))
        DbgError(1, "Land::Land(): detail texture %d is %ux%u, not %ux%u\n", i, img->width, img->height,
                 detail_texture_side, detail_texture_side);
    }
  }
  tiles = new DataTile*[num_tiles]();
  for (int t = 0; t < num_tiles; t++) {
    // The tile gets the land itself, so the header values must already be in place.
    tiles[t] = DataTile::read(*this, file, t);
    // map is still null at this point, so per_tile cannot ask the land for heights or tiles.
    if (per_tile) per_tile(tiles[t]);
  }
  build_map();
}

// num_tiles and num_detail_textures stay 0 although the arrays have room. Whoever fills slots must
// raise these counts, since the destructor and write_res go by them.
Land::Land(const ImageCoOrd& size) : across(size.x), down(size.y), map_across(2 * size.x), map_down(2 * size.y) {
  tiles = new DataTile*[max_tiles]();
  detail_textures = new Texture*[max_detail_textures]();
}

void Land::build_map() {
  // The block holds row pointers, then cells, then views. Rounding up each part keeps the next one
  // aligned, as the placement new below requires. A land of 2 x 3 tiles needs 6 rows, 24 cells and
  // 18 views.
  const size_t rows = align_up(sizeof(Tile**) * size_t(map_down));
  const size_t cells = align_up(sizeof(Tile*) * size_t(map_down) * size_t(map_across));
  const size_t view = align_up(sizeof(TransformTile));
  unsigned char* block = static_cast<unsigned char*>(MemAllocZeroed(rows + cells + 3 * view * size_t(num_tiles)));
  if (!block) {
    DbgError(1, "Land::Land(): no memory for the tile map\n");
    return;
  }
  map_block_ = block;
  map = reinterpret_cast<Tile***>(block);
  Tile** cell = reinterpret_cast<Tile**>(block + rows);
  for (int r = 0; r < map_down; r++) map[r] = cell + size_t(r) * map_across;
  unsigned char* views = block + rows + cells;
  for (int j = 0; j < down; j++)
    for (int k = 0; k < across; k++) {
      DataTile* t = tiles[j * across + k];
      unsigned char* at = views + 3 * view * size_t(j * across + k);
      map[j][k] = t;
      // Mirroring makes neighbours match at the seams, also where the map wraps: with across = 4,
      // the columns show data columns 0 1 2 3 3 2 1 0.
      map[j][map_across - 1 - k] = new (at) ReflectEastWestTile(t);
      map[map_down - 1 - j][k] = new (at + view) ReflectNorthSouthTile(t);
      map[map_down - 1 - j][map_across - 1 - k] = new (at + 2 * view) Rotate180Tile(t);
    }
}

Land::~Land() {
  if (map_block_) {
    // Objects made by placement new need explicit destructor calls. They are reached through map,
    // which lies in the same block, so the block is freed afterwards. The data tiles at map[j][k]
    // are left to the delete loop below.
    for (int j = 0; j < down; j++)
      for (int k = 0; k < across; k++) {
        map[j][map_across - 1 - k]->~Tile();
        map[map_down - 1 - j][k]->~Tile();
        map[map_down - 1 - j][map_across - 1 - k]->~Tile();
      }
    MemFree(map_block_);
  }
  if (tiles)
    for (int t = 0; t < num_tiles; t++) delete tiles[t];
  delete[] tiles;
  if (detail_textures)
    for (int i = 0; i < num_detail_textures; i++) delete detail_textures[i];
  delete[] detail_textures;
  free_coarse_levels();
  if (ObjSystemReady()) FreeObjSystem();
}

// --- heights and normals --------------------------------------------------------------

Tile* Land::tile_at(int x, int y) const { return map[floormod(y >> 8, map_down)][floormod(x >> 8, map_across)]; }

int Land::height_index_at(const ImageCoOrd& p, int level) {
  // Tiles are 256 units square. The mask gives a valid offset for negative positions too: x = -1
  // is offset 255 in the last column.
  return tile_at(p.x, p.y)->height_index_at(ImageCoOrd(p.x & 255, p.y & 255), level);
}

// The base is a parameter because normal_at needs differences alone and passes zero.
Fixpoint Land::z_at(int a, int b, Fixpoint base) {
  return base + height_scale * Fixpoint::from_int(height_index_at(ImageCoOrd(a, b), min_level));
}

namespace {

// The grid cell of level L under p and the point's offsets in it.
struct Cell {
  int gx, gy, g;
  fix fx, fy, G;
  bool near;  // on the near side of the diagonal from (gx + g, gy) to (gx, gy + g)
};

Cell cell_of(const QVec3& p, int L) {
  Cell c;
  c.g = 1 << L;
  c.G = fix(uint32_t(c.g) << 16);
  // Masking rounds down for negative positions as well: at L = 2, x = -3 gives gx = -4 and an
  // offset of 1.0.
  c.gx = (p.x.raw() >> 16) & ~(c.g - 1);
  c.gy = (p.y.raw() >> 16) & ~(c.g - 1);
  c.fx = fix(uint32_t(p.x.raw()) - (uint32_t(c.gx) << 16));
  c.fy = fix(uint32_t(p.y.raw()) - (uint32_t(c.gy) << 16));
  // A point exactly on the diagonal counts as far; both triangles give the same height there.
  c.near = c.fx + c.fy < c.G;
  return c;
}

Fixpoint raw(fix v) { return Fixpoint::from_raw(v); }

}  // namespace

Fixpoint& Land::height_at(Fixpoint& out, const QVec3& p) {
  const int L = min_level;
  const Cell c = cell_of(p, L);
  // These two corners end the diagonal and belong to both triangles, so they are read before the
  // side is chosen.
  const Fixpoint z10 = z_at(c.gx + c.g, c.gy, height_base);
  const Fixpoint z01 = z_at(c.gx, c.gy + c.g, height_base);
  if (c.near) {
    const Fixpoint z00 = z_at(c.gx, c.gy, height_base);
    // Shifting by L divides the offset by the cell size, giving a fraction of the cell. At L = 2
    // an offset of 1.0 becomes 0.25, so between heights 10 and 14 the result is 11.
    out = z00 + raw(c.fx >> L) * (z10 - z00) + raw(c.fy >> L) * (z01 - z00);
  } else {
    const Fixpoint z11 = z_at(c.gx + c.g, c.gy + c.g, height_base);
    // The far triangle is measured backwards from its corner at (gx + g, gy + g), so the height at
    // (gx, gy) plays no part.
    const fix ex = fix(((uint32_t(c.gx) << 16) + uint32_t(c.G)) - uint32_t(p.x.raw()));
    const fix ey = fix(((uint32_t(c.gy) << 16) + uint32_t(c.G)) - uint32_t(p.y.raw()));
    out = z11 + raw(ex >> L) * (z01 - z11) + raw(ey >> L) * (z10 - z11);
  }
  return out;
}

Fixpoint& Land::height_and_surface_at(Fixpoint& out, const QVec3& p, int* on_first_detail) {
  height_at(out, p);
  *on_first_detail = 0;
  // Without detail textures the array may be null, so this must return before detail_textures[0]
  // is read.
  if (num_detail_textures <= 0) return out;
  const int x = p.x.raw() >> 16, y = p.y.raw() >> 16;
  const Fixpoint u = Fixpoint::from_int(x & 255), v = Fixpoint::from_int(y & 255);
  const Fixpoint span = Fixpoint::from_raw(0x3FFFF);  // just under 4 units
  TextureHandle h;
  h.texture = nullptr;
  h.corner[0] = SubPixelImageCoOrd(u, v);
  h.corner[1] = SubPixelImageCoOrd(u + span, v);
  h.corner[2] = SubPixelImageCoOrd(u, v + span);
  h.corner[3] = SubPixelImageCoOrd(u + span, v + span);
  // h goes in with a null texture, and the point counts as first detail only if the tile puts
  // detail_textures[0] there.
  tile_at(x, y)->texture_at(h, 0, 1);
  *on_first_detail = h.texture == detail_textures[0];
  return out;
}

Fixpoint Land::normal_at(const QVec3& p, QVec3& out) {
  const int L = min_level;
  const Cell c = cell_of(p, L);
  const Fixpoint none = Fixpoint::from_raw(0);
  const Fixpoint z10 = z_at(c.gx + c.g, c.gy, none);
  const Fixpoint z01 = z_at(c.gx, c.gy + c.g, none);
  if (c.near) {
    const Fixpoint z00 = z_at(c.gx, c.gy, none);
    // This is the cross product of the two cell edges divided by g. With g = 4 and a rise of 2 to
    // the east it is (-2, 0, 4).
    out = QVec3(z00 - z10, z00 - z01, raw(c.G));
  } else {
    const Fixpoint z11 = z_at(c.gx + c.g, c.gy + c.g, none);
    out = QVec3(z01 - z11, z10 - z11, raw(c.G));
  }
  return Fixpoint::from_int(c.g);
}

int Land::wrap_position(QVec3& p) {
  const Fixpoint width = Fixpoint::from_int(map_across * 256), depth = Fixpoint::from_int(map_down * 256);
  // Each axis moves by one map length at most, so a position further out is still outside
  // afterwards.
  int dx = 0, dy = 0;
  if (p.x.raw() < 0) {
    p.x += width;
    dx = -1;
  } else if ((p.x.raw() >> 16) >= map_across * 256) {
    p.x -= width;
    dx = 1;
  }
  if (p.y.raw() < 0) {
    p.y += depth;
    dy = -1;
  } else if ((p.y.raw() >> 16) >= map_down * 256) {
    p.y -= depth;
    dy = 1;
  }
  // The 16-bit casts keep a negative direction from spilling into the other half: dx = -1 with dy
  // = 1 gives 0xFFFF0001.
  return int((uint32_t(uint16_t(dx)) << 16) | uint16_t(dy));
}

void Land::height_range(Fixpoint& low, Fixpoint& high) {
  // The limits start reversed so that the first tile replaces them. low <= high relies on at least
  // one tile and a height_scale that is not negative.
  int lo = 255, hi = 0;
  for (int t = 0; t < num_tiles; t++) {
    int a, b;
    tiles[t]->GetMinMax(a, b);
    lo = a < lo ? a : lo;
    hi = b > hi ? b : hi;
  }
  low = height_base + height_scale * Fixpoint::from_int(lo);
  high = height_base + height_scale * Fixpoint::from_int(hi);
}

// --- detail ----------------------------------------------------------------------------

void Land::set_detail(DetailSetting s) {
  // A setting outside 1..6 is still recorded, but the sizes, radius and min_level stay as they
  // were.
  detail_setting = s;
  if (s >= 1 && s <= 6) {
    const DetailRow& row = detail_rows[s - 1];
    for (int i = 0; i < 9; i++) quality[i] = row.quality[i];
    per_map_radius = row.radius;
    // Setting 1 raises this to 6, so heights are then interpolated over cells of 64 units instead
    // of 4.
    min_level = row.min_level;
    quality[0] = quality[8];
  }
  setup_mesh(quality);
}

void Land::set_detail_table(const int* table, int radius, int level) {
  // Entries 0 and 1 of the table are not used: quality[1] keeps its value and quality[0] copies
  // level 8.
  for (int i = 2; i <= 8; i++) quality[i] = table[i];
  per_map_radius = radius;
  min_level = level;
  quality[0] = quality[8];
  setup_mesh(quality);
}

void Land::set_texture_bias(int a, int b) {
  // Setting the lowest bit makes a = 0 count as 1, with logarithm 0. For a = 320 and b = 1 the
  // logarithm rounds down to 8 and the bias is -6.
  unsigned v = unsigned(a) | 1u;
  int log2 = 0;
  while (v >>= 1) log2++;
  texture_bias = b + 1 - log2;
}

// --- coarse levels ------------------------------------------------------------------------

void Land::make_coarse_levels() {
  free_coarse_levels();
  size_t pixels = 0;
  for (int i = coarse_first; i < coarse_first + coarse_count; i++) {
    const size_t side = size_t(256) >> i;
    // Must match the step of at below, including the minimum of 4 bytes. The sides 32 down to 1
    // take 1368 bytes per entry in total.
    pixels += size_t(across) * down * (side * side < 4 ? 4 : side * side);
  }
  coarse_pixels_ = static_cast<unsigned char*>(MemAllocZeroed(pixels));
  if (!coarse_pixels_) {
    DbgError(1, "Land::make_coarse_levels(): no memory\n");
    return;
  }
  // The quadrants come from the tiles' next level, at most 128 texels square
  // (a level still showing the default texture is 2 x 2).
  unsigned char scratch[128 * 128];
  grs_bitmap part;
  unsigned char* at = coarse_pixels_;
  for (int c = 0; c < coarse_count; c++) {
    const int i = coarse_first + c;
    const int side = 256 >> i;
    coarse_levels[c] = new Texture*[size_t(across) * down];
    for (int j = 0; j < down; j++)
      for (int k = 0; k < across; k++) {
        // The pixels stay in the shared block, which free_coarse_levels releases after the
        // textures.
        Texture* t = new Texture(new ByteImage(unsigned(side), unsigned(side), at), 0);
        coarse_levels[c][j * across + k] = t;
        at += side * side < 4 ? 4 : side * side;
        if (i == 8) {
          // A single pixel cannot be split into quadrants, so it takes the first texel of the
          // upper left tile's level 8.
          t->image->data[0] = map[2 * j][2 * k]->GetTexture(8)->bitmap.bits[0];
          continue;
        }
        grs_canvas canvas;
        gr_make_canvas(&t->bitmap, &canvas);
        // Drawing now lands in this texture's bitmap, until the matching pop restores the previous
        // canvas.
        gr_push_canvas(&canvas);
        // Four neighbouring map tiles, taken one level coarser, fill a quarter each: at level 3
        // the side is 32 and the quarters start at 0 and 16.
        const int half = side / 2;
        const struct {
          Tile* tile;
          int x, y;
        } quads[4] = {{map[2 * j][2 * k], 0, 0},
                      {map[2 * j][2 * k + 1], half, 0},
                      {map[2 * j + 1][2 * k], 0, half},
                      {map[2 * j + 1][2 * k + 1], half, half}};
        for (const auto& q : quads) {
          // Set again for each quadrant, because GetTextureBitmap receives part by address and may
          // change it.
          part.bits = scratch;
          q.tile->GetTextureBitmap(i + 1, &part);
          // The drawing routine is picked by the bitmap's type, so part must have been filled
          // first.
          grd_canvas_table->bitmap[2 * part.type + 1](&part, short(q.x), short(q.y));
        }
        gr_pop_canvas();
        gr_close_canvas(&canvas);
      }
  }
}

void Land::free_coarse_levels() {
  // Counts entries by across and down, which must not change while coarse levels exist. Clearing
  // the pointers lets this run again, as make_coarse_levels and the destructor both call it.
  for (int c = 0; c < coarse_count; c++) {
    if (!coarse_levels[c]) continue;
    for (int e = 0; e < across * down; e++) delete coarse_levels[c][e];  // releases the bitmap
    delete[] coarse_levels[c];
    coarse_levels[c] = nullptr;
  }
  MemFree(coarse_pixels_);
  coarse_pixels_ = nullptr;
}

Texture* Land::coarse_texture(int i, int j, int k) const {
  // i must be within 3..8, as it indexes the array directly: level 5 is slot 2.
  Texture** level = coarse_levels[i - coarse_first];
  return level ? level[j * across + k] : nullptr;
}

// --- writing ------------------------------------------------------------------------------

short Land::write_res(int file) {
  if (write_header(file) != 0) return -2;
  for (int i = 0; i < num_detail_textures; i++)
    if (short r = ResImage::write(*detail_textures[i], first_detail_texture_id + i, 1)) return r;
  // The mirrored views are not written, since build_map makes them again on loading. A failure
  // stops here and leaves the earlier resources written.
  for (int t = 0; t < num_tiles; t++)
    if (short r = tiles[t]->write_res(file, t)) return r;
  return 0;
}
