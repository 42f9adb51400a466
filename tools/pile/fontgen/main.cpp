// fontgen <glyph text> <font file>: writes the font's bytes, ready to be
// added to a resource file.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fontgen.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fontgen <glyph text> <font file>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  FontSource src;
  std::vector<uint8_t> font;
  std::string error;
  if (!fontgen_parse(text.str(), &src, &error) || !fontgen_build(src, &font, &error)) {
    fprintf(stderr, "fontgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(font.data()), static_cast<std::streamsize>(font.size()));
  if (!out) {
    fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
