// Rectangles, boxes and the curved shapes built from ellipse rasters.
#include "shape.h"

#include <algorithm>

#include "fix.h"
#include "line.h"
#include "pixel.h"
#include "tmpalloc.h"

namespace {

// Turns rectangles, outlines, ellipses, circles and rings into runs of pixels in the current
// canvas's colour. Curved shapes share one path: circle and disk entries convert their radius to
// pixel radii, gr_rasterize_fix_elipse finds the first and last column of each row, and the
// drawing function walks those rows and then frees the raster. The curves do no clipping of their
// own and report 16 only when there was no raster. gen_rect clips first and hands the remainder to
// the canvas table.
constexpr int CLIP_ALL = 16;
constexpr fix ONE = 0x10000;

int fcolor() { return grd_canvas->gc.fcolor; }
intptr_t fparm() { return grd_canvas->gc.fill_parm; }

int hline(int x0, int y, int x1) {
  return gen_hline(static_cast<short>(x0), static_cast<short>(y), static_cast<short>(x1));
}

// The exact inside test: with pixel centres at k + 0.5,
// dx^2 ry^2 + dy^2 rx^2 < rx^2 ry^2, in raw fix units.
struct ellipse {
  // A positive radius in fix units is below 2^31, so its square is below 2^62 and the product of
  // two squares can need 124 bits.
  typedef unsigned __int128 u128;
  int64_t cx, cy;
  u128 rx2, ry2, rr;

  ellipse(fix x, fix y, fix rx, fix ry) : cx(x), cy(y) {
    rx2 = static_cast<u128>(static_cast<uint64_t>(rx) * static_cast<uint64_t>(rx));
    ry2 = static_cast<u128>(static_cast<uint64_t>(ry) * static_cast<uint64_t>(ry));
    rr = rx2 * ry2;
  }
  // Squares the magnitude as an unsigned number, so a negative distance needs no signed
  // multiplication that could overflow.
  static u128 square(int64_t d) {
    const uint64_t m = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
    return static_cast<u128>(m) * m;
  }
  // Example: for cx = 0x28000 (2.5), column 2 gives 0x20000 + 0x8000 - 0x28000 = 0, so that column
  // is exactly on the centre.
  bool inside(int64_t col, int64_t row) const {
    const int64_t dx = col * ONE + 0x8000 - cx, dy = row * ONE + 0x8000 - cy;
    return square(dx) * ry2 + square(dy) * rx2 < rr;
  }
};

// Radii in pixels from a radius in 320-wide units.
void radii(fix r, fix *rx, fix *ry) { gri_circle_radii(r, rx, ry); }

fix int_centre(short c) { return fix_sub_wrap(fix_from_int(c), 0x8000); }

}  // namespace

// ---------------------------------------------------------------------------
// Rectangles.

int gr_clip_rect(short *left, short *top, short *right, short *bot) {
  const grs_clip &k = grd_canvas->gc.clip;
  const short L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  // This test comes before any edge is changed, so a rejected rectangle keeps its coordinates.
  // Right and bottom are exclusive, hence merely touching the clip edge counts as outside.
  if (*right <= L || *left >= R || *bot <= T || *top >= B) return CLIP_ALL;
  // Bits name the edges that moved: 1 left, 2 top, 4 right, 8 bottom. With a clip from 0 to 320, a
  // rectangle from -5 to 330 becomes 0 to 320 with code 5.
  int code = 0;
  if (*left < L) {
    *left = L;
    code = 1;
  }
  if (*right > R) {
    *right = R;
    code |= 4;
  }
  if (*top < T) {
    *top = T;
    code |= 2;
  }
  if (*bot > B) {
    *bot = B;
    code |= 8;
  }
  return code;
}

int gen_urect(short left, short top, short right, short bot) {
  // The line vector takes its last column inclusive, while right is exclusive.
  const short last = static_cast<short>(right - 1);
  for (int y = top; y < bot; y++)
    grd_uline_fill_vector->hline(left, static_cast<short>(y), last, fcolor(), fparm());
  return 0;
}

int gen_rect(short left, short top, short right, short bot) {
  const int code = gr_clip_rect(&left, &top, &right, &bot);
  // Goes through the table instead of calling gen_urect, so a canvas with another urect installed
  // gets its own version.
  if (code != CLIP_ALL) grd_canvas_table->urect(left, top, right, bot);
  return code;
}

// Each outline pixel is drawn once, so the xor fill stays exact at corners.
int gen_ubox(short left, short top, short right, short bot) {
  const grs_line_vector *v = grd_uline_fill_vector;
  const int c = fcolor();
  const intptr_t p = fparm();
  auto s = [](int n) { return static_cast<short>(n); };
  // Each side leaves out the corner that the next side starts with. For (0, 0, 4, 3) the runs are
  // columns 0-2, rows 0-1, columns 1-3 and rows 1-2, which is 3 + 2 + 3 + 2 = 10 pixels.
  if (right - 2 >= left) v->hline(left, top, s(right - 2), c, p);
  if (bot - 2 >= top) v->vline(s(right - 1), top, s(bot - 2), c, p);
  if (right - 1 >= left + 1) v->hline(s(left + 1), s(bot - 1), s(right - 1), c, p);
  if (bot - 1 >= top + 1) v->vline(left, s(top + 1), s(bot - 1), c, p);
  return 0;
}

// Same four runs as gen_ubox, but through gen_hline and gen_vline. The result is the OR of what
// the sides return, not one code for the box as a whole.
int gen_box(short left, short top, short right, short bot) {
  auto s = [](int n) { return static_cast<short>(n); };
  int code = 0;
  if (right - 2 >= left) code |= gen_hline(left, top, s(right - 2));
  if (bot - 2 >= top) code |= gen_vline(s(right - 1), top, s(bot - 2));
  if (right - 1 >= left + 1) code |= gen_hline(s(left + 1), s(bot - 1), s(right - 1));
  if (bot - 1 >= top + 1) code |= gen_vline(left, s(top + 1), s(bot - 1));
  return code;
}

// ---------------------------------------------------------------------------
// Ellipse raster.

grs_elipse_raster *gr_rasterize_fix_elipse(fix x, fix y, fix rx, fix ry) {
  if (rx < ONE || ry < ONE) return nullptr;
  const ellipse e(x, y, rx, ry);
  // The column nearest the centre reaches furthest up and down.
  const int64_t mid = x >> 16;
  // The search starts a row beyond the radius at either end, so rounding down cannot skip a
  // covered row.
  const int64_t top = ((static_cast<int64_t>(y) - ry) >> 16) - 1;
  const int64_t bottom = ((static_cast<int64_t>(y) + ry) >> 16) + 1;
  int64_t first = top, last = bottom;
  while (first <= bottom && !e.inside(mid, first)) first++;
  // Past this point one row is known to be inside, which is what stops the upward search for last.
  if (first > bottom) return nullptr;
  while (!e.inside(mid, last)) last--;
  const int64_t rows = last - first + 1;
  // Each row takes two int32_t, so 8 bytes. The sum stays in 64 bits until it has been checked
  // against the stack size, as TempMalloc takes only 32.
  const int64_t bytes = static_cast<int64_t>(sizeof(grs_elipse_raster)) + 8 * rows;
  if (bytes > static_cast<int64_t>(TEMP_STACK_SIZE)) return nullptr;
  auto *r = static_cast<grs_elipse_raster *>(TempMalloc(static_cast<uint32_t>(bytes)));
  if (!r) return nullptr;
  r->first = static_cast<int32_t>(first);
  r->end = static_cast<int32_t>(last + 1);
  int32_t *span = r->spans();
  // Each row's ends move on from the previous row's.
  int64_t L = mid, R = mid;
  // The middle column is inside on every row from first to last, so the inward loops stop there at
  // the latest. With centre 2.5, 2.5 and both radii 2.5, L starts at 2 and goes 1, 0, 0, 0, 1 over
  // rows 0 to 4.
  for (int64_t row = first; row <= last; row++, span += 2) {
    if (e.inside(L, row))
      while (e.inside(L - 1, row)) L--;
    else
      while (!e.inside(L, row)) L++;
    if (e.inside(R, row))
      while (e.inside(R + 1, row)) R++;
    else
      while (!e.inside(R, row)) R--;
    span[0] = static_cast<int32_t>(L);
    span[1] = static_cast<int32_t>(R);
  }
  return r;
}

int gen_fix_oval(fix x, fix y, fix rx, fix ry) {
  grs_elipse_raster *r = gr_rasterize_fix_elipse(x, y, rx, ry);
  // A missing raster is the only failure reported; the results of the hline calls are dropped.
  if (!r) return CLIP_ALL;
  for (int row = r->first; row < r->end; row++) hline(r->left(row), row, r->right(row));
  TempFree(r);
  return 0;
}

int gen_fix_elipse(fix x, fix y, fix rx, fix ry) {
  grs_elipse_raster *r = gr_rasterize_fix_elipse(x, y, rx, ry);
  if (!r) return CLIP_ALL;
  const int first = r->first, last = r->end - 1;
  const int c = fcolor();
  // A row's left side runs to before the further-in of its neighbours'
  // left ends, its right side from after theirs; a side with no run is its
  // end pixel.  The right side never repeats a pixel of the left one.
  auto left_run_end = [&](int row) {
    // Reads the rows above and below, so it may be called only for rows strictly between first and
    // last.
    return std::max(r->left(row - 1), r->left(row + 1)) - 1;
  };
  hline(r->left(first), first, r->right(first));
  for (int row = first + 1; row < last; row++) {
    const int L = r->left(row), e = left_run_end(row);
    // In the radius 2.5 example, row 1 has left end 0 and a neighbour at 1, so its run is just
    // column 0; row 2 has neighbours at 0, e is -1, and the single end pixel is drawn.
    if (e >= L)
      hline(L, row, e);
    else
      gen_fill_pixel(c, static_cast<short>(L), static_cast<short>(row));
  }
  for (int row = first + 1; row < last; row++) {
    // done is the last column the left side painted in this row. Starting the right side after it
    // keeps an xor fill from undoing pixels where the sides meet.
    const int R = r->right(row), done = std::max(r->left(row), left_run_end(row));
    const int s = std::min(r->right(row - 1), r->right(row + 1)) + 1;
    if (s <= R) {
      if (std::max(s, done + 1) <= R) hline(std::max(s, done + 1), row, R);
    } else if (R > done) {
      gen_fill_pixel(c, static_cast<short>(R), static_cast<short>(row));
    }
  }
  // A raster of one row was already drawn in full as the first row.
  if (last > first) hline(r->left(last), last, r->right(last));
  TempFree(r);
  return 0;
}

// ---------------------------------------------------------------------------
// Circles, disks and rings.

void gri_circle_radii(fix r, fix *rx, fix *ry) {
  // Screen width over 320 in 16.16. At 640 pixels it is 2.0, so r = 10 gives rx = 20, and ry is
  // that divided by the aspect.
  const fix factor = static_cast<fix>((static_cast<uint32_t>(grd_cap->w) << 16) / 320);
  *rx = fix_mul(r, factor);
  *ry = fix_div(*rx, grd_cap->aspect);
}

int gen_fix_circle(fix x, fix y, fix r) {
  fix rx, ry;
  radii(r, &rx, &ry);
  return gen_fix_elipse(x, y, rx, ry);
}
int gen_fix_ucircle(fix x, fix y, fix r) { return gen_fix_circle(x, y, r); }
int gen_int_circle(short x, short y, short r) {
  return gen_fix_circle(int_centre(x), int_centre(y), fix_from_int(r));
}
int gen_int_ucircle(short x, short y, short r) { return gen_int_circle(x, y, r); }

int gen_fix_disk(fix x, fix y, fix r) {
  fix rx, ry;
  radii(r, &rx, &ry);
  return gen_fix_oval(x, y, rx, ry);
}
int gen_fix_udisk(fix x, fix y, fix r) { return gen_fix_disk(x, y, r); }
int gen_int_disk(short x, short y, short r) {
  return gen_fix_disk(int_centre(x), int_centre(y), fix_from_int(r));
}
int gen_int_udisk(short x, short y, short r) { return gen_int_disk(x, y, r); }

int gen_int_urod(short, short, short) { return 0; }
int gen_int_rod(short, short, short) { return 0; }
int gen_fix_urod(fix, fix, fix) { return 0; }
int gen_fix_rod(fix, fix, fix) { return 0; }

int gen_fix_ring(fix x, fix y, fix r1, fix r2) {
  // The larger radius becomes the outer one, so callers may give them in either order.
  if (r1 < r2) std::swap(r1, r2);
  fix orx, ory, irx, iry;
  radii(r1, &orx, &ory);
  radii(r2, &irx, &iry);
  grs_elipse_raster *outer = gr_rasterize_fix_elipse(x, y, orx, ory);
  if (!outer) return CLIP_ALL;
  grs_elipse_raster *inner = gr_rasterize_fix_elipse(x, y, irx, iry);
  // Without an inner raster both stay 0 and every row is drawn solid, giving a disk.
  int beside_first = 0, beside_end = 0;  // rows beside the hole
  if (inner) {
    beside_first = std::max(inner->first, outer->first);
    beside_end = std::min(inner->end, outer->end);
    // The loop below reads outer row + 1 beside the hole, so the last outer row must be left to
    // the solid branch.
    if (inner->end >= outer->end) beside_end = outer->end - 1;
  }
  for (int row = outer->first; row < outer->end; row++) {
    const int A = outer->left(row), B = outer->right(row);
    if (row < beside_first || row >= beside_end) {
      hline(A, row, B);
      continue;
    }
    const bool top = row == outer->first;
    const int pl = top ? A - 1 : outer->left(row - 1);
    const int pr = top ? B + 1 : outer->right(row - 1);
    const int nl = outer->left(row + 1), nr = outer->right(row + 1);
    // H is the last column of the left piece and F the first of the right one. Both take in the
    // hole's own edge pixel, and reach further where a neighbouring outer row starts further in,
    // so the outline stays closed.
    const int H = std::max({inner->left(row), pl - 1, nl - 1});
    const int F = std::min({inner->right(row), pr + 1, nr + 1});
    // When the pieces would meet or cross, a single run avoids drawing a pixel twice.
    if (H < F) {
      hline(A, row, H);
      hline(F, row, B);
    } else {
      hline(A, row, B);
    }
  }
  // Given back in the reverse order of allocation, as the temporary stack expects.
  if (inner) TempFree(inner);
  TempFree(outer);
  return 0;
}

int gen_int_ring(short x, short y, short r1, short r2) {
  return gen_fix_ring(int_centre(x), int_centre(y), fix_from_int(r1), fix_from_int(r2));
}
