// The panel's ways out: back where it was opened, the logbook (in flight,
// the end of the flight) and leaving the game; and its places in the
// game's hooks.
#include "fbohooks.h"
#include "fbomain.h"
#include "flightkeys.h"
#include "flightloop.h"
#include "opanel.h"
#include "pelorglob.h"
#include "pelorhooks.h"

namespace {

constexpr int32_t kBack = fbocode_pack(fbocode{FBO_NONE, FBO_NONE, 0});

void startup_hook() { panel_startup(); }

bool do_panel_hook(World* world, int) {
  do_panel(world);
  return true;
}

void warp_hook(int group, int button) {
  hack_warp_group = static_cast<signed char>(group);
  hack_warp_button = static_cast<signed char>(button);
}

}  // namespace

int panel_return_func() {
  loopmode_exit(kBack);
  return 0;
}

int panel_log_func() {
  if (in_fbo) {
    fbo_hooks.PilotLogDisplay_go();
    return 0;
  }
  mainloop_dun_func(0, 0, nullptr);
  loopmode_exit(kBack);
  return 0;
}

int panel_quit_func() {
  if (in_fbo)
    fbo_quit_func(0, 0, nullptr);
  else
    mainloop_dun_func(0, 0, reinterpret_cast<void*>(intptr_t(1)));
  loopmode_unwind(fbocode_pack(fbocode{FBO_NONE, FBO_NONE, FBO_QUIT}));
  return 0;
}

void opanel_install_hooks() {
  pelor_hooks.panel_startup = startup_hook;
  flight_key_hooks.do_panel = do_panel_hook;
  flight_key_hooks.panel_warp = warp_hook;
  fbo_panel_func_hook = fbo_panel_func;
}
