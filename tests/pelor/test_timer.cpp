// The game clock and its seconds.
#include "gametest.h"
#include "pelorglob.h"
#include "pelortimer.h"

namespace {

// 16.16 seconds from ticks in 64 bits: ticks x 65536 passes 32 bits from
// tick 32,768 (117 s), and the seconds themselves after 9.1 hours.
TEST(GameClock, SecondsFromTicksNeverWrap) {
  struct Case {
    uint32_t ticks;
    GameTime seconds;
  } cases[] = {
      {0, 0},
      {280, 65536},
      {1, 234},  // 65536 / 280, truncated
      {32767, 7669350},
      {32768, 7669584},
      {0x80000000u, 502633886983},  // 2^31 x 65536 / 280
      {0xFFFFFFFFu, 1005267773732},
  };
  for (const Case& c : cases) EXPECT_EQ(game_time_of_ticks(c.ticks), c.seconds) << c.ticks;
  EXPECT_LT(game_time_of_ticks(32767), game_time_of_ticks(32768));
  EXPECT_GT(game_time_of_ticks(0x80000000u), GameTime(INT32_MAX));
}

TEST(GameClock, MillisecondsAcrossTheWrap) {
  EXPECT_EQ(ms_since(150, 50), 100u);
  EXPECT_EQ(ms_since(40, 0xFFFFFFF0u), 56u);  // a wrap between them
}

TEST(GameClock, TheShellsTicksAndSeconds) {
  EXPECT_EQ(sys_timer(), 0u);  // no shell
  {
    TestClock clock;
    EXPECT_EQ(sys_timer_init(), 0);
    EXPECT_EQ(gpGameShell->ClockFactor(), 28u);
    clock.set_ticks(2800);
    EXPECT_EQ(sys_timer(), 2800u);
    EXPECT_EQ(sys_timer_seconds(), GameTime(10) << 16);
    clock.set_ticks(40000);
    EXPECT_EQ(sys_timer_seconds(), game_time_of_ticks(40000));
  }
  EXPECT_EQ(gpGameShell, nullptr);
  time_t t = 0;
  EXPECT_EQ(stupid_hack_time(&t), t);
  EXPECT_GT(t, 0);
}

}  // namespace
