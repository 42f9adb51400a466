// The millisecond tick counter; it wraps at 2^32 like the system's.
#pragma once
#include <cstdint>

uint32_t plat_tick_count();
// From the first call on, the clock is ours: it only moves when told to.
void plat_clock_set(uint32_t ms);
void plat_clock_advance(uint32_t ms);
bool plat_clock_is_fixed();
// Called once per presented frame: moves a fixed clock by its frame step.
void plat_clock_frame();
