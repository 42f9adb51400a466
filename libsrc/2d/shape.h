// Shapes: rectangles, boxes, circles, disks, ellipses, ovals and rings, in
// the current canvas's fcolor through the line vector (the fill type
// applies).  Rectangles are (left, top, right, bottom), right and bottom
// exclusive.  Circle, disk and ring radii are in units of a 320-pixel-wide
// screen and corrected for the display's pixel aspect.
#pragma once

#include "2d.h"

int gr_clip_rect(short *left, short *top, short *right, short *bot);

int gen_urect(short left, short top, short right, short bot);
int gen_rect(short left, short top, short right, short bot);
int gen_ubox(short left, short top, short right, short bot);
int gen_box(short left, short top, short right, short bot);

int gen_int_ucircle(short x, short y, short r);
int gen_int_circle(short x, short y, short r);
int gen_fix_ucircle(fix x, fix y, fix r);
int gen_fix_circle(fix x, fix y, fix r);
int gen_int_udisk(short x, short y, short r);
int gen_int_disk(short x, short y, short r);
int gen_fix_udisk(fix x, fix y, fix r);
int gen_fix_disk(fix x, fix y, fix r);
int gen_int_urod(short x, short y, short r);
int gen_int_rod(short x, short y, short r);
int gen_fix_urod(fix x, fix y, fix r);
int gen_fix_rod(fix x, fix y, fix r);

// Outline and filled ellipse with radii in pixels: 0, or 16 without a raster.
int gen_fix_elipse(fix x, fix y, fix rx, fix ry);
int gen_fix_oval(fix x, fix y, fix rx, fix ry);
int gen_int_ring(short x, short y, short r1, short r2);
int gen_fix_ring(fix x, fix y, fix r1, fix r2);

// Ellipse raster, one block from the temporary stack (the caller gives it
// back with TempFree): first row, end row (exclusive), then per row its
// leftmost and rightmost column, both inclusive.  A pixel belongs to the
// ellipse when its centre (k + 0.5) lies strictly inside.  NULL when a
// radius is below 1.0, no pixel is covered, or the stack has no room.
struct grs_elipse_raster {
  int32_t first, end;
  // The end - first row records follow in the same block.
  int32_t *spans() { return reinterpret_cast<int32_t *>(this + 1); }
  const int32_t *spans() const { return reinterpret_cast<const int32_t *>(this + 1); }
  int32_t left(int row) const { return spans()[2 * (row - first)]; }
  int32_t right(int row) const { return spans()[2 * (row - first) + 1]; }
};
static_assert(sizeof(grs_elipse_raster) == 8);
grs_elipse_raster *gr_rasterize_fix_elipse(fix x, fix y, fix rx, fix ry);

// Circle radius r (320-wide units) as horizontal and vertical radii in pixels.
void gri_circle_radii(fix r, fix *rx, fix *ry);

constexpr void gri_put_shape_slots(grs_canvas_table &t) {
  t.urect = gen_urect;  // 15
  t.rect = gen_rect;
  t.ubox = gen_ubox;
  t.box = gen_box;  // 18
  t.int_ucircle = gen_int_ucircle;  // 130
  t.int_circle = gen_int_circle;
  t.fix_ucircle = gen_fix_ucircle;
  t.fix_circle = gen_fix_circle;
  t.int_udisk = gen_int_udisk;
  t.int_disk = gen_int_disk;
  t.fix_udisk = gen_fix_udisk;
  t.fix_disk = gen_fix_disk;
  t.int_urod = gen_int_urod;
  t.int_rod = gen_int_rod;
  t.fix_urod = gen_fix_urod;
  t.fix_rod = gen_fix_rod;  // 141
}
