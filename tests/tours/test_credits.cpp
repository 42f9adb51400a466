// The credits: the three pictures in their order, each until a key or a
// button or for 20 s of game time, and the front end entered again after
// the last.
#include <gtest/gtest.h>

#include <memory>

#include "credits.h"
#include "kb.h"
#include "mouse.h"
#include "panel.h"
#include "panel_fixture.h"
#include "pelorinput.h"

namespace {

class CreditsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay();
    clock_ = std::make_unique<TestClock>();
    ticks_ = 5000;
    clock_->set_ticks(ticks_);
    static int started = input_startup();
    (void)started;
    KbQueueFlush();
    MouseFlushEvents();
    // Pictures 7591..7593 of the whole 640 x 480 screen, each of a seed.
    ResPile pile;
    for (int i = 0; i < 3; i++) pile.compound(Id(7591 + i), {picture(640, 480, 10 * i + 1, 0, palette(1, 2, 3))});
    ASSERT_GE(pile.open("credits.res"), 0);
  }
  void TearDown() override {
    clock_.reset();
    PanelTest::TearDown();
  }
  void advance(uint32_t ticks) {
    ticks_ += ticks;
    clock_->set_ticks(ticks_);
  }
  // The seed of the picture on the screen, -1 none of them.
  int showing() {
    if (grd_cap->w != 640 || grd_cap->h != 480) return -1;
    for (int seed : {1, 11, 21}) {
      bool all = true;
      for (int y = 0; y < 480 && all; y += 37)
        for (int x = 0; x < 640 && all; x += 41) all = display->pixel(x, y) == pattern(x, y, seed);
      if (all) return seed;
    }
    return -1;
  }
  std::unique_ptr<TestClock> clock_;
  uint32_t ticks_ = 0;
};

// Without input each picture stays 20 s of game time: 60 s in all, 7592
// first, then 7593, then 7591.
TEST_F(CreditsTest, WithoutInputTheyLastSixtySeconds) {
  credits_loopmode_enter(&gCreditsLoopmode);
  EXPECT_EQ(showing(), 11);
  const int seeds[] = {11, 21, 1};
  for (int page = 0; page < 3; page++) {
    SCOPED_TRACE(page);
    advance(20 * 280 - 1);
    credits_loopmode_loop(&gCreditsLoopmode);
    EXPECT_EQ(credits_page, page);
    EXPECT_EQ(showing(), seeds[page]);
    advance(1);
    credits_loopmode_loop(&gCreditsLoopmode);
    EXPECT_EQ(credits_page, page + 1);
    if (page < 2) {
      EXPECT_EQ(showing(), seeds[page + 1]);
    }
  }
}

// Three presses leave; the front end under them is entered again.
TEST_F(CreditsTest, ThreePressesLeaveAndTheFrontEndIsEnteredAgain) {
  static int entries, passes, presses;
  entries = passes = presses = 0;
  static _loopmode front{};
  front.flags = 0;
  front.enter = [](_loopmode*) -> int16_t {
    entries++;
    return 0;
  };
  front.loop = [](_loopmode*) -> int16_t {
    if (passes++ == 0)
      credits_go();
    else
      loopmode_exit(77);
    return 0;
  };
  front.exit = nullptr;
  // A key pressed before each of the credits' passes; a runaway stops.
  const auto loop = gCreditsLoopmode.loop;
  gCreditsLoopmode.loop = [](_loopmode* m) -> int16_t {
    if (++presses > 10) loopmode_unwind(0);
    KbQueuePush(kbs_event{0x39, 1});
    return credits_loopmode_loop(m);
  };
  loopmode_switch(&front);
  int32_t out = 0;
  loopmode_go(&out);
  gCreditsLoopmode.loop = loop;
  EXPECT_EQ(out, 77);
  EXPECT_EQ(presses, 3);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(credits_page, 3);
}

}  // namespace
