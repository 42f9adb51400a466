#include "timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Proc {
  TmRoutine rtn;
  uint32_t divisor;
};
std::vector<Proc> procs;
int user_calls = 0;

int32_t fake_add(TmRoutine rtn, int32_t, uint32_t divisor) {
  procs.push_back({rtn, divisor});
  return (int32_t)procs.size() - 1;
}
void fake_remove(int32_t) {}
void user() { user_calls++; }

TEST(Timer, WithoutADriverTheClockStaysAtZero) {
  EXPECT_EQ(tm_add_process(tm_incr_tm, 0, 100), -1);
  EXPECT_EQ(tm_init_realtime(280, 280, nullptr), -1);
  EXPECT_EQ(tm_rt_id, -1);
  EXPECT_EQ(tm_millisec, 0u);
  EXPECT_EQ(tm_fix, 0);
  tm_close_realtime();
}

TEST(Timer, TicksOfAnInstalledDriver) {
  tm_ftab = {fake_add, fake_remove};
  procs.clear();
  user_calls = 0;
  tm_millisec = 0;
  tm_fix = 0;
  ASSERT_EQ(tm_init_realtime(300, 300, user), 0);
  ASSERT_EQ(procs.size(), 1u);  // the user routine rides on the tick
  EXPECT_EQ(procs[0].divisor, 1193180u / 300);
  EXPECT_EQ(tm_get_rt_freq(), 300u);
  for (int i = 0; i < 300; i++) procs[0].rtn();
  // 3 1/3 ms per tick: the fraction carries, so a second is 1000 ms within
  // the fraction's rounding.
  EXPECT_GE(tm_millisec, 999u);
  EXPECT_LE(tm_millisec, 1000u);
  EXPECT_EQ(tm_fix, 300 * (65536 / 300));
  EXPECT_EQ(user_calls, 300);

  procs.clear();
  ASSERT_EQ(tm_init_realtime(100, 20, user), 0);
  ASSERT_EQ(procs.size(), 2u);  // a process of its own
  EXPECT_EQ(procs[1].divisor, 1193180u / 20);
  tm_close_realtime();
  tm_ftab = {nullptr, nullptr};
}

}  // namespace
