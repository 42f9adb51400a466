// The input recorder stays off: its wrappers answer what the pointer and
// the clock answer, and change nothing on the way.
#include <gtest/gtest.h>

#include "gametest.h"
#include "inrec.h"
#include "mouse.h"
#include "pelorinput.h"
#include "pelortimer.h"

namespace {

class InputRecorder : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // A static local starts the input once for the whole process, however many tests run.
    static int started = input_startup();
    (void)started;
    MouseFlushEvents();
  }
};

TEST_F(InputRecorder, TheWrappersPassThrough) {
  EXPECT_EQ(rec_state, 0);
  TestClock clock;
  clock.set_ticks(4321);
  rec_set_ticks();
  // Only rec_set_ticks takes a reading: moving the clock on to 9999 shows in sys_timer but not in
  // Ticks.
  clock.set_ticks(9999);
  EXPECT_EQ(Ticks(), 4321u) << "the reading of the last rec_set_ticks";
  EXPECT_EQ(sys_timer(), 9999u);

  ASSERT_EQ(MouseConstrainXY(0, 0, 319, 399), MOUSE_OK);
  // Both calls put the pointer at the same point, so the order in which the arguments are
  // evaluated does not matter.
  EXPECT_EQ(rec_mouse_put_xy(100, 150), MousePutXY(100, 150));
  int16_t x = 0, y = 0, mx = 0, my = 0;
  EXPECT_EQ(rec_mouse_get_xy(&x, &y), MouseGetXY(&mx, &my));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 150);
  EXPECT_EQ(mx, 100);
  int16_t b[4] = {}, m[4] = {};
  EXPECT_EQ(rec_mouse_extremes(&b[0], &b[1], &b[2], &b[3]), MouseGetBounds(&m[0], &m[1], &m[2], &m[3]));
  for (int i = 0; i < 4; i++) EXPECT_EQ(b[i], m[i]) << i;

  // Drops any motion the two position calls above queued, so that the button event is first out.
  MouseFlushEvents();
  _qzMouseEvent in{};
  in.x = 7;
  in.y = 9;
  in.type = MOUSE_LDOWN;
  in.buttons = 1;
  ASSERT_EQ(MousePushEvent(in), MOUSE_OK);
  _qzMouseEvent out{};
  EXPECT_EQ(rec_mouse_next(&out), MOUSE_OK);
  EXPECT_EQ(out.x, 7);
  EXPECT_EQ(out.type, MOUSE_LDOWN);
  EXPECT_EQ(rec_mouse_next(&out), MOUSE_NONE);
}

}  // namespace
