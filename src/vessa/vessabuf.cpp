#include "vessabuf.h"

#include "2d.h"
#include "args.h"
#include "memall.h"

int32_t vessabuf_signature = 0;
uint8_t window_copy_enabled = 1;

namespace {
uint8_t vessabuf[VESSABUF_SIZE];
uint8_t* bump = vessabuf;
int live = 0;

bool in_block(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return b >= vessabuf && b < vessabuf + VESSABUF_SIZE;
}

void* from_memory_table(size_t size) {
  void* p = MemAlloc(size ? size : 1);
  if (!p) Args::error("Out of memory, amazingly enough!\n");
  return p;
}
}  // namespace

void* vessa_temp_buf() { return vessabuf; }

void* alloc_vessa_buf(size_t size) {
  // A block starting at the end would not lie in the block, so even an empty
  // request there goes to the memory table.
  const size_t left = size_t(vessabuf + VESSABUF_SIZE - bump);
  if (left == 0 || size > left) return from_memory_table(size);
  void* p = bump;
  bump += size;
  ++live;
  return p;
}

void free_vessa_buf(void* p) {
  if (!p) return;
  if (!in_block(p)) {
    MemFree(p);
    return;
  }
  // Resetting on the first free would hand live canvases' pixels out again.
  if (live > 0 && --live == 0) bump = vessabuf;
}

int vessa_buf_live() { return live; }

grs_canvas* vessa_alloc_canvas(int bitmap_type, short w, short h) {
  grs_canvas* c = static_cast<grs_canvas*>(from_memory_table(sizeof(grs_canvas)));
  uint8_t* bits = static_cast<uint8_t*>(alloc_vessa_buf(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0)));
  gr_init_canvas(c, bits, uint8_t(bitmap_type), w, h);
  vessabuf_signature = 1;
  return c;
}

void vessa_free_canvas(grs_canvas* c) {
  if (!c) return;
  uint8_t* bits = c->bm.bits;
  gr_close_canvas(c);
  free_vessa_buf(bits);
  MemFree(c);
}
