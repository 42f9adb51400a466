// The game with a front end of the tests' own in place of the clubhouse:
// its first visit answers a run on hoop course 0 in the aircraft of
// preference 18, any later visit leaves the game.
#include "fbocode.h"
#include "pelorhooks.h"
#include "prefs.h"
#include "wrldload.h"

namespace {

constexpr uint8_t kHoopCourse = 3;

fbocode hoop_course(int location) {
  // A flight loads its world, which stays until the game ends.
  if (wrldload_where < 0) return fbocode{kHoopCourse, 0, 0};
  return fbocode{0, uint8_t(location), FBO_QUIT};
}

}  // namespace

int main(int argc, char** argv) {
  install_game_hooks();
  pelor_hooks.fbo = hoop_course;
  return pelor_program(argc, argv);
}
