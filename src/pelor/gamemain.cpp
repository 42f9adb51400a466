// The shell's entry into the game: the configuration, the window and the
// 2D library, the memory budgets and paths, every library and subsystem,
// then front end and flights until the player leaves.
#include <cstdlib>
#include <ctime>

#include "2d.h"
#include "config.h"
#include "configfl.h"
#include "dbg.h"
#include "graphics.h"
#include "mainloop.h"
#include "memall.h"
#include "memstack.h"
#include "pelor.h"
#include "pelorcash.h"
#include "pelorhooks.h"
#include "prefs.h"
#include "qzrand.h"
#include "tmpalloc.h"
#include "wrldload.h"

namespace {

cPelorEventHandler gHandler;
uint8_t tmp_buf[TEMP_STACK_SIZE];
MemStack tmp_stack;

void close_2d_at_exit() {
  if (!credits_exit) gr_close();
}

}  // namespace

int GameMain(int argc, char** argv) {
  init_config(argc, argv);
  from_credits = CfgKeyExists("fromcredits") ? 1 : 0;
  refueling = CfgKeyExists("refuel") ? 1 : 0;

  gr_set_malloc(malloc_func);
  gr_set_free(free_func);
  tmp_stack.base = tmp_buf;
  tmp_stack.size = sizeof tmp_buf;
  MemStackInit(&tmp_stack);
  TempMemInit(&tmp_stack);

  gpGameShell = ShellGetInstance();
  if (!gpGameShell || !gpGameShell->Init(&gHandler, "pelor95", "Velivar for Windows 95")) return 0;
  // A closed window ends the game through its own exit, log saved.
  gpGameShell->SetQuitAnswersZero(true);
  if (gr_com_device_init(gpGameShell->GetDisplayDevice(), 16) != 0) return 0;
  atexit(close_2d_at_exit);

  start_mem = MemAvailableTotal(0, 0);
  if (start_mem < MINIMUM_MEMORY)
    DbgError(1, "Insufficent total memory! Need %d bytes more!\n", MINIMUM_MEMORY - start_mem);

  dont_never_quit = CfgKeyExists("noquit") ? 1 : 0;
  which_lang = config_language();
  PelorCasher::cash_malloc_limit = texture_budget(start_mem);
  lowResModeOK = medResModeOK = linearModeOK = 0;
  build_pelor_datapath();

  no_256 = CfgKeyExists("256") ? 0 : 1;
  terrain_graphics_mode = 20;
  cur_vid_mode = 0;
  just_fly_mode = CfgKeyExists("superfly") ? 1 : 0;
  install_pref_setter(Pref::video_mode, video_mode_pref);

  init();

  qz_srand(uint32_t(time(nullptr)));
  mainloop_startup();
  atexit(major_shutdown);

  if (!first_time_ever) pelor_hooks.load_log_prefs();
  start_location_and_aircraft();
  // The platform's test card before the game, for checking a display.
  if (CfgKeyExists("testcard") && RunTestCard(gpGameShell) == 0) still_playing_game = 0;
  outer_loop(first_fbocode());

  wrldload_unload();
  pelor_hooks.fbo_close();
  normal_exit = 1;
  return 1;
}
