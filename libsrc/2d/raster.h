// Rasterisers: the pixel coverage of a convex polygon, sheared and
// transposed for the perspective shells, and the scaled-bitmap routines
// the sun is drawn and measured with.
//
// A raster is a block of 32-bit words: top, end, then x0, x1 per line
// (the line covers x0 .. x1 - 1).  A chunk is one 32 KB block of 8192
// words; its links are word offsets into the chunk (0 is no link), so the
// capacities are those of the 32-bit layout:
//   word 0            offset of the chunk header
//   1 .. C            head of each chunk line's run list
//   C + 1 .. 2C       tails, used while transposing
//   2C + 1 .. 2C + 3  header: c_min, c_end, 0
//   2C + 4 ..         runs of three words: start, end, next
#pragma once

#include <cstddef>
#include <cstdint>

#include "2d.h"

inline constexpr uint32_t GRD_CHUNK_BYTES = 0x8000;
inline constexpr int32_t GRD_CHUNK_WORDS = GRD_CHUNK_BYTES / 4;

// Bytes of the raster of lines top .. end - 1.
inline size_t gr_raster_size(int top, int end) {
  return static_cast<size_t>(end - top) * 8 + 8;
}

// Coverage of a convex polygon listed clockwise.  block NULL: a new block
// from the temporary stack, NULL when the polygon has no height or the
// stack has no room.  A given block must hold block_size bytes; NULL and
// nothing written when the raster would not fit.
int32_t *gr_rasterize(grs_poly_vertex **vpl, int n, int32_t *block = nullptr,
                      size_t block_size = 0);
// Moves every line's span by floor(slope * line).
void gr_skew_raster(int32_t *raster, fix slope);
// Transposes the next lines of *raster into a chunk from the temporary
// stack and moves *raster on (NULL once every line is done); NULL when
// the stack has no room or not even one line fits.
int32_t *gr_flip_raster(int32_t **raster);
// Fills the polygon in colour in the current canvas.
void raster_poly(uint8_t colour, int n, grs_poly_vertex **vpl);

// Chunk access.
inline const int32_t *gr_chunk_header(const int32_t *chunk) { return chunk + chunk[0]; }
inline int32_t gr_chunk_min(const int32_t *chunk) { return gr_chunk_header(chunk)[0]; }
inline int32_t gr_chunk_end(const int32_t *chunk) { return gr_chunk_header(chunk)[1]; }
// Offset of the first run of chunk line c (c_min <= c < c_end), 0 for none.
inline int32_t gr_chunk_head(const int32_t *chunk, int32_t c) {
  return chunk[1 + c - gr_chunk_min(chunk)];
}
// A run: run[0] start, run[1] end, run[2] offset of the next run or 0.
inline const int32_t *gr_chunk_run(const int32_t *chunk, int32_t off) { return chunk + off; }

// The sun: what fraction of bm's non-zero texels the canvas still shows
// with the same colour when bm is scaled to (x, y, w, h); 0 when the
// rectangle is off the clip rectangle.
fix gr_scale_check_occlusion(grs_bitmap *bm, short x, short y, short w, short h);
// Draws bm scaled to the rectangle behind the canvas's translucent
// colours; answers the clip code (0x10: nothing drawn).
int gr_inv_tluc8_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h);
fix gri_scale_check_occlusion(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
void gri_inv_tluc8_scale_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
// Their loops (texture-map shell protocol).
int gri_scale_check_occlusion_loop(grs_map_state *ms);
int gri_inv_tluc8_scale_umap_loop(grs_map_state *ms);
