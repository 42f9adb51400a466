/*
 * Reads stored pictures and palettes, checks them against the size of their resource or item, and
 * maps their pixels to the screen's palette. A colour table is built from RGB triples through
 * grd_ipal and then applied to the pixels in place. Compound pictures are translated item by item
 * in locked memory, while backgrounds are streamed in blocks through block_draw_callback, which
 * keeps its progress in the shared picture variable. That shared state means one background must
 * finish before the next begins.
 */
#include "grio.h"

#include <algorithm>
#include <cstring>

#include "dbg.h"
#include "qzbytes.h"

namespace {

// Pixel bytes a flat bitmap's rows reach.
size_t pixel_bytes(const grs_bitmap& bm) {
  if (bm.w <= 0 || bm.h <= 0) return 0;
  // The last row needs just its width, not the full stride: row 8, width 5 and height 3 reach 8 *
  // 2 + 5 = 21 bytes.
  return size_t(bm.row) * size_t(bm.h - 1) + size_t(bm.w);
}

void clut_pixels(const uint8_t* table, grs_bitmap& bm) {
  for (int j = 0; j < bm.h; j++) grio_clut(table, bm.bits + size_t(j) * bm.row, size_t(bm.w));
}

void identity(uint8_t* table) {
  for (int i = 0; i < 256; i++) table[i] = uint8_t(i);
}

// Translates every item of compound picture id (locked) through a table
// made from rgb, entry 0 kept.
bool clut_items(Id id, const uint8_t* rgb) {
  uint8_t table[256];
  // grio_make_clut leaves the table alone when there is no inverse palette, so it must start out
  // as a valid one that changes nothing.
  identity(table);
  grio_make_clut(rgb, table, true);
  bool whole = true;
  const int n = RefItemCount(id);
  for (int i = 0; i < n; i++) {
    GrioFrame f;
    // A bad item makes the result false but does not stop the loop; the remaining items are still
    // translated.
    if (grio_get_frame(MKREF(id, unsigned(i)), &f))
      clut_pixels(table, f.bm);
    else
      whole = false;
  }
  return whole;
}

// The lock of the preload forms: false with a warning when there is no
// such compound resource.
bool lock_compound(Id id) {
  if (!ResIsCompound(id) || !ResLockData(id)) {
    DbgWarning("Resource %d is no compound picture\n", int(id));
    return false;
  }
  // The lock stays held on success, as the callers go on to rewrite pixels inside the resource's
  // memory.
  return true;
}

// The block routine's picture.
struct BlockPicture {
  // State carried between the calls of block_draw_callback for one picture; done counts the rows
  // drawn so far, and refused makes the remaining blocks pass undrawn.
  int w = 0, h = 0, x = 0, y = 0, done = 0;
  uint16_t flags = 0;
  const uint8_t* clut = nullptr;
  Id id = 0;
  uint32_t size = 0;  // the resource's bytes
  bool refused = false;
} picture;

uint8_t block_buffer[GRIO_BLOCK];

void draw_blocks(Id id, const uint8_t* clut) {
  if (!ResInUse(id) || ResIsCompound(id)) {
    DbgWarning("Resource %d is no block picture\n", int(id));
    return;
  }
  // Clears the row count and the refusal left by the previous picture.
  picture = BlockPicture{};
  picture.clut = clut;
  picture.id = id;
  picture.size = ResSize(id);
  ResExtractInBlocks(id, block_buffer, long(GRIO_FRAME_HEADER), block_draw_callback);
  // The table may be a local array of the caller, so the pointer must not outlive this call.
  picture.clut = nullptr;
}

}  // namespace

bool grio_palette_from_record(const uint8_t* rec, size_t room, uint8_t* rgb) {
  // The record starts with two 16-bit words, the first entry and the count, followed by three
  // bytes an entry.
  if (room < 4) return false;
  const unsigned first = GetLE16(rec), count = GetLE16(rec + 2);
  // First 240 with count 16 just fits, ending at 256, and needs 4 + 48 = 52 bytes.
  if (first + count > 256 || 4 + 3 * size_t(count) > room) return false;
  // Entries outside the record's range keep the current palette's colours, or black when there is
  // none.
  if (grd_pal)
    memcpy(rgb, grd_pal, 768);
  else
    memset(rgb, 0, 768);
  memcpy(rgb + 3 * first, rec + 4, 3 * size_t(count));
  return true;
}

bool grio_read_bitmap_header(const uint8_t* p, grs_bitmap* bm, uint8_t* bits, size_t room) {
  grs_bitmap h;
  // Decoded into a local first, so the caller's bitmap is untouched when a check fails.
  gr_read_bitmap_header(p, &h, bits);
  if (h.type != BMT_FLAT8 && h.type != BMT_TLUC8) return false;
  // A stride below the width would make rows overlap; with a single row the stride is not used.
  if (h.w < 0 || h.h < 0 || (h.h > 1 && h.row < h.w)) return false;
  if (pixel_bytes(h) > room) return false;
  *bm = h;
  return true;
}

// The pixels are not copied: the frame's bitmap points into item, which must stay in memory as
// long as the frame is used.
bool grio_read_frame(uint8_t* item, size_t size, GrioFrame* out) {
  if (!item || size < GRIO_FRAME_HEADER) return false;
  if (!grio_read_bitmap_header(item, &out->bm, item + GRIO_FRAME_HEADER, size - GRIO_FRAME_HEADER)) return false;
  out->x = GetLE16s(item + 16);
  out->y = GetLE16s(item + 18);
  out->palette = GetLE32(item + 24);
  return true;
}

bool grio_get_frame(Ref ref, GrioFrame* out) {
  uint8_t* item = static_cast<uint8_t*>(RefGetItem(ref));
  if (grio_read_frame(item, RefItemSize(ref), out)) return true;
  DbgWarning(item ? "Picture %d:%d does not fit its item\n" : "Picture %d:%d is missing\n", int(REFID(ref)),
             int(REFINDEX(ref)));
  return false;
}

bool grio_hew_bitmap(grs_bitmap* bm, uint8_t* data, size_t size) {
  return data && size >= GRIO_BITMAP_HEADER &&
         grio_read_bitmap_header(data, bm, data + GRIO_BITMAP_HEADER, size - GRIO_BITMAP_HEADER);
}

// On success the resource stays locked because bm points into it, and the caller has to unlock it.
// When the data does not fit, the lock is released here.
bool grio_get_bitmap(Id id, grs_bitmap* bm) {
  uint8_t* data = ResIsCompound(id) ? nullptr : static_cast<uint8_t*>(ResLockData(id));
  if (!data) {
    DbgWarning("Bitmap %d is missing\n", int(id));
    return false;
  }
  if (grio_hew_bitmap(bm, data, ResSize(id))) return true;
  ResUnlockData(id);
  DbgWarning("Bitmap %d does not fit its resource\n", int(id));
  return false;
}

void grio_make_clut(const uint8_t* rgb, uint8_t* table, bool skip0) {
  if (!grd_ipal) return;
  int i = 0;
  if (skip0) table[i++] = 0;
  for (; i < 256; i++) {
    const uint8_t* c = rgb + 3 * i;
    // Five bits a channel form the index, red lowest and blue highest: (255, 128, 8) gives 31 + 16
    // * 32 + 1 * 1024 = 1567.
    table[i] = grd_ipal[(c[0] >> 3) | (c[1] >> 3) << 5 | (c[2] >> 3) << 10];
  }
}

bool grio_make_clut_res(Id id, uint8_t* table, bool skip0) {
  // A palette resource must be exactly 256 entries of three bytes, because grio_make_clut reads
  // them without a size check.
  if (!ResInUse(id) || ResIsCompound(id) || ResSize(id) != 768) return false;
  const uint8_t* rgb = static_cast<const uint8_t*>(ResLockData(id));
  if (!rgb) return false;
  grio_make_clut(rgb, table, skip0);
  ResUnlockData(id);
  return true;
}

void grio_clut(const uint8_t* table, uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; i++) bytes[i] = table[bytes[i]];
}

// The translation overwrites the resource's pixels, so repeating it on the same bytes would map
// already mapped colours.
bool grio_clut_load(const uint8_t* table, Id id, grs_bitmap* bm) {
  if (!grio_get_bitmap(id, bm)) return false;
  clut_pixels(table, *bm);
  return true;
}

void grio_draw_background(Id id) { draw_blocks(id, nullptr); }

void grio_draw_clut_background(Id image, Id palette, bool skip0) {
  uint8_t table[256];
  // If the palette is missing, this table still draws the picture with its own indices.
  identity(table);
  if (!grio_make_clut_res(palette, table, skip0)) DbgWarning("Palette %d is missing\n", int(palette));
  draw_blocks(image, table);
}

// Block 0 is the header, and its return value sets the size of the pixel blocks to a whole number
// of rows. Blocks of 32768 bytes and a width of 640, for example, would give 51 rows, or 32640
// bytes.
long block_draw_callback(void* block, long count, long block_number) {
  BlockPicture& p = picture;
  // After a fatal error a test's exit hook may return; nothing more is drawn.
  auto fatal = [&p](const char* format, int width) {
    DbgError(1, format, width);
    p.refused = true;
    return 0L;
  };
  if (count > GRIO_BLOCK) return fatal("Fatal error in block_draw_callback\n", 0);
  if (block_number == 0) {
    const uint8_t* h = static_cast<const uint8_t*>(block);
    if (count < long(GRIO_FRAME_HEADER)) {
      p.refused = true;
      DbgWarning("Picture %d is too short for its header\n", int(p.id));
      return 0;
    }
    p.w = GetLE16(h + 8);
    p.h = GetLE16(h + 10);
    p.flags = GetLE16(h + 6);
    p.x = GetLE16s(h + 16);
    p.y = GetLE16s(h + 18);
    if (p.w == 0) return fatal("Fatal error in block_draw_callback\n", 0);
    const long rows = GRIO_BLOCK / p.w;
    if (rows == 0) return fatal("Buffer too small for %d-wide bitmap in block_draw_callback.\n", p.w);
    // The product is taken in 64 bits, since two 16-bit sizes can overflow an int.
    if (GRIO_FRAME_HEADER + uint64_t(p.w) * uint64_t(p.h) > p.size) {
      p.refused = true;
      DbgWarning("Picture %d promises %dx%d pixels in %d bytes\n", int(p.id), p.w, p.h, int(p.size));
    }
    return rows * p.w;
  }
  if (p.refused) return 0;
  // A trailing part of a row is dropped, and rows past the height are cut: with 480 rows and 51 a
  // block, the tenth block draws 480 - 459 = 21.
  const int rows = std::min(int(count / p.w), p.h - p.done);
  if (rows <= 0) return 0;
  uint8_t* pixels = static_cast<uint8_t*>(block);
  if (p.clut) grio_clut(p.clut, pixels, size_t(rows) * size_t(p.w));
  grs_bitmap bm;
  gr_init_bitmap(&bm, pixels, BMT_FLAT8, p.flags & BMF_TRANS, short(p.w), short(rows));
  // The rows already done shift this strip down, so successive blocks join into one picture.
  grd_canvas_table->bitmap[2 * BMT_FLAT8 + 1](&bm, short(p.x), short(p.y + p.done));
  gr_release_bitmap(&bm);
  p.done += rows;
  return 0;
}

bool grio_preload_and_clut_compound_image_res_pal(Id id, const uint8_t* rgb) {
  return lock_compound(id) && clut_items(id, rgb);
}

bool grio_preload_and_clut_compound_image_res_palref(Id id, Ref palref) {
  if (!lock_compound(id)) return false;
  const uint8_t* rec = static_cast<const uint8_t*>(RefGetItem(palref));
  uint8_t rgb[768];
  // The record is checked and copied out before any pixel changes, so a bad palette leaves the
  // picture as it was.
  if (!rec || !grio_palette_from_record(rec, RefItemSize(palref), rgb)) {
    DbgWarning("Palette %d:%d does not fit its item\n", int(REFID(palref)), int(REFINDEX(palref)));
    return false;
  }
  return clut_items(id, rgb);
}

// The frame's palette field is an offset from the start of the whole resource, with 0 meaning
// none.
bool grio_compound_palette(Id id, uint8_t* rgb) {
  GrioFrame f;
  const Ref first = MKREF(id, 0);
  if (!ResIsCompound(id) || !grio_get_frame(first, &f) || f.palette == 0) return false;
  // The record lies inside item 0, after its header.
  const uint8_t* body = static_cast<const uint8_t*>(ResPtr(id));
  const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(first));
  // If item 0 starts at 64 and has 1000 bytes, end is 1064, and a palette offset of 900 leaves 164
  // bytes, room for 53 entries.
  const size_t from = size_t(item - body), end = from + RefItemSize(first);
  return f.palette >= from + GRIO_FRAME_HEADER && f.palette < end &&
         grio_palette_from_record(body + f.palette, end - f.palette, rgb);
}

bool grio_preload_and_clut_compound_image_res(Id id) {
  if (!lock_compound(id)) return false;
  uint8_t rgb[768];
  if (!grio_compound_palette(id, rgb)) {
    DbgWarning("Picture %d has no palette record that fits item 0\n", int(id));
    return false;
  }
  return clut_items(id, rgb);
}

// Writes the header alone, without pixels, and answers false on a short write.
bool grio_write_bitmap_header_FILE(const grs_bitmap* bm, FILE* f) {
  uint8_t h[GR_STORED_BITMAP_HEADER];
  gr_write_bitmap_header(bm, h);
  return fwrite(h, 1, sizeof h, f) == sizeof h;
}
