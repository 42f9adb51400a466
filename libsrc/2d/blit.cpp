// Unscaled bitmaps onto the current 8-bit canvas and back, and the clipping
// shared by every unscaled blit.
#include "blit.h"

#include <cstring>

// Copies unscaled bitmaps onto the current canvas, and canvas pixels back into bitmaps. The
// unclipped routines check for an empty size but not for position, so their rectangle must already
// lie inside the canvas. The clipping routines save the bitmap header, cut it to the clip
// rectangle, call an unclipped entry of grd_canvas_table and let a destructor restore the header.
// Their answer adds up the sides cut, 1 left, 2 top, 4 right and 8 bottom, or is 16 when the
// bitmap is rejected as outside. grd_canvas and its tables must be set before any drawing.
const uint8_t bitmask[8] = {128, 64, 32, 16, 8, 4, 2, 1};

namespace {

inline uint8_t *canvas_at(short x, short y) {
  grs_bitmap &c = grd_canvas->bm;
  return c.bits + static_cast<ptrdiff_t>(y) * c.row + x;
}

inline const uint8_t *src_row(const grs_bitmap *bm, int j) {
  return bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
}

inline bool empty(const grs_bitmap *bm) { return bm->w <= 0 || bm->h <= 0; }

inline bool transparent(const grs_bitmap *bm) { return bm->flags & BMF_TRANS; }

// True when the w bytes at d and at s do not overlap.
inline bool disjoint(const uint8_t *d, const uint8_t *s, int w) {
  // Compared as integers because ordering pointers into different objects with < is unspecified in
  // C++.
  const uintptr_t pd = reinterpret_cast<uintptr_t>(d), ps = reinterpret_cast<uintptr_t>(s);
  return pd + static_cast<uintptr_t>(w) <= ps || ps + static_cast<uintptr_t>(w) <= pd;
}

// Copies one row, skipping zeros when asked. See-through rows go eight
// pixels at a time: a run of zeros is skipped, a run without one copied
// whole, and a mixed one merged under a mask of its non-zero bytes; rows
// that overlap their source keep the pixel-by-pixel order.
inline void put_row(uint8_t *d, const uint8_t *s, int w, bool trans) {
  if (!trans) {
    memcpy(d, s, static_cast<size_t>(w));
    return;
  }
  int i = 0;
  if (disjoint(d, s, w)) {
    // Adding 0x7F to a byte's low seven bits sets its top bit unless they are all zero. The sum is
    // at most 0xFE, so nothing carries into the next byte; the OR with v catches 0x80, whose low
    // bits are zero.
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    for (; i + 8 <= w; i += 8) {
      uint64_t v;
      memcpy(&v, s + i, 8);
      if (v == 0) continue;
      // The top bit of each byte, set where the source byte is not zero.
      const uint64_t drawn = (((v & low7) + low7) | v) & ~low7;
      if (drawn != ~low7) {
        // Each 0x80 becomes 0x01 and then 0xFF. Source bytes 00 05 give the mask 00 FF: the first
        // pixel keeps the canvas, the second takes the source.
        const uint64_t mask = (drawn >> 7) * 0xFF;
        uint64_t o;
        memcpy(&o, d + i, 8);
        v = (o & ~mask) | (v & mask);
      }
      memcpy(d + i, &v, 8);
    }
  }
  // Finishes the last w % 8 pixels, or does the whole row when source and destination overlap, as
  // i is then still 0.
  for (; i < w; i++)
    if (s[i]) d[i] = s[i];
}

// Byte moves up to a dword boundary of the destination, then dwords, then
// the tail; the same pixels as put_row. The dwords of a row apart from its
// source go in one move.
inline void put_row_aligned(uint8_t *d, const uint8_t *s, int w) {
  int i = 0;
  while (i < w && (reinterpret_cast<uintptr_t>(d + i) & 3)) {
    d[i] = s[i];
    i++;
  }
  // Rounds down to whole dwords: a row of 10 that used 3 bytes to reach the boundary has 7 left,
  // so 4 go here and 3 to the tail.
  const int dwords = (w - i) & ~3;
  if (disjoint(d + i, s + i, dwords)) {
    memcpy(d + i, s + i, static_cast<size_t>(dwords));
    i += dwords;
  }
  for (; i + 4 <= w; i += 4) memcpy(d + i, s + i, 4);
  for (; i < w; i++) d[i] = s[i];
}

// Transparency is tested on the source pixel before the lookup, so a non-zero pixel that the table
// maps to 0 is still drawn.
inline void put_clut_row(uint8_t *d, const uint8_t *s, int w, bool trans, const uint8_t *clut) {
  for (int i = 0; i < w; i++)
    if (!trans || s[i]) d[i] = gri_clut_of(clut, s[i]);
}

// Holds the header fields the clippers change and puts them back on leaving scope, so the caller's
// bitmap comes out as it went in on every return path. row and flags are not saved, so a clipper
// must leave them alone.
struct saved_header {
  grs_bitmap *bm;
  uint8_t *bits;
  uint8_t align;
  int16_t w, h;
  explicit saved_header(grs_bitmap *b) : bm(b), bits(b->bits), align(b->align), w(b->w), h(b->h) {}
  ~saved_header() {
    bm->bits = bits;
    bm->align = align;
    bm->w = w;
    bm->h = h;
  }
};

// The top and bottom edges, shared by every clipper once the columns are
// settled: narrows the header, moves (x, y) and answers the clip code.
static int clip_rows(grs_bitmap *bm, short *px, short *py, int x, int y, int w, int h, int code,
                     int T, int B) {
  // The top goes first because the bottom test needs the moved y. With y -3, h 10, T 0 and B 5,
  // three source rows are skipped, h becomes 7 and then 5, and code gains 2 and 8.
  if (y < T) {
    h -= T - y;
    bm->bits += static_cast<ptrdiff_t>(T - y) * bm->row;
    y = T;
    code |= 2;
  }
  if (y + h > B) {
    h = B - y;
    code |= 8;
  }
  bm->w = static_cast<int16_t>(w);
  bm->h = static_cast<int16_t>(h);
  *px = static_cast<short>(x);
  *py = static_cast<short>(y);
  return code;
}

// The edges of the clipped blits: narrows the header, moves (x, y) and
// answers the clip code.  bpp: source bytes per column.
int clip_edges(grs_bitmap *bm, short *px, short *py, int bpp) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  int x = *px, y = *py, w = bm->w, h = bm->h;
  int code = 0;
  // The left cut also moves the source pointer, the right cut only shortens the row. With x -4, w
  // 20, L 0 and R 10, w becomes 16 and then 10, and the code is 5.
  if (x < L) {
    bm->bits += static_cast<ptrdiff_t>(L - x) * bpp;
    w = x + w - L;
    x = L;
    code = 1;
  }
  if (x + w > R) {
    w = R - x;
    code |= 4;
  }
  return clip_rows(bm, px, py, x, y, w, h, code, T, B);
}

// The shared rule: nothing (16) when the bitmap lies outside.  One that
// just touches the left or top edge is cut to nothing but answers 1 or 2.
int clip_bitmap(grs_bitmap *bm, short *px, short *py, int bpp) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int x = *px, y = *py;
  // A bitmap 8 wide at x -8 with the left edge at 0 passes, since 0 < 0 is false, and leaves
  // clip_edges with width 0. Callers must therefore expect an empty size with a code other than
  // 16. On 16 the header and position are untouched.
  if (x + bm->w < k.ileft() || x >= k.iright() || y + bm->h < k.itop() || y >= k.ibot())
    return 16;
  return clip_edges(bm, px, py, bpp);
}

}  // namespace

int gri_bitmap_slot(grs_bitmap *bm, short x, short y, bool clipped) {
  const int c = clipped ? 1 : 0;
  // Each type has two neighbouring slots, the even one unclipped and the odd one clipped.
  if (bm->type < 6) return grd_canvas_table->bitmap[2 * bm->type + c](bm, x, y);
  // 16-bit sources go through the 8-bit type's clut slot with no table. Other types from 6 up draw
  // nothing and answer as if outside, or 0 when unclipped.
  if (bm->type == BMT_FLAT16)
    return grd_canvas_table->clut_bitmap[2 * BMT_FLAT8 + c](bm, x, y, nullptr);
  return clipped ? 16 : 0;
}

// ---------------------------------------------------------------------------
// Unclipped

int flat8_flat8_ubitmap(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  const bool trans = transparent(bm);
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) put_row(d, src_row(bm, j), bm->w, trans);
  return 0;
}

int flat8_flat8_ubitmap_aligned(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  // put_row_aligned copies zeros like any other pixel, so see-through bitmaps have to take the
  // plain routine.
  if (transparent(bm)) return flat8_flat8_ubitmap(bm, x, y);
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) put_row_aligned(d, src_row(bm, j), bm->w);
  return 0;
}

int flat8_flat8_xor_ubitmap(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = src_row(bm, j);
    // Zero pixels change nothing here, so the transparency flag is not needed; drawing the same
    // bitmap again at the same place restores the canvas.
    for (int i = 0; i < bm->w; i++) d[i] ^= s[i];
  }
  return 0;
}

int gri_flat8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  if (empty(bm)) return 0;
  const bool trans = transparent(bm);
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) put_clut_row(d, src_row(bm, j), bm->w, trans, clut);
  return 0;
}

int gri_flat8_fill_clut_ubitmap(grs_bitmap *bm, short x, short y) {
  // The canvas's fill parameter is read as a pointer, so it must hold a colour table when this is
  // called.
  return gri_flat8_clut_ubitmap(bm, x, y, gr_fill_clut(grd_canvas));
}

int flat8_tluc8_ubitmap(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  const bool trans = transparent(bm);
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = src_row(bm, j);
    for (int i = 0; i < bm->w; i++) {
      if (trans && !s[i]) continue;
      // The source pixel picks the table and the canvas pixel the entry: source 7 over canvas 40
      // gives grd_tluc8_list[7][40]. A colour without a table is drawn as it is.
      const uint8_t *table = grd_tluc8_list ? grd_tluc8_list[s[i]] : nullptr;
      d[i] = table ? table[d[i]] : s[i];
    }
  }
  return 0;
}

int flat8_mono_ubitmap(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  const bool trans = transparent(bm);
  const uint8_t fc = static_cast<uint8_t>(grd_canvas->gc.fcolor);
  const uint8_t bc = static_cast<uint8_t>(grd_canvas->gc.bcolor);
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = src_row(bm, j);
    for (int i = 0; i < bm->w; i++) {
      // align is the number of bits to skip at the start of every row, and bits run from the
      // highest down. With align 3, column 6 is bit 9: byte 1, mask 64.
      const int bit = bm->align + i;
      if (s[bit >> 3] & bitmask[bit & 7])
        d[i] = fc;
      else if (!trans)
        d[i] = bc;
    }
  }
  return 0;
}

int gen_flat24_ubitmap(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  const bool trans = transparent(bm);
  for (int j = 0; j < bm->h; j++) {
    const uint8_t *s = src_row(bm, j);
    for (int i = 0; i < bm->w; i++, s += 3) {
      // The first byte is the low one. In a see-through bitmap only a pixel with all three bytes
      // zero is skipped.
      const int32_t rgb = s[0] | s[1] << 8 | s[2] << 16;
      if (trans && rgb == 0) continue;
      grd_canvas_table->set_upixel24(rgb, static_cast<short>(x + i), static_cast<short>(y + j));
    }
  }
  return 0;
}

// Source column 0 lands in column w - 1. Zeros are drawn too, as the transparency flag is not
// consulted, and the source must not share memory with the destination row, which is written while
// it is read.
static int hflip_blit(grs_bitmap *bm, short x, short y, const uint8_t *clut) {
  if (empty(bm)) return 0;
  uint8_t *d = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, d += row) {
    const uint8_t *s = src_row(bm, j);
    for (int i = 0; i < bm->w; i++) d[bm->w - 1 - i] = gri_clut_of(clut, s[i]);
  }
  return 0;
}

int flat8_clut_hflip_flat8_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  // Without a table of its own the call uses the screen's, which may itself be null.
  if (!clut && grd_screen) clut = grd_screen->clut;
  return hflip_blit(bm, x, y, clut);
}

// The plain mirror has no table even when the screen has one.
int flat8_hflip_flat8_ubitmap(grs_bitmap *bm, short x, short y) {
  return hflip_blit(bm, x, y, nullptr);
}

int temp_flat8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  // The entry is looked up at each call, so this follows whichever fill row grd_function_table
  // points to at the time.
  return grd_function_table->col[BMT_FLAT8].clut_ubitmap(bm, x, y, clut);
}

int temp_tluc8_ubitmap(grs_bitmap *bm, short x, short y) {
  return grd_function_table->col[BMT_TLUC8].ubitmap(bm, x, y);
}

int temp_rsd8_ubitmap(grs_bitmap *bm, short x, short y) {
  return grd_function_table->col[BMT_RSD8].ubitmap(bm, x, y);
}

int temp_rsd8_bitmap(grs_bitmap *bm, short x, short y) {
  return grd_function_table->col[BMT_RSD8].mask_bitmap(bm, x, y, grd_canvas->gc.clip_mask);
}

// ---------------------------------------------------------------------------
// Canvas into bitmap

int flat8_get_flat8_ubitmap(grs_bitmap *bm, short x, short y) {
  // Rows are copied whole, zeros included, whatever the transparency flag says; the bitmap needs
  // room for w bytes in each of h rows.
  if (empty(bm)) return 0;
  const uint8_t *s = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, s += row)
    memcpy(bm->bits + static_cast<ptrdiff_t>(j) * bm->row, s, static_cast<size_t>(bm->w));
  return 0;
}

int flat8_get_flat8_ubitmap_aligned(grs_bitmap *bm, short x, short y) {
  if (empty(bm)) return 0;
  const uint8_t *s = canvas_at(x, y);
  const int row = grd_canvas->bm.row;
  for (int j = 0; j < bm->h; j++, s += row) {
    uint8_t *d = bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
    int i = 0;
    // Here the canvas is the source, so it is the read address, not the write address, that is
    // brought to a dword boundary.
    while (i < bm->w && (reinterpret_cast<uintptr_t>(s + i) & 3)) {
      d[i] = s[i];
      i++;
    }
    for (; i + 4 <= bm->w; i += 4) memcpy(d + i, s + i, 4);
    for (; i < bm->w; i++) d[i] = s[i];
  }
  return 0;
}

void gr_gen_get_bitmap(grs_bitmap *bm, short x, short y) {
  // Such a device canvas is read through its own clipped get entries; bitmap types from 6 up are
  // left unfilled.
  if (grd_canvas->bm.type == BMT_DEVICE && grd_canvas_table_list[BMT_DEVICE] != &flat16_canvas_table) {
    if (bm->type < 6) grd_canvas_table->get_bitmap[2 * bm->type + 1](bm, x, y);
    return;
  }
  const grs_clip &k = grd_canvas->gc.clip;
  // Cuts the wanted rectangle to the clip rectangle. Bitmap pixels outside the common part keep
  // their old contents.
  const int sx = x > k.ileft() ? x : k.ileft();
  const int sy = y > k.itop() ? y : k.itop();
  const int ex = x + bm->w < k.iright() ? x + bm->w : k.iright();
  const int ey = y + bm->h < k.ibot() ? y + bm->h : k.ibot();
  if (ex <= sx || ey <= sy) return;
  // Locals in place of the saved statics, so the routine can be re-entered.
  grs_bitmap sub;
  grs_canvas target;
  // The get is done as a draw with the roles swapped: the canvas part becomes the source bitmap
  // and bm the canvas. With x -5 and a clip edge at 0, sx is 0 and the part is drawn at column 5
  // of bm.
  gr_init_sub_bitmap(&grd_canvas->bm, &sub, static_cast<short>(sx), static_cast<short>(sy),
                     static_cast<short>(ex - sx), static_cast<short>(ey - sy));
  gr_make_canvas(bm, &target);
  if (gr_push_canvas(&target) != 0) {
    gr_release_bitmap(&target.bm);
    return;
  }
  // Has to run while target is pushed, because the slot draws onto the current canvas.
  gri_bitmap_slot(&sub, static_cast<short>(sx - x), static_cast<short>(sy - y), true);
  // Popped before the release, so the current canvas is no longer the local target when its bitmap
  // goes.
  gr_pop_canvas();
  gr_release_bitmap(&target.bm);
  gr_release_bitmap(&sub);
}

void gr_hflip_in_place(grs_bitmap *bm) {
  // The swap below moves single bytes, so only types with one byte per pixel are mirrored; others
  // return unchanged.
  if (bm->type != BMT_FLAT8 && bm->type != BMT_TLUC8) return;
  for (int j = 0; j < bm->h; j++) {
    uint8_t *r = bm->bits + static_cast<ptrdiff_t>(j) * bm->row;
    // Stops when the ends meet: width 5 swaps columns 0 and 4, then 1 and 3, and leaves 2 in
    // place.
    for (int i = 0, k = bm->w - 1; i < k; i++, k--) {
      const uint8_t t = r[i];
      r[i] = r[k];
      r[k] = t;
    }
  }
}

// ---------------------------------------------------------------------------
// Through a clip mask

static int mask_blit(grs_bitmap *bm, short x, short y, grs_stencil *mask, bool use_clut) {
  uint8_t *clut = use_clut ? gr_fill_clut(grd_canvas) : nullptr;
  // With no mask this is an ordinary clipped draw and answers its clip code; the masked path below
  // answers 0.
  if (!mask) {
    return use_clut ? gen_flat8_clut_bitmap(bm, x, y, clut) : gen_flat8_bitmap(bm, x, y);
  }
  if (empty(bm)) return 0;
  const grs_clip &k = grd_canvas->gc.clip;
  // The clip rectangle limits only the rows here; the columns are limited by the mask, which is
  // indexed by canvas row and so must reach every row from top to bot - 1.
  const int top = y > k.itop() ? y : k.itop();
  const int bot = y + bm->h < k.ibot() ? y + bm->h : k.ibot();
  const bool trans = transparent(bm);
  for (int r = top; r < bot; r++) {
    const grs_stencil *sp = &mask[r];
    while (sp && sp->end <= x) sp = sp->next;
    if (!sp) continue;
    // A span's end is the first column not drawn. With x 10, w 20 and a span from 15 to 40, a is
    // 15 and b is 30, and the source is read from its column 5.
    const int a = sp->start > x ? sp->start : x;
    const int b = sp->end < x + bm->w ? sp->end : x + bm->w;
    if (b <= a) continue;
    const uint8_t *s = src_row(bm, r - y) + (a - x);
    uint8_t *d = canvas_at(static_cast<short>(a), static_cast<short>(r));
    if (use_clut)
      put_clut_row(d, s, b - a, trans, clut);
    else
      put_row(d, s, b - a, trans);
  }
  return 0;
}

int gri_flat8_mask_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask) {
  return mask_blit(bm, x, y, mask, false);
}

int gri_flat8_mask_bitmap_aligned(grs_bitmap *bm, short x, short y, grs_stencil *mask) {
  return mask_blit(bm, x, y, mask, false);
}

int gri_flat8_mask_fill_clut_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask) {
  return mask_blit(bm, x, y, mask, true);
}

int temp_flat8_mask_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *mask) {
  return grd_function_table->col[BMT_FLAT8].mask_bitmap(bm, x, y, mask);
}

// ---------------------------------------------------------------------------
// Clipped

int gen_flat8_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  const int code = clip_bitmap(bm, &x, &y, 1);
  // The size test is needed because a bitmap that only touches an edge comes back empty with a
  // code other than 16. x and y are this routine's own copies, already moved by the clipper.
  if (code != 16 && bm->w > 0 && bm->h > 0) gri_bitmap_slot(bm, x, y, false);
  return code;
}

int gen_flat16_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  // Two bytes per column: cutting 3 columns on the left moves the source pointer by 6.
  const int code = clip_bitmap(bm, &x, &y, 2);
  if (code != 16 && bm->w > 0 && bm->h > 0) gri_bitmap_slot(bm, x, y, false);
  return code;
}

int gen_flat8_clut_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  saved_header keep(bm);
  const int code = clip_bitmap(bm, &x, &y, 1);
  if (code != 16) grd_canvas_table->clut_bitmap[2 * BMT_FLAT8](bm, x, y, clut);
  return code;
}

int gen_tluc8_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  const int code = clip_bitmap(bm, &x, &y, 1);
  if (code != 16) grd_canvas_table->bitmap[2 * BMT_TLUC8](bm, x, y);
  return code;
}

int gen_get_flat8_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  // The bitmap is the destination here, so moving its start leaves the rows and columns that fall
  // outside the clip rectangle as they were.
  const int code = clip_bitmap(bm, &x, &y, 1);
  if (code != 16 && bm->type < 6) grd_canvas_table->get_bitmap[2 * bm->type](bm, x, y);
  return code;
}

int gr_clip_mono_bitmap(grs_bitmap *bm, short *px, short *py) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  int x = *px, y = *py, w = bm->w, h = bm->h;
  // Stricter than clip_bitmap: a bitmap that merely touches an edge is already outside and answers
  // 16.
  if (x + w <= L || x >= R || y + h <= T || y >= B) return 16;
  int code = 0;
  if (x < L) {
    const int d = L - x;
    // Splits the cut into whole bytes and bits. With d 13 and align 6, the pointer moves 1 byte
    // and align becomes 11, which wraps to 3 with one more byte: 19 bits in all.
    bm->bits += d / 8;
    int align = bm->align + d % 8;
    if (align > 7) {
      align -= 8;
      bm->bits++;
    }
    bm->align = static_cast<uint8_t>(align);
    w -= d;
    x = L;
    code = 1;
  }
  if (x + w > R) {
    w = R - x;
    code |= 4;
  }
  return clip_rows(bm, px, py, x, y, w, h, code, T, B);
}

int gen_mono_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  const int code = gr_clip_mono_bitmap(bm, &x, &y);
  if (code != 16) grd_canvas_table->bitmap[2 * BMT_MONO](bm, x, y);
  return code;
}

int gr_clip_flat24_bitmap(grs_bitmap *bm, short *px, short *py) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  const int x = *px, y = *py;
  // The tests let a bitmap through that starts exactly at R or B; clip_edges then cuts its width
  // or height to 0, and gen_flat24_ubitmap returns at once on that.
  if (x > R || x + bm->w < L || y > B || y + bm->h < T) return 16;
  return clip_edges(bm, px, py, 3);
}

int gen_flat24_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  const int code = gr_clip_flat24_bitmap(bm, &x, &y);
  if (code != 16) grd_canvas_table->bitmap[2 * BMT_FLAT24](bm, x, y);
  return code;
}

static int clip_hflip(grs_bitmap *bm, short *px, short *py) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  int x = *px, y = *py, w = bm->w, h = bm->h;
  if (x >= R || x + w - 1 < L || y >= B || y + h - 1 < T) return 16;
  int code = 0;
  if (x < L) {
    w -= L - x;  // the columns cut on the left are the source's last ones
    x = L;
    code = 1;
  }
  if (x + w > R) {
    // The right-hand columns show the source's first pixels, so this cut moves the pointer. With w
    // 10, x 95 and R 100, d is 5, and column 95 still shows source column 9.
    const int d = x + w - R;
    w -= d;
    bm->bits += d;
    code |= 4;
  }
  return clip_rows(bm, px, py, x, y, w, h, code, T, B);
}

int gen_hflip_flat8_bitmap(grs_bitmap *bm, short x, short y) {
  saved_header keep(bm);
  const int code = clip_hflip(bm, &x, &y);
  // The unclipped mirror works from the narrowed width, so the header must stay cut until this
  // call returns.
  if (code != 16) grd_canvas_table->hflip_bitmap[2 * BMT_FLAT8](bm, x, y);
  return code;
}

int gen_clut_hflip_flat8_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  saved_header keep(bm);
  const int code = clip_hflip(bm, &x, &y);
  if (code != 16) grd_canvas_table->clut_hflip_bitmap[2 * BMT_FLAT8](bm, x, y, clut);
  return code;
}
