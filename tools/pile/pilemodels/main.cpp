// mkmodel: writes a model block to a file.
//   mkmodel aircraft FILE
//   mkmodel box FILE [HALF_X HALF_Y HALF_Z [COLOUR]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "modelbuild.h"

// Returns 2 for a bad command line and 1 when building or writing fails. The model is built before
// the file is opened, so a failed build leaves an existing file untouched.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s aircraft FILE | box FILE [HX HY HZ [COLOUR]]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> m;
  try {
    if (std::strcmp(argv[1], "aircraft") == 0) {
      m = modelbuild::aircraft_model();
    } else if (std::strcmp(argv[1], "box") == 0) {
      modelbuild::Vec half = {1, 1, 1};
      // The sizes count only when all three are given; with one or two the box keeps its half size
      // of 1.
      if (argc >= 6) half = {std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])};
      m = modelbuild::box_model(half, argc >= 7 ? std::atoi(argv[6]) : 15);
    } else {
      std::fprintf(stderr, "%s: no model kind '%s'\n", argv[0], argv[1]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  FILE* f = std::fopen(argv[2], "wb");
  // fclose is checked too, because buffered bytes may not be written until then.
  if (!f || std::fwrite(m.data(), 1, m.size(), f) != m.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
