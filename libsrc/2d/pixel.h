// Single pixels and clearing.
#pragma once

#include "2d.h"

// Declares the pixel and clear routines and plugs them into the dispatch tables, so they can be
// reached through a slot instead of by name. The canvas tables take the routines for one canvas
// format, while the function table takes an unclipped pixel writer per fill mode. The helpers that
// fill the tables are constexpr, so a table can be built at compile time.
int flat8_set_upixel(int color, short x, short y);
int flat8_clut_set_upixel(int color, short x, short y);
int flat8_xor_set_upixel(int color, short x, short y);
int flat8_blend_set_upixel(int color, short x, short y);
int flat8_solid_set_upixel(int color, short x, short y);
int gen_set_pixel(int color, short x, short y);
int gen_set_pixel_interrupt(int color, short x, short y);
int gen_fill_pixel(int color, short x, short y);
int flat8_get_upixel(short x, short y);
int flat8_get_pixel(short x, short y);
int flat8_set_upixel24(int32_t rgb, short x, short y);
int flat8_set_pixel24(int32_t rgb, short x, short y);
int flat8_get_upixel24(short x, short y);
int flat8_get_pixel24(short x, short y);
int temp_upoint(short x, short y);
int temp_point(short x, short y);
void flat8_clear(int color);
void gen_clear(int color);

// Inside the integer clip rectangle of the current canvas.
inline bool gri_pixel_inside(short x, short y) {
  // Left and top are inside, right and bottom are not: with a clip from 0 to 320, x = 319 passes
  // and x = 320 fails. Needs a current canvas.
  const grs_clip &k = grd_canvas->gc.clip;
  return x >= k.ileft() && x < k.iright() && y >= k.itop() && y < k.ibot();
}

constexpr void gri_put_flat8_pixel_slots(grs_canvas_table &t) {
  t.set_upixel = flat8_set_upixel;  // 0
  t.set_pixel = gen_set_pixel;
  t.get_upixel = flat8_get_upixel;
  t.get_pixel = flat8_get_pixel;
  t.set_upixel24 = flat8_set_upixel24;
  t.set_pixel24 = flat8_set_pixel24;
  t.get_upixel24 = flat8_get_upixel24;
  t.get_pixel24 = flat8_get_pixel24;
  t.clear = flat8_clear;  // 8
  t.upoint = temp_upoint;
  t.point = temp_point;
  t.set_upixel_interrupt = flat8_set_upixel;
  t.set_pixel_interrupt = gen_set_pixel_interrupt;  // 12
}

constexpr void gri_put_flat16_pixel_slots(grs_canvas_table &t) {
  // Three slots are set; the others keep what the caller's table already holds.
  t.clear = gen_clear;
  t.upoint = temp_upoint;
  t.point = temp_point;
}

constexpr void gri_put_flat8_pixel_ops(grs_function_table &t) {
  // The fill mode picks the row; column 0 alone is written.
  t.fill[FILL_NORM].col[0].set_upixel = flat8_set_upixel;
  t.fill[FILL_CLUT].col[0].set_upixel = flat8_clut_set_upixel;
  t.fill[FILL_XOR].col[0].set_upixel = flat8_xor_set_upixel;
  t.fill[FILL_BLEND].col[0].set_upixel = flat8_blend_set_upixel;
  t.fill[FILL_SOLID].col[0].set_upixel = flat8_solid_set_upixel;
}
