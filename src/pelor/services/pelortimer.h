// The game clock: ticks of the shell clock at 280 per second, and seconds
// as 16.16 from them. Game times are kept in 64 bits: a 16.16 second count
// in 32 bits would wrap after 9.1 hours, and ticks x 65536 after 117 s.
#pragma once

#include <cstdint>
#include <ctime>

constexpr int SYS_TIMER_RATE = 280;

// 16.16 seconds in 64 bits.
typedef int64_t GameTime;

// Ticks of the shell clock (0 without a shell).
uint32_t sys_timer();
// Sets the shell clock to 280 ticks per second; answers 0.
int sys_timer_init();
// The standard library's time.
time_t stupid_hack_time(time_t* t);

// ticks * 65536 / 280, as 16.16 seconds.
constexpr GameTime game_time_of_ticks(uint32_t ticks) { return GameTime(ticks) * 65536 / SYS_TIMER_RATE; }
// The shell clock now, in seconds.
GameTime sys_timer_seconds();

// The millisecond clock (wraps at 2^32), and the milliseconds from since
// to now across a wrap.
uint32_t pelor_tick_count();
constexpr uint32_t ms_since(uint32_t now, uint32_t since) { return now - since; }
