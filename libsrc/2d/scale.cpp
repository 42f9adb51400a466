// Scaled mono bitmaps, doubling, palette interpolation and blend doubling.
#include "scale.h"

#include <cstring>

namespace {

// The row number is widened before the multiply, so the offset can't overflow an int. Rows are
// `row` bytes apart whatever the pixel size.
inline uint8_t *canvas_row(int j) {
  grs_bitmap &c = grd_canvas->bm;
  return c.bits + static_cast<ptrdiff_t>(j) * c.row;
}

inline const uint8_t *row_of(const grs_bitmap *bm, int j) {
  return bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
}

// Tests the whole canvas bitmap, not the clip rectangle. The doubling routines draw unclipped from
// the top-left corner, so this is what keeps them inside the canvas.
inline bool canvas_holds(int w, int h) {
  return w <= grd_canvas->bm.w && h <= grd_canvas->bm.h;
}

// Mono scaling in 16.16 sample positions; the first destination pixel is
// (x, y) and samples start at (px0, py0).
template <typename Put>
void mono_scale(const grs_bitmap *bm, int x, int y, int dw, int dh, int64_t sx, int64_t sy,
                int64_t px0, int64_t py0, Put put) {
  // With BMF_TRANS set, clear bits leave the destination alone; otherwise they are drawn too, and
  // `put` picks the colour from `set`.
  const bool trans = bm->flags & BMF_TRANS;
  for (int j = 0; j < dh; j++) {
    const uint8_t *s = row_of(bm, static_cast<int>((py0 + j * sy) >> 16));
    for (int i = 0; i < dw; i++) {
      const int64_t pos = px0 + i * sx;
      // The bit number is pos >> 16, so its byte is pos >> 19, and the high bit of a byte is the
      // leftmost pixel. Bit 10 is found in byte 1 under mask 0x20.
      const bool set = s[pos >> 19] & (0x80 >> ((pos >> 16) & 7));
      if (set || !trans) put(x + i, y + j, set);
    }
  }
}

// Unclipped: the caller must know that the whole dw by dh rectangle lies on the canvas. Empty
// sizes return before the divisions.
template <typename Put>
int mono_scale_u(grs_bitmap *bm, short x, short y, short dw, short dh, Put put) {
  if (dw <= 0 || dh <= 0 || bm->w <= 0 || bm->h <= 0) return 0;
  const int64_t sx = (static_cast<int64_t>(bm->w) << 16) / dw;
  const int64_t sy = (static_cast<int64_t>(bm->h) << 16) / dh;
  // Starting half a step in samples the middle of the source span each pixel covers: 8 pixels
  // shrunk to 4 give a step of 2.0 and read pixels 1, 3, 5 and 7. The last sample stays half a
  // step short of the far edge, so no clamp is needed. `align` skips the bits that precede the
  // first pixel of each row.
  mono_scale(bm, x, y, dw, dh, sx, sy, (static_cast<int64_t>(bm->align) << 16) + sx / 2, sy / 2,
             put);
  return 0;
}

// Clipped form. The result is a set of bits, 1 left, 2 top, 4 right and 8 bottom, for the sides
// that were cut, 0 when nothing was, or 16 when nothing is drawn.
template <typename Put>
int mono_scale_c(grs_bitmap *bm, short x, short y, short dw, short dh, Put put) {
  if (dw <= 0 || dh <= 0 || bm->w <= 0 || bm->h <= 0) return 16;
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  // Right and bottom limits are exclusive, so a bitmap that starts at R or ends at L has no
  // visible pixel.
  if (x + dw <= L || x >= R || y + dh <= T || y >= B) return 16;
  // Steps come from the full size, before clipping, so a partly hidden bitmap keeps its scale.
  const int64_t sx = (static_cast<int64_t>(bm->w) << 16) / dw;
  const int64_t sy = (static_cast<int64_t>(bm->h) << 16) / dh;
  int64_t px0 = (static_cast<int64_t>(bm->align) << 16) + sx / 2, py0 = sy / 2;
  int x0 = x, y0 = y, x1 = x + dw, y1 = y + dh, code = 0;
  // Each hidden column moves the first sample on by one step. With x = -3 and L = 0 the start
  // advances by 3 * sx, and the visible pixels match those of an unclipped draw.
  if (x0 < L) {
    px0 += (L - x0) * sx;
    x0 = L;
    code |= 1;
  }
  if (y0 < T) {
    py0 += (T - y0) * sy;
    y0 = T;
    code |= 2;
  }
  // Cutting the far sides only shortens the loops; the sample start stays as it is.
  if (x1 > R) {
    x1 = R;
    code |= 4;
  }
  if (y1 > B) {
    y1 = B;
    code |= 8;
  }
  mono_scale(bm, x0, y0, x1 - x0, y1 - y0, sx, sy, px0, py0, put);
  return code;
}

auto put8 = [](int x, int y, bool set) {
  const grs_context &gc = grd_canvas->gc;
  canvas_row(y)[x] = static_cast<uint8_t>(set ? gc.fcolor : gc.bcolor);
};

// The colours are palette indices here, looked up in grd_pal16 and stored low byte first. Without
// that palette nothing is drawn.
auto put16 = [](int x, int y, bool set) {
  if (!grd_pal16) return;
  const grs_context &gc = grd_canvas->gc;
  const uint16_t c = grd_pal16[(set ? gc.fcolor : gc.bcolor) & 255];
  uint8_t *p = canvas_row(y) + 2 * x;
  p[0] = static_cast<uint8_t>(c);
  p[1] = static_cast<uint8_t>(c >> 8);
};

// The table holds 65536 entries, one for each ordered pair of colours. Callers check
// grd_half_blend first, as it may be null.
inline uint8_t half(uint8_t a, uint8_t c) { return grd_half_blend[a * 256 + c]; }

// One smoothly doubled row: p0, b(p0, p1), p1, ..., p(w - 1), p(w - 1).
void smooth_row(uint8_t *d, const uint8_t *s, int w) {
  for (int k = 0; k + 1 < w; k++) {
    d[2 * k] = s[k];
    d[2 * k + 1] = half(s[k], s[k + 1]);
  }
  // The last pixel has no right neighbour, so it is repeated to fill 2 * w bytes. This needs w of
  // at least 1; at w = 1 the loop is skipped and both bytes are s[0].
  d[2 * w - 2] = d[2 * w - 1] = s[w - 1];
}

// The packed average of two colours, as an inverse-map index.
inline int ipal_index_of(uint32_t c) {
  // Takes the top five bits of each of three 10-bit fields, which start at bits 0, 11 and 22, and
  // packs them into a 15-bit index. A field of 1023 gives 31, one of 512 gives 16.
  return static_cast<int>(((c >> 5) & 31) | ((c >> 16) & 31) << 5 | ((c >> 27) & 31) << 10);
}
// Each colour is halved before the sum; adding them whole could carry out of the top field, which
// ends at bit 31.
inline uint8_t mid(uint8_t a, uint8_t b) {
  return grd_ipal[ipal_index_of((grd_bpal[a] >> 1) + (grd_bpal[b] >> 1))];
}

}  // namespace

int flat8_mono_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  return mono_scale_u(bm, x, y, w, h, put8);
}
int flat8_mono_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  return mono_scale_c(bm, x, y, w, h, put8);
}
int flat16_mono_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  return mono_scale_u(bm, x, y, w, h, put16);
}
int flat16_mono_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  return mono_scale_c(bm, x, y, w, h, put16);
}

int flat8_flat8_h_double_ubitmap(grs_bitmap *bm, short, short) {
  const int w = bm->w, h = bm->h;
  if (w <= 0 || h <= 0 || !canvas_holds(2 * w, h)) return 0;
  for (int j = 0; j < h; j++) {
    const uint8_t *s = row_of(bm, j);
    uint8_t *d = canvas_row(j);
    for (int k = 0; k < w; k++) d[2 * k] = d[2 * k + 1] = s[k];
  }
  return 0;
}

// Source row k lands on row 2k and the blends fall between, so h rows become 2h - 1: three rows
// fill 0 to 4, with 1 and 3 blended. The last row is not repeated, which is why the size test asks
// for one row less than double.
int flat8_flat8_v_blend_double_ubitmap(grs_bitmap *bm, short, short) {
  const int w = bm->w, h = bm->h;
  if (w <= 0 || h <= 0 || !grd_half_blend || !canvas_holds(w, 2 * h - 1)) return 0;
  memcpy(canvas_row(0), row_of(bm, 0), static_cast<size_t>(w));
  for (int k = 1; k < h; k++) {
    const uint8_t *s = row_of(bm, k), *p = row_of(bm, k - 1);
    uint8_t *mid_row = canvas_row(2 * k - 1);
    for (int i = 0; i < w; i++) mid_row[i] = half(s[i], p[i]);
    memcpy(canvas_row(2 * k), s, static_cast<size_t>(w));
  }
  return 0;
}

int flat8_flat8_smooth_h_double_ubitmap(grs_bitmap *bm, grs_bitmap *dst) {
  const int w = bm->w, h = bm->h;
  if (!grd_half_blend || w <= 0 || h <= 0 || dst->w < 2 * w || dst->h < h) return 0;
  for (int j = 0; j < h; j++)
    smooth_row(dst->bits + static_cast<ptrdiff_t>(j) * dst->row, row_of(bm, j), w);
  return 0;
}

// Works in two passes over dst. The even rows must all be finished first, because the second pass
// reads them back to make the odd ones.
int flat8_flat8_smooth_hv_double_ubitmap(grs_bitmap *bm, grs_bitmap *dst) {
  const int w = bm->w, h = bm->h;
  if (!grd_half_blend || w <= 0 || h <= 0 || dst->w < 2 * w || dst->h < 2 * h) return 0;
  const ptrdiff_t row = dst->row;
  for (int j = 0; j < h; j++) smooth_row(dst->bits + 2 * j * row, row_of(bm, j), w);
  for (int k = 0; k + 1 < h; k++) {
    const uint8_t *above = dst->bits + 2 * k * row, *below = above + 2 * row;
    uint8_t *d = dst->bits + (2 * k + 1) * row;
    for (int i = 0; i < 2 * w; i++) d[i] = half(below[i], above[i]);
  }
  // The bottom row has nothing below it to blend with, so it copies the row above.
  memcpy(dst->bits + (2 * h - 1) * row, dst->bits + (2 * h - 2) * row, 2 * static_cast<size_t>(w));
  return 0;
}

// Like the smooth doubling, but colours are averaged through the palette and its inverse map
// instead of a blend table. Even rows come first, since the odd rows average what is already on
// the canvas.
int flat8_interp2_ubitmap(grs_bitmap *bm) {
  const int w = bm->w, h = bm->h;
  if (w <= 0 || h <= 0 || !grd_bpal || !grd_ipal || !canvas_holds(2 * w, 2 * h)) return 0;
  for (int y = 0; y < h; y++) {
    const uint8_t *s = row_of(bm, y);
    uint8_t *d = canvas_row(2 * y);
    for (int k = 0; k < w; k++) {
      // A row's last pixel meets the byte after the row; after the
      // bitmap's last row there is none, so that pixel meets itself.
      const uint8_t next = k + 1 < w || y + 1 < h ? s[k + 1] : s[k];
      d[2 * k] = s[k];
      d[2 * k + 1] = mid(s[k], next);
    }
  }
  for (int k = 0; k + 1 < h; k++) {
    const uint8_t *above = canvas_row(2 * k), *below = canvas_row(2 * k + 2);
    uint8_t *d = canvas_row(2 * k + 1);
    for (int i = 0; i < 2 * w; i++) d[i] = mid(above[i], below[i]);
  }
  // No source row lies below the last one, so the bottom canvas row is filled with index 0.
  memset(canvas_row(2 * h - 1), 0, 2 * static_cast<size_t>(w));
  return 0;
}

// Halves the bitmap, one pixel for each 2 by 2 block. An odd last column or row is dropped: a
// width of 5 gives 2 pixels.
int flat8_filter2_ubitmap(grs_bitmap *bm) {
  const int w = bm->w / 2, h = bm->h / 2;
  if (w <= 0 || h <= 0 || !grd_bpal || !grd_ipal || !canvas_holds(w, h)) return 0;
  constexpr uint32_t channels = 0xFFu | 0xFFu << 11 | 0xFFu << 22;
  // The shift pushes the low bits of one field into the field below, and the mask removes them.
  // Each field is then at most 255, so four of them sum to 1020 at most and stay within 10 bits.
  auto quarter = [](uint8_t c) { return (grd_bpal[c] >> 2) & channels; };
  for (int j = 0; j < h; j++) {
    const uint8_t *a = row_of(bm, 2 * j), *b = row_of(bm, 2 * j + 1);
    uint8_t *d = canvas_row(j);
    for (int i = 0; i < w; i++) {
      const uint32_t sum = quarter(a[2 * i]) + quarter(a[2 * i + 1]) + quarter(b[2 * i]) +
                           quarter(b[2 * i + 1]);
      d[i] = grd_ipal[ipal_index_of(sum)];
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Blend doubling

namespace {

// Side of the square work buffer: a 16 by 16 magnified area with a border of 8 all round.
constexpr int WORK = 32;
bool blend_double_on = false;
uint8_t *work_buf = nullptr;
// Texel address of the area now in work_buf, kept so that a repeated request does no work. Both
// magnifications share the buffer, so setting one of these clears the other.
const uint8_t *last_double = nullptr;
const uint8_t *last_quad = nullptr;

// Leaves type and flags to the caller.
void fill_header(grs_bitmap *hdr) {
  hdr->bits = work_buf;
  hdr->w = hdr->h = WORK;
  hdr->row = WORK;
  hdr->wlog = hdr->hlog = 5;
}

// Texel (x, y), held inside the texture so that a small one reads nothing
// outside itself.
inline uint8_t texel(const grs_bitmap *t, int x, int y) {
  if (x >= t->w) x = t->w - 1;
  if (y >= t->h) y = t->h - 1;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return t->bits[static_cast<ptrdiff_t>(y) * t->row + x];
}

inline uint8_t *out(int r) { return work_buf + r * WORK; }

// Area of `size` texels at (u, v) magnified `f` times into rows and
// columns 8..23, then the borders.
void magnify(const grs_bitmap *t, int u, int v, int size, int f) {
  // When the texture has a row below the area it is expanded as well, into buffer row 24, so the
  // last texel row can blend towards it.
  const bool extra = v + size < t->h;
  const int rows = extra ? size + 1 : size;
  const uint8_t *tables[3] = {grd_half_blend, nullptr, nullptr};
  // Table s - 1 makes the s-th in-between pixel; doubling needs one, quadrupling three consecutive
  // tables of 65536 bytes.
  if (f == 4) {
    tables[0] = grd_blend;
    tables[1] = grd_blend + 65536;
    tables[2] = grd_blend + 2 * 65536;
  }
  for (int r = 0; r < rows; r++) {
    uint8_t *o = out(8 + f * r);
    for (int c = 0; c < size; c++) {
      const uint8_t p = texel(t, u + c, v + r);
      const uint8_t n = u + c + 1 < t->w ? texel(t, u + c + 1, v + r) : p;
      o[8 + f * c] = p;
      for (int s = 1; s < f; s++) o[8 + f * c + s] = tables[s - 1][p * 256 + n];
    }
  }
  for (int r = 0; r < size; r++) {
    const int top = 8 + f * r;
    const bool last = r == size - 1;
    for (int s = 1; s < f; s++) {
      uint8_t *o = out(top + s);
      // With no row below, the last texel row is simply repeated.
      if (last && !extra) {
        memcpy(o + 8, out(top) + 8, 16);
        continue;
      }
      const uint8_t *above = out(top), *below = out(top + f);
      for (int c = 8; c < 24; c++) o[c] = tables[s - 1][above[c] * 256 + below[c]];
    }
  }
  for (int r = 0; r < 8; r++) memcpy(out(r) + 8, out(8) + 8, 16);
  // This also wipes row 24, which held the extra texel row, so it must follow the vertical blends.
  for (int r = 24; r < 32; r++) memset(out(r) + 8, 0, 16);
  // Side borders come last because they copy columns 8 and 23 of every row, the top and bottom
  // borders included, and so fill the corners.
  for (int r = 0; r < WORK; r++) {
    uint8_t *o = out(r);
    memset(o, o[8], 8);
    memset(o + 24, o[23], 8);
  }
}

bool can_magnify(const grs_bitmap *t) {
  return blend_double_on && work_buf && grd_blend && grd_half_blend && grd_log_blend_levels == 2 &&
         t->type == BMT_FLAT8 && t->bits;
}

}  // namespace

// Answers 0 when ready and 1 on failure. It may be called again: an existing buffer is kept, and
// the blend tables are rebuilt only if they are not at level 2. The remembered areas are
// forgotten, so the next request magnifies afresh.
int gr_init_blend_double(void) {
  if (!work_buf) work_buf = static_cast<uint8_t *>(gr_malloc(WORK * WORK));
  if (!work_buf) return 1;
  if (grd_log_blend_levels != 2 && gr_init_blend(2) != 0) return 1;
  blend_double_on = true;
  last_double = last_quad = nullptr;
  return 0;
}

// Frees the shared blend tables too, not just the work buffer, and answers the result of that
// call.
int gr_close_blend_double(void) {
  blend_double_on = false;
  if (work_buf) {
    gr_free(work_buf);
    work_buf = nullptr;
  }
  last_double = last_quad = nullptr;
  return gr_free_blend();
}

bool gr_blend_double_on(void) { return blend_double_on; }

// Magnifies 8 by 8 texels by two. (u, v) must already lie inside the texture, as gri_blend_area
// arranges; it is not wrapped here.
void gri_blend_double_magnify(grs_bitmap *texture, grs_bitmap *header, int u, int v) {
  if (!work_buf) return;
  fill_header(header);
  if (!can_magnify(texture)) return;
  const uint8_t *at = texture->bits + static_cast<ptrdiff_t>(v) * texture->row + u;
  if (at == last_double) return;
  last_double = at;
  last_quad = nullptr;
  magnify(texture, u, v, 8, 2);
}

// The same for 4 by 4 texels by four.
void gri_blend_quad_magnify(grs_bitmap *texture, grs_bitmap *header, int u, int v) {
  if (!work_buf) return;
  fill_header(header);
  if (!can_magnify(texture)) return;
  const uint8_t *at = texture->bits + static_cast<ptrdiff_t>(v) * texture->row + u;
  if (at == last_quad) return;
  last_quad = at;
  last_double = nullptr;
  magnify(texture, u, v, 4, 4);
}

bool gri_blend_area(fix lo, fix hi, int n, int size, int *origin, int *at) {
  // With size positive this also rules out n = 0 before the modulo.
  if (n < size) return false;
  const int whole = lo >> 16;
  int t = whole % n;
  // The remainder takes the sign of `whole`, so it is moved into 0..n - 1. For n = 64 and lo =
  // -3.0, t becomes 61 and tile -64.
  if (t < 0) t += n;
  const int64_t tile = static_cast<int64_t>(whole) - t;  // a whole number of textures
  if (static_cast<int64_t>(hi) - tile * 65536 > static_cast<int64_t>(n) * 65536) return false;
  // For n = 64, size = 8 and lo = 60.0 the area moves back to texel 56, and still reaches the edge
  // that hi may not pass.
  if (t + size >= n) t = n - size;
  *at = t;
  *origin = static_cast<int>(tile + t);
  return true;
}

// Draws through `mapper` exactly once, with the magnified copy when the polygon qualifies and
// otherwise with the texture and vertices untouched. The vertices must be distinct, since they are
// rescaled in place.
void gri_blend_map(grs_bitmap *texture, int n, grs_poly_vertex **vpl, grt_map mapper) {
  if (!can_magnify(texture) || n <= 0) {
    mapper(texture, n, vpl);
    return;
  }
  fix x0 = vpl[0]->x, x1 = x0, y0 = vpl[0]->y, y1 = y0;
  fix u0 = vpl[0]->u, u1 = u0, v0 = vpl[0]->v, v1 = v0;
  for (int i = 1; i < n; i++) {
    const grs_poly_vertex *p = vpl[i];
    if (p->x < x0) x0 = p->x;
    if (p->x > x1) x1 = p->x;
    if (p->y < y0) y0 = p->y;
    if (p->y > y1) y1 = p->y;
    if (p->u < u0) u0 = p->u;
    if (p->u > u1) u1 = p->u;
    if (p->v < v0) v0 = p->v;
    if (p->v > v1) v1 = p->v;
  }
  const int64_t ext = static_cast<int64_t>(x1) - x0 > static_cast<int64_t>(y1) - y0
                          ? static_cast<int64_t>(x1) - x0
                          : static_cast<int64_t>(y1) - y0;
  // Worth magnifying only when the longer side exceeds 15 pixels, and possible only when u and v
  // each touch at most 8 whole texels.
  if (!(ext > (15 << 16) && (u1 >> 16) - (u0 >> 16) < 8 && (v1 >> 16) - (v0 >> 16) < 8)) {
    mapper(texture, n, vpl);
    return;
  }
  int us, vs, ut, vt;
  if (!gri_blend_area(u0, u1, texture->w, 8, &us, &ut) ||
      !gri_blend_area(v0, v1, texture->h, 8, &vs, &vt)) {
    mapper(texture, n, vpl);
    return;
  }
  grs_bitmap work{};
  work.type = BMT_FLAT8;
  work.flags = texture->flags;
  gri_blend_double_magnify(texture, &work, ut, vt);
  const uint32_t du = static_cast<uint32_t>(us) << 16, dv = static_cast<uint32_t>(vs) << 16;
  constexpr uint32_t eight = 8u << 16;
  for (int i = 0; i < n; i++) {
    grs_poly_vertex *p = vpl[i];
    // Moves the area's origin to 0, doubles, and adds the border of 8: with us = 56, u = 60.5
    // becomes 17.0. Unsigned arithmetic lets large tiled coordinates wrap without signed overflow.
    p->u = static_cast<fix>((static_cast<uint32_t>(p->u) - du) * 2 + eight);
    p->v = static_cast<fix>((static_cast<uint32_t>(p->v) - dv) * 2 + eight);
  }
  mapper(&work, n, vpl);
  // (u - 8.0) / 2 toward zero gives back the caller's value exactly.
  auto restore = [&](fix f, uint32_t d) {
    const fix t = static_cast<fix>(static_cast<uint32_t>(f) - eight);
    return static_cast<fix>(static_cast<uint32_t>(t / 2) + d);
  };
  // The caller's vertices were changed in place, so they are put back once the mapper returns.
  for (int i = 0; i < n; i++) {
    vpl[i]->u = restore(vpl[i]->u, du);
    vpl[i]->v = restore(vpl[i]->v, dv);
  }
}
