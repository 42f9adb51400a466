// Unscaled bitmaps onto 16-bit canvases.  Pixels are two bytes, low byte
// first, as in the display's memory.
#include <cstring>

#include "blit.h"
#include "qzbytes.h"

namespace {

// Draws flat16, flat8 and mono bitmaps onto the current 16-bit canvas, row by row. canvas16_at
// finds the first pixel from a row length in bytes and two bytes per pixel: with a row of 1280,
// (3, 2) lies 2566 bytes in. Nothing is clipped, so the whole bitmap must fit on the canvas. Flat8
// and mono sources get their colours from 16-bit palettes and draw nothing when there is none.
inline uint8_t *canvas16_at(short x, short y) {
  grs_bitmap &c = grd_canvas->bm;
  return c.bits + static_cast<ptrdiff_t>(y) * c.row + 2 * x;
}


}  // namespace

int flat16_flat16_ubitmap(grs_bitmap *bm, short x, short y) {
  if (bm->w <= 0 || bm->h <= 0) return 0;
  const bool trans = bm->flags & BMF_TRANS;
  uint8_t *d = canvas16_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
    if (!trans) {
      // memcpy needs the source row and the canvas row not to overlap.
      memcpy(d, s, 2 * static_cast<size_t>(bm->w));
      continue;
    }
    // Bit 15 marks a pixel to draw: 0x8001 is written, bit included, while 0x7FFF is skipped.
    for (int i = 0; i < bm->w; i++)
      if (GetLE16(s + 2 * i) & 0x8000) PutLE16(d + 2 * i, GetLE16(s + 2 * i));
  }
  return 0;
}

// Writes 2n bytes. A colour of 0x1234 is split into 0x34 from the bottom table and 0x12 from the
// top one.
void flat16_flat8_fast_blit(const uint8_t *src, uint8_t *dst, int n) {
  for (int i = 0; i < n; i++) {
    dst[2 * i] = grd_bot_pal16[src[i]];
    dst[2 * i + 1] = grd_top_pal16[src[i]];
  }
}

int flat16_flat8_ubitmap(grs_bitmap *bm, short x, short y) {
  if (bm->w <= 0 || bm->h <= 0) return 0;
  // For a flat8 source, align is an index into the palette list; a missing list or an empty entry
  // falls back to grd_pal16.
  const uint16_t *pal = grd_pal16_list ? grd_pal16_list[bm->align] : nullptr;
  if (!pal) pal = grd_pal16;
  if (!pal) return 0;
  const bool trans = bm->flags & BMF_TRANS;
  // The fast path cannot skip pixels, so it is for opaque bitmaps only. Both paths agree only if
  // the split tables hold the bytes of the palette that align 255 selects.
  const bool fast = !trans && bm->w > 10 && bm->align == 255 && grd_bot_pal16 && grd_top_pal16;
  uint8_t *d = canvas16_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
    if (fast) {
      flat16_flat8_fast_blit(s, d, bm->w);
      continue;
    }
    for (int i = 0; i < bm->w; i++)
      if (!trans || s[i]) PutLE16(d + 2 * i, pal[s[i]]);
  }
  return 0;
}

int flat16_mono_ubitmap(grs_bitmap *bm, short x, short y) {
  if (bm->w <= 0 || bm->h <= 0 || !grd_pal16) return 0;
  const bool trans = bm->flags & BMF_TRANS;
  const uint16_t fc = grd_pal16[grd_canvas->gc.fcolor & 255];
  const uint16_t bc = grd_pal16[grd_canvas->gc.bcolor & 255];
  uint8_t *d = canvas16_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
    for (int i = 0; i < bm->w; i++) {
      // align is the bit offset of the first pixel in each row: with align 5, pixel 4 is bit 9,
      // found in byte 1 with bitmask[1].
      const int bit = bm->align + i;
      if (s[bit >> 3] & bitmask[bit & 7])
        PutLE16(d + 2 * i, fc);
      else if (!trans)
        PutLE16(d + 2 * i, bc);
    }
  }
  return 0;
}

// n counts pixels, not bytes; zero or less writes nothing.
void gr_memset16(void *dst, uint16_t value, int n) {
  uint8_t *d = static_cast<uint8_t *>(dst);
  for (int i = 0; i < n; i++) PutLE16(d + 2 * i, value);
}
