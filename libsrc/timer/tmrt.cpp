/*
 * Keeps a millisecond count and a 16.16 seconds count, both advanced by tm_incr_tm, which
 * tm_init_realtime registers as the tick process.
 */
#include "timer.h"

uint32_t tm_millisec = 0;
int32_t tm_fix = 0;
int32_t tm_fix_incr = 0;
int32_t tm_rt_id = -1;

namespace {

uint32_t gRate = 0;
uint16_t gMsWhole = 0;  // whole milliseconds per tick
uint16_t gMsFrac = 0;   // and the 16-bit fraction
uint16_t gMsAcc = 0;
TmRoutine gUser = nullptr;  // run from the tick itself
int32_t gUserId = -1;       // or as its own process

constexpr uint32_t kPitHz = 1193180;

}  // namespace

void tm_incr_tm() {
  // The carry out of the 16-bit fraction is the extra millisecond: at 60 ticks a second each adds
  // 16 ms and 43690/65536, so about two ticks in three count 17.
  uint32_t acc = (uint32_t)gMsAcc + gMsFrac;
  gMsAcc = (uint16_t)acc;
  tm_millisec += gMsWhole + (acc >> 16);
  tm_fix = (int32_t)((uint32_t)tm_fix + (uint32_t)tm_fix_incr);
  if (gUser) gUser();
}

int32_t tm_init_realtime(uint32_t rate, uint32_t user_rate, TmRoutine user) {
  if (rate == 0) return -1;
  // Earlier processes go first, since their ids are overwritten below.
  tm_close_realtime();
  gRate = rate;
  uint32_t ms16 = (uint32_t)((1000ull << 16) / rate);
  gMsWhole = (uint16_t)(ms16 >> 16);
  gMsFrac = (uint16_t)ms16;
  gMsAcc = 0;
  tm_fix_incr = (int32_t)((1ull << 16) / rate);
  gUser = (user && user_rate == rate) ? user : nullptr;
  tm_rt_id = tm_add_process(tm_incr_tm, 0, kPitHz / rate);
  if (user && user_rate != rate && user_rate != 0)
    gUserId = tm_add_process(user, 0, kPitHz / user_rate);
  return tm_rt_id;
}

void tm_close_realtime() {
  tm_remove_process(gUserId);
  tm_remove_process(tm_rt_id);
  gUserId = tm_rt_id = -1;
  gUser = nullptr;
}

uint32_t tm_get_rt_freq() { return gRate; }
