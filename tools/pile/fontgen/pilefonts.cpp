// pilefonts LIST FONTS FILE TEXTS: writes the resource file FILE with the fonts
// LIST names, a line each: resource id, glyph text in the folder FONTS,
// scale ('#' starts a comment). A line "id cursor PICTURE" instead makes
// item 0 of compound resource id a pointer drawn in the text PICTURE (in
// FONTS too):
//
//   # a comment line
//   hotspot 0 0
//   ink X 0 0 0          (a row character and its colour: indices 1, 2, ...)
//   X..
//   XX.                  ('.' is see-through, index 0)
//
// The colours become the item's palette record. The panels' art follows
// the fonts (panelart.h), drawn with the glyph texts of FONTS and the string
// files of TEXTS. The file appears whole or not at all.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fontgen.h"
#include "panelart.h"
#include "pileres.h"
#include "res.h"

namespace {

struct Entry {
  int id;
  std::vector<uint8_t> font;
  bool cursor = false;  // font holds the cursor's one item
};

bool read_text(const std::string& name, std::string* text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// A pointer picture's text into its item; false with a message naming the
// line.
bool build_cursor(const std::string& text, std::vector<uint8_t>* item, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int hx = 0, hy = 0;
  std::string inks;
  Bytes rgb;
  std::vector<std::string> rows;
  for (int number = 1; std::getline(lines, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word, rest;
    words >> word;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (word == "hotspot") {
      if (!(words >> hx >> hy) || (words >> rest)) {
        *error = where + "want hotspot x y";
        return false;
      }
    } else if (word == "ink") {
      std::string c;
      int r, g, b;
      if (!(words >> c >> r >> g >> b) || (words >> rest) || c.size() != 1 || c == "." ||
          inks.find(c[0]) != std::string::npos || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
        *error = where + "want ink, a character of its own and three components 0..255";
        return false;
      }
      inks += c[0];
      rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    } else {
      if (line.find_first_not_of("." + inks) != std::string::npos || (!rows.empty() && line.size() != rows[0].size())) {
        *error = where + "a row of '.' and ink characters as long as the first";
        return false;
      }
      rows.push_back(line);
    }
  }
  if (rows.empty() || inks.empty()) {
    *error = "no rows or no inks";
    return false;
  }
  const int w = int(rows[0].size()), h = int(rows.size());
  Bytes pixels;
  for (const std::string& row : rows)
    for (char c : row) pixels.push_back(c == '.' ? 0 : uint8_t(1 + inks.find(c)));
  // The item follows a table of one; its colours, entries 1 on, after its
  // pixels.
  const uint32_t record_at = RefTableSize(1) + static_cast<uint32_t>(PILE_FRAME_HEADER + pixels.size());
  *item = pile_frame_item(w, h, pixels, record_at, pile_palette_record(1, rgb), hx, hy);
  return true;
}

// The fonts of the list, built; false with a message naming the line.
bool build_list(const std::string& list, const std::string& folder, std::vector<Entry>* out, std::string* error) {
  std::istringstream lines(list);
  std::string line;
  std::set<int> ids;
  for (int number = 1; std::getline(lines, line); number++) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(line);
    int id = 0;
    std::string source, scale, rest;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!(words >> id >> source >> scale) || (words >> rest) || id < 3 || id > 0xFFFF) {
      *error = where + "want an id, a glyph text and a scale, or an id, cursor and a picture";
      return false;
    }
    if (!ids.insert(id).second) {
      *error = where + "resource " + std::to_string(id) + " given twice";
      return false;
    }
    if (source == "cursor") {
      std::string text, why;
      Entry e{id, {}, true};
      if (!read_text(folder + "/" + scale, &text) || !build_cursor(text, &e.font, &why)) {
        *error = where + scale + ": " + (why.empty() ? "cannot read it" : why);
        return false;
      }
      out->push_back(std::move(e));
      continue;
    }
    int num, den;
    std::string text, why;
    FontSource src;
    Entry e{id, {}};
    if (!fontgen_parse_scale(scale, &num, &den, &why) || !read_text(folder + "/" + source, &text) ||
        !fontgen_parse(text, &src, &why) || !fontgen_build(fontgen_scale(src, num, den), &e.font, &why)) {
      *error = where + source + ": " + (why.empty() ? "cannot read it" : why);
      return false;
    }
    out->push_back(std::move(e));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIST FONTS FILE TEXTS\n", argv[0]);
    return 2;
  }
  std::string list, error;
  std::vector<Entry> fonts;
  if (!read_text(argv[1], &list) || !build_list(list, argv[2], &fonts, &error)) {
    fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.empty() ? "cannot read it" : error.c_str());
    return 1;
  }
  const std::string temp = std::string(argv[3]) + ".new";
  ResStartup();
  const ResFileNum f = ResOpenResFile(temp.c_str(), ROM_CREATE);
  bool ok = f >= 0;
  for (const Entry& e : fonts) {
    if (!ok) break;
    ok = e.cursor ? pile_write_compound(f, Id(e.id), {e.font}) : pile_write_plain(f, Id(e.id), e.font);
  }
  if (ok) {
    const std::string file = argv[3];
    const size_t slash = file.find_last_of('/');
    ok = write_panel_art(f, {slash == std::string::npos ? "." : file.substr(0, slash), argv[2], argv[4]});
  }
  if (f >= 0 && ResCloseResFile(f) != 0) ok = false;
  ResShutdown();
  if (!ok || std::rename(temp.c_str(), argv[3]) != 0) {
    std::remove(temp.c_str());
    fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
    return 1;
  }
  return 0;
}
