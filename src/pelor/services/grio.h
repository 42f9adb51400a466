// Bitmaps and pictures from resources, colour tables from palettes, and
// full-screen pictures drawn in 4 KB blocks.
//
// Stored headers are read into our own records, never used in place. A
// bitmap resource is a 16-byte header (the 32-bit program's grs_bitmap:
// u32 pixel pointer, ignored; type, align; u16 flags; s16 width, height;
// u16 row; wlog, hlog) and the pixels. An item of a compound picture is a
// 28-byte frame header (those 16 bytes; the anchor x, y as two s16; four
// zero bytes; the u32 offset of a palette record from the start of the
// resource, 0 for none) and the pixels. A palette record is u16 first,
// u16 count, count RGB triples. A block picture is a plain resource: a
// frame header, then height rows of width pixels, drawn at its anchor.
// A palette resource is 768 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "2d.h"
#include "res.h"

constexpr size_t GRIO_BITMAP_HEADER = GR_STORED_BITMAP_HEADER;
constexpr size_t GRIO_FRAME_HEADER = 28;
constexpr long GRIO_BLOCK = 4096;

struct GrioFrame {
  grs_bitmap bm;     // over the item's pixels
  short x, y;        // anchor
  uint32_t palette;  // palette record's offset in the resource, 0 none
};

// The 16 header bytes at p into bm with its pixels at bits; false when p
// holds no 8-bit bitmap whose pixels fit in room bytes.
bool grio_read_bitmap_header(const uint8_t* p, grs_bitmap* bm, uint8_t* bits, size_t room);
// A picture item of size bytes.
bool grio_read_frame(uint8_t* item, size_t size, GrioFrame* out);
// Item ref of a compound picture, loaded (unlocked) as RefGetItem has it;
// false with a warning naming it when it is missing or cut short.
bool grio_get_frame(Ref ref, GrioFrame* out);

// bm over a bitmap resource's bytes: its pixels start 16 bytes in.
bool grio_hew_bitmap(grs_bitmap* bm, uint8_t* data, size_t size);
// Locks bitmap resource id and hews it; false (nothing left locked) with a
// warning naming it when it is missing or cut short.
bool grio_get_bitmap(Id id, grs_bitmap* bm);

// Entry i := the inverse palette's colour for the 5:5:5 reduction of
// palette colour i, when there is an inverse palette; with skip0 entry 0
// := 0 and stays so.
void grio_make_clut(const uint8_t* rgb, uint8_t* table, bool skip0);
// The same from palette resource id, only when it is exactly 768 bytes.
bool grio_make_clut_res(Id id, uint8_t* table, bool skip0);
// Translates n bytes in place.
void grio_clut(const uint8_t* table, uint8_t* bytes, size_t n);
// Locks bitmap resource id and translates its pixels in place (the lock
// stays with the caller); false as grio_get_bitmap.
bool grio_clut_load(const uint8_t* table, Id id, grs_bitmap* bm);

// The current palette (black without one) with the palette record at rec
// laid over it, into rgb; false when the record does not fit its room
// bytes or the 256 entries.
bool grio_palette_from_record(const uint8_t* rec, size_t room, uint8_t* rgb);

// A block picture on the current canvas; the second through a colour table
// made from palette resource palette.
void grio_draw_background(Id id);
void grio_draw_clut_background(Id image, Id palette, bool skip0);
// The block routine of the two: block 0 is the frame header, the rest are
// rows of the picture. Answers the next block's size.
long block_draw_callback(void* block, long count, long block_number);

// Lock compound picture id (the lock stays, whatever the answer) and
// translate every item's pixels to the current palette: through a table
// from the given palette (entry 0 kept); from the palette record item
// palref laid over the current palette; from the palette record of item 0
// laid over the current palette. False with a warning naming the resource
// when it is missing, an item is cut short or the record does not fit
// (first + count beyond 256, or beyond its item).
bool grio_preload_and_clut_compound_image_res_pal(Id id, const uint8_t* rgb);
bool grio_preload_and_clut_compound_image_res_palref(Id id, Ref palref);
bool grio_preload_and_clut_compound_image_res(Id id);
// The palette record of compound picture id's item 0 laid over the current
// palette into rgb (768 bytes); false when the resource or its record is
// missing or does not fit.
bool grio_compound_palette(Id id, uint8_t* rgb);

// The 16-byte header, the pixel pointer written as 0.
bool grio_write_bitmap_header_FILE(const grs_bitmap* bm, FILE* f);
