// The clubhouse's vector font: our own stroke letters on a grid of 5
// columns by 9 rows (capitals from row 0 down to the base line at row 6,
// the small letters' body from row 2, descenders to row 8).
#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "frontpile.h"
#include "nutxt.h"

namespace frontpile {
namespace {

// Strokes: runs of grid points "cr-cr-..." (column, row), separated by
// blanks.
const std::map<char, const char*> kStrokes = {
    {'A', "06-20-46 13-33"},
    {'B', "06-00-30-41-42-33-03 33-44-45-36-06"},
    {'C', "41-30-10-01-05-16-36-45"},
    {'D', "06-00-30-41-45-36-06"},
    {'E', "40-00-06-46 03-33"},
    {'F', "40-00-06 03-33"},
    {'G', "41-30-10-01-05-16-36-45-43-23"},
    {'H', "00-06 40-46 03-43"},
    {'I', "10-30 20-26 16-36"},
    {'J', "40-45-36-16-05"},
    {'K', "00-06 40-03-46"},
    {'L', "00-06-46"},
    {'M', "06-00-23-40-46"},
    {'N', "06-00-46-40"},
    {'O', "10-30-41-45-36-16-05-01-10"},
    {'P', "06-00-30-41-42-33-03"},
    {'Q', "10-30-41-45-36-16-05-01-10 34-46"},
    {'R', "06-00-30-41-42-33-03 23-46"},
    {'S', "41-30-10-01-02-13-33-44-45-36-16-05"},
    {'T', "00-40 20-26"},
    {'U', "00-05-16-36-45-40"},
    {'V', "00-26-40"},
    {'W', "00-16-23-36-40"},
    {'X', "00-46 40-06"},
    {'Y', "00-23-40 23-26"},
    {'Z', "00-40-06-46"},
    {'a', "12-32-43-46 44-14-05-16-36-45"},
    {'b', "00-06-36-45-43-32-02"},
    {'c', "42-12-03-05-16-46"},
    {'d', "40-46-16-05-03-12-42"},
    {'e', "04-44-43-32-12-03-05-16-46"},
    {'f', "31-20-11-16 02-22"},
    {'g', "42-12-03-04-15-45 42-47-38-18-07"},
    {'h', "00-06 03-12-32-43-46"},
    {'i', "02-06 00-01"},
    {'j', "12-17-08 10-11"},
    {'k', "00-06 32-04-36"},
    {'l', "00-05-16"},
    {'m', "06-02 03-12-23-26 23-32-43-46"},
    {'n', "06-02 03-12-32-43-46"},
    {'o', "12-32-43-45-36-16-05-03-12"},
    {'p', "08-02-32-43-45-36-06"},
    {'q', "48-42-12-03-05-16-46"},
    {'r', "06-02 04-22-32"},
    {'s', "42-12-03-14-34-45-36-06"},
    {'t', "10-15-26 02-22"},
    {'u', "02-05-16-36-45 42-46"},
    {'v', "02-26-42"},
    {'w', "02-16-24-36-42"},
    {'x', "02-46 42-06"},
    {'y', "02-15-45 42-47-38-18"},
    {'z', "02-42-06-46"},
    {'0', "10-30-41-45-36-16-05-01-10 05-41"},
    {'1', "01-10-16 06-26"},
    {'2', "01-10-30-41-42-06-46"},
    {'3', "01-10-30-41-42-33-13 33-44-45-36-16-05"},
    {'4', "36-30-04-44"},
    {'5', "40-00-02-32-43-45-36-06"},
    {'6', "41-30-10-01-05-16-36-45-44-33-03"},
    {'7', "00-40-16"},
    {'8', "10-30-41-42-33-13-02-01-10 13-04-05-16-36-45-44-33"},
    {'9', "43-13-02-01-10-30-41-45-36-16-05"},
    {'!', "00-04 05-06"},
    {'?', "01-10-30-41-42-23-24 25-26"},
    {'/', "06-40"},
    {'\\', "00-46"},
    {'-', "03-23"},
    {')', "00-11-12-14-15-06"},
    {'(', "10-01-02-04-05-16"},
    {'.', "05-06"},
    {',', "05-06-17"},
    {';', "02-03 05-06-17"},
    {':', "02-03 05-06"},
    {'\'', "00-01"},
    {'"', "00-01 20-21"},
};

// Size of a grid step in the font's units: a capital, rows 0 to 6, is exactly 1.0 tall and at most
// 4 x 0.175 = 0.7 wide, and a descender to row 8 ends at 1.33.
constexpr double kColumn = 0.175, kRow = 1.0 / 6;

void put_float(Bytes& b, float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(bits >> (8 * i)));
}

// One glyph in the font's layout; its points numbered as first met.
Bytes glyph(char c, const char* strokes) {
  std::vector<std::pair<int, int>> points;
  std::vector<std::pair<int, int>> lines;
  // Gives the index of a grid point, adding it only when it is new, so strokes that meet share one
  // point. In 'O' the closing "10" finds index 0 again and the outline closes without a second
  // copy.
  auto point = [&](int col, int row) {
    for (size_t i = 0; i < points.size(); i++)
      if (points[i] == std::make_pair(col, row)) return int(i);
    points.push_back({col, row});
    return int(points.size() - 1);
  };
  const std::string s = strokes;
  size_t at = 0;
  while (at < s.size()) {
    // Each run starts with no previous point, which lifts the pen: in 'A' nothing joins 46 to 13.
    // A run of a single point would add a point but no line.
    int last = -1;
    while (at + 1 < s.size() && s[at] != ' ') {
      const int p = point(s[at] - '0', s[at + 1] - '0');
      if (last >= 0) lines.push_back({last, p});
      last = p;
      // A point is exactly two digits, so a column or row above 9 cannot be written in kStrokes.
      at += 2;
      if (at < s.size() && s[at] == '-') at++;
    }
    while (at < s.size() && s[at] == ' ') at++;
  }
  // Leftmost column in use; the start value is the largest a digit can give. 'I' uses columns 1 to
  // 3, so left is 1 and its points move to columns 0 to 2, a width of 0.35.
  int left = 9;
  for (auto [col, row] : points) left = std::min(left, col);
  // Counts and point indices are stored as single bytes, and a larger value would be cut off
  // without notice.
  if (points.size() > 255 || lines.size() > 255) throw std::logic_error(std::string("glyph too big: ") + c);
  // Eleven bytes of header, then 8 bytes a point and 2 a line. 'A' has 5 points and 3 lines, so it
  // takes 11 + 40 + 6 = 57 bytes. glyph_measures steps from glyph to glyph by the same sum, so a
  // change of layout must be made there too.
  Bytes b = {uint8_t(points.size()), uint8_t(lines.size()), uint8_t(c), 0, 0, 0, 0, 0, 0, 0, 0};
  // Each glyph starts at its left edge: its width is then its ink.
  for (auto [col, row] : points) {
    put_float(b, float((col - left) * kColumn));
    put_float(b, float(row * kRow));
  }
  for (auto [p, q] : lines) {
    b.push_back(uint8_t(p));
    b.push_back(uint8_t(q));
  }
  return b;
}

}  // namespace

// Glyphs are joined in the order of font_characters with no table of offsets, so a glyph is found
// only by stepping over those before it. A character without strokes therefore throws: leaving it
// out would shift all that follow.
Bytes font_resource() {
  Bytes font;
  for (const char* c = font_characters; *c; c++) {
    const auto it = kStrokes.find(*c);
    if (it == kStrokes.end()) throw std::logic_error(std::string("no strokes for ") + *c);
    const Bytes g = glyph(*c, it->second);
    font.insert(font.end(), g.begin(), g.end());
  }
  if (font.size() > size_t(NUTXT_FONT_BYTES)) throw std::logic_error("the font is more than its buffer holds");
  return font;
}

}  // namespace frontpile
