// The 16-byte bitmap header of the model resources as stored: a pixel
// pointer (not read), type, align, flags, width, height, row bytes and the
// two log2 sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "2d.h"
#include "grs.h"
#include "qzbytes.h"

constexpr size_t BITMAP_HEADER_BYTES = 16;

// The header at p with its pixels at bits.
inline grs_bitmap read_bitmap_header(const uint8_t* p, uint8_t* bits) {
  grs_bitmap bm;
  gr_read_bitmap_header(p, &bm, bits);
  return bm;
}

// The bytes a drawing of the bitmap may read from its first pixel; 0 for
// a bitmap with no pixels.
inline size_t bitmap_extent(const grs_bitmap& bm) {
  if (bm.w <= 0 || bm.h <= 0) return 0;
  const size_t row = bm.row > bm.w ? bm.row : static_cast<size_t>(bm.w);
  return row * static_cast<size_t>(bm.h);
}
