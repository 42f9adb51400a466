// The game with a front end of the tests' own in place of the clubhouse: its
// first visit answers a free flight from the runway (start place 0) in the
// aircraft of preference 18, any later visit leaves the game. Flights that
// start on the ground are run through it, as no station of the clubhouse
// starts one.
#include "fbocode.h"
#include "pelorhooks.h"
#include "prefs.h"
#include "wrldload.h"

namespace {

constexpr uint8_t kFreeFlight = 2, kStartPlace0 = 0x08;

fbocode runway(int location) {
  // A flight loads its world, which stays until the game ends.
  if (wrldload_where < 0) return fbocode{kFreeFlight, uint8_t(get_pref(Pref::aircraft)), kStartPlace0};
  return fbocode{0, uint8_t(location), FBO_QUIT};
}

}  // namespace

int main(int argc, char** argv) {
  install_game_hooks();
  pelor_hooks.fbo = runway;
  return pelor_program(argc, argv);
}
