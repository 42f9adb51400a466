// pilefonts LIST FONTS FILE: writes the resource file FILE with the fonts
// LIST names, a line each: resource id, glyph text in the folder FONTS,
// scale ('#' starts a comment). The file appears whole or not at all.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fontgen.h"
#include "memall.h"
#include "res.h"

namespace {

struct Entry {
  int id;
  std::vector<uint8_t> font;
};

bool read_text(const std::string& name, std::string* text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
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
      *error = where + "want an id, a glyph text and a scale";
      return false;
    }
    if (!ids.insert(id).second) {
      *error = where + "font " + std::to_string(id) + " given twice";
      return false;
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
  if (argc != 4) {
    fprintf(stderr, "usage: %s LIST FONTS FILE\n", argv[0]);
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
    void* block = MemAlloc(e.font.size());
    std::copy(e.font.begin(), e.font.end(), static_cast<uint8_t*>(block));
    ok = ResMake(Id(e.id), block, uint32_t(e.font.size()), 0, f, 0) && ResWrite(Id(e.id)) >= 0;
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
