// Height maps: a colour bitmap with a height per texel, drawn on an affine
// grid as displaced rectangles or as quads between neighbouring texels.
#include "fix.h"
#include "poly.h"

namespace {

// Draws a colour bitmap as relief: each texel gets a point on a slanted grid, shifted along disp
// by its height. make_grid derives the steps and the visiting order from three corners and the
// quadrant; later texels are drawn over earlier ones, so that order decides what stays visible.
// One form draws a rectangle per texel, the others join neighbouring texels of two successive rows
// into quads. Colour 0 leaves a hole in all of them.
struct grid {
  int w, h;
  int c0, c1, cstep;  // columns c0, c0 + cstep, ... up to (not with) c1
  int r0, r1, rstep;
  fix x0, y0, dxc, dyc, dxr, dyr;

  // Unsigned arithmetic lets large coordinates wrap instead of overflowing a signed value.
  fix px(int c, int r) const {
    return static_cast<fix>(static_cast<uint32_t>(x0) + static_cast<uint32_t>(c) * static_cast<uint32_t>(dxc) +
                            static_cast<uint32_t>(r) * static_cast<uint32_t>(dxr));
  }
  fix py(int c, int r) const {
    return static_cast<fix>(static_cast<uint32_t>(y0) + static_cast<uint32_t>(c) * static_cast<uint32_t>(dyc) +
                            static_cast<uint32_t>(r) * static_cast<uint32_t>(dyr));
  }
};

grid make_grid(const fix *xs, const fix *ys, int quadrant, const grs_bitmap *col) {
  grid g{};
  g.w = col->w;
  g.h = col->h;
  // Quadrants 0 and 3 walk the columns from last to first, 0 and 1 the rows. Positions depend on c
  // and r alone, so only the order changes.
  const bool cols_down = quadrant == 0 || quadrant == 3, rows_down = quadrant == 0 || quadrant == 1;
  g.c0 = cols_down ? g.w - 1 : 0;
  g.c1 = cols_down ? -1 : g.w;
  g.cstep = cols_down ? -1 : 1;
  g.r0 = rows_down ? g.h - 1 : 0;
  g.r1 = rows_down ? -1 : g.h;
  g.rstep = rows_down ? -1 : 1;
  g.x0 = xs[0];
  g.y0 = ys[0];
  // A single column or row has no step.
  if (g.w > 1) {
    // Corner 0 to 1 spans the columns and 1 to 2 the rows. Five columns have four steps: a span of
    // 8.0 gives 2.0, which puts column 4 on corner 1.
    g.dxc = fix_sub_wrap(xs[1], xs[0]) / (g.w - 1);
    g.dyc = fix_sub_wrap(ys[1], ys[0]) / (g.w - 1);
  }
  if (g.h > 1) {
    g.dxr = fix_sub_wrap(xs[2], xs[1]) / (g.h - 1);
    g.dyr = fix_sub_wrap(ys[2], ys[1]) / (g.h - 1);
  }
  return g;
}

inline fix displaced(fix p, fix d, uint8_t k) {
  return static_cast<fix>(static_cast<uint32_t>(p) + static_cast<uint32_t>(d) * k);
}

struct vox_point {
  grs_poly_vertex v;
  uint8_t colour;
};

template <bool Rgb>
void vox_quads(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht) {
  if (!col || !ht || !col->bits || !ht->bits || !grd_canvas_table) return;
  // The width limit guards the fixed row buffers below.
  if (col->w <= 0 || col->h <= 0 || col->w > GRD_VOX_MAX_WIDTH) return;
  if (ht->w < col->w || ht->h < col->h) return;
  // The RGB form reads the heights with the colour bitmap's row length.
  const int hrow = Rgb ? col->row : ht->row;
  if (Rgb && hrow > ht->row) return;
  const grid g = make_grid(xs, ys, quadrant, col);
  vox_point rows[2][GRD_VOX_MAX_WIDTH];
  vox_point *prev = rows[0], *cur = rows[1];
  // When columns and rows run in opposite directions, the second and fourth corners are swapped so
  // that the quads keep one winding.
  const bool flip = g.cstep * g.rstep < 0;
  bool first = true;
  for (int r = g.r0; r != g.r1; r += g.rstep) {
    for (int c = g.c0; c != g.c1; c += g.cstep) {
      const uint8_t colour = col->bits[r * col->row + c];
      const uint8_t k = ht->bits[r * hrow + c];
      vox_point &p = cur[c];
      p.colour = colour;
      p.v = {displaced(g.px(c, r), disp[0], k), displaced(g.py(c, r), disp[1], k), 0, 0, 0, 0};
      if (Rgb && grd_pal) {
        // The palette's red, green and blue travel in u, v and w, as gri_rgbx_edge expects; 0x8000
        // adds half a unit.
        p.v.u = fix_from_int(grd_pal[3 * colour]) + 0x8000;
        p.v.v = fix_from_int(grd_pal[3 * colour + 1]) + 0x8000;
        p.v.w = fix_from_int(grd_pal[3 * colour + 2]) + 0x8000;
      }
    }
    if (!first) {
      for (int c = g.c0; c != g.c1; c += g.cstep) {
        const int c2 = c + g.cstep;
        // The last column visited has no neighbour to close a quad with.
        if (c2 < 0 || c2 >= g.w) continue;
        if (!prev[c].colour || !prev[c2].colour || !cur[c].colour || !cur[c2].colour) continue;
        // Runs from the previous row to the current one and back; the colour passed on is that of
        // the first corner.
        grs_poly_vertex *q[4] = {&prev[c].v, flip ? &prev[c2].v : &cur[c].v, &cur[c2].v,
                                 flip ? &cur[c].v : &prev[c2].v};
        if (Rgb)
          grd_canvas_table->ucpoly(prev[c].colour, 4, q);
        else
          grd_canvas_table->poly(prev[c].colour, 4, q);
      }
    }
    first = false;
    // Swapping the pointers keeps this row as the next one's neighbour without copying.
    vox_point *t = prev;
    prev = cur;
    cur = t;
  }
}

}  // namespace

void gen_vox_rect(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht,
                  int rw, int rh) {
  if (!col || !ht || !col->bits || !ht->bits || !grd_canvas_table || !grd_canvas) return;
  if (ht->w < col->w || ht->h < col->h) return;
  const grid g = make_grid(xs, ys, quadrant, col);
  for (int r = g.r0; r != g.r1; r += g.rstep)
    for (int c = g.c0; c != g.c1; c += g.cstep) {
      const uint8_t colour = col->bits[r * col->row + c];
      if (!colour) continue;
      const uint8_t k = ht->bits[r * ht->row + c];
      const int x = displaced(g.px(c, r), disp[0], k) >> 16;
      const int y = displaced(g.py(c, r), disp[1], k) >> 16;
      // The canvas's foreground colour is overwritten and afterwards holds that of the last texel
      // drawn.
      grd_canvas->gc.fcolor = colour;
      grd_canvas_table->rect(static_cast<short>(x), static_cast<short>(y),
                             static_cast<short>(x + rw), static_cast<short>(y + rh));
    }
}

void gen_vox_poly(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht) {
  vox_quads<false>(xs, ys, disp, quadrant, col, ht);
}

void gen_vox_cpoly(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht) {
  vox_quads<true>(xs, ys, disp, quadrant, col, ht);
}
