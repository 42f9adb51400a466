// Bitmap fonts read in place, field by field.
#include "font.h"

#include <cstring>

#include "qzbytes.h"

namespace {

// Measures, draws and wraps strings straight from the font's bytes, without unpacking them. Each
// call builds a font_view, which decodes the header and turns a character into a bitmap header
// over the shared glyph strip; the current canvas table then blits or scales that bitmap. Codes 10
// and 1 both end a line and 2 takes no room, which is how a wrapped string keeps its length and
// can be unwrapped again. The views check no sizes, so gr_font_valid has to accept the data first.
inline const uint8_t *raw(const grs_font *f) { return reinterpret_cast<const uint8_t *>(f); }

// Rounds down: 5 gives 2. Zero and negative values give 0.
uint8_t log2_of(int v) {
  uint8_t n = 0;
  while (v > 1) {
    v >>= 1;
    n++;
  }
  return n;
}

struct font_view {
  // Must stay the first member: members are initialised in declaration order and the others read
  // through it.
  const uint8_t *base;
  bool colour;
  int first, last;
  int32_t strip;
  uint16_t row;
  int16_t height;

  explicit font_view(const grs_font *f)
      : base(raw(f)),
        colour(GetLE16(base) == GRD_COLOR_FONT_ID),
        first(GetLE16s(base + 36)),
        last(GetLE16s(base + 38)),
        strip(GetLE32s(base + 76)),
        row(GetLE16(base + 80)),
        height(GetLE16s(base + 82)) {}

  // An empty font has last == first - 1 and so holds no character.
  bool has(int c) const { return c >= first && c <= last; }
  // Call only after has(c). With first 32, character 65 has its column at byte 84 + 2 * 33 = 150;
  // c + 1 is readable even for the last character because of the closing entry.
  int column(int c) const { return GetLE16(base + GRD_FONT_HEADER + 2 * (c - first)); }
  // 0 for characters outside the font and the code that wrapping leaves.
  int width(int c) const { return c != 2 && has(c) ? column(c + 1) - column(c) : 0; }

  // The glyph as a transparent bitmap over the strip.
  void glyph(int c, grs_bitmap *bm) const {
    const int col = column(c);
    uint8_t *strip_bits = const_cast<uint8_t *>(base) + strip;
    // Filled by hand: a header on the stack must not be watched by the device.
    bm->type = colour ? BMT_FLAT8 : BMT_MONO;
    bm->align = 0;
    bm->flags = BMF_TRANS;
    bm->w = static_cast<int16_t>(width(c));
    bm->h = height;
    // The strip's row length, not the glyph's, since the next line of the glyph lies one whole
    // strip row further on.
    bm->row = row;
    bm->wlog = log2_of(bm->w);
    bm->hlog = log2_of(bm->h);
    if (colour) {
      bm->bits = strip_bits + col;
    } else {
      // Columns of a 1-bit strip count bits: column 13 starts in byte 1 at bit offset 5, which
      // goes into align.
      bm->bits = strip_bits + col / 8;
      bm->align = static_cast<uint8_t>(col % 8);
    }
  }
};

inline bool line_break(uint8_t c) { return c == 10 || c == 1; }

// Unsigned, so that characters above 127 do not turn negative and miss the font's range.
inline const uint8_t *bytes(const char *s) { return reinterpret_cast<const uint8_t *>(s); }

// The tables hold two entries per bitmap type, the unclipped one first: type t has slots 2t and 2t
// + 1.
int blit_slot(const grs_bitmap &bm, bool clipped) { return 2 * bm.type + (clipped ? 1 : 0); }

int draw_glyph(const font_view &fv, int c, short x, short y, bool clipped) {
  grs_bitmap bm;
  fv.glyph(c, &bm);
  return grd_canvas_table->bitmap[blit_slot(bm, clipped)](&bm, x, y);
}

// Widest line among the first n bytes (n < 0: all of them).
short widest(const grs_font *f, const char *s, int n) {
  const font_view fv(f);
  int best = 0, line = 0;
  // A negative n moves away from 0 and so leaves only the terminator to stop the loop. Line breaks
  // count towards n too.
  for (const uint8_t *p = bytes(s); *p && n != 0; p++, n--) {
    if (line_break(*p)) {
      line = 0;
      continue;
    }
    line += fv.width(*p);
    if (line > best) best = line;
  }
  return static_cast<short>(best);
}

}  // namespace

bool gr_font_valid(const void *data, size_t size) {
  if (!data || size < GRD_FONT_HEADER) return false;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  const int first = GetLE16s(p + 36), last = GetLE16s(p + 38);
  const int32_t strip = GetLE32s(p + 76);
  const int row = GetLE16(p + 80), height = GetLE16s(p + 82);
  // last == first - 1 is let through: an empty font with just the closing column.
  if (last < first - 1 || height < 0 || strip < 0) return false;
  const size_t entries = static_cast<size_t>(last - first + 2);
  if (GRD_FONT_HEADER + 2 * entries > size) return false;
  int prev = 0;
  for (size_t i = 0; i < entries; i++) {
    const int col = GetLE16(p + GRD_FONT_HEADER + 2 * i);
    // Falling columns would give negative glyph widths.
    if (i && col < prev) return false;
    prev = col;
  }
  const bool colour = GetLE16(p) == GRD_COLOR_FONT_ID;
  const int64_t columns = colour ? row : static_cast<int64_t>(row) * 8;
  // prev is now the closing column, the largest one. A 1-bit strip with 10 row bytes has room for
  // 80 columns, a colour strip for 10.
  if (prev > columns) return false;
  // In 64 bits neither the product nor the sum can overflow.
  return static_cast<uint64_t>(strip) + static_cast<uint64_t>(row) * height <= size;
}

// Unlike font_view::width, this reports the stored width of code 2 as well.
short gr_font_char_width(const grs_font *f, int c) {
  const font_view fv(f);
  return static_cast<short>(fv.has(c) ? fv.column(c + 1) - fv.column(c) : 0);
}

void gr_font_char_size(const grs_font *f, int c, short *w, short *h) {
  const font_view fv(f);
  // For a character outside the font w and h keep the caller's values.
  if (!fv.has(c)) return;
  *w = static_cast<short>(fv.column(c + 1) - fv.column(c));
  *h = fv.height;
}

short gr_font_string_width(const grs_font *f, const char *s) { return widest(f, s, -1); }

short gr_font_string_nwidth(const grs_font *f, const char *s, int n) {
  // Zero and negative counts end here because widest takes a negative n as the whole string.
  return n <= 0 ? 0 : widest(f, s, n);
}

short gr_font_string_height(const grs_font *f, const char *s) {
  // An empty string is one line high, and a trailing break adds another line.
  int lines = 1;
  for (const uint8_t *p = bytes(s); *p; p++)
    if (line_break(*p)) lines++;
  return static_cast<short>(font_view(f).height * lines);
}

void gr_font_string_size(const grs_font *f, const char *s, short *w, short *h) {
  *w = gr_font_string_width(f, s);
  *h = gr_font_string_height(f, s);
}

int gen_font_ustring(grs_font *f, const char *s, short x, short y) {
  const font_view fv(f);
  int cx = x, cy = y;
  for (const uint8_t *p = bytes(s); *p; p++) {
    if (line_break(*p)) {
      cx = x;
      cy += fv.height;
      continue;
    }
    // Skipped characters do not move cx, in step with the zero width that measuring gives them.
    if (*p == 2 || !fv.has(*p)) continue;
    draw_glyph(fv, *p, static_cast<short>(cx), static_cast<short>(cy), false);
    cx += fv.width(*p);
  }
  return 0;
}

// Answers 16 when the start lies right of or below the clip rectangle, otherwise 0. On each line
// only the glyphs that can cross an edge go through the clipping blitter.
int gen_font_string(grs_font *f, const char *s, short x, short y) {
  const grs_clip &k = grd_canvas->gc.clip;
  const int L = k.ileft(), T = k.itop(), R = k.iright(), B = k.ibot();
  if (x > R || y > B) return 16;
  const font_view fv(f);
  const uint8_t *p = bytes(s);
  int cy = y;
  for (;;) {
    if (cy >= B) return 0;
    // Lines wholly above the clip are passed over without measuring a glyph.
    if (cy + fv.height < T) {
      while (*p && !line_break(*p)) p++;
      if (!*p) return 0;
      p++;
      cy += fv.height;
      continue;
    }
    // When the whole line fits between top and bottom, glyphs between the two ends need no
    // clipping.
    const bool inside = T <= cy && cy + fv.height <= B;
    int cx = x;
    bool drawing = false;
    for (; *p && !line_break(*p); p++) {
      if (*p == 2 || !fv.has(*p)) continue;
      const int w = fv.width(*p);
      const short px = static_cast<short>(cx), py = static_cast<short>(cy);
      if (!drawing) {
        // Glyphs ending left of the clip only advance cx; the first one drawn may straddle the
        // left edge and is clipped.
        if (cx + w < L) {
          cx += w;
          continue;
        }
        draw_glyph(fv, *p, px, py, true);
        drawing = true;
      } else if (cx + w > R) {
        // This glyph crosses the right edge, so the rest of the line cannot show and is skipped.
        draw_glyph(fv, *p, px, py, true);
        while (*p && !line_break(*p)) p++;
        break;
      } else {
        draw_glyph(fv, *p, px, py, !inside);
      }
      cx += w;
    }
    if (!*p) return 0;
    p++;  // the line break
    cy += fv.height;
  }
}

static int scale_string(grs_font *f, const char *s, short x, short y, short w, short h,
                        bool clipped) {
  short sw, sh;
  gr_font_string_size(f, s, &sw, &sh);
  if (sw <= 0 || sh <= 0) return clipped ? 16 : 0;  // nothing to stretch
  const font_view fv(f);
  // Stretch factors in 16.16: a string 100 wide drawn into 150 gives 98304, or 1.5.
  const fix fx = static_cast<fix>((static_cast<int64_t>(w) << 16) / sw);
  const fix fy = static_cast<fix>((static_cast<int64_t>(h) << 16) / sh);
  const uint32_t line_h = static_cast<uint32_t>(fy) * static_cast<uint32_t>(fv.height);
  // Positions are kept unsigned so that overflow wraps; whole() turns them back, so x = -1 becomes
  // 0xFFFF0000 and then -1 again.
  const uint32_t start = static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16;
  uint32_t top = static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
  uint32_t bottom = top + line_h;
  uint32_t left = start;
  for (const uint8_t *p = bytes(s); *p; p++) {
    if (line_break(*p)) {
      top += line_h;
      bottom += line_h;
      left = start;
      continue;
    }
    if (*p == 2 || !fv.has(*p)) continue;
    const uint32_t right = left + static_cast<uint32_t>(fx) * static_cast<uint32_t>(fv.width(*p));
    grs_bitmap bm;
    fv.glyph(*p, &bm);
    auto whole = [](uint32_t v) { return static_cast<fix>(v) >> 16; };
    // Sizes are differences of whole edges, so neighbours meet without gap or overlap: at 1.5, two
    // glyphs 5 wide have edges 0, 7.5 and 15 and come out 7 and 8 wide.
    grd_canvas_table->scale_bitmap[blit_slot(bm, clipped)](
        &bm, static_cast<short>(whole(left)), static_cast<short>(whole(top)),
        static_cast<short>(whole(right) - whole(left)),
        static_cast<short>(whole(bottom) - whole(top)));
    left = right;
  }
  return 0;
}

int gen_font_scale_ustring(grs_font *f, const char *s, short x, short y, short w, short h) {
  return scale_string(f, s, x, y, w, h, false);
}

int gen_font_scale_string(grs_font *f, const char *s, short x, short y, short w, short h) {
  return scale_string(f, s, x, y, w, h, true);
}

int gen_font_uchar(grs_font *f, uint8_t c, short x, short y) {
  const font_view fv(f);
  if (fv.has(c)) draw_glyph(fv, c, x, y, false);
  return 0;
}

int gen_font_char(grs_font *f, uint8_t c, short x, short y) {
  const font_view fv(f);
  if (!fv.has(c)) return 16;
  return draw_glyph(fv, c, x, y, true);
}

// Only 0, 10 and spaces end a word here, so a string wrapped earlier must be unwrapped before it
// is wrapped to another width.
int gr_font_string_wrap(grs_font *f, char *str, short width) {
  const font_view fv(f);
  uint8_t *p = reinterpret_cast<uint8_t *>(str);
  int lines = 0;
  while (*p) {
    uint8_t *q = p, *candidate = nullptr, *brk = nullptr;
    int sum = 0;
    for (;;) {
      while (*q && *q != 10 && *q != ' ') sum += fv.width(*q++);
      if (sum > width) {
        // Breaks at the last space that fitted. A first word that is too wide alone breaks at the
        // space behind it, or runs on to its 10 or 0. With glyphs and spaces 3 wide and width 10,
        // "ab cd" reaches 9 after the space and 15 after "cd", so that space becomes the break.
        brk = candidate ? candidate : (*q == ' ' ? q : nullptr);
        break;
      }
      if (*q != ' ') break;  // 0 or 10: the line fits
      sum += fv.width(' ');
      candidate = q;
      if (q[1] == 0) {
        brk = candidate;
        break;
      }
      q++;
    }
    if (brk) {
      if (brk[1] == 0) {
        *brk = 2;
        p = brk;
      } else {
        *brk = 1;
        p = brk + 1;
        // Swallows one further space, which would otherwise indent the new line.
        if (*p == ' ') *p++ = 2;
      }
    } else {
      p = *q ? q + 1 : q;
    }
    lines++;
  }
  return lines;
}

// Any 1 or 2 becomes a space, including those the string held before wrapping.
void gr_font_string_unwrap(char *s) {
  for (; *s; s++)
    if (*s == 1 || *s == 2) *s = ' ';
}
