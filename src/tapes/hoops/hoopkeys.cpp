/*
 * Connects the hoop course to the flight: hoops_install puts these functions into the hook tables,
 * and the flight then reaches the course through them. The key function starts and stops runs and
 * edits the course, and hoop_summary turns the panels' answers into flying again, a new flight or
 * leaving. The run itself is kept in curHoopR and hoopCptr by the course code; here it is started,
 * stopped and queried.
 */
#include "hoopkeys.h"

#include <cstring>

#include "2d.h"
#include "aircraft.h"
#include "arrow.h"
#include "flightkeys.h"
#include "flightloop.h"
#include "flightstep.h"
#include "flugbau.h"
#include "graphics.h"
#include "hoophooks.h"
#include "hoops.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelorobjs.h"
#include "physics.h"
#include "prefs.h"
#include "qzrand.h"
#include "recording.h"

int hoop_edit_size = 0, hoop_taken_size = 0;

namespace {

enum : int {
  kRun = 2,
  kRetype = 17,
  kClear = 18,
  kTrims = 19,
  kStepSize = 20,
  kDropPlain = 23,
  kTakeSize = 24,
  kDropPulsing = 25,
  kDropSpecial = 26,
};
constexpr Fixpoint kObjectSize = Fixpoint::from_raw(0x200000);

int no_summary_panel(int, int) { return -1; }
fbocode no_selection(int, int) { return fbocode{FBO_NONE, FBO_NONE, 0}; }
void flight_screen(const uint8_t* palette) {
  gr_set_pal(0, 256, palette);
  if (GraphicsModeDifferent(terrain_graphics_mode)) set_graphics_mode_wh(terrain_graphics_mode, -1, -1);
}

// A hoop dropped at the aircraft; the 257th is refused.
void drop_hoop(uint8_t kind) {
  if (!aircraft_obj || !hoopCptr) return;
  // The new record already counts as part of the course from here on, so the count of 1 tested
  // below means this was the first hoop.
  HoopRecord* r = hoop_get_next();
  if (!r) return;
  r->kind = kind;
  r->size = uint8_t(hoop_taken_size);
  r->colour = uint8_t(63 + qz_rand() % 128);
  QVec3 p;
  GetObjPos(aircraft_obj, p);
  r->obj = CreateObj(&p, &aircraft_obj->orientation, kObjectSize, r, 0x8000, nullptr, RenderAHoop);
  if (r->obj) CopyObjTileNoWrap(aircraft_obj, r->obj);
  // The first hoop becomes the start whatever kind was asked for, with bits 6 and 7 kept: a
  // pulsing drop, 0x40, turns into 0x46. The aircraft's state at this moment is saved as the
  // course's start state.
  if (hoopCptr->count == 1) {
    r->kind = uint8_t((r->kind & ~HOOP_KIND_MASK) | HOOP_START);
    hoop_save_state();
  }
}

bool flight_start(int course, int location, int plane) {
  // The course is loaded first, so a failure leaves the present ghost deck alone. The new deck
  // must exist before hoop_course_start, which inserts the run's tapes into the chosen deck.
  if (!hoop_load_course(course)) return false;
  delete GhostRecording;
  GhostRecording = new Recording(Fixpoint::from_raw(0), 20000, location, plane);
  hoop_course_start();
  return true;
}

int frame(grs_canvas* canvas) { return aircraft_hoop_physics(canvas); }
bool course_running() { return hoopCptr && hoopCptr->count && curHoopR.running; }

}  // namespace

HoopPanels hoop_panels = {no_summary_panel, no_selection, flight_screen};

void hoop_reinit(int plane) {
  if (crd_incrash && finishCrash(true))
    check_pref(Pref::cockpit);
  else if (plane != -1)
    FlugZeugBau(plane);
  reset_airplane_internals();
}

bool hoop_keyfunc(uint16_t, uint32_t, void* data) {
  switch (int(reinterpret_cast<intptr_t>(data))) {
    case kRun:
      // A finished run whose tape is still open counts as on: the key then closes the tape, and a
      // further press starts the next run.
      if (curHoopR.running || curHoopR.tape_open) {
        hoop_course_stop();
      } else {
        hoop_reinit(-1);
        hoop_course_start();
      }
      return true;
    case kRetype:
      type_hoops();
      color_hoops();
      return true;
    case kClear:
      hoop_reset();
      return true;
    case kTrims: {
      Fixpoint e, a, r;
      get_airplane_trim(&e, &a, &r);
      return true;
    }
    case kStepSize:
      // Steps through 0, 64, 128, 192 and back to 0; the mask drops the carry out of the byte.
      hoop_edit_size = (hoop_edit_size + 64) & 0xC0;
      return true;
    case kTakeSize:
      hoop_taken_size = hoop_edit_size;
      return true;
    case kDropPlain:
      drop_hoop(0);
      return true;
    case kDropSpecial:
      drop_hoop(HOOP_SPECIAL);
      return true;
    case kDropPulsing:
      drop_hoop(HOOP_PULSING);
      return true;
    default:
      return false;
  }
}

int hoop_summary(fbocode& code) {
  // Bits 5 and 6 of the flags carry the course group, as hoop_last_course_code packs them: flags
  // 0x42 give group 2.
  const int group = (code.flags >> 5) & 3, index = code.arg;
  const int plane = use_aircraft;
  uint8_t palette[768];
  gr_get_pal(0, 256, palette);
  hoop_current_course = -1;
  int answer = hoop_panels.summary_panel(group, index);
  // Noted before the answer is changed below, since -1 becomes 2 and the screen must be restored
  // only if a panel has drawn on it.
  const bool shown = answer >= 0;
  if (answer == 1) {
    const fbocode chosen = hoop_panels.selection_panel(group, index);
    if (chosen.kind == 3)
      code = chosen;
    else
      answer = 2;
  }
  if (answer != 0 && answer != 1) {
    answer = 2;
    hoop_course_stop();
  }
  // A run can be restarted in place only with the same, unbroken aircraft; otherwise flying again
  // becomes a new flight.
  if (answer != 2 && (use_aircraft != plane || crd_incrash)) answer = 1;
  if (answer == 0) {
    if (crd_incrash && finishCrash(true)) check_pref(Pref::cockpit);
    reset_airplane_internals();
    slam_throttle(-127);
    hoop_course_start();
  }
  if (shown) hoop_panels.restore_screen(palette);
  return answer;
}

void hoops_install() {
  hoop_hooks.startup = hoop_startup;
  hoop_hooks.shutdown = hoop_shutdown;
  hoop_hooks.flight_start = flight_start;
  hoop_hooks.frame = frame;
  hoop_hooks.summary = hoop_summary;
  hoop_hooks.log_summary = hoop_log_summary;
  flight_key_hooks.hoop_keyfunc = hoop_keyfunc;
  arrow_course_running = course_running;
}
