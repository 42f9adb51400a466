/*
 * Answers the tick from the monotonic system clock until the environment or a caller fixes it,
 * then from gNow; the public functions run check_env first, so the setting is read once, before
 * the clock is used.
 */
#include "pl_clock.h"

#include <time.h>

#include <cstdlib>

#include "pl_env.h"

namespace {

bool gFixed = false, gChecked = false;
uint32_t gNow = 0, gFrameStep = 0;

void check_env() {
  if (gChecked) return;
  gChecked = true;
  if (const char* v = plat_env("VELIVAR_FRAME_MS")) {
    gFixed = true;
    gFrameStep = (uint32_t)strtoul(v, nullptr, 10);
  }
}

}  // namespace

uint32_t plat_tick_count() {
  check_env();
  if (gFixed) return gNow;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
  return (uint32_t)ms;
}

void plat_clock_set(uint32_t ms) {
  check_env();
  gFixed = true;
  gNow = ms;
}

void plat_clock_advance(uint32_t ms) {
  check_env();
  // A running clock is fixed at its present tick first, so advancing 16 from 5000 gives 5016.
  if (!gFixed) plat_clock_set(plat_tick_count());
  gNow += ms;
}

bool plat_clock_is_fixed() {
  check_env();
  return gFixed;
}

void plat_clock_frame() {
  check_env();
  if (gFixed) gNow += gFrameStep;
}
