// piletapes GAMEDIR: writes the tow-plane tapes towplane.0..10 and the
// looping demonstration tapes super.0..9, super.: and the lessons'
// demonstrations demo.00..demo.34 into GAMEDIR/genpile
// (from the world catalogues there), and, when the game folder has no
// log of pilot 7, the sample pilot's log and tapes in its logs and record.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "piletapes.h"
#include "res.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GAMEDIR\n", argv[0]);
    return 2;
  }
  // The game's files are named from its folder, as the game names them.
  if (chdir(argv[1]) != 0) {
    std::fprintf(stderr, "piletapes: no folder %s\n", argv[1]);
    return 1;
  }
  ResStartup();
  const bool ok = piletapes::write_location_tapes("genpile") && piletapes::write_hoop_courses("genpile") &&
                  piletapes::write_demo_tapes("genpile") && piletapes::write_sample_pilot("genpile");
  ResShutdown();
  if (!ok) std::fprintf(stderr, "piletapes: the tapes are not all written\n");
  return ok ? 0 : 1;
}
