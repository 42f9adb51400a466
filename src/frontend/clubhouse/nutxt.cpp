/*
 * Turns strings into pages of vector strokes, each glyph being a set of points joined by numbered
 * lines. init_nutxt must run before pages are laid out; it checks the font bytes and points alpha
 * into them. tm_get_bitmaps then lays a page out twice through draw_page, once into the shared 3D
 * lists and once into a scratch bitmap that tm_filter smooths into the page's texture.
 * draw_textpage later replays the 3D form from the ranges stored in the page, so those ranges hold
 * only until reset_text rewinds the lists and new pages overwrite them.
 */
#include "nutxt.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "2d.h"
#include "dbg.h"
#include "g3poly.h"
#include "line.h"
#include "qzbytes.h"
#include "res.h"

// The order is the font's own: glyph k is registered under character k of this string, and the
// character byte stored in the glyph is not consulted.
const char font_characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?/\\-)(.,;:'\"";

uint8_t fontdata[NUTXT_FONT_BYTES];
const Letter* alpha[256];

TextStuff textstuffs[TM_MAX_PAGES];
int n_textstuffs = 0;
g3s_vector g_points[TM_MAX_POINTS];
uint16_t g_lines[TM_MAX_LINES][2];
int g_point_inx = 0, g_line_inx = 0;

namespace {

// Less one for the terminating NUL, which has no glyph.
constexpr int kGlyphs = sizeof font_characters - 1;
constexpr const char* kFontFile = "fontres.res";
// Points far outside the letter box are no glyph's; the bound keeps every
// coordinate a 16.16 value.
constexpr float kLargestCoordinate = 32767.0f;

// A glyph's points and lines in the font's own layout.
template <size_t P, size_t L>
struct BuiltIn {
  std::array<uint8_t, 8 * P> points{};
  std::array<uint8_t, 2 * L> lines{};
  constexpr BuiltIn(const float (&xy)[P][2], const uint8_t (&ln)[L][2]) {
    for (size_t i = 0; i < P; i++)
      for (int k = 0; k < 2; k++) {
        // Stored low byte first, as GetLE32 reads it back, so built-in and loaded glyphs share one
        // reader: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
        const uint32_t bits = std::bit_cast<uint32_t>(xy[i][k]);
        for (int b = 0; b < 4; b++) points[8 * i + 4 * k + b] = uint8_t(bits >> (8 * b));
      }
    for (size_t i = 0; i < L; i++) {
      lines[2 * i] = ln[i][0];
      lines[2 * i + 1] = ln[i][1];
    }
  }
};

// A single point with no line to it draws nothing, but letter_max_x still finds 0.9 as the width
// of the space.
constexpr float kSpacePoints[1][2] = {{0.9f, 0.0f}};
// Only fills the array, which cannot have zero length; the space's line count is 0, so this entry
// is not read.
constexpr uint8_t kNoLines[1][2] = {{0, 0}};
constexpr BuiltIn<1, 1> kSpace(kSpacePoints, kNoLines);

// The fallback: two joined lower-case m's on a base line, so a character
// the font lacks shows as a mark of its own width.
constexpr float kMmPoints[14][2] = {
    {0.0f, 1.0f},    {0.0f, 0.45f},   {0.125f, 0.35f}, {0.25f, 0.45f}, {0.25f, 1.0f},
    {0.375f, 0.35f}, {0.5f, 0.45f},   {0.5f, 1.0f},    {0.625f, 0.35f}, {0.75f, 0.45f},
    {0.75f, 1.0f},   {0.875f, 0.35f}, {1.0f, 0.45f},   {1.0f, 1.0f}};
constexpr uint8_t kMmLines[14][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4},  {3, 5},   {5, 6},   {6, 7},
                                     {6, 8}, {8, 9}, {9, 10}, {9, 11}, {11, 12}, {12, 13}, {0, 13}};
constexpr BuiltIn<14, 14> kMm(kMmPoints, kMmLines);

Letter letters[kGlyphs];

// Assembled from bytes because glyphs follow one another at odd offsets, where a float could not
// be read directly.
float point_coordinate(const uint8_t* p) { return std::bit_cast<float>(GetLE32(p)); }
// A coordinate as 16.16, truncated toward zero.
fix to_fix(float v) { return fix(v * 65536.0f); }
fix point_x(const Letter* l, int i) { return to_fix(point_coordinate(l->point_data + 8 * i)); }
fix point_y(const Letter* l, int i) { return to_fix(point_coordinate(l->point_data + 8 * i + 4)); }

const Letter* glyph(char c) {
  // The cast keeps codes above 127 from becoming negative indexes where char is signed.
  const Letter* l = alpha[uint8_t(c)];
  return l ? l : &mm;
}

void font_damaged(const char* why, int k) {
  DbgError(1, "Font (res %d) in %s is damaged at glyph %d: %s\n", NUTXT_FONT_RES, kFontFile, k, why);
}

// Checks glyph k at the font's byte at against the font's size; false when
// it is damaged.
bool check_glyph(size_t at, size_t size, int k) {
  // The caller guarantees at < size, so the unsigned subtraction cannot wrap.
  if (size - at < size_t(NUTXT_GLYPH_HEADER)) {
    font_damaged("cut short", k);
    return false;
  }
  const uint8_t* g = fontdata + at;
  // Two floats a point and two bytes a line: 14 points and 14 lines need 112 + 28 = 140 bytes.
  const size_t body = 8 * size_t(g[0]) + 2 * size_t(g[1]);
  if (size - at - NUTXT_GLYPH_HEADER < body) {
    font_damaged("cut short", k);
    return false;
  }
  for (int i = 0; i < 2 * g[0]; i++) {
    const float v = point_coordinate(g + NUTXT_GLYPH_HEADER + 4 * i);
    // A NaN or an infinity has no fixed-point value, so both are refused before to_fix can meet
    // them.
    if (!std::isfinite(v) || std::fabs(v) > kLargestCoordinate) {
      font_damaged("a point out of range", k);
      return false;
    }
  }
  const uint8_t* lines = g + NUTXT_GLYPH_HEADER + 8 * size_t(g[0]);
  // The drawing code indexes points by these numbers without checking them again, so each must be
  // below the point count.
  for (int i = 0; i < 2 * g[1]; i++)
    if (lines[i] >= g[0]) {
      font_damaged("a line to a point it does not have", k);
      return false;
    }
  return true;
}

// The lines of a text resource, read no further than its end: a line
// without its NUL ends the text as the width of -1 does.
struct TextReader {
  const uint8_t* data;
  size_t size, at;
  bool next(fix* width, fix* height, const char** text, size_t* length) {
    // Testing at > size first keeps size - at from wrapping when the resource is shorter than the
    // skipped bytes.
    if (!data || at > size || size - at < 8) return false;
    const fix w = GetLE32s(data + at);
    if (w == -1) return false;
    const uint8_t* s = data + at + 8;
    const void* nul = std::memchr(s, 0, size - at - 8);
    if (!nul) return false;
    *width = w;
    *height = GetLE32s(data + at + 4);
    *text = reinterpret_cast<const char*>(s);
    *length = size_t(static_cast<const uint8_t*>(nul) - s);
    // Past the two 4-byte numbers, the text and its NUL: "AB" takes 8 + 2 + 1 = 11 bytes.
    at += 8 + *length + 1;
    return true;
  }
};

constexpr size_t kTextSkip = 2;

// A point of the page's plane: base plus fraction a of the across edge and fraction b of the down
// edge.
g3s_vector along(const g3s_vector& base, fix a, const g3s_vector& across, fix b, const g3s_vector& down) {
  return {base.x + fix_mul(a, across.x) + fix_mul(b, down.x), base.y + fix_mul(a, across.y) + fix_mul(b, down.y),
          base.z + fix_mul(a, across.z) + fix_mul(b, down.z)};
}

// The glyph's points and lines appended to the page's share of the lists.
void append_letter(const Letter* l, TextStuff* page, const g3s_vector& origin, fix ws, fix h,
                   const g3s_vector& across, const g3s_vector& down) {
  // A letter that does not fit is dropped whole, so no line is left pointing at a missing point.
  if (g_point_inx + l->points > TM_MAX_POINTS - 1 || g_line_inx + l->lines > TM_MAX_LINES - 1) {
    DbgError(1, "transform_letter(): Too many points %d or lines %d\n", g_point_inx + l->points,
             g_line_inx + l->lines);
    return;
  }
  const int base = g_point_inx - page->first_point;
  for (int i = 0; i < l->points; i++)
    g_points[g_point_inx++] = along(origin, fix_mul(point_x(l, i), ws), across, fix_mul(point_y(l, i), h), down);
  for (int i = 0; i < l->lines; i++) {
    g_lines[g_line_inx][0] = uint16_t(base + l->line_data[2 * i]);
    g_lines[g_line_inx][1] = uint16_t(base + l->line_data[2 * i + 1]);
    g_line_inx++;
  }
}

// The glyph's lines into the bitmap on the current canvas, in its colour.
void stroke_letter(const Letter* l, const grs_bitmap* bm, fix x, fix y, fix ws, fix h) {
  for (int i = 0; i < l->lines; i++) {
    const int a = l->line_data[2 * i], b = l->line_data[2 * i + 1];
    // Positions are 16.16 fractions of the page, so multiplying by the plain integer size gives
    // 16.16 pixels: 0.5 on a bitmap 64 wide is 32.0.
    gen_fix_line((x + fix_mul(point_x(l, a), ws)) * bm->w, (y + fix_mul(point_y(l, a), h)) * bm->h,
                 (x + fix_mul(point_x(l, b), ws)) * bm->w, (y + fix_mul(point_y(l, b), h)) * bm->h);
  }
}

// A neighbour's share in the filter. Ink (1) still weighs 6 against the page's 10, which keeps
// strokes from spreading too darkly; values outside 0..10 add nothing.
uint8_t filter_weight(int c) {
  static const uint8_t kWeights[11] = {0, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10};
  return c >= 0 && c <= 10 ? kWeights[c] : 0;
}

}  // namespace

const Letter space = {1, 0, ' ', kSpace.points.data(), kSpace.lines.data()};
const Letter mm = {14, 14, 0, kMm.points.data(), kMm.lines.data()};

fix letter_max_x(const Letter* l) {
  fix m = 0;
  // Starts from the first point rather than 0, so a glyph lying wholly at negative x reports its
  // true maximum; one without points gives 0.
  for (int i = 0; i < l->points; i++) m = i == 0 ? point_x(l, i) : std::max(m, point_x(l, i));
  return m;
}

fix letter_max_y(const Letter* l) {
  fix m = 0;
  for (int i = 0; i < l->points; i++) m = i == 0 ? point_y(l, i) : std::max(m, point_y(l, i));
  return m;
}

void init_nutxt() {
  // A null entry is what makes glyph() fall back to mm, so every code starts out null.
  for (const Letter*& l : alpha) l = nullptr;
  alpha[uint8_t(' ')] = &space;
  const ResFileNum f = ResOpenResFile(kFontFile, ROM_READ);
  if (f < 0) {
    DbgError(1, "Can't open %s\n", kFontFile);
    return;
  }
  const Id id = NUTXT_FONT_RES;
  const size_t size = ResSize(id);
  bool read = false;
  // The size is tested before extraction, as the bytes go straight into the fixed fontdata array.
  if (ResInUse(id) && !ResIsCompound(id) && size <= sizeof fontdata) read = ResExtractData(id, fontdata) != nullptr;
  ResCloseResFile(f);
  if (!read) {
    if (size > sizeof fontdata)
      DbgError(1, "Font (res %d) in %s: %u bytes are more than %u\n", int(id), kFontFile, unsigned(size),
               unsigned(sizeof fontdata));
    else
      DbgError(1, "Can't read font (res %d) from %s\n", int(id), kFontFile);
    return;
  }
  // The glyphs follow one another; a font may end before its last ones,
  // which then take the fallback.
  size_t at = 0;
  for (int k = 0; k < kGlyphs && at < size; k++) {
    // Without a sound glyph here the start of the next is unknown, so reading stops; glyphs
    // already registered stay in alpha.
    if (!check_glyph(at, size, k)) return;
    const uint8_t* g = fontdata + at;
    Letter& l = letters[k];
    l.points = g[0];
    l.lines = g[1];
    l.character = uint8_t(font_characters[k]);
    // The letter keeps pointers into fontdata, which must therefore stay unchanged while alpha is
    // in use.
    l.point_data = g + NUTXT_GLYPH_HEADER;
    l.line_data = l.point_data + 8 * size_t(l.points);
    alpha[l.character] = &l;
    at += NUTXT_GLYPH_HEADER + 8 * size_t(l.points) + 2 * size_t(l.lines);
  }
}

// Rewinds the lists shared by the pages; ranges held by pages laid out earlier then no longer
// describe their own points.
void reset_text() {
  g_point_inx = 0;
  g_line_inx = 0;
}

// Makes the page slots available again but leaves the point and line lists alone, which reset_text
// rewinds.
void tm_initialize() { n_textstuffs = 0; }

void tm_shutdown() {}

// Slots are handed out in order and not returned singly; null means all are taken.
TextStuff* alloc_textstuff() {
  if (n_textstuffs >= TM_MAX_PAGES) {
    DbgError(1, "Can't alloc textstuff\n");
    return nullptr;
  }
  TextStuff* p = &textstuffs[n_textstuffs++];
  // Clears the pixels and empties both ranges, so a page whose text is missing draws no lines.
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  return p;
}

void tm_get_bitmaps(int id, TextStuff** page, const g3s_vector* corners) {
  TextStuff* p = alloc_textstuff();
  *page = p;
  if (!p) return;
  gr_init_bitmap(&p->bm, p->bits, BMT_FLAT8, BMF_TRANS, TM_BITMAP_SIZE, TM_BITMAP_SIZE);
  // The base-2 logarithms of the sides, 2^6 being 64; they must change along with TM_BITMAP_SIZE.
  p->bm.wlog = p->bm.hlog = 6;
  static uint8_t bm0_data[TM_BITMAP_SIZE * TM_BITMAP_SIZE];
  grs_bitmap bm0;
  gr_init_bitmap(&bm0, bm0_data, BMT_FLAT8, 0, TM_BITMAP_SIZE, TM_BITMAP_SIZE);
  // The scratch is static and holds the previous page's strokes, so it is repainted in page colour
  // each time.
  std::memset(bm0_data, TM_PAGE_HILITE, sizeof bm0_data);
  draw_page(corners, id, p, nullptr);
  draw_page(corners, id, nullptr, &bm0);
  tm_filter(&p->bm, &bm0, 1);
  // Strokes and filter work in the highlighted ramp 1..10, the range of the weight table; only the
  // finished bitmap moves to 11..20.
  tm_unhilite_text_bitmap(&p->bm);
}

void tm_hilite_or_unhilite_text_bitmap(grs_bitmap* bm, int flag) {
  if (bm->type == BMT_MONO) {
    DbgError(1, "Can't hilight mono bitmap!!\n");
    return;
  }
  const int from = flag ? TM_INK : TM_INK_HILITE, shift = flag ? -10 : 10;
  for (int y = 0; y < bm->h; y++) {
    uint8_t* row = bm->bits + size_t(y) * bm->row;
    // Pixels outside the source ramp are left alone, so applying the same flag twice changes
    // nothing further.
    for (int x = 0; x < bm->w; x++)
      if (row[x] >= from && row[x] < from + 10) row[x] = uint8_t(row[x] + shift);
  }
}

void tm_hilite_text_bitmap(grs_bitmap* bm) { tm_hilite_or_unhilite_text_bitmap(bm, 1); }
void tm_unhilite_text_bitmap(grs_bitmap* bm) { tm_hilite_or_unhilite_text_bitmap(bm, 0); }

// The centre pixel counts at its own value and the others by weight, divided by the area. At
// radius 1 plain page gives (10 + 8 x 10) / 9 = 10, a lone ink pixel (1 + 80) / 9 = 9, and solid
// ink (1 + 8 x 6) / 9 = 5, so results stay within the ramp.
void tm_filter(grs_bitmap* dst, grs_bitmap* src, int r) {
  if (dst->w != src->w || dst->h != src->h || r < 0) return;
  const int w = src->w, h = src->h, n = 2 * r + 1;
  static int sum[TM_BITMAP_SIZE * TM_BITMAP_SIZE];
  // The sums have a fixed buffer; a larger bitmap leaves the destination untouched.
  if (size_t(w) * size_t(h) > sizeof sum / sizeof *sum) return;
  auto at = [&](int x, int y) -> int {
    // Beyond the edge counts as blank page, so the borders do not darken.
    if (x < 0 || y < 0 || x >= w || y >= h) return TM_PAGE_HILITE;
    return src->bits[size_t(y) * src->row + size_t(x)];
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) sum[y * w + x] = at(x, y);
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++) {
      if (dx == 0 && dy == 0) continue;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) sum[y * w + x] += filter_weight(at(x + dx, y + dy));
    }
  // The destination is written only after the last read of the source, so both may be the same
  // bitmap.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) dst->bits[size_t(y) * dst->row + size_t(x)] = uint8_t(sum[y * w + x] / (n * n));
}

void draw_page(const g3s_vector* corners, int id, TextStuff* page, grs_bitmap* bm) {
  const g3s_vector& c0 = corners[0];
  // Only corners 0, 1 and 3 set the layout, so the text lies on a parallelogram; the third corner
  // is not read.
  const g3s_vector across = {corners[1].x - c0.x, corners[1].y - c0.y, corners[1].z - c0.z};
  const g3s_vector down = {corners[3].x - c0.x, corners[3].y - c0.y, corners[3].z - c0.z};
  if (page) {
    // Set before the resource is looked up, so a missing text leaves the page with empty ranges.
    page->first_point = page->last_point = g_point_inx;
    page->first_line = page->last_line = g_line_inx;
  }
  const Id rid = Id(id);
  const uint8_t* data = ResIdValid(rid) && ResInUse(rid) ? static_cast<const uint8_t*>(ResLockData(rid)) : nullptr;
  if (!data) {
    DbgWarning("Text page %d is missing\n", id);
    return;
  }
  const size_t size = ResSize(rid);
  fix width, height;
  const char* text;
  size_t length;
  // The lines share what their heights leave in equal gaps.
  fix total = 0;
  int count = 0;
  for (TextReader r{data, size, kTextSkip}; r.next(&width, &height, &text, &length); count++) total += height;
  // One gap more than there are lines, for above, between and below: three lines of 0.2 leave 0.4,
  // so each gap is 0.1. With no lines the divisor is still 1.
  const fix gap = (FIX_UNIT - total) / (count + 1);
  // Static: with no canvas current before, the pop leaves this one current.
  static grs_canvas canvas;
  if (bm) {
    gr_make_canvas(bm, &canvas);
    gr_push_canvas(&canvas);
    canvas.gc.fcolor = TM_INK_HILITE;
  }
  fix y = gap;
  for (TextReader r{data, size, kTextSkip}; r.next(&width, &height, &text, &length);) {
    fix line = 0;
    // Must add up the same advances as the drawing loop below, or the line is off centre. At scale
    // 0.1 a letter 1.0 wide advances 0.1 x (1.0 + 0.1875), about 0.119; the gap after the last
    // letter counts too.
    for (size_t i = 0; i < length; i++) line += fix_mul(width, letter_max_x(glyph(text[i])) + xgap);
    // A line wider than the page gives a negative start and overhangs both sides equally.
    fix x = (FIX_UNIT - line) / 2;
    for (size_t i = 0; i < length; i++) {
      const Letter* l = glyph(text[i]);
      if (page) append_letter(l, page, along(c0, x, across, y, down), width, height, across, down);
      if (bm) stroke_letter(l, bm, x, y, width, height);
      x += fix_mul(width, xgap + letter_max_x(l));
    }
    y += height + gap;
  }
  if (bm) {
    gr_pop_canvas();
    gr_close_canvas(&canvas);
  }
  // The text pointers lead into the locked resource, so the lock is held until both passes over it
  // are done.
  ResUnlockData(rid);
  if (page) {
    page->last_point = g_point_inx;
    page->last_line = g_line_inx;
  }
}

void draw_lines(TextStuff* page, int highlighted) {
  const int n = page->last_point - page->first_point;
  // Also the bound of t, which takes one transformed point for each of the page's points.
  if (n <= 0 || n > TM_NEAR_POINTS) return;
  static g3s_point* t[TM_NEAR_POINTS];
  g3_transform_list(&g_points[page->first_point], t, n);
  if (!t[0]) return;
  const int32_t before = grd_canvas->gc.fcolor;
  grd_canvas->gc.fcolor = highlighted ? TM_INK_HILITE : TM_INK;
  for (int i = page->first_line; i < page->last_line; i++) g3_draw_line(t[g_lines[i][0]], t[g_lines[i][1]]);
  grd_canvas->gc.fcolor = before;
  g3_free_list(n, t);
}

// The page is painted first and the lines over it, as they lie in the same plane and would
// otherwise be covered.
void draw_textpage(TextStuff* page, const g3s_vector* corners, int highlighted) {
  g3s_point* p[4];
  g3_transform_list(corners, p, 4);
  if (!p[0]) return;
  g3_draw_poly(highlighted ? TM_PAGE_HILITE : TM_PAGE, 4, p);
  g3_free_list(4, p);
  draw_lines(page, highlighted);
}
