// The real-time clock over an installable timer driver. No driver is
// installed in this program, so the clock stays at 0.
#pragma once
#include <cstdint>

typedef void (*TmRoutine)();

// The driver's routines; all empty while no driver is installed.
struct TmFuncTable {
  int32_t (*add_process)(TmRoutine rtn, int32_t flags, uint32_t divisor);
  void (*remove_process)(int32_t id);
};
extern TmFuncTable tm_ftab;

// The driver's process id, or -1 while none is installed.
int32_t tm_add_process(TmRoutine rtn, int32_t flags, uint32_t divisor);
void tm_remove_process(int32_t id);

extern uint32_t tm_millisec;
extern int32_t tm_fix;       // seconds, 16.16
extern int32_t tm_fix_incr;  // 16.16 seconds per tick
extern int32_t tm_rt_id;     // the tick process, -1 none

// Registers the tick at rate ticks per second, and the user routine either on
// the same tick (user_rate == rate) or as a process of its own. The tick's id,
// or -1 when no driver takes it.
int32_t tm_init_realtime(uint32_t rate, uint32_t user_rate, TmRoutine user);
void tm_close_realtime();
void tm_incr_tm();
uint32_t tm_get_rt_freq();
