/*
 * Reads the game clock from the shell and converts it to seconds: 2800 ticks are 10.0 seconds.
 */
#include "pelortimer.h"

#include "pelorglob.h"
#include "pl_clock.h"
#include "wsshell.h"

uint32_t sys_timer() { return gpGameShell ? gpGameShell->GetTime() : 0; }

int sys_timer_init() {
  // Without a shell no rate is set, yet the answer is still 0.
  if (gpGameShell) gpGameShell->SetTimerRate(SYS_TIMER_RATE);
  return 0;
}

time_t stupid_hack_time(time_t* t) { return time(t); }

GameTime sys_timer_seconds() { return game_time_of_ticks(sys_timer()); }

uint32_t pelor_tick_count() { return plat_tick_count(); }
