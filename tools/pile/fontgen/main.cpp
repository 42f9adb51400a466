// fontgen [--scale F] <glyph text> <font file>: writes the font's bytes,
// ready to be added to a resource file; F as "1.5", "2" or "9/7".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fontgen.h"

// Returns 2 for a bad command line or scale and 1 when reading, building or writing fails. Without
// --scale the factor stays 1/1, which leaves the glyphs as drawn.
int main(int argc, char **argv) {
  int num = 1, den = 1;
  std::string error;
  int first = 1;
  if (argc == 5 && strcmp(argv[1], "--scale") == 0) {
    if (!fontgen_parse_scale(argv[2], &num, &den, &error)) {
      fprintf(stderr, "fontgen: %s\n", error.c_str());
      return 2;
    }
    first = 3;
  }
  // With five arguments but no --scale first is still 1, so this test catches that case too.
  if (argc != first + 2) {
    fprintf(stderr, "usage: fontgen [--scale F] <glyph text> <font file>\n");
    return 2;
  }
  const char *source = argv[first], *target = argv[first + 1];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    fprintf(stderr, "fontgen: cannot read %s\n", source);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  FontSource src;
  std::vector<uint8_t> font;
  // The order matters: scaling reads the first row of each glyph, which exists only once parsing
  // has succeeded.
  if (!fontgen_parse(text.str(), &src, &error) || !fontgen_build(fontgen_scale(src, num, den), &font, &error)) {
    fprintf(stderr, "fontgen: %s: %s\n", source, error.c_str());
    return 1;
  }
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char *>(font.data()), static_cast<std::streamsize>(font.size()));
  if (!out) {
    fprintf(stderr, "fontgen: cannot write %s\n", target);
    return 1;
  }
  return 0;
}
