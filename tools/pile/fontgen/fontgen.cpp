// Parses glyph text and lays fonts out field by field, little-endian.
#include "fontgen.h"

#include <algorithm>
#include <sstream>

#include "qzbytes.h"

namespace {

// Stores the low 16 bits of v, so a wider value takes two calls. Both bytes must already lie
// inside d, as nothing here makes it grow.
void put16(std::vector<uint8_t> &d, size_t at, uint32_t v) { PutLE16(&d[at], static_cast<uint16_t>(v)); }

bool fail(std::string *error, int line, const std::string &what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// A character code: a number or a quoted character.
bool parse_code(const std::string &word, int *code) {
  // The caller splits words at white space, so a quoted space never arrives whole and has to be
  // given as 32.
  if (word.size() == 3 && word[0] == '\'' && word[2] == '\'') {
    *code = static_cast<uint8_t>(word[1]);
    return true;
  }
  try {
    size_t used = 0;
    // Base 0 takes the prefixes of C: 0x41 is 65 and 010 is 8. stoi stops at the first character
    // it cannot use, so without the test of used, 65x would pass as 65. It throws when there is no
    // number or one too big.
    const int v = std::stoi(word, &used, 0);
    if (used != word.size() || v < 0 || v > 255) return false;
    *code = v;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool fontgen_parse(const std::string &text, FontSource *out, std::string *error) {
  *out = FontSource{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  FontGlyph *glyph = nullptr;
  while (std::getline(in, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // While the last glyph is short of rows, each line is taken as a row before comments and
    // keywords are looked for. A row may therefore begin with '#', and a blank line is a row of
    // width 0.
    if (glyph && static_cast<int>(glyph->rows.size()) < out->height) {
      if (!glyph->rows.empty() && line.size() != glyph->rows[0].size())
        return fail(error, number, "rows of a glyph differ in length");
      glyph->rows.push_back(line);
      continue;
    }
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "height") {
      if (!(words >> out->height) || out->height <= 0 || out->height > 255)
        return fail(error, number, "height must be 1 to 255");
    } else if (key == "kind") {
      std::string kind;
      words >> kind;
      if (kind != "mono" && kind != "colour") return fail(error, number, "kind is mono or colour");
      out->colour = kind == "colour";
    } else if (key == "ink") {
      std::string ch;
      int index = -1;
      if (!(words >> ch >> index) || ch.size() != 1 || index < 1 || index > 255)
        return fail(error, number, "ink takes a character and an index 1 to 255");
      out->ink[static_cast<uint8_t>(ch[0])] = index;
    } else if (key == "segments") {
      int height = 0;
      if (!(words >> height) || height < 5 || height > 255)
        return fail(error, number, "segments takes a height 5 to 255");
      // The assignment below replaces the whole list, which would drop earlier glyphs and leave
      // the glyph pointer dangling.
      if (!out->glyphs.empty()) return fail(error, number, "segments comes before any glyph");
      out->height = height;
      out->glyphs = fontgen_seven_segment(height);
    } else if (key == "char") {
      std::string word;
      int code;
      if (!(words >> word) || !parse_code(word, &code)) return fail(error, number, "bad code");
      if (out->height <= 0) return fail(error, number, "height comes before the glyphs");
      for (const FontGlyph &g : out->glyphs)
        if (g.code == code) return fail(error, number, "glyph given twice");
      out->glyphs.push_back({code, {}});
      // push_back may move the vector's storage, so the pointer is taken afresh for each new
      // glyph.
      glyph = &out->glyphs.back();
    } else {
      return fail(error, number, "unknown word " + key);
    }
  }
  if (glyph && static_cast<int>(glyph->rows.size()) < out->height)
    return fail(error, number, "last glyph is short of rows");
  if (out->glyphs.empty()) return fail(error, number, "no glyphs");
  return true;
}

// Lays the glyphs side by side in code order in one strip of src.height rows, whatever order they
// were given in. Each glyph needs that many rows, all as wide as its first. On failure out is left
// as it was.
bool fontgen_build(const FontSource &src, std::vector<uint8_t> *out, std::string *error) {
  if (src.glyphs.empty() || src.height <= 0) return fail(error, 0, "no glyphs");
  int first = 255, last = 0;
  for (const FontGlyph &g : src.glyphs) {
    first = std::min(first, g.code);
    last = std::max(last, g.code);
  }
  auto glyph_of = [&](int c) -> const FontGlyph * {
    for (const FontGlyph &g : src.glyphs)
      if (g.code == c) return &g;
    return nullptr;
  };
  int columns = 0;
  for (const FontGlyph &g : src.glyphs) columns += static_cast<int>(g.rows[0].size());
  // A colour pixel takes a byte, a mono pixel a bit: 17 mono columns make rows of 3 bytes.
  const int row = src.colour ? columns : (columns + 7) / 8;
  if (columns > 0xFFFF || row > 0xFFFF) return fail(error, 0, "strip wider than 65535 columns");
  // One column offset per code and one more for the end, so a width is the difference of two
  // neighbours. Codes 65 to 67 give 4 entries and put the strip at 84 + 8 = 92.
  const int entries = last - first + 2;
  const size_t strip = 84 + 2 * static_cast<size_t>(entries);
  std::vector<uint8_t> d(strip + static_cast<size_t>(row) * src.height, 0);
  put16(d, 0, src.colour ? 0xCCCC : 0x0001);
  put16(d, 36, static_cast<uint32_t>(first));
  put16(d, 38, static_cast<uint32_t>(last));
  put16(d, 76, static_cast<uint32_t>(strip & 0xFFFF));
  put16(d, 78, static_cast<uint32_t>(strip >> 16));
  put16(d, 80, static_cast<uint32_t>(row));
  put16(d, 82, static_cast<uint32_t>(src.height));
  int col = 0;
  for (int c = first; c <= last; c++) {
    put16(d, 84 + 2 * static_cast<size_t>(c - first), static_cast<uint32_t>(col));
    const FontGlyph *g = glyph_of(c);
    // The offset is already written and col stays put, so this code starts where the next one
    // does, which is how it gets width 0.
    if (!g) continue;
    const int w = static_cast<int>(g->rows[0].size());
    for (int j = 0; j < src.height; j++)
      for (int i = 0; i < w; i++) {
        const uint8_t ch = static_cast<uint8_t>(g->rows[j][i]);
        if (ch == '.') continue;
        uint8_t *r = &d[strip + static_cast<size_t>(j) * row];
        if (src.colour) {
          // Index 0 can stand for "no ink" because the parser accepts only 1 to 255.
          if (!src.ink[ch]) return fail(error, 0, std::string("no ink for '") + char(ch) + "'");
          r[col + i] = static_cast<uint8_t>(src.ink[ch]);
        } else {
          // The leftmost pixel is the top bit: column 10 is 0x80 >> 2 = 0x20 in byte 1.
          // Neighbouring glyphs can share a byte, hence the or.
          r[(col + i) / 8] |= static_cast<uint8_t>(0x80 >> ((col + i) % 8));
        }
      }
    col += w;
  }
  put16(d, 84 + 2 * static_cast<size_t>(last - first + 1), static_cast<uint32_t>(col));
  *out = std::move(d);
  return true;
}

// The ratio is not reduced: "1.5" gives 15 and 10. num and den are set only on success.
bool fontgen_parse_scale(const std::string &text, int *num, int *den, std::string *error) {
  int n = 0, d = 1;
  size_t i = 0;
  // Fails when there is no digit, so "1." and ".5" are refused.
  auto digits = [&](int *v) {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && *v < 10000) *v = *v * 10 + (text[i++] - '0');
    return i > from;
  };
  bool ok = digits(&n);
  if (ok && i < text.size() && text[i] == '.') {
    i++;
    const size_t from = i;
    int f = 0;
    ok = digits(&f);
    // Counting the digits read keeps zeros after the point: "1.05" gives d = 100, f = 5 and n =
    // 105.
    for (size_t k = from; k < i; k++) d *= 10;
    n = n * d + f;
  } else if (ok && i < text.size() && text[i] == '/') {
    i++;
    d = 0;
    ok = digits(&d);
  }
  if (!ok || i != text.size() || n <= 0 || d <= 0) {
    if (error) *error = "bad scale " + text;
    return false;
  }
  *num = n;
  *den = d;
  return true;
}

FontSource fontgen_scale(const FontSource &src, int num, int den) {
  FontSource out = src;
  auto scaled = [num, den](int v) { return std::max(1, v * num / den); };
  out.height = scaled(src.height);
  for (FontGlyph &g : out.glyphs) {
    const std::vector<std::string> from = g.rows;
    const int w = static_cast<int>(from[0].size());
    // An empty glyph stays empty; widening it to one pixel would read a source column that does
    // not exist.
    const int sw = w == 0 ? 0 : scaled(w);
    g.rows.assign(static_cast<size_t>(out.height), std::string(static_cast<size_t>(sw), '.'));
    // At 15/10, 7 rows become 10, and row 9 reads source row 9 * 10 / 15 = 6, the last one.
    for (int j = 0; j < out.height; j++)
      for (int i = 0; i < sw; i++)
        g.rows[j][i] = from[static_cast<size_t>(j * den / num)][static_cast<size_t>(i * den / num)];
  }
  return out;
}

std::vector<FontGlyph> fontgen_seven_segment(int height) {
  // Stroke t; a digit is t + inner + t wide with t blank columns after it.
  const int t = std::max(1, height / 6);
  // Height 12 gives t = 2, inner = 3, w = 7 and mid = 5, so the middle bar covers rows 5 and 6.
  const int inner = std::max(1, (height - 3 * t) / 2);
  const int w = 2 * t + inner;
  const int mid = (height - t) / 2;
  // Segments a (top), b (upper right), c (lower right), d (bottom),
  // e (lower left), f (upper left), g (middle): does pixel (x, y) lie on s?
  auto on = [&](int s, int x, int y) {
    // Both halves include the rows of the middle bar, so the upright strokes meet without a gap.
    const bool upper = y < mid + t, lower = y >= mid;
    switch (s) {
      case 0: return y < t;
      case 1: return x >= w - t && upper;
      case 2: return x >= w - t && lower;
      case 3: return y >= height - t;
      case 4: return x < t && lower;
      case 5: return x < t && upper;
      default: return y >= mid && y < mid + t;
    }
  };
  static const char *const lit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                      "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  std::vector<FontGlyph> glyphs;
  for (int digit = 0; digit < 10; digit++) {
    FontGlyph g{'0' + digit, {}};
    for (int y = 0; y < height; y++) {
      std::string row(static_cast<size_t>(w + t), '.');
      for (int x = 0; x < w; x++)
        for (int s = 0; s < 7; s++) {
          // Segments overlap at the corners. '#' overwrites anything while '-' goes only on '.',
          // so a lit segment wins whatever the order.
          if (!on(s, x, y)) continue;
          if (std::string(lit[digit]).find(char('a' + s)) != std::string::npos)
            row[x] = '#';
          else if (row[x] == '.')
            row[x] = '-';
        }
      g.rows.push_back(row);
    }
    glyphs.push_back(g);
  }
  // The colon: two dots a stroke square, a third and two thirds down.
  const std::string blank(static_cast<size_t>(2 * t), '.');
  FontGlyph colon{':', std::vector<std::string>(static_cast<size_t>(height), blank)};
  // At height 12 the dots cover rows 3 to 4 and 7 to 8.
  for (int dot : {height / 3, 2 * height / 3})
    for (int y = dot - t / 2; y < dot - t / 2 + t; y++)
      for (int x = 0; x < t; x++) colon.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  glyphs.push_back(colon);
  return glyphs;
}
