// Single pixels and clearing of the current canvas.
#include "pixel.h"

#include <cstring>

// Makes no bounds check, so callers must clip first or pass coordinates already inside the canvas.
// Rows are bm.row bytes apart: with row 640, pixel (3, 2) is at byte 2 * 640 + 3 = 1283.
static inline uint8_t *pixel_at(short x, short y) {
  grs_bitmap &bm = grd_canvas->bm;
  return bm.bits + static_cast<ptrdiff_t>(y) * bm.row + x;
}

int flat8_set_upixel(int color, short x, short y) {
  *pixel_at(x, y) = static_cast<uint8_t>(color);
  return 0;
}

int flat8_clut_set_upixel(int color, short x, short y) {
  // With no clut the colour is stored unmapped.
  const uint8_t *clut = gr_fill_clut(grd_canvas);
  *pixel_at(x, y) = clut ? clut[color & 255] : static_cast<uint8_t>(color);
  return 0;
}

int flat8_xor_set_upixel(int color, short x, short y) {
  *pixel_at(x, y) ^= static_cast<uint8_t>(color);
  return 0;
}

int flat8_blend_set_upixel(int color, short x, short y) {
  uint8_t *p = pixel_at(x, y);
  // The new colour picks the table and the pixel already there indexes it; a colour without a
  // table overwrites the pixel.
  const uint8_t *table = grd_tluc8_list ? grd_tluc8_list[color & 255] : nullptr;
  *p = table ? table[*p] : static_cast<uint8_t>(color);
  return 0;
}

int flat8_solid_set_upixel(int, short x, short y) {
  *pixel_at(x, y) = static_cast<uint8_t>(grd_canvas->gc.fill_parm & 255);
  return 0;
}

int gen_set_pixel(int color, short x, short y) {
  // 16 reports a clipped pixel, 0 a drawn one; the table routine's own result is dropped.
  if (!gri_pixel_inside(x, y)) return 16;
  grd_canvas_table->set_upixel(color, x, y);
  return 0;
}

int gen_set_pixel_interrupt(int color, short x, short y) {
  if (!gri_pixel_inside(x, y)) return 16;
  grd_canvas_table->set_upixel_interrupt(color, x, y);
  return 0;
}

int gen_fill_pixel(int color, short x, short y) {
  if (!gri_pixel_inside(x, y)) return 16;
  grd_function_table->col[0].set_upixel(color, x, y);
  return 0;
}

int flat8_get_upixel(short x, short y) { return *pixel_at(x, y); }

int flat8_get_pixel(short x, short y) {
  // -1 cannot be mistaken for a pixel, which is 0 to 255.
  if (!gri_pixel_inside(x, y)) return -1;
  return *pixel_at(x, y);
}

int flat8_set_upixel24(int32_t rgb, short x, short y) {
  if (!grd_ipal) return 0;  // no inverse map yet: nothing to look the colour up in
  const uint32_t c = static_cast<uint32_t>(rgb);
  // Red is the low byte. Each channel keeps its top five bits, so the index stays below 32768:
  // 0x0080FF gives r 31, g 16, b 0 and index 31 + 512 = 543.
  const uint32_t r = (c & 255) >> 3, g = ((c >> 8) & 255) >> 3, b = ((c >> 16) & 255) >> 3;
  *pixel_at(x, y) = grd_ipal[r | g << 5 | b << 10];
  return 0;
}

int flat8_set_pixel24(int32_t rgb, short x, short y) {
  if (!gri_pixel_inside(x, y)) return 16;
  flat8_set_upixel24(rgb, x, y);
  return 0;
}

int flat8_get_upixel24(short x, short y) {
  if (!grd_pal) return 0;
  // Palette entries are three bytes, red first, repacked with red lowest as flat8_set_upixel24
  // takes them.
  const uint8_t *p = grd_pal + 3 * *pixel_at(x, y);
  return p[0] | p[1] << 8 | p[2] << 16;
}

int flat8_get_pixel24(short x, short y) {
  if (!gri_pixel_inside(x, y)) return 16;
  return flat8_get_upixel24(x, y);
}

int temp_upoint(short x, short y) {
  return grd_function_table->col[0].set_upixel(grd_canvas->gc.fcolor, x, y);
}

int temp_point(short x, short y) { return gen_fill_pixel(grd_canvas->gc.fcolor, x, y); }

void flat8_clear(int color) {
  grs_bitmap &bm = grd_canvas->bm;
  // A negative width would turn into a huge size_t in memset.
  if (bm.w <= 0) return;
  // Cleared row by row, so bytes between w and row stay untouched.
  for (int j = 0; j < bm.h; j++)
    memset(bm.bits + static_cast<ptrdiff_t>(j) * bm.row, color & 255, static_cast<size_t>(bm.w));
}

void gen_clear(int color) {
  grs_context &gc = grd_canvas->gc;
  // urect takes no colour argument, so the colour goes through fcolor and the caller's value is
  // put back afterwards.
  const int32_t old = gc.fcolor;
  gc.fcolor = color;
  grd_canvas_table->urect(0, 0, grd_canvas->bm.w, grd_canvas->bm.h);
  gc.fcolor = old;
}
