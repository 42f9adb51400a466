/*
 * Takes pixel blocks from the 2D library's allocator and wraps them as flat bitmaps, which are
 * handed back through free_bitmap_pixels. It also lays sub-canvases over layout rectangles and
 * finds the size that covers a set of pictures.
 */
#include "cokbits.h"

#include <algorithm>

#include "2d.h"
#include "dbg.h"

uint8_t* _make_bitmap(int width, int height) {
  // Negative sizes count as zero, and the product is formed in size_t so that it does not overflow
  // int.
  void* p = gr_malloc(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
  if (!p) DbgError(1, "Can't make dial backdrops....");
  return static_cast<uint8_t*>(p);
}

void make_flat_bitmap(grs_bitmap* bm, int width, int height) {
  gr_init_bitmap(bm, _make_bitmap(width, height), BMT_FLAT8, 0, short(width), short(height));
}

void free_bitmap_pixels(grs_bitmap* bm) {
  // A bitmap emptied earlier has no bits, so a second call does nothing.
  if (!bm->bits) return;
  gr_release_bitmap(bm);
  gr_free(bm->bits);
  *bm = grs_bitmap{};
}

void init_sub_canvas_extent(grs_canvas* sub, grs_canvas* parent, const ImageExtent& e) {
  gr_init_sub_canvas(parent, sub, short(e.x), short(e.y), short(e.width), short(e.height));
}

ImageCoOrd largest_size(const ImageCoOrd* sizes, int count) {
  ImageCoOrd m(0, 0);
  for (int i = 0; i < count; i++) m = ImageCoOrd(std::max(m.x, sizes[i].x), std::max(m.y, sizes[i].y));
  return m;
}
