/*
 * Supplies terrain heights and textures for square tiles, 256 units on a side, at successively
 * halved resolutions. A DataTile holds the images, either read from resources or built by reducing
 * a full-size set; the mirrored and rotated views hold no pixels of their own here, but turn the
 * coordinates and ask the tile beneath. Texture lookups rewrite the caller's handle in place, from
 * tile coordinates to those of the texture chosen. The height reduction is a shared static
 * setting, so select_methods has to run before any tile is built.
 */
#include "tile.h"

#include <cstring>

#include "args.h"
#include "dbg.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "list.h"
#include "res.h"
#include "resimage.h"

// Raw values are 16.16 fixed point: this is 256.0, and the next is one raw step less, the last
// position still inside the tile. Mirroring subtracts from the smaller one so that 0 lands inside
// the tile and not on its far edge.
Fixpoint Tile::texture_size = Fixpoint::from_raw(0x1000000);
Fixpoint Tile::real_texture_size = Fixpoint::from_raw(0xFFFFFF);
Tile::ReduceTerrainFn Tile::which_reduce_terrain_fn = reduce_terrain_taking_average;

// Without /t the current method stays, which is averaging at start-up. Words must match exactly,
// case included.
void Tile::select_methods(const Args& args) {
  if (!args.option("/t")) return;
  static const struct {
    const char* word;
    ReduceTerrainFn fn;
  } methods[] = {
      {"avg", reduce_terrain_taking_average}, {"max", reduce_terrain_taking_maximum},
      {"min", reduce_terrain_taking_minimum}, {"med", reduce_terrain_taking_median},
      {"sub", reduce_terrain_taking_subsamples}, {"ext", reduce_terrain_taking_extrema},
  };
  const char* word = args.after("/t");
  for (const auto& m : methods)
    if (strcmp(word, m.word) == 0) {
      which_reduce_terrain_fn = m.fn;
      return;
    }
  Args::error("Don't recognize /t argument in Tile::select_methods(const Args&)");
}

// --- DataTileInfo ----------------------------------------------------------------

short DataTileInfo::read_res(int id) {
  // The exact size test protects the fixed-size bytes array from being overrun.
  if (ResType(Id(id)) != res_type || ResSize(Id(id)) != sizeof bytes) return -4;
  return ResExtractData(Id(id), bytes) ? 0 : -4;
}

short DataTileInfo::write_res(int file, int id) const {
  if (!ResMake(Id(id), const_cast<unsigned char*>(bytes), sizeof bytes, res_type, file, 0)) return -2;
  const long written = ResWrite(Id(id));
  ResUnmake(Id(id));
  // The entry is dropped before the result is judged, so a short write leaves no entry behind
  // either.
  return written == long(sizeof bytes) ? 0 : -2;
}

// --- DataTile ------------------------------------------------------------------------

DataTile::DataTile(Land& l, int, int t) : land(&l) {
  for (int i = 0; i < height_image_count; i++) height_images[i] = ResImage::read_byteimage(height_id(t, i));
  // Each level starts at the shared default texture, so a lookup made before a real one is put in
  // place still has a picture to use.
  for (Texture*& level : texture_levels) level = &default_texture();
  DataTileInfo info;
  // A missing or malformed info record only means no detail map.
  if (info.read_res(info_id(t)) == 0 && info.bytes[1] != 0) detail_map = ResImage::read_byteimage(detail_map_id(t));
  check_images(t);
}

// Every lookup into the images stays inside them: refuse a tile whose images
// are not of the sizes the lookups assume, or whose detail map names a detail
// texture the land does not have.
void DataTile::check_images(int t) const {
  for (int i = 0; i < height_image_count; i++) {
    const ByteImage* img = height_images[i];
    // Sides run 64, 32, 16 and so on, reaching 1 at image 6. height_index_at relies on these sizes
    // when it shifts coordinates without a bounds check.
    const unsigned side = 64u >> i;
    if (img && (img->width != side || img->height != side))
      DbgError(1, "DataTile: tile %d height image %d is %ux%u, not %ux%u\n", t, i, img->width, img->height, side, side);
  }
  if (!detail_map) return;
  if (detail_map->width != detail_map_side || detail_map->height != detail_map_side) {
    DbgError(1, "DataTile: tile %d detail map is %ux%u, not %dx%d\n", t, detail_map->width, detail_map->height,
             detail_map_side, detail_map_side);
    return;
  }
  // Map values are one-based, with 0 for no detail, so n itself is valid: with 3 textures, 0 to 3
  // pass and 4 is refused.
  const int n = land->num_detail_textures;
  for (unsigned i = 0; i < detail_map->size; i++)
    if (detail_map->data[i] > n) {
      DbgError(1, "DataTile: tile %d detail map names detail texture %d of %d\n", t, detail_map->data[i], n);
      return;
    }
}

DataTile* DataTile::read(Land& land, int file, int t) { return new DataTile(land, file, t); }

// The tile takes over heights0 and detail, which its destructor deletes, and wraps texture0 as
// level 0. Each coarser image is reduced from the one just before it, so the loops must run
// upwards and the effect of the reduction method accumulates.
DataTile::DataTile(Land& l, ByteImage* heights0, ByteImage* texture0, ByteImage* detail, int see_through,
                   int subsample)
    : land(&l), detail_map(detail) {
  height_images[0] = heights0;
  for (int i = 1; i < height_image_count; i++) height_images[i] = which_reduce_terrain_fn(height_images[i - 1]);
  built_[0] = new Texture(texture0, see_through);
  for (int level = 1; level < levels; level++) built_[level] = reduce_texture(built_[level - 1], subsample);
  for (int level = 0; level < levels; level++) texture_levels[level] = built_[level];
}

DataTile::~DataTile() {
  delete detail_map;
  for (Texture*& level : texture_levels) level = &default_texture();
  for (ByteImage* img : height_images) delete img;
  // Levels the building form made are the tile's own; loaded ones are the
  // texture cache's.
  for (Texture* t : built_) delete t;
}

// Only the info record goes to file; the images go to whichever file catresfileid names, so the
// two must match for the tile to stay together. The flag in bytes[1] is what the reading
// constructor tests before it looks for a detail map.
short DataTile::write_res(int file, int t) {
  DataTileInfo info;
  info.bytes[1] = detail_map ? 1 : 0;
  if (info.write_res(file, info_id(t)) != 0) return -2;
  for (int i = 0; i < height_image_count; i++)
    if (short r = ResImage::write(height_images[i], height_id(t, i), 1)) return r;
  for (int level = 0; level < levels; level++) ResImage::write(*texture_levels[level], texture_id(t, level), 0);
  if (detail_map) return ResImage::write(detail_map, detail_map_id(t), 1);
  return 0;
}

// The level is the log2 of the sample spacing in tile units, and p runs from 0 to 255. At level 4,
// x = 200 reads column 200 >> 4 = 12 of the 16x16 image. Levels above 8 all give the single sample
// of the 1x1 image.
int DataTile::height_index_at(const ImageCoOrd& p, int level) {
  if (level > 8) return height_images[6]->data[0];
  if (level < 2) level = 2;  // there is no finer image
  return height_images[level - 2]->at(unsigned(p.x >> level), unsigned(p.y >> level));
}

// One bit per level: level 3 sets the value 8. Level 8 has no bit in the byte and is ignored.
void DataTile::touch(int level) {
  if (level >= 0 && level < 8) usage = static_cast<unsigned char>(usage | (1u << level));
}

// Corners arrive in level 0 texels and leave in texels of the texture put in h. The detail texture
// wins if the map names one at the square's low corner; otherwise the requested level is used.
void DataTile::texture_at(TextureHandle& h, int level, int use_detail) {
  if (use_detail && detail_map) {
    // Corners 0 and 3 are taken as opposite ones. A mirrored view swaps which of them is smaller,
    // so the minimum is found on each axis separately.
    const fix umin = h.corner[0].x.raw() < h.corner[3].x.raw() ? h.corner[0].x.raw() : h.corner[3].x.raw();
    const fix vmin = h.corner[0].y.raw() < h.corner[3].y.raw() ? h.corner[0].y.raw() : h.corner[3].y.raw();
    // One detail-map pixel per 4 texels of level 0. A square that starts
    // before the tile's edge (a mirrored view's corners can) reads the edge.
    const auto pixel = [](fix c) {
      const int i = c < 0 ? 0 : c >> 18;
      return unsigned(i < detail_map_side ? i : detail_map_side - 1);
    };
    const int d = detail_map->at(pixel(umin), pixel(vmin));
    // On 0 the corners are still untouched, as the level scaling below needs them.
    if (d != 0) {
      h.texture = land->detail_textures[d - 1];
      for (SubPixelImageCoOrd& c : h.corner) {
        // Detail textures have four texels to each level 0 texel and are laid from the square's
        // own low corner: a corner 2.0 texels beyond umin becomes 8.0. Unsigned arithmetic keeps a
        // large product from being a signed overflow.
        c.x = Fixpoint::from_raw(fix(uint32_t(c.x.raw() - umin) * 4u));
        c.y = Fixpoint::from_raw(fix(uint32_t(c.y.raw() - vmin) * 4u));
      }
      return;
    }
  }
  Texture* t = texture_levels[level];
  h.texture = t;
  // A 32-pixel level has wlog 5, so the shift is 3 and 200.0 becomes 25.0. The width's shift
  // serves both axes, so levels are taken to be square and at most 256 wide.
  const int shift = 8 - t->bitmap.wlog;
  for (SubPixelImageCoOrd& c : h.corner) {
    c.x = Fixpoint::from_raw(c.x.raw() >> shift);
    c.y = Fixpoint::from_raw(c.y.raw() >> shift);
  }
}

namespace {

// The level's header into out (keeping out's bits, rows packed) and its
// pixels, mirrored as asked.
void copy_bitmap(const grs_bitmap& src, grs_bitmap* out, bool flip_x, bool flip_y) {
  // The caller's buffer, which must hold w * h bytes, is kept aside because the structure copy
  // below overwrites its pointer.
  uint8_t* bits = out->bits;
  *out = src;
  out->bits = bits;
  out->row = uint16_t(out->w);
  out->flags &= static_cast<uint16_t>(~BMF_DEV_MON);  // the device watches src's bits, not these
  const int w = src.w, h = src.h;
  for (int i = 0; i < h; i++) {
    // The source steps by its own row length, which may exceed the width, while the output is
    // packed at w bytes a row. With h = 4 and flip_y, output row 0 comes from source row 3.
    const uint8_t* from = src.bits + size_t(flip_y ? h - 1 - i : i) * src.row;
    uint8_t* to = bits + size_t(i) * w;
    if (flip_x)
      for (int x = 0; x < w; x++) to[x] = from[w - 1 - x];
    else
      memcpy(to, from, size_t(w));
  }
}

}  // namespace

void DataTile::GetTextureBitmap(int level, grs_bitmap* out) {
  copy_bitmap(texture_levels[level]->bitmap, out, false, false);
}

// Eight halvings bring a 256-pixel side down to 1, so the first pixel stands for the whole tile.
int DataTile::generalised_colour_index() const { return texture_levels[8]->bitmap.bits[0]; }

int DataTile::maximum_terrain_height() { return height_images[0]->maximum(); }

// Uses the finest image, because a lone peak or pit can be averaged away in the reduced ones.
void DataTile::GetMinMax(int& min, int& max) {
  min = height_images[0]->minimum();
  max = height_images[0]->maximum();
}

// --- the views -------------------------------------------------------------------------

int TransformTile::height_index_at(const ImageCoOrd& p, int level) {
  // Works on a copy, since the caller's point must not change.
  ImageCoOrd q = p;
  transform(q);
  return tile->height_index_at(q, level);
}

// The handle itself is turned, so passing the same one in again would turn corners that have
// already been converted.
void TransformTile::texture_at(TextureHandle& h, int level, int use_detail) {
  transform(h);
  tile->texture_at(h, level, use_detail);
}

void TransformTile::transform(TextureHandle& h) const {
  for (SubPixelImageCoOrd& c : h.corner) transform(c);
}

void ReflectEastWestTile::transform(ImageCoOrd& p) const { p.x = 255 - p.x; }
// A corner on the far edge, 0x1000000, gives raw -1. That is the slightly negative start which the
// detail lookup in texture_at clamps to pixel 0.
void ReflectEastWestTile::transform(SubPixelImageCoOrd& p) const { p.x = real_texture_size - p.x; }
void ReflectEastWestTile::GetTextureBitmap(int level, grs_bitmap* out) {
  // Pixels are flipped on the same axis as the coordinates, so a copied bitmap agrees with what
  // texture_at shows.
  copy_bitmap(GetTexture(level)->bitmap, out, true, false);
}

void ReflectNorthSouthTile::transform(ImageCoOrd& p) const { p.y = 255 - p.y; }
void ReflectNorthSouthTile::transform(SubPixelImageCoOrd& p) const { p.y = real_texture_size - p.y; }
void ReflectNorthSouthTile::GetTextureBitmap(int level, grs_bitmap* out) {
  copy_bitmap(GetTexture(level)->bitmap, out, false, true);
}

// Mirroring both axes is a half turn: (0, 10) becomes (255, 245).
void Rotate180Tile::transform(ImageCoOrd& p) const {
  p.x = 255 - p.x;
  p.y = 255 - p.y;
}
void Rotate180Tile::transform(SubPixelImageCoOrd& p) const {
  p.x = real_texture_size - p.x;
  p.y = real_texture_size - p.y;
}
void Rotate180Tile::GetTextureBitmap(int level, grs_bitmap* out) {
  copy_bitmap(GetTexture(level)->bitmap, out, true, true);
}

// --- reductions ------------------------------------------------------------------------

namespace {

enum class Pick { average, maximum, minimum, median, subsample, extrema };

// Each output pixel is chosen from the sample at twice its position and up to four direct
// neighbours. At the borders the missing neighbours are left out, so a corner of a larger image
// has three values. The caller owns the result.
ByteImage* reduce_terrain(const ByteImage* img, Pick pick) {
  const unsigned w = img->width, h = img->height;
  // Sides round up, so 5 gives 3 and a 1x1 image stays 1x1 instead of vanishing.
  ByteImage* out = new ByteImage((w + 1) / 2, (h + 1) / 2);
  for (unsigned y = 0; y < out->height; y++)
    for (unsigned x = 0; x < out->width; x++) {
      const unsigned cx = 2 * x, cy = 2 * y;
      const int centre = img->at(cx, cy);
      if (pick == Pick::subsample) {
        out->at(x, y) = static_cast<unsigned char>(centre);
        continue;
      }
      SortableList<int> values;
      values.append(centre);
      if (cx > 0) values.append(img->at(cx - 1, cy));
      if (cx + 1 < w) values.append(img->at(cx + 1, cy));
      if (cy > 0) values.append(img->at(cx, cy - 1));
      if (cy + 1 < h) values.append(img->at(cx, cy + 1));
      values.sort_ascending();
      const int lo = values.element(0), hi = values.element(values.count - 1);
      // With an even count this is the upper of the two middle values: 1, 3, 7, 9 gives 7.
      const int median = values.element(values.count / 2);
      int v = 0;
      switch (pick) {
        case Pick::average: {
          int sum = 0;
          for (int i = 0; i < values.count; i++) sum += values.element(i);
          // Integer division rounds down: 10, 11 and 11 give 10.
          v = sum / values.count;
          break;
        }
        case Pick::maximum: v = hi; break;
        case Pick::minimum: v = lo; break;
        case Pick::median: v = median; break;
        // A centre that is a local peak or pit survives; anything between is smoothed to the
        // median.
        case Pick::extrema: v = centre == lo || centre == hi ? centre : median; break;
        case Pick::subsample: break;
      }
      out->at(x, y) = static_cast<unsigned char>(v);
    }
  return out;
}

}  // namespace

// Separate functions, so that each one fits the ReduceTerrainFn pointer that select_methods sets.
ByteImage* reduce_terrain_taking_average(const ByteImage* img) { return reduce_terrain(img, Pick::average); }
ByteImage* reduce_terrain_taking_maximum(const ByteImage* img) { return reduce_terrain(img, Pick::maximum); }
ByteImage* reduce_terrain_taking_minimum(const ByteImage* img) { return reduce_terrain(img, Pick::minimum); }
ByteImage* reduce_terrain_taking_median(const ByteImage* img) { return reduce_terrain(img, Pick::median); }
ByteImage* reduce_terrain_taking_subsamples(const ByteImage* img) { return reduce_terrain(img, Pick::subsample); }
ByteImage* reduce_terrain_taking_extrema(const ByteImage* img) { return reduce_terrain(img, Pick::extrema); }

// Halves both sides, rounding down, so each must be at least 2 to leave any pixels. Subsampling
// copies palette indexes and needs no palette; averaging without one returns null.
Texture* reduce_texture(const Texture* t, int subsample) {
  const ByteImage* src = t->image;
  const Palette* palette = src->palette;
  if (!subsample && !palette) {
    Args::error("reduce_texture(): the texture has no palette to average in");
    return nullptr;
  }
  ByteImage* img = new ByteImage(src->width / 2, src->height / 2);
  img->palette = src->palette;  // shared, not owned
  const Fixpoint quarter = Fixpoint::from_int(1) / Fixpoint::from_int(4);
  for (unsigned y = 0; y < img->height; y++)
    for (unsigned x = 0; x < img->width; x++) {
      if (subsample) {
        img->at(x, y) = src->at(2 * x, 2 * y);
        continue;
      }
      const unsigned char q[4] = {src->at(2 * x, 2 * y), src->at(2 * x + 1, 2 * y), src->at(2 * x, 2 * y + 1),
                                  src->at(2 * x + 1, 2 * y + 1)};
      // Index 0 is the see-through one. A single such pixel makes the result see-through, so its
      // palette colour never bleeds into the average.
      if (t->see_through && (!q[0] || !q[1] || !q[2] || !q[3])) {
        img->at(x, y) = 0;
        continue;
      }
      // Indexes can't be averaged meaningfully, so the red, green and blue values are averaged
      // separately and matched back to the palette: 10, 20, 30 and 40 sum to 100, and a quarter of
      // that is 25.
      Fixpoint sum[3] = {Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
      for (unsigned char c : q)
        for (int k = 0; k < 3; k++) sum[k] += Fixpoint::from_int(palette->data()[3 * c + k]);
      img->at(x, y) = palette->nearest_index(sum[0] * quarter, sum[1] * quarter, sum[2] * quarter);
    }
  return new Texture(img, t->see_through);
}
