// The game with a front end of the tests' own in place of the clubhouse: its
// first visit answers lesson 0 in the air (the lesson code a lesson panel
// gives), any later visit leaves the game. Lesson flights are run through
// it, as the panels that reach lessons are not there yet.
#include "fbocode.h"
#include "pelorhooks.h"
#include "wrldload.h"

namespace {

constexpr uint8_t kLesson = 1, kAirStart = 0;

fbocode lesson(int location) {
  // A flight loads its world, which stays until the game ends.
  if (wrldload_where < 0) return fbocode{kLesson, 0, kAirStart};
  return fbocode{0, uint8_t(location), FBO_QUIT};
}

}  // namespace

int main(int argc, char** argv) {
  install_game_hooks();
  pelor_hooks.fbo = lesson;
  return pelor_program(argc, argv);
}
