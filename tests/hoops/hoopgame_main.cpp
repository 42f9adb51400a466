// The game with a front end of the tests' own in place of the clubhouse:
// its first visit answers a run on hoop course 0 (or the course of the
// environment's HOOP_COURSE) in the aircraft of preference 18, any later
// visit leaves the game. Each whole second of a run's clock it says where
// the run stands and how far the ghost flies from the aircraft.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "aircraft.h"
#include "fbocode.h"
#include "ghost.h"
#include "hoophooks.h"
#include "hoops.h"
#include "pelorhooks.h"
#include "pelorobjs.h"
#include "prefs.h"
#include "wrldload.h"

namespace {

constexpr uint8_t kHoopCourse = 3;

fbocode hoop_course(int location) {
  // A flight loads its world, which stays until the game ends.
  if (wrldload_where < 0) {
    const char* env = std::getenv("HOOP_COURSE");
    const int course = env ? std::atoi(env) : 0;
    return fbocode{kHoopCourse, uint8_t(course & 63), uint8_t((course >> 6) << 5)};
  }
  return fbocode{0, uint8_t(location), FBO_QUIT};
}

int (*course_frame)(grs_canvas*) = nullptr;
int said = 0;

int frame(grs_canvas* canvas) {
  const int answer = course_frame(canvas);
  const int second = int(hoop_clock().raw() >> 16);
  if (second > said) {
    said = second;
    double distance = -1;
    QVec3 d;
    if (ghost_shown && ghost_obj && aircraft_obj && GetObjOffset(aircraft_obj, ghost_obj, d))
      distance = std::sqrt(d.x.to_double() * d.x.to_double() + d.y.to_double() * d.y.to_double() +
                           d.z.to_double() * d.z.to_double());
    std::printf("hoop second %d: running %d, clock %s, start hoop %d, next %d, ghost %d at %.0f\n", second,
                curHoopR.running, curHoopR.start == HOOP_NO_START ? "stopped" : "running",
                hoop_rec(0) ? hoop_rec(0)->mark : -1, curHoopR.next, ghost_shown, distance);
  }
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  install_game_hooks();
  pelor_hooks.fbo = hoop_course;
  course_frame = hoop_hooks.frame;
  hoop_hooks.frame = frame;
  return pelor_program(argc, argv);
}
