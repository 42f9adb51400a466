// RSD8 streams: one decoder, bounded by the bitmap's pixels and the
// stream's length (the header's or the caller's), feeding the unpacker, the
// blits and the converter. A damaged stream (no end code, codes that draw
// nothing, a code cut by the end) ends where its bytes end.
#include "rsd8.h"

#include <cstring>

#include "pixel.h"
#include "qzbytes.h"

// Decodes RSD8 pixel streams into memory or onto the canvas. The reader turns bytes into run,
// literal and skip codes; decode cuts these at row ends and at a visible window and hands the
// pieces to a blit, while the plain unpacker writes them out as one unbroken sequence. Drawing
// that has no direct RSD8 path converts the bitmap first and then goes through the canvas table.
// Conversions share this one buffer, so each overwrites the last and a converted bitmap is good
// only until the next; while it is null, they fail.
uint8_t *grd_unpack_buf = nullptr;

namespace {

// CODE_END also stands for a code cut off by the end of the stream.
enum { CODE_END, CODE_RUN, CODE_LIT, CODE_SKIP };

// n counts pixels. lit is set for literals and points into the stream itself, so the stream must
// outlive the code.
struct code {
  int kind;
  int32_t n;
  uint8_t color;
  const uint8_t *lit;
};

// Invariant: left_ is the number of bytes from p_ to the end. take and skip_bytes check it before
// moving, and nothing else moves p_.
class reader {
 public:
  reader(const uint8_t *p, size_t len) : p_(p), left_(len) {}

  // The next code; CODE_END at the end code and where the stream is cut.
  code next() {
    // Starts out as an end code, so a failed read can simply return it.
    code c{CODE_END, 0, 0, nullptr};
    uint8_t op;
    if (!take(1, &op)) return c;
    if (op == 0) {
      uint8_t b[2];
      if (!take(2, b)) return c;
      // Short run of a count and a colour: bytes 0 5 9 give five pixels of colour 9.
      c = {CODE_RUN, b[0], b[1], nullptr};
    } else if (op < 128) {
      // The literal's address is noted before its bytes are stepped over.
      c = {CODE_LIT, op, 0, p_};
      if (!skip_bytes(op)) c.kind = CODE_END;
    } else if (op == 128) {
      uint8_t b[2];
      if (!take(2, b)) return c;
      // The long form's top bits choose the kind: 0x012C skips 300 pixels, 0x8005 is 5 literals,
      // and 0xC064 is a run of 100 with the colour in the next byte.
      const uint32_t w = static_cast<uint32_t>(GetLE16(b));
      if (w == 0) return c;
      if (w < 0x8000) {
        c = {CODE_SKIP, static_cast<int32_t>(w), 0, nullptr};
      } else if (w < 0xC000) {
        c = {CODE_LIT, static_cast<int32_t>(w - 0x8000), 0, p_};
        if (!skip_bytes(w - 0x8000)) c.kind = CODE_END;
      } else {
        uint8_t colour;
        if (!take(1, &colour)) return c;
        c = {CODE_RUN, static_cast<int32_t>(w - 0xC000), colour, nullptr};
      }
    } else {
      // Short skip: 129 to 255 pass over 1 to 127 pixels.
      c = {CODE_SKIP, op - 128, 0, nullptr};
    }
    return c;
  }

  const uint8_t *at() const { return p_; }

 private:
  // All or nothing: on failure neither the position nor the output changes.
  bool take(size_t n, uint8_t *out) {
    if (left_ < n) return false;
    memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  bool skip_bytes(size_t n) {
    if (left_ < n) return false;
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t *p_;
  size_t left_;
};

// Where decoded pixels go: the visible window [x0, x1) × [y0, y1) of a
// bitmap w pixels wide, h high, in bitmap coordinates.
struct window {
  int w, h;
  int x0, y0, x1, y1;
};

// Walks the stream over the window, handing each code's visible piece of
// each row to sink(kind, col, row, n, colour, literal bytes).
template <typename Sink>
void decode(const uint8_t *stream, size_t len, const window &win, Sink &&sink) {
  // Also keeps the divisions by win.w below from dividing by zero.
  if (win.w <= 0 || win.h <= 0) return;
  // Widened before multiplying, so large sizes do not overflow.
  const int64_t total = static_cast<int64_t>(win.w) * win.h;
  reader r(stream, len);
  int64_t pos = 0;
  while (pos < total) {
    const code c = r.next();
    if (c.kind == CODE_END) return;
    int64_t n = c.n;
    int32_t used = 0;  // literal bytes consumed so far
    while (n > 0 && pos < total) {
      const int row = static_cast<int>(pos / win.w);
      // Positions only grow, so nothing after the window's last row can show.
      if (row >= win.y1) return;
      const int col = static_cast<int>(pos % win.w);
      // A code may run over row ends: with w = 10, 5 pixels from column 7 become 3 in this row and
      // 2 at the start of the next.
      const int chunk = static_cast<int>(n < win.w - col ? n : win.w - col);
      // Skips advance the position without reaching the sink, so what lies beneath stays as it
      // was.
      if (row >= win.y0 && c.kind != CODE_SKIP) {
        const int a = col > win.x0 ? col : win.x0;
        const int b = col + chunk < win.x1 ? col + chunk : win.x1;
        // used + (a - col) passes over literals spent on earlier rows and those hidden left of the
        // window: a piece at column 2 with x0 = 4 starts two bytes in.
        if (b > a) sink(c.kind, a, row, b - a, c.color, c.lit ? c.lit + used + (a - col) : nullptr);
      }
      pos += chunk;
      n -= chunk;
      used += chunk;
    }
  }
}

window whole(int w, int h) { return {w, h, 0, 0, w, h}; }

// The clipped blits' window and code; 16 when nothing can show.
int clip_window(const grs_bitmap *bm, short x, short y, window *win) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  if (x > R || x + bm->w <= L || y > B || y + bm->h <= T) return 16;
  // One bit per side cut: 1 left, 2 top, 4 right, 8 bottom. A bitmap 10 wide at x = -3 against a
  // left edge of 0 gives code 1 and shows columns 3 to 9.
  int code = 0;
  if (x < L) code |= 1;
  if (y < T) code |= 2;
  if (x + bm->w > R) code |= 4;
  if (y + bm->h > B) code |= 8;
  *win = {bm->w, bm->h, (x > L ? x : L) - x, (y > T ? y : T) - y,
          (x + bm->w < R ? x + bm->w : R) - x, (y + bm->h < B ? y + bm->h : B) - y};
  return code;
}

void blit_direct(const grs_bitmap *bm, short x, short y, const window &win) {
  grs_bitmap &c = grd_canvas->bm;
  // Where bitmap pixel (0, 0) would land. For a clipped bitmap that can be off the canvas; the
  // window's offsets lead back onto it.
  uint8_t *origin = c.bits + static_cast<ptrdiff_t>(y) * c.row + x;
  const int row = c.row;
  decode(bm->bits, bm->len, win,
         [&](int kind, int col, int r, int n, uint8_t colour, const uint8_t *lit) {
           uint8_t *d = origin + static_cast<ptrdiff_t>(r) * row + col;
           if (kind == CODE_RUN)
             memset(d, colour, static_cast<size_t>(n));
           else
             memcpy(d, lit, static_cast<size_t>(n));
         });
}

// Runs as horizontal lines, literals pixel by pixel, so the fill applies.
void blit_filled(const grs_bitmap *bm, short x, short y, const window &win) {
  decode(bm->bits, bm->len, win,
         [&](int kind, int col, int r, int n, uint8_t colour, const uint8_t *lit) {
           const short px = static_cast<short>(x + col), py = static_cast<short>(y + r);
           if (kind == CODE_RUN) {
             // The run's colour becomes the canvas's fill colour and stays so after the blit.
             grd_canvas->gc.fcolor = colour;
             // The line's right end is inclusive, hence n - 1. Without a fill vector runs are left
             // out, but literals are still drawn.
             if (grd_uline_fill_vector)
               grd_uline_fill_vector->hline(px, py, static_cast<short>(px + n - 1), colour,
                                            grd_canvas->gc.fill_parm);
           } else {
             for (int i = 0; i < n; i++) gen_fill_pixel(lit[i], static_cast<short>(px + i), py);
           }
         });
}

}  // namespace

// Skips are written as zeros here, unlike in the blits. Returns the pixels written; if the stream
// ends early, the rest of dst is untouched.
int32_t gr_rsd8_unpack(const uint8_t *stream, uint8_t *dst, int32_t npix, size_t len) {
  int32_t written = 0;
  if (npix <= 0) return 0;
  reader r(stream, len);
  while (written < npix) {
    const code c = r.next();
    if (c.kind == CODE_END) break;
    // Cuts the last code to the space left in dst.
    const int32_t n = c.n < npix - written ? c.n : npix - written;
    if (c.kind == CODE_RUN)
      memset(dst + written, c.color, static_cast<size_t>(n));
    else if (c.kind == CODE_LIT)
      memcpy(dst + written, c.lit, static_cast<size_t>(n));
    else
      memset(dst + written, 0, static_cast<size_t>(n));
    written += n;
  }
  return written;
}

void gr_rsd8_blit(const uint8_t *stream, uint8_t *dst, int row, int w, int h, size_t len) {
  // Skipped pixels keep what dst held, so a caller wanting zeros there must clear it first.
  decode(stream, len, whole(w, h),
         [&](int kind, int col, int r, int n, uint8_t colour, const uint8_t *lit) {
           uint8_t *d = dst + static_cast<ptrdiff_t>(r) * row + col;
           if (kind == CODE_RUN)
             memset(d, colour, static_cast<size_t>(n));
           else
             memcpy(d, lit, static_cast<size_t>(n));
         });
}

size_t gr_rsd8_length(const uint8_t *stream, size_t len, int32_t npix) {
  reader r(stream, len);
  int64_t pos = 0;
  for (;;) {
    // With a pixel count, the length ends after the code that completes it, whether or not an end
    // code follows. With npix of 0 or less, the end code decides.
    if (pos >= npix && npix > 0) return static_cast<size_t>(r.at() - stream);
    const uint8_t *before = r.at();
    const code c = r.next();
    if (c.kind == CODE_END) {
      // A proper end code is three bytes 128 0 0 that were all read.
      const size_t used = static_cast<size_t>(r.at() - before);
      if (used == 3 && before[0] == 128) return static_cast<size_t>(r.at() - stream);
      return 0;
    }
    pos += c.n;
  }
}

int gr_rsd8_convert(grs_bitmap *rsd, grs_bitmap *flat) {
  // Nonzero means failure, 1 for no buffer and 2 for another type, and flat is then left unset.
  if (!grd_unpack_buf) return 1;
  if (rsd->type != BMT_RSD8) return 2;
  *flat = *rsd;
  flat->type = (rsd->flags & BMF_TLUC8) ? BMT_TLUC8 : BMT_FLAT8;
  flat->bits = grd_unpack_buf;
  flat->flags &= static_cast<uint16_t>(~BMF_DEV_MON);
  flat->len = 0;
  const int w = rsd->w > 0 ? rsd->w : 0, h = rsd->h > 0 ? rsd->h : 0;
  // RSD8 headers carry row 0: the unpacked rows must not lie on each other.
  if (flat->row < w) flat->row = static_cast<uint16_t>(w);
  // The buffer must hold this many bytes; its size is not known here.
  const size_t size = static_cast<size_t>(flat->row) * h;
  // Cleared first, so padding, skips and the tail of a short stream come out as 0.
  memset(grd_unpack_buf, 0, size);
  // Without padding the pixels are one sequence. A row of 128 for a width of 100 needs the
  // row-by-row blit.
  if (flat->row == w)
    gr_rsd8_unpack(rsd->bits, grd_unpack_buf, static_cast<int32_t>(size), rsd->len);
  else
    gr_rsd8_blit(rsd->bits, grd_unpack_buf, flat->row, w, h, rsd->len);
  return 0;
}

int gri_flat8_rsd8_ubitmap(grs_bitmap *bm, short x, short y) {
  blit_direct(bm, x, y, whole(bm->w, bm->h));
  return 0;
}

int gri_flat8_rsd8_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *) {
  window win;
  const int code = clip_window(bm, x, y, &win);
  // Code 16 leaves the window unset, so it must not be used.
  if (code != 16) blit_direct(bm, x, y, win);
  return code;
}

int gri_flat8_rsd8_bitmap_aligned(grs_bitmap *bm, short x, short y, grs_stencil *mask) {
  return gri_flat8_rsd8_bitmap(bm, x, y, mask);
}

int gri_gen_rsd8_ubitmap(grs_bitmap *bm, short x, short y) {
  blit_filled(bm, x, y, whole(bm->w, bm->h));
  return 0;
}

int gri_gen_rsd8_bitmap(grs_bitmap *bm, short x, short y, grs_stencil *) {
  window win;
  const int code = clip_window(bm, x, y, &win);
  if (code != 16) blit_filled(bm, x, y, win);
  return code;
}

// Converted, then drawn by the slot of the same operation for the new type.
int unpack_rsd8_ubitmap(grs_bitmap *bm, short x, short y) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 0;
  // Slots come in pairs per type, unclipped at 2 * type and clipped right after. The converted
  // type is never RSD8, so this does not come back here.
  return grd_canvas_table->bitmap[2 * flat.type](&flat, x, y);
}

int unpack_rsd8_bitmap(grs_bitmap *bm, short x, short y) {
  grs_bitmap flat;
  // A failed conversion reports 16, the same code as fully clipped.
  if (gr_rsd8_convert(bm, &flat)) return 16;
  return grd_canvas_table->bitmap[2 * flat.type + 1](&flat, x, y);
}

int unpack_rsd8_clut_ubitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 0;
  // The clut is applied by the slot; the buffer holds unmapped colours.
  return grd_canvas_table->clut_bitmap[2 * flat.type](&flat, x, y, clut);
}

int unpack_rsd8_clut_bitmap(grs_bitmap *bm, short x, short y, uint8_t *clut) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 16;
  return grd_canvas_table->clut_bitmap[2 * flat.type + 1](&flat, x, y, clut);
}

int unpack_rsd8_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 0;
  return grd_canvas_table->scale_bitmap[2 * flat.type](&flat, x, y, w, h);
}

int unpack_rsd8_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 16;
  // Scaling works from the full unpacked image; clipping is left to the slot.
  return grd_canvas_table->scale_bitmap[2 * flat.type + 1](&flat, x, y, w, h);
}

int unpack_rsd8_clut_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h,
                                   uint8_t *clut) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 0;
  return grd_canvas_table->clut_scale_bitmap[2 * flat.type](&flat, x, y, w, h, clut);
}

int unpack_rsd8_clut_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h,
                                  uint8_t *clut) {
  grs_bitmap flat;
  if (gr_rsd8_convert(bm, &flat)) return 16;
  return grd_canvas_table->clut_scale_bitmap[2 * flat.type + 1](&flat, x, y, w, h, clut);
}
