// pilemodels: writes the game folder's model file.
//   pilemodels FILE
// Resource 6800 (the first aircraft's exterior) holds the sample aircraft as
// item 0.
#include <cstdio>
#include <exception>

#include "modelbuild.h"
#include "res.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> aircraft;
  try {
    aircraft = modelbuild::aircraft_model();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  ResStartup();
  const ResFileNum f = ResOpenResFile(argv[1], ROM_CREATE);
  if (f < 0) {
    std::fprintf(stderr, "%s: cannot create %s\n", argv[0], argv[1]);
    return 1;
  }
  const Id kExterior = 6800;
  bool ok = ResMakeCompound(kExterior, 0, f, 0) &&
            ResAddRef(MKREF(kExterior, 0), aircraft.data(), uint32_t(aircraft.size())) &&
            ResWrite(kExterior) >= 0;
  if (ResCloseResFile(f) != 0) ok = false;
  ResShutdown();
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
