// What the cockpit kinds share in building their instruments: pixel blocks
// for dial backdrops and scratch bitmaps, and sub-canvases over a layout
// rectangle.
#pragma once

#include <cstdint>

#include "grs.h"
#include "imagecoord.h"

// width x height bytes from the 2D library's allocator; fatal (code 1)
// "Can't make dial backdrops...." when there are none.
uint8_t* _make_bitmap(int width, int height);
// A flat 8-bit bitmap over a new block of its size.
void make_flat_bitmap(grs_bitmap* bm, int width, int height);
// Gives a bitmap's block back to the 2D library's allocator; the bitmap is
// left empty.
void free_bitmap_pixels(grs_bitmap* bm);

// sub over the extent of parent.
void init_sub_canvas_extent(grs_canvas* sub, grs_canvas* parent, const ImageExtent& extent);
// The largest width and the largest height of the sizes.
ImageCoOrd largest_size(const ImageCoOrd* sizes, int count);
