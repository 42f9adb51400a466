// Lines: clippers, the rasterisers shared by every line kind, and the
// flat8, generic and flat16 routines of the line tables.
#include "line.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "blit.h"
#include "fix.h"
#include "tmap.h"

namespace {

// 16 lies above the side bits 1, 2, 4 and 8, so a code built by OR-ing side bits can't be mistaken
// for CLIP_ALL.
constexpr int CLIP_NONE = 0;
constexpr int CLIP_ALL = 16;
constexpr fix ONE = 0x10000;

// Divides in 64 bits and saturates, since two fix values can differ by more than a fix holds: a
// difference of 0xFFFFFFFE over a span of 1 gives INT32_MAX. The span must not be zero.
fix sat_quot(int64_t a, int64_t span) {
  const int64_t q = a / span;
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return -INT32_MAX;
  return static_cast<fix>(q);
}

// bm.row counts bytes, and y is widened before the multiply so a large bitmap can't overflow an
// int. There is no bounds test: x and y must already lie inside the canvas.
uint8_t *pixel_at(int x, int y) {
  const grs_bitmap &bm = grd_canvas->bm;
  return bm.bits + static_cast<ptrdiff_t>(y) * bm.row + x;
}

// Doubles x because pixel_at counts in bytes; y needs no change, as the row length is in bytes
// too.
uint16_t *pixel16_at(int x, int y) {
  return reinterpret_cast<uint16_t *>(pixel_at(2 * x, y));
}

uint8_t *clut_of(intptr_t p) { return reinterpret_cast<uint8_t *>(p); }

// A colour through the clut fill's table; without a table it stays.
int clut_colour(int c, intptr_t p) {
  const uint8_t *t = clut_of(p);
  return t ? t[c & 0xFF] : c;
}

// Builds a 15-bit index with red in bits 0-4, green in 5-9 and blue in 10-14. Whole parts are
// masked, not clamped, so 256 wraps to 0. Callers must check grd_ipal first.
int ipal_colour(fix r, fix g, fix b) {
  const int ri = (r >> 16) & 0xFF, gi = (g >> 16) & 0xFF, bi = (b >> 16) & 0xFF;
  return grd_ipal[(ri >> 3) | (gi >> 3) << 5 | (bi >> 3) << 10];
}

// Opacity mix of colour c over pixel d, channel by channel, five bits kept.
uint8_t blend_colour(int c, uint8_t d, fix a) {
  const uint32_t pc = grd_bpal[c & 0xFF], pd = grd_bpal[d];
  // The weights add up to 1.0, so a has to be within 0 to ONE. With a = 0x8000, reds of 200 and
  // 100 mix to 150, which becomes 18 once cut to five bits.
  const int64_t na = ONE - a;
  const int r = static_cast<int>((a * gr_bpal_red(pc) + na * gr_bpal_red(pd)) >> 16);
  const int g = static_cast<int>((a * gr_bpal_green(pc) + na * gr_bpal_green(pd)) >> 16);
  const int b = static_cast<int>((a * gr_bpal_blue(pc) + na * gr_bpal_blue(pd)) >> 16);
  return grd_ipal[(r >> 3) | (g >> 3) << 5 | (b >> 3) << 10];
}

// Goes through the current function table, so the pixel format and fill are handled by set_upixel.
// Coordinates are narrowed to short.
void op0(int c, int x, int y) {
  grd_function_table->col[0].set_upixel(c, static_cast<short>(x), static_cast<short>(y));
}

// ---------------------------------------------------------------------------
// Rasterisation of a line between fix points.  N values ride along (the
// intensity, or red, green and blue as fix); plot(x, y, values).

template <int N, class Plot>
void raster_line(fix fx0, fix fy0, fix fx1, fix fy1, const fix *v0, const fix *v1, Plot &&plot) {
  // Widened to 64 bits because the difference of two fix coordinates may not fit in 32.
  int64_t x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
  // The far end of a line ending on a pixel boundary stays out.
  if (x1 > x0)
    x1--;
  else if (x0 > x1)
    x0--;
  // The larger end is the one pulled back, whichever way the line runs: y from 0 to 3.0 covers
  // rows 0, 1 and 2, and so does 3.0 to 0.
  if (y1 > y0)
    y1--;
  else if (y0 > y1)
    y0--;
  // The size is at least 1 because a zero-length array is not valid C++ when N is 0.
  fix a[N > 0 ? N : 1], b[N > 0 ? N : 1];
  for (int k = 0; k < N; k++) {
    a[k] = v0[k];
    b[k] = v1[k];
  }
  int ix0 = static_cast<int>(x0 >> 16), iy0 = static_cast<int>(y0 >> 16);
  int ix1 = static_cast<int>(x1 >> 16), iy1 = static_cast<int>(y1 >> 16);
  const int sx = std::abs(ix1 - ix0), sy = std::abs(iy1 - iy0);
  // A line whose ends share a pixel draws nothing. This also keeps span above zero for the
  // divisions below.
  if (sx == 0 && sy == 0) return;
  const bool x_major = sx >= sy;
  // Order the ends along the major axis (the diagonal starts at the smaller x).
  if (x_major ? ix0 > ix1 : iy0 > iy1) {
    // From here on the major axis only counts upwards. The carried values swap with their ends, or
    // the shading would run backwards.
    std::swap(x0, x1);
    std::swap(y0, y1);
    std::swap(ix0, ix1);
    std::swap(iy0, iy1);
    for (int k = 0; k < N; k++) std::swap(a[k], b[k]);
  }
  const int span = x_major ? sx : sy;
  fix val[N > 0 ? N : 1], step[N > 0 ? N : 1];
  for (int k = 0; k < N; k++) {
    val[k] = a[k];
    // There are span + 1 pixels, so the last one lands on the end value, give or take truncation:
    // 0 to 10.0 over a span of 4 steps by 2.5 through 0, 2.5, 5, 7.5 and 10.
    step[k] = sat_quot(static_cast<int64_t>(b[k]) - a[k], span);
  }
  // Runs once more after the last pixel, and that unused sum may pass the fix range; the wrapping
  // add keeps it from being a signed overflow.
  auto advance = [&] {
    for (int k = 0; k < N; k++) val[k] = fix_add_wrap(val[k], step[k]);
  };
  // An exact diagonal also counts as x_major, so it must be tested first. It moves one pixel on
  // both axes and needs no fractional slope.
  if (sx == sy) {
    const int dy = iy1 > iy0 ? 1 : -1;
    for (int n = 0; n <= span; n++, advance()) plot(ix0 + n, iy0 + n * dy, val);
  } else if (x_major) {
    if (iy0 == iy1) {
      for (int x = ix0; x <= ix1; x++, advance()) plot(x, iy0, val);
    } else {
      // Fix distance per whole pixel. From (0, 0) to (4.0, 2.0) the pulled-back ends give span 3
      // and dy = 0x1FFFF / 3 = 0xAAAA, so columns 0 to 3 fall on rows 0, 0, 1, 1.
      const int64_t dy = (y1 - y0) / span;
      int64_t y = y0;
      for (int x = ix0; x <= ix1; x++, y += dy, advance()) plot(x, static_cast<int>(y >> 16), val);
    }
  } else {
    if (ix0 == ix1) {
      for (int y = iy0; y <= iy1; y++, advance()) plot(ix0, y, val);
    } else {
      // The same stepping with the axes exchanged: one pixel per row, x carried as fix.
      const int64_t dx = (x1 - x0) / span;
      int64_t x = x0;
      for (int y = iy0; y <= iy1; y++, x += dx, advance()) plot(static_cast<int>(x >> 16), y, val);
    }
  }
}

// Rounds up to a whole pixel: 0x10000 gives 1 and 0x10001 gives 2.
int ceil_int(int64_t f) { return static_cast<int>((f + 0xFFFF) >> 16); }

// A wire-polygon edge, rows as the polygon filler covers them and joined
// by horizontal runs; run(x0, x1, y, values) with both ends inclusive.
template <int N, class Run>
void raster_edge(const grs_poly_vertex *pa, const grs_poly_vertex *pb, const fix *va,
                 const fix *vb, Run &&run) {
  int64_t ax = pa->x, ay = pa->y, bx = pb->x, by = pb->y;
  const fix *ta = va, *tb = vb;
  // Sorting by y makes dy positive below; only the value pointers are swapped, so the caller's
  // arrays stay untouched.
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
    std::swap(ta, tb);
  }
  // Rows run from y0 up to but not including y1: an edge from y 1.5 to 4.0 covers rows 2 and 3.
  const int y0 = ceil_int(ay), y1 = ceil_int(by);
  const int lo = ceil_int(ax < bx ? ax : bx), hi = ceil_int(ax < bx ? bx : ax);
  fix val[N > 0 ? N : 1];
  for (int k = 0; k < N; k++) val[k] = ta[k];
  // Edges of one row or none become a single run of at least one pixel: lo 2, hi 5 gives 2 to 4,
  // while lo = hi = 2 gives just 2. Horizontal edges leave here, so dy is not zero in the
  // divisions below.
  if (y1 - y0 <= 1) {
    run(lo, (hi > lo + 1 ? hi : lo + 1) - 1, y0, val);
    return;
  }
  const int64_t dy = by - ay;
  // Where the edge crosses the top of a row, rounded up and held between the two ends so that
  // rounding can't push a run past them.
  auto x_at = [&](int row) {
    const int64_t t = (static_cast<int64_t>(row) << 16) - ay;
    int c = ceil_int(ax + (bx - ax) * t / dy);
    return c < lo ? lo : (c > hi ? hi : c);
  };
  int cur = x_at(y0);
  for (int y = y0; y < y1; y++) {
    const int64_t t = (static_cast<int64_t>(y) << 16) - ay;
    // Worked out afresh from the upper end for each row, so no rounding error builds up. The whole
    // run on a row shares these values.
    for (int k = 0; k < N; k++)
      val[k] = static_cast<fix>(ta[k] + (static_cast<int64_t>(tb[k]) - ta[k]) * t / dy);
    // Each run stops one pixel short of where the next row starts: cur 2 and next 5 gives 2 to 4,
    // cur 5 and next 2 gives 3 to 5. The last row has no successor and draws a single pixel.
    const int next = y + 1 < y1 ? x_at(y + 1) : cur;
    if (next > cur)
      run(cur, next - 1, y, val);
    else if (next < cur)
      run(next + 1, cur, y, val);
    else
      run(cur, cur, y, val);
    cur = next;
  }
}

// Scales the low bytes to fix so the channels can be interpolated with fractions.
void rgb_of(const grs_poly_vertex *v, fix *out) {
  out[0] = fix_from_int(v->u & 0xFF);
  out[1] = fix_from_int(v->v & 0xFF);
  out[2] = fix_from_int(v->w & 0xFF);
}

// With N = 0 the value loops don't run, so the null pointers are not read.
template <class Put>
void flat_line(const grs_poly_vertex *a, const grs_poly_vertex *b, Put &&put) {
  raster_line<0>(a->x, a->y, b->x, b->y, nullptr, nullptr,
                 [&](int x, int y, const fix *) { put(x, y); });
}

// Only the low byte of the whole part of the intensity reaches put; the fraction just carries the
// slope.
template <class Put>
void shaded_line(const grs_poly_vertex *a, const grs_poly_vertex *b, Put &&put) {
  raster_line<1>(a->x, a->y, b->x, b->y, &a->i, &b->i,
                 [&](int x, int y, const fix *v) { put(x, y, (v[0] >> 16) & 0xFF); });
}

template <class Put>
void rgb_line(const grs_poly_vertex *a, const grs_poly_vertex *b, Put &&put) {
  // ipal_colour reads grd_ipal without a test, so without that table an RGB line draws nothing.
  if (!grd_ipal) return;
  fix ca[3], cb[3];
  rgb_of(a, ca);
  rgb_of(b, cb);
  raster_line<3>(a->x, a->y, b->x, b->y, ca, cb,
                 [&](int x, int y, const fix *v) { put(x, y, ipal_colour(v[0], v[1], v[2])); });
}

template <class Put>
void flat_edge(const grs_poly_vertex *a, const grs_poly_vertex *b, Put &&put) {
  raster_edge<0>(a, b, nullptr, nullptr, [&](int x0, int x1, int y, const fix *) {
    for (int x = x0; x <= x1; x++) put(x, y);
  });
}

template <class Put>
void rgb_edge(const grs_poly_vertex *a, const grs_poly_vertex *b, Put &&put) {
  if (!grd_ipal) return;
  fix ca[3], cb[3];
  rgb_of(a, ca);
  rgb_of(b, cb);
  raster_edge<3>(a, b, ca, cb, [&](int x0, int x1, int y, const fix *v) {
    // One lookup serves the whole run, since raster_edge gives a run a single set of values.
    const int c = ipal_colour(v[0], v[1], v[2]);
    for (int x = x0; x <= x1; x++) put(x, y, c);
  });
}

// ---------------------------------------------------------------------------
// Clipping.

fix clip_right() { return fix_sub_wrap(grd_canvas->gc.clip.right, ONE); }
// The largest y a clipped end may have: a bot of 200.0 gives 199.0.
fix clip_bot() { return fix_sub_wrap(grd_canvas->gc.clip.bot, ONE); }

// Eight passes settle every line that can be settled; one whose end keeps
// landing outside (saturated quotients) is dropped rather than looped on.
constexpr int CLIP_PASSES = 8;

// Cuts one end per pass against the sides it lies beyond, then tests both again. The ends are
// changed in place and may already have moved when the answer is CLIP_ALL.
int clip_line(fix &x0, fix &y0, fix &x1, fix &y1) {
  const grs_clip &k = grd_canvas->gc.clip;
  // Taken once from the uncut ends, so every cut follows the original slope rather than one bent
  // by earlier rounding.
  const fix dx = fix_sub_wrap(x1, x0), dy = fix_sub_wrap(y1, y0);
  for (int pass = 0; pass < CLIP_PASSES; pass++) {
    const int c0 = gr_clip_fix_code(x0, y0), c1 = gr_clip_fix_code(x1, y1);
    if (c0 == 0 && c1 == 0) return CLIP_NONE;
    // Both ends beyond the same side means no part of the line can be inside.
    if (c0 & c1) return CLIP_ALL;
    const int code = c0 ? c0 : c1;
    fix &x = c0 ? x0 : x1;
    fix &y = c0 ? y0 : y1;
    if (code & 1) {
      // y has to move before x is overwritten. With left = 0, a line from (-10, 0) to (10, 20)
      // moves y by 10 * 20 / 20, giving (0, 10).
      y = fix_add_wrap(y, fix_mul_div(fix_sub_wrap(k.left, x), dy, dx));
      x = k.left;
    } else if (code & 4) {
      y = fix_add_wrap(y, fix_mul_div(fix_sub_wrap(clip_right(), x), dy, dx));
      x = clip_right();
    }
    // code dates from before the left or right cut, so a corner end may be moved twice. With left
    // and top at 0, (-10, -5) to (10, 15) goes to (0, 5), then to (-5, 0), and the next pass
    // settles it at (0, 5).
    if (code & 2) {
      x = fix_add_wrap(x, fix_mul_div(fix_sub_wrap(k.top, y), dx, dy));
      y = k.top;
    } else if (code & 8) {
      x = fix_add_wrap(x, fix_mul_div(fix_sub_wrap(clip_bot(), y), dx, dy));
      y = clip_bot();
    }
  }
  return CLIP_ALL;
}

// Clips a and b and moves the n values at the ends (fix, per unit of the
// major axis) to the new end points; whole = true keeps whole units.
template <int N>
int clip_carrying(grs_poly_vertex *a, grs_poly_vertex *b, fix *va, fix *vb, bool whole) {
  const fix dx = fix_sub_wrap(b->x, a->x), dy = fix_sub_wrap(b->y, a->y);
  // Compared in 64 bits because the absolute value of INT32_MIN does not fit in 32.
  const bool x_major = std::abs(static_cast<int64_t>(dx)) >= std::abs(static_cast<int64_t>(dy));
  const fix dm = x_major ? dx : dy;
  fix slope[N];
  // Slopes and old positions must be taken before clip_line, which overwrites the ends.
  for (int k = 0; k < N; k++) slope[k] = fix_div(fix_sub_wrap(vb[k], va[k]), dm);
  const fix ma = x_major ? a->x : a->y, mb = x_major ? b->x : b->y;
  const int r = clip_line(a->x, a->y, b->x, b->y);
  if (r) return r;
  // How far each end moved along the major axis. For values 0 to 100 over x 0 to 50 the slope is
  // 2.0, so cutting to 10 and 40 gives 20 and 80.
  const fix da = fix_sub_wrap(x_major ? a->x : a->y, ma);
  const fix db = fix_sub_wrap(x_major ? b->x : b->y, mb);
  for (int k = 0; k < N; k++) {
    if (va[k] == vb[k]) continue;
    fix ma_move = fix_mul(slope[k], da), mb_move = fix_mul(slope[k], db);
    if (whole) {
      // Division drops the fraction towards zero, so 2.75 becomes 2.0 and -2.75 becomes -2.0; a
      // right shift would give -3 for the latter.
      ma_move = fix_from_int(ma_move / ONE);
      mb_move = fix_from_int(mb_move / ONE);
    }
    va[k] = fix_add_wrap(va[k], ma_move);
    vb[k] = fix_add_wrap(vb[k], mb_move);
  }
  return CLIP_NONE;
}

// Pixel 5 becomes 5.5. An end in mid-pixel stays in that pixel when raster_line pulls it back, so
// integer lines include both ends, though a line of one pixel still draws nothing.
grs_poly_vertex pixel_centres(const grs_poly_vertex *v) {
  grs_poly_vertex c = *v;
  c.x = fix_add_wrap(fix_from_int(v->x), 0x8000);
  c.y = fix_add_wrap(fix_from_int(v->y), 0x8000);
  return c;
}

// Takes whole numbers, so callers shift the fix down first. Without the clamp, rgb_of would mask a
// 256 to 0.
int channel_clamp(fix c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

}  // namespace

// Bits are 1 left, 2 top, 4 right and 8 bottom, and 0 means inside. A point left of and below the
// clip gives 1 | 8 = 9.
int gr_clip_fix_code(fix x, fix y) {
  const grs_clip &k = grd_canvas->gc.clip;
  int code = 0;
  if (x < k.left)
    code = 1;
  else if (x > clip_right())
    code = 4;
  if (y < k.top)
    code |= 2;
  else if (y > clip_bot())
    code |= 8;
  return code;
}

int gri_line_clip(grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_line(a->x, a->y, b->x, b->y);
}

int gr_clip_fix_line(fix *x0, fix *y0, fix *x1, fix *y1) { return clip_line(*x0, *y0, *x1, *y1); }

// The intensity keeps its fraction, unlike the colour channels in gri_cline_clip.
int gri_sline_clip(grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_carrying<1>(a, b, &a->i, &b->i, false);
}

int gri_cline_clip(grs_poly_vertex *a, grs_poly_vertex *b) {
  fix ca[3], cb[3];
  rgb_of(a, ca);
  rgb_of(b, cb);
  const int r = clip_carrying<3>(a, b, ca, cb, true);
  // On a dropped line the colours stay as they were, although x and y may have changed.
  if (r) return r;
  a->u = channel_clamp(ca[0] >> 16);
  a->v = channel_clamp(ca[1] >> 16);
  a->w = channel_clamp(ca[2] >> 16);
  b->u = channel_clamp(cb[0] >> 16);
  b->v = channel_clamp(cb[1] >> 16);
  b->w = channel_clamp(cb[2] >> 16);
  return CLIP_NONE;
}

// ---------------------------------------------------------------------------
// Clipping entries.  They clip copies: the caller's end points stay.

namespace {
template <int (*clip)(grs_poly_vertex *, grs_poly_vertex *), grt_line grs_line_vector::*kind>
int clip_and_draw(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  // The answer is 0 or 16 only: a line that was merely cut also gives 0, and the drawing routine's
  // own result is ignored. Without a fill vector nothing is drawn.
  grs_poly_vertex ca = *a, cb = *b;
  if (!grd_uline_fill_vector || clip(&ca, &cb)) return CLIP_ALL;
  (grd_uline_fill_vector->*kind)(c, p, &ca, &cb);
  return CLIP_NONE;
}
}  // namespace

int gri_line_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_and_draw<gri_line_clip, &grs_line_vector::line>(c, p, a, b);
}

int gri_iline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  grs_poly_vertex ca = pixel_centres(a), cb = pixel_centres(b);
  // Goes on to the fix line kind, not iline, which would add the half pixel a second time.
  return gri_line_clip_fill(c, p, &ca, &cb);
}

namespace {
// A run from r0 to r1 (either order) at fixed coordinate `at`: the ends
// are cut to [lo, hi) and at must lie in [at_lo, at_hi).  Answers the
// clip code with cut_lo / cut_hi for the cut ends, or 16.
int clip_run(short &r0, short &r1, short at, int lo, int hi, int at_lo, int at_hi, int cut_lo,
             int cut_hi) {
  // Ordering the ends here lets a reversed run be drawn, which the unclipped routines would skip.
  if (r0 > r1) std::swap(r0, r1);
  if (at < at_lo || at >= at_hi || r1 < lo || r0 >= hi) return CLIP_ALL;
  // With lo 0 and hi 320, a horizontal run from -5 to 400 is cut to 0 to 319 and answers 1 | 4 =
  // 5.
  int code = 0;
  if (r0 < lo) {
    r0 = static_cast<short>(lo);
    code |= cut_lo;
  }
  if (r1 >= hi) {
    r1 = static_cast<short>(hi - 1);
    code |= cut_hi;
  }
  return code;
}
}  // namespace

int gri_hline_clip_fill(short x0, short y, short x1, int c, intptr_t p) {
  if (!grd_uline_fill_vector) return CLIP_ALL;
  const grs_clip &k = grd_canvas->gc.clip;
  const int code = clip_run(x0, x1, y, k.ileft(), k.iright(), k.itop(), k.ibot(), 1, 4);
  // A nonzero code may just mean a shortened run, so only CLIP_ALL stops the drawing.
  if (code != CLIP_ALL) grd_uline_fill_vector->hline(x0, y, x1, c, p);
  return code;
}

int gri_vline_clip_fill(short x, short y0, short y1, int c, intptr_t p) {
  if (!grd_uline_fill_vector) return CLIP_ALL;
  const grs_clip &k = grd_canvas->gc.clip;
  // The same cut with rows and columns exchanged, so the end bits are 2 for top and 8 for bottom.
  const int code = clip_run(y0, y1, x, k.itop(), k.ibot(), k.ileft(), k.iright(), 2, 8);
  if (code != CLIP_ALL) grd_uline_fill_vector->vline(x, y0, y1, c, p);
  return code;
}

int gri_sline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_and_draw<gri_sline_clip, &grs_line_vector::sline>(c, p, a, b);
}

int gri_cline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_and_draw<gri_cline_clip, &grs_line_vector::cline>(c, p, a, b);
}

int gri_wire_poly_line_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_and_draw<gri_line_clip, &grs_line_vector::wire_poly_line>(c, p, a, b);
}

int gri_wire_poly_cline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return clip_and_draw<gri_cline_clip, &grs_line_vector::wire_poly_cline>(c, p, a, b);
}

// ---------------------------------------------------------------------------
// Front ends.

namespace {
// Zeroes the fields a line kind doesn't set, so no stray intensity or colour is passed on.
grs_poly_vertex end_point(fix x, fix y) {
  grs_poly_vertex v{};
  v.x = x;
  v.y = y;
  return v;
}
int fcolor() { return grd_canvas->gc.fcolor; }
intptr_t fparm() { return grd_canvas->gc.fill_parm; }
}  // namespace

int gen_fix_line(fix x0, fix y0, fix x1, fix y1) {
  grs_poly_vertex a = end_point(x0, y0), b = end_point(x1, y1);
  return grd_line_clip_fill_vector->line(fcolor(), fparm(), &a, &b);
}

int gr_int_line(short x0, short y0, short x1, short y1) {
  // Stores the shorts as plain integers, not fix; the iline kind does the scaling.
  grs_poly_vertex a = end_point(x0, y0), b = end_point(x1, y1);
  return grd_line_clip_fill_vector->iline(fcolor(), fparm(), &a, &b);
}

int gen_hline(short x0, short y, short x1) {
  return grd_line_clip_fill_vector->hline(x0, y, x1, fcolor(), fparm());
}

int gen_vline(short x, short y0, short y1) {
  return grd_line_clip_fill_vector->vline(x, y0, y1, fcolor(), fparm());
}

int gen_fix_sline(fix x0, fix y0, fix i0, fix x1, fix y1, fix i1) {
  grs_poly_vertex a = end_point(x0, y0), b = end_point(x1, y1);
  a.i = i0;
  b.i = i1;
  return grd_line_clip_fill_vector->sline(fcolor(), fparm(), &a, &b);
}

int gen_fix_cline(fix x0, fix y0, uint32_t rgb0, fix x1, fix y1, uint32_t rgb1) {
  grs_poly_vertex a = end_point(x0, y0), b = end_point(x1, y1);
  // Channels go in as plain 0 to 255 values; rgb_of turns them into fix later.
  a.u = gr_bpal_red(rgb0);
  a.v = gr_bpal_green(rgb0);
  a.w = gr_bpal_blue(rgb0);
  b.u = gr_bpal_red(rgb1);
  b.v = gr_bpal_green(rgb1);
  b.w = gr_bpal_blue(rgb1);
  return grd_line_clip_fill_vector->cline(fcolor(), fparm(), &a, &b);
}

// ---------------------------------------------------------------------------
// flat8 lines between points.

int gri_flat8_uline_ns(int c, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  const uint8_t v = static_cast<uint8_t>(c);
  flat_line(a, b, [&](int x, int y) { *pixel_at(x, y) = v; });
  return 0;
}

int gri_flat8_uline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  // The colour is translated once for the whole line, not per pixel.
  return gri_flat8_uline_ns(clut_colour(c, p), p, a, b);
}

int gri_flat8_uline_xor(int c, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  const uint8_t v = static_cast<uint8_t>(c);
  // A line visits each pixel once, so drawing it a second time restores what was there.
  flat_line(a, b, [&](int x, int y) { *pixel_at(x, y) ^= v; });
  return 0;
}

int gri_flat8_uline_blend(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  if (!grd_ipal) return 0;
  // p is the opacity here, held to 0 to 1.0 so the two weights in blend_colour can't go negative.
  const fix op = p < 0 ? 0 : (p > ONE ? ONE : static_cast<fix>(p));
  flat_line(a, b, [&](int x, int y) {
    uint8_t *d = pixel_at(x, y);
    *d = blend_colour(c, *d, op);
  });
  return 0;
}

// Ignores c and takes the colour from p. The solid row also uses it for shaded and RGB lines.
int gri_flat8_uline_solid(int, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return gri_flat8_uline_ns(p & 0xFF, p, a, b);
}

int gri_all_uiline_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  // Unlike the clipping entries, this doesn't test grd_uline_fill_vector, which must be set.
  grs_poly_vertex ca = pixel_centres(a), cb = pixel_centres(b);
  return grd_uline_fill_vector->line(c, p, &ca, &cb);
}

// ---------------------------------------------------------------------------
// flat8 horizontal and vertical runs.

int gri_flat8_uhline_ns(short x0, short y, short x1, int c, intptr_t) {
  // Without the test, a reversed run would turn a negative length into a huge memset size.
  if (x1 >= x0) memset(pixel_at(x0, y), static_cast<uint8_t>(c), x1 - x0 + 1);
  return 0;
}

int gri_flat8_uhline_clut(short x0, short y, short x1, int c, intptr_t p) {
  return gri_flat8_uhline_ns(x0, y, x1, clut_colour(c, p), p);
}

int gri_flat8_uhline_xor(short x0, short y, short x1, int c, intptr_t) {
  uint8_t *d = pixel_at(x0, y);
  for (int n = x1 - x0; n >= 0; n--) *d++ ^= static_cast<uint8_t>(c);
  return 0;
}

int gri_flat8_uhline_blend(short x0, short y, short x1, int c, intptr_t p) {
  const uint8_t *t = grd_tluc8_list[c & 0xFF];
  // Runs blend through colour c's table and ignore the opacity in p; a colour with no table is
  // drawn opaque.
  if (!t) return gri_flat8_uhline_ns(x0, y, x1, c, p);
  uint8_t *d = pixel_at(x0, y);
  for (int n = x1 - x0; n >= 0; n--, d++) *d = t[*d];
  return 0;
}

int gri_flat8_uhline_solid(short x0, short y, short x1, int, intptr_t p) {
  return gri_flat8_uhline_ns(x0, y, x1, p & 0xFF, p);
}

int gri_flat8_uvline_ns(short x, short y0, short y1, int c, intptr_t) {
  for (int y = y0; y <= y1; y++) *pixel_at(x, y) = static_cast<uint8_t>(c);
  return 0;
}

int gri_flat8_uvline_clut(short x, short y0, short y1, int c, intptr_t p) {
  return gri_flat8_uvline_ns(x, y0, y1, clut_colour(c, p), p);
}

int gri_flat8_uvline_xor(short x, short y0, short y1, int c, intptr_t) {
  for (int y = y0; y <= y1; y++) *pixel_at(x, y) ^= static_cast<uint8_t>(c);
  return 0;
}

int gri_flat8_uvline_blend(short x, short y0, short y1, int c, intptr_t p) {
  return gri_flat8_uvline_ns(x, y0, y1, c, p);
}

int gri_flat8_uvline_solid(short x, short y0, short y1, int, intptr_t p) {
  return gri_flat8_uvline_ns(x, y0, y1, p & 0xFF, p);
}

// ---------------------------------------------------------------------------
// flat8 shaded and RGB lines.

int gri_flat8_usline_norm(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  // The intensity is itself the colour index; c is not used.
  shaded_line(a, b, [](int x, int y, int i) { *pixel_at(x, y) = static_cast<uint8_t>(i); });
  return 0;
}

int gri_flat8_usline_clut(int, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  shaded_line(a, b, [&](int x, int y, int i) {
    *pixel_at(x, y) = static_cast<uint8_t>(clut_colour(i, p));
  });
  return 0;
}

int gri_flat8_usline_xor(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  shaded_line(a, b, [](int x, int y, int i) { *pixel_at(x, y) ^= static_cast<uint8_t>(i); });
  return 0;
}

int gri_flat8_usline_blend(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return gri_flat8_usline_norm(c, p, a, b);
}

int gri_flat8_ucline_norm(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  rgb_line(a, b, [](int x, int y, int c) { *pixel_at(x, y) = static_cast<uint8_t>(c); });
  return 0;
}

// ---------------------------------------------------------------------------
// Wire-polygon edges.

int gri_flat8_wire_poly_uline(int c, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  // raster_edge hands over its runs with x0 <= x1, so the length is at least 1.
  raster_edge<0>(a, b, nullptr, nullptr, [&](int x0, int x1, int y, const fix *) {
    memset(pixel_at(x0, y), static_cast<uint8_t>(c), x1 - x0 + 1);
  });
  return 0;
}

int gri_flat8_wire_poly_uline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return gri_flat8_wire_poly_uline(clut_colour(c, p), p, a, b);
}

int gri_flat8_wire_poly_uline_solid(int, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  return gri_flat8_wire_poly_uline(p & 0xFF, p, a, b);
}

int gri_flat8_wire_poly_ucline_norm(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  rgb_edge(a, b, [](int x, int y, int c) { *pixel_at(x, y) = static_cast<uint8_t>(c); });
  return 0;
}

int gri_flat8_wire_poly_ucline_clut(int, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b) {
  // The colour found in the inverse palette is then translated by the clut, once per pixel.
  rgb_edge(a, b, [&](int x, int y, int c) {
    *pixel_at(x, y) = static_cast<uint8_t>(clut_colour(c, p));
  });
  return 0;
}

// ---------------------------------------------------------------------------
// Generic routines.

int gri_gen_uline_fill(int c, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  flat_line(a, b, [&](int x, int y) { op0(c, x, y); });
  return 0;
}

int gri_gen_uhline_fill(short x0, short y, short x1, int c, intptr_t) {
  // An int counter ends properly even when x1 is the largest short.
  for (int x = x0; x <= x1; x++) op0(c, x, y);
  return 0;
}

int gri_gen_uvline_fill(short x, short y0, short y1, int c, intptr_t) {
  for (int y = y0; y <= y1; y++) op0(c, x, y);
  return 0;
}

int gri_gen_usline_fill(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  shaded_line(a, b, [](int x, int y, int i) { op0(i, x, y); });
  return 0;
}

int gri_gen_ucline_fill(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  rgb_line(a, b, [](int x, int y, int c) { op0(c, x, y); });
  return 0;
}

int gri_gen_wire_poly_uline(int c, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  // Draws pixel by pixel, as a memset would assume one byte per pixel.
  flat_edge(a, b, [&](int x, int y) { op0(c, x, y); });
  return 0;
}

int gri_gen_wire_poly_ucline(int, intptr_t, grs_poly_vertex *a, grs_poly_vertex *b) {
  rgb_edge(a, b, [](int x, int y, int c) { op0(c, x, y); });
  return 0;
}

// ---------------------------------------------------------------------------
// flat16 horizontal runs; without a 16-bit palette there is nothing to draw.

int gri_flat16_uhline_ns(short x0, short y, short x1, int c, intptr_t) {
  if (!grd_pal16) return 0;
  // The count is in pixels, not bytes.
  if (x1 >= x0) gr_memset16(pixel16_at(x0, y), grd_pal16[c & 0xFF], x1 - x0 + 1);
  return 0;
}

int gri_flat16_uhline_blend(short x0, short y, short x1, int c, intptr_t p) {
  const uint8_t *t = grd_tluc8_list[c & 0xFF];
  // The fallback does its own palette test, so the check for grd_pal16 below only guards the
  // blending loop.
  if (!t || !grd_ipal16) return gri_flat16_uhline_ns(x0, y, x1, c, p);
  if (!grd_pal16) return 0;
  uint16_t *d = pixel16_at(x0, y);
  // The blend table works on 8-bit indexes, so the pixel is turned into an index, blended, then
  // turned back into a 16-bit colour.
  for (int n = x1 - x0; n >= 0; n--, d++) *d = grd_pal16[t[grd_ipal16[*d]]];
  return 0;
}

int gri_flat16_uhline_solid(short x0, short y, short x1, int, intptr_t p) {
  return gri_flat16_uhline_ns(x0, y, x1, p & 0xFF, p);
}
