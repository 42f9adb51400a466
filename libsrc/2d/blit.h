// Unscaled bitmaps onto the current canvas and back, clipped and unclipped,
// 8-bit and 16-bit canvases.
#pragma once

#include "2d.h"

// Declares the blits between bitmaps and the current canvas and fills the dispatch tables that
// select among them. In a canvas table the source type picks a pair of entries, the even one
// unclipped and the odd one clipped; in a function table the fill type picks the row and the
// source type the column. The setters assign only the entries they name, so whatever a table held
// before stays in the rest. The setters for aligned canvases and for plain 8-bit canvases write
// some of the same entries, so their order matters.
extern const uint8_t bitmask[8];

// Unclipped (the bitmap's top-left corner at x, y).
int flat8_flat8_ubitmap(grs_bitmap *bm, short x, short y);
// The aligned setter puts this in the slot that otherwise holds flat8_flat8_ubitmap, so the two
// must keep the same signature.
int flat8_flat8_ubitmap_aligned(grs_bitmap *bm, short x, short y);
int flat8_flat8_xor_ubitmap(grs_bitmap *bm, short x, short y);
int gri_flat8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
// Takes no colour table, so the fill rows wrap it where an entry has to accept one.
int gri_flat8_fill_clut_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_tluc8_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_mono_ubitmap(grs_bitmap *bm, short x, short y);
int gen_flat24_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_hflip_flat8_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_clut_hflip_flat8_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
int temp_flat8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
int temp_tluc8_ubitmap(grs_bitmap *bm, short x, short y);
int temp_rsd8_ubitmap(grs_bitmap *bm, short x, short y);
int temp_rsd8_bitmap(grs_bitmap *bm, short x, short y);

// Canvas pixels into a bitmap.
int flat8_get_flat8_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_get_flat8_ubitmap_aligned(grs_bitmap *bm, short x, short y);
void gr_gen_get_bitmap(grs_bitmap *bm, short x, short y);
void gr_hflip_in_place(grs_bitmap *bm);

// Through a clip mask (NULL: the clip rectangle).
int gri_flat8_mask_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask);
int gri_flat8_mask_bitmap_aligned(grs_bitmap *bm, short x, short y, grs_stencil *mask);
int gri_flat8_mask_fill_clut_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask);
int temp_flat8_mask_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask);

// Clipped; each answers the clip code.
int gen_flat8_bitmap(grs_bitmap *bm, short x, short y);
int gen_flat16_bitmap(grs_bitmap *bm, short x, short y);
int gen_flat8_clut_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
int gen_tluc8_bitmap(grs_bitmap *bm, short x, short y);
int gen_get_flat8_bitmap(grs_bitmap *bm, short x, short y);
int gen_mono_bitmap(grs_bitmap *bm, short x, short y);
int gen_flat24_bitmap(grs_bitmap *bm, short x, short y);
int gen_hflip_flat8_bitmap(grs_bitmap *bm, short x, short y);
int gen_clut_hflip_flat8_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut);
// Narrow the header in place to the visible part; the caller restores it.
int gr_clip_mono_bitmap(grs_bitmap *bm, short *x, short *y);
int gr_clip_flat24_bitmap(grs_bitmap *bm, short *x, short *y);

// 16-bit canvases.
int flat16_flat16_ubitmap(grs_bitmap *bm, short x, short y);
int flat16_flat8_ubitmap(grs_bitmap *bm, short x, short y);
void flat16_flat8_fast_blit(const uint8_t *src, uint8_t *dst, int n);
int flat16_mono_ubitmap(grs_bitmap *bm, short x, short y);
void gr_memset16(void *dst, uint16_t value, int n);

// Slot 142 + 2 × the source type (+1: clipped) of the current canvas
// table; the flat16 type's pair lies in 158 and 159.  Types without a pair
// draw nothing (16 when clipped).
int gri_bitmap_slot(grs_bitmap *bm, short x, short y, bool clipped);

// A null colour table draws the source colours unchanged.
inline uint8_t gri_clut_of(const uint8_t *clut, uint8_t s) { return clut ? clut[s] : s; }

// Twice the source type indexes the pair, and adding 1 reaches the clipped half. The unclipped
// flat8 entry of the bitmap group is not assigned here and keeps what the table already holds.
constexpr void gri_put_flat8_blit_slots(grs_canvas_table &t) {
  t.bitmap[2 * BMT_DEVICE] = flat8_flat8_ubitmap;  // 142
  t.bitmap[2 * BMT_DEVICE + 1] = gen_flat8_bitmap;
  t.bitmap[2 * BMT_MONO] = flat8_mono_ubitmap;
  t.bitmap[2 * BMT_MONO + 1] = gen_mono_bitmap;
  // Shares its clipper with the device source in slot 143.
  t.bitmap[2 * BMT_FLAT8 + 1] = gen_flat8_bitmap;
  t.bitmap[2 * BMT_FLAT24] = gen_flat24_ubitmap;
  t.bitmap[2 * BMT_FLAT24 + 1] = gen_flat24_bitmap;
  t.bitmap[2 * BMT_RSD8] = temp_rsd8_ubitmap;
  t.bitmap[2 * BMT_RSD8 + 1] = temp_rsd8_bitmap;
  t.bitmap[2 * BMT_TLUC8] = temp_tluc8_ubitmap;
  // Type 5 lands here: 142 + 2 × 5 + 1 = 153.
  t.bitmap[2 * BMT_TLUC8 + 1] = gen_tluc8_bitmap;  // 153
  t.clut_bitmap[2 * BMT_FLAT8] = temp_flat8_clut_ubitmap;  // 158
  t.clut_bitmap[2 * BMT_FLAT8 + 1] = gen_flat8_clut_bitmap;
  // Of the mask pair only the odd, clipped entry is assigned.
  t.mask_bitmap[2 * BMT_FLAT8 + 1] = temp_flat8_mask_bitmap;  // 199
  t.get_bitmap[2 * BMT_FLAT8] = flat8_get_flat8_ubitmap;  // 210
  t.get_bitmap[2 * BMT_FLAT8 + 1] = gen_get_flat8_bitmap;
  t.hflip_bitmap[2 * BMT_FLAT8] = flat8_hflip_flat8_ubitmap;  // 222
  t.hflip_bitmap[2 * BMT_FLAT8 + 1] = gen_hflip_flat8_bitmap;
  t.clut_hflip_bitmap[2 * BMT_FLAT8] = flat8_clut_hflip_flat8_ubitmap;  // 234
  t.clut_hflip_bitmap[2 * BMT_FLAT8 + 1] = gen_clut_hflip_flat8_bitmap;
}

// Must run after gri_put_flat8_blit_slots on the same table: both write these two entries, and the
// later call wins.
constexpr void gri_put_flat8_aligned_blit_slots(grs_canvas_table &t) {
  t.bitmap[2 * BMT_DEVICE] = flat8_flat8_ubitmap_aligned;
  t.get_bitmap[2 * BMT_FLAT8] = flat8_get_flat8_ubitmap_aligned;
}

// Mono and flat8 sources use the same clipped functions as on 8-bit canvases; only their unclipped
// halves differ.
constexpr void gri_put_flat16_blit_slots(grs_canvas_table &t) {
  t.bitmap[2 * BMT_DEVICE] = flat16_flat16_ubitmap;  // 142
  t.bitmap[2 * BMT_DEVICE + 1] = gen_flat16_bitmap;
  t.bitmap[2 * BMT_MONO] = flat16_mono_ubitmap;
  t.bitmap[2 * BMT_MONO + 1] = gen_mono_bitmap;
  t.bitmap[2 * BMT_FLAT8] = flat16_flat8_ubitmap;
  t.bitmap[2 * BMT_FLAT8 + 1] = gen_flat8_bitmap;
  // A flat16 source's pair, 142 + 2 × 8, falls on 158 and 159; flat8
  // sources asking for their clut pair there get the flat8 blits, whose
  // rows they match.
  t.clut_bitmap[2 * BMT_FLAT8] = [](grs_bitmap *bm, short x, short y, uint8_t *) {
    // The source type has to decide here, because a flat16 bitmap arrives through its plain pair
    // and a flat8 one through its clut pair. The colour table argument is ignored in both cases.
    return bm->type == BMT_FLAT16 ? flat16_flat16_ubitmap(bm, x, y) : flat16_flat8_ubitmap(bm, x, y);
  };
  t.clut_bitmap[2 * BMT_FLAT8 + 1] = [](grs_bitmap *bm, short x, short y, uint8_t *) {
    // The same split for the clipped slot, 159.
    return bm->type == BMT_FLAT16 ? gen_flat16_bitmap(bm, x, y) : gen_flat8_bitmap(bm, x, y);
  };
}

// Fills columns of four fill rows; a column or operation not assigned here stays as it was.
constexpr void gri_put_flat8_blit_ops(grs_function_table &t) {
  // Adapts the three-argument blit to the four-argument clut_ubitmap entry. The table the caller
  // passes is dropped, so it has no effect under FILL_CLUT.
  constexpr auto fill_clut5 = [](grs_bitmap *bm, short x, short y, uint8_t *) {
    return gri_flat8_fill_clut_ubitmap(bm, x, y);
  };
  grs_function_row &n = t.fill[FILL_NORM], &c = t.fill[FILL_CLUT], &x = t.fill[FILL_XOR],
                   &b = t.fill[FILL_BLEND];
  n.col[BMT_FLAT8].ubitmap = flat8_flat8_ubitmap_aligned;
  c.col[BMT_FLAT8].ubitmap = gri_flat8_fill_clut_ubitmap;
  // The xor row gets the unclipped flat8 blit and nothing else.
  x.col[BMT_FLAT8].ubitmap = flat8_flat8_xor_ubitmap;
  // A blend fill treats flat8 bitmaps as a normal fill does: its plain, masked and clut entries
  // are the same functions.
  b.col[BMT_FLAT8].ubitmap = flat8_flat8_ubitmap_aligned;
  // This is the one tluc8 entry set here; the other three rows keep theirs.
  n.col[BMT_TLUC8].ubitmap = flat8_tluc8_ubitmap;
  n.col[BMT_FLAT8].mask_bitmap = gri_flat8_mask_bitmap_aligned;
  c.col[BMT_FLAT8].mask_bitmap = gri_flat8_mask_fill_clut_bitmap;
  b.col[BMT_FLAT8].mask_bitmap = gri_flat8_mask_bitmap_aligned;
  n.col[BMT_FLAT8].clut_ubitmap = gri_flat8_clut_ubitmap;
  c.col[BMT_FLAT8].clut_ubitmap = fill_clut5;
  b.col[BMT_FLAT8].clut_ubitmap = gri_flat8_clut_ubitmap;
}
