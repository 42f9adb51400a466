// RSD8: run-length packed 8-bit bitmaps (type 4), drawn from the stream,
// unpacked or converted to a flat8 or tluc8 bitmap.
//
// Stream codes: 0 n c (run of n pixels of c); 1..127 (literal of that many
// bytes); 128 and a little-endian word w (0 end, up to 0x7FFF skip w,
// up to 0xBFFF literal of w - 0x8000, else run of w - 0xC000 of the next
// byte); 129..255 (skip n - 128).  The pixels run on across row ends.
#pragma once

#include <cstddef>

#include "2d.h"

// Decoding never passes w × h pixels of the bitmap nor len bytes of the
// stream: a bitmap's own length is its header's `len`.

extern uint8_t *grd_unpack_buf;

// Unpacks at most npix pixels (skips as 0); answers the pixels written.
int32_t gr_rsd8_unpack(const uint8_t *stream, uint8_t *dst, int32_t npix, size_t len);
// Draws into an area of h rows of w pixels, rows `row` bytes apart; skips
// leave the area as it was.
void gr_rsd8_blit(const uint8_t *stream, uint8_t *dst, int row, int w, int h, size_t len);
// Bytes of the stream up to and with its end code, or up to the code that
// completes npix pixels; 0 when a code runs past len bytes or no end comes.
size_t gr_rsd8_length(const uint8_t *stream, size_t len, int32_t npix);

// 0; 1 without an unpack buffer; 2 when rsd is not an RSD8 bitmap.
int gr_rsd8_convert(grs_bitmap *rsd, grs_bitmap *flat);

int gri_flat8_rsd8_ubitmap(grs_bitmap *bm, short x, short y);
int gri_flat8_rsd8_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask);
int gri_flat8_rsd8_bitmap_aligned(grs_bitmap *bm, short x, short y, grs_stencil *mask);
int gri_gen_rsd8_ubitmap(grs_bitmap *bm, short x, short y);
int gri_gen_rsd8_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask);

int unpack_rsd8_ubitmap(grs_bitmap *bm, short x, short y);
int unpack_rsd8_bitmap(grs_bitmap *bm, short x, short y);
int unpack_rsd8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
int unpack_rsd8_clut_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
int unpack_rsd8_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h);
int unpack_rsd8_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h);
int unpack_rsd8_clut_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h,
                                   uint8_t *clut);
int unpack_rsd8_clut_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h,
                                  uint8_t *clut);

constexpr void gri_put_flat8_rsd8_slots(grs_canvas_table &t) {
  t.clut_bitmap[2 * BMT_RSD8] = unpack_rsd8_clut_ubitmap;  // 162
  t.clut_bitmap[2 * BMT_RSD8 + 1] = unpack_rsd8_clut_bitmap;
}

constexpr void gri_put_flat8_rsd8_ops(grs_function_table &t) {
  for (int f = 0; f < FILL_TYPES; f++) {
    grs_function_column &c = t.fill[f].col[BMT_RSD8];
    c.ubitmap = f == FILL_NORM ? gri_flat8_rsd8_ubitmap : gri_gen_rsd8_ubitmap;
    c.mask_bitmap = f == FILL_NORM ? gri_flat8_rsd8_bitmap_aligned : gri_gen_rsd8_bitmap;
  }
}
