// mkworld <location> <folder>: writes the location's small and large world
// catalogues into the folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "res.h"
#include "worldgen.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  // With a wrong argument count end stays null; the count is tested first below, so it is not
  // dereferenced.
  const long location = argc == 3 ? strtol(argv[1], &end, 10) : -1;
  if (argc != 3 || *end || location < 0 || location >= worldgen::location_count) {
    fprintf(stderr, "usage: mkworld <location 0..%d> <folder>\n", worldgen::location_count - 1);
    return 2;
  }
  ResStartup();
  for (int smallp = 1; smallp >= 0; smallp--) {
    const std::string path = std::string(argv[2]) + "/" + world_catalogue_name(int(location), smallp);
    // make_plan seeds the generator from location and size, so neither catalogue depends on which
    // is made first.
    const worldgen::Plan plan = worldgen::make_plan(int(location), smallp);
    // Stops at the first failure; a small catalogue already written stays.
    if (worldgen::write_catalogue(plan, path.c_str()) != 0) {
      fprintf(stderr, "mkworld: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  ResShutdown();
  return 0;
}
