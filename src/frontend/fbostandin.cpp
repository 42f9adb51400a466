#include "fbostandin.h"

#include "prefs.h"
#include "wrldload.h"

namespace {

constexpr uint8_t kFreeFlight = 2, kStartPlace0 = 0x08;

}  // namespace

fbocode fbo(int location) {
  // A flight loads its world, which stays until the game ends.
  if (wrldload_where < 0) return fbocode{kFreeFlight, uint8_t(get_pref(Pref::aircraft)), kStartPlace0};
  return fbocode{0, uint8_t(location), FBO_QUIT};
}
