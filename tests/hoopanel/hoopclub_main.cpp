// The whole game with its clubhouse, saying each whole second of a hoop
// run where the run stands and how far the ghost flies from the aircraft.
#include <cmath>
#include <cstdio>

#include "aircraft.h"
#include "ghost.h"
#include "hoophooks.h"
#include "hoops.h"
#include "pelorhooks.h"
#include "pelorobjs.h"

namespace {

int (*course_frame)(grs_canvas*) = nullptr;
int said = 0;

int frame(grs_canvas* canvas) {
  const int answer = course_frame(canvas);
  const int second = int(hoop_clock().raw() >> 16);
  if (second != said) {
    said = second;
    double distance = -1;
    QVec3 d;
    if (ghost_shown && ghost_obj && aircraft_obj && GetObjOffset(aircraft_obj, ghost_obj, d))
      distance = std::sqrt(d.x.to_double() * d.x.to_double() + d.y.to_double() * d.y.to_double() +
                           d.z.to_double() * d.z.to_double());
    std::printf("hoop second %d: course %d, running %d, clock %s, next %d, ghost %d at %.0f\n", second,
                hoop_current_course, curHoopR.running, curHoopR.start == HOOP_NO_START ? "stopped" : "running",
                curHoopR.next, ghost_shown, distance);
    std::fflush(stdout);
  }
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  install_game_hooks();
  course_frame = hoop_hooks.frame;
  hoop_hooks.frame = frame;
  return pelor_program(argc, argv);
}
