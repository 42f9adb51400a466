// Bitmap headers as files store them, read and written field by field.
#include "2d.h"
#include "qzbytes.h"

// Converts between a bitmap header and its 16-byte little-endian record at fixed offsets, so
// struct layout and pointer size do not matter; the pixel pointer is not stored but supplied by
// the reader's caller.
void gr_read_bitmap_header(const uint8_t *p, grs_bitmap *bm, uint8_t *bits) {
  grs_bitmap h{};
  h.bits = bits;
  h.type = p[4];
  h.align = p[5];
  h.flags = GetLE16(p + 6);
  h.w = GetLE16s(p + 8);
  h.h = GetLE16s(p + 10);
  h.row = GetLE16(p + 12);
  h.wlog = p[14];
  h.hlog = p[15];
  *bm = h;
}

void gr_write_bitmap_header(const grs_bitmap *bm, uint8_t *p) {
  PutLE32(p, 0);
  p[4] = bm->type;
  p[5] = bm->align;
  // The watch flag describes this header in memory, so it is left out.
  PutLE16(p + 6, static_cast<uint16_t>(bm->flags & ~BMF_DEV_MON));
  PutLE16(p + 8, static_cast<uint16_t>(bm->w));
  PutLE16(p + 10, static_cast<uint16_t>(bm->h));
  PutLE16(p + 12, bm->row);
  p[14] = bm->wlog;
  p[15] = bm->hlog;
}
