// The on-screen line: how long it shows, which text wins, where it goes,
// and the erase while paused.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "gametest.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "test_font.h"

namespace {

class Line : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    clock_ = std::make_unique<TestClock>();
    // The clock must not start at 0, because a start time of 0 means that no text is running.
    clock_->set_ticks(1000);
    // The font and strings must be open before text_init, which looks up the text font among the
    // resources.
    ASSERT_GE(ResPile().plain(919, make_test_font(false)).strings(563, {"hag", "bad"}).open("game.res"), 0);
    text_init();
  }
  void TearDown() override {
    clock_.reset();
    GameTest::TearDown();
  }
  // What the line draws now on a 320 x 200 canvas.
  Bytes frame(bool* drew = nullptr) {
    MemCanvas c(320, 200);
    const bool d = check_onscreen_text(&c.canvas);
    if (drew) *drew = d;
    return c.pixels;
  }
  // The text drawn in the line's colour at base-mode (x, y), wrapped.
  static Bytes expected(const char* text, int x, int y, int width) {
    MemCanvas c(320, 200);
    // Colour 3 is the line's own colour, and the paused test counts text pixels by it.
    c.canvas.gc.fcolor = 3;
    show_font_message_wrap(text, x, y, width);
    return c.pixels;
  }
  std::unique_ptr<TestClock> clock_;
};

TEST_F(Line, AResourceTextWithNoEndStaysUntilCleared) {
  start_onscreen_text_ref(MKREF(563, 0), Fixpoint::from_int(0));
  // A duration of zero stores a finish time of 0, which means no end rather than an immediate one.
  EXPECT_EQ(onscreen_finish_time, 0u);
  for (uint32_t t : {1000u, 50000u, 2000000u}) {
    clock_->set_ticks(t);
    bool drew = false;
    EXPECT_EQ(frame(&drew), expected("hag", 50, 12, 220)) << t;
    EXPECT_TRUE(drew);
  }
  onscreen_clear();
  bool drew = true;
  frame(&drew);
  EXPECT_FALSE(drew);
  EXPECT_EQ(onscreen_ref, 0u);
}

TEST_F(Line, ATimedTextEndsAtItsTick) {
  start_onscreen_text_str("abc", Fixpoint::from_int(8));
  // Eight seconds at 280 ticks each are 2240 ticks, so a text begun at 1000 ends at 3240.
  EXPECT_EQ(onscreen_finish_time, 1000u + 2240);
  bool drew = false;
  clock_->set_ticks(3239);
  frame(&drew);
  EXPECT_TRUE(drew);
  EXPECT_STREQ(onscreen_buf, "abc");
  clock_->set_ticks(3240);
  EXPECT_EQ(frame(&drew), expected("abc", 50, 12, 220));  // the last frame still shows it
  EXPECT_TRUE(drew);
  // The frame that reaches the finish tick draws first and empties the buffer afterwards, so the
  // following frame has nothing to show.
  EXPECT_STREQ(onscreen_buf, "");
  frame(&drew);
  EXPECT_FALSE(drew);
  // Half a second: the product with 280.0 in whole ticks.
  start_onscreen_text_str("abc", Fixpoint::from_raw(0x8000));
  EXPECT_EQ(onscreen_finish_time - onscreen_start_time, 140u);
  // The message line: 8 s, and a null text ends it at the next frame.
  show_message_line("bad");
  EXPECT_EQ(onscreen_finish_time - onscreen_start_time, 2240u);
  show_message_line(nullptr);
  // A finish time of 1 is neither 0, which would mean no end, nor still to come, so the next frame
  // is the last one.
  EXPECT_EQ(onscreen_finish_time, 1u);
  frame(&drew);
  EXPECT_TRUE(drew);
  frame(&drew);
  EXPECT_FALSE(drew);
}

TEST_F(Line, AResourceTextGoesBeforeALiteralOne) {
  start_onscreen_text_ref(MKREF(563, 1), Fixpoint::from_int(0));
  start_onscreen_text_str("abc", Fixpoint::from_int(0));
  EXPECT_EQ(frame(), expected("bad", 50, 12, 220));
  // Clearing the reference uncovers the literal text, which stayed in its buffer all the while.
  start_onscreen_text_ref(0, Fixpoint::from_int(0));
  EXPECT_EQ(frame(), expected("abc", 50, 12, 220));
}

TEST_F(Line, NothingBeforeItsStartOrWithoutOne) {
  bool drew = true;
  frame(&drew);
  EXPECT_FALSE(drew);
  start_onscreen_text_str("abc", Fixpoint::from_int(0));
  // The clock stands at 1000, so this start is one tick ahead.
  onscreen_start_time = 1001;
  frame(&drew);
  EXPECT_FALSE(drew);
  onscreen_start_time = 0;
  frame(&drew);
  EXPECT_FALSE(drew);
  onscreen_start_time = 1000;
  EXPECT_FALSE(check_onscreen_text(nullptr));
}

TEST_F(Line, CopiesAreCutTo511Characters) {
  const std::string long_text(600, 'a');
  start_onscreen_text_str(long_text.c_str(), Fixpoint::from_int(0));
  EXPECT_EQ(strlen(onscreen_buf), 511u);
  game_paused = 1;
  frame();
  // The copy remembered while paused has the same limit of 511 characters and a terminator.
  EXPECT_EQ(strlen(last_s), 511u);
}

TEST_F(Line, WhereTheLineGoes) {
  start_onscreen_text_str("abc def", Fixpoint::from_int(0));
  // Pausing moves and narrows the line only in view 0; in view 3 it stays at x 50. Mode 2 alone
  // changes nothing, but together with in_fbo it gives (55, 32).
  struct Case {
    uint8_t fbo, paused;
    int view, mode;
    int x, y, width;
  } cases[] = {
      {0, 0, 3, 0, 50, 12, 220}, {0, 0, 3, 2, 50, 12, 220}, {0, 0, 0, 0, 8, 12, 220},
      {0, 1, 0, 0, 75, 12, 170}, {1, 0, 3, 2, 55, 32, 220}, {0, 1, 3, 0, 50, 12, 220},
  };
  for (const Case& c : cases) {
    in_fbo = c.fbo;
    game_paused = c.paused;
    curPelorMode = c.view;
    cur_vid_mode = c.mode;
    // Without this reset the erase count and remembered text of one case would carry over into the
    // next.
    onscreen_draw_count = 0;
    last_s[0] = 0;
    MemCanvas canvas(320, 200);
    // Erasing writes 0, so on a canvas of zeros the paused case differs from the expected picture
    // only by its text.
    memset(canvas.pixels.data(), 0, canvas.pixels.size());
    check_onscreen_text(&canvas.canvas);
    EXPECT_EQ(canvas.pixels, expected("abc def", c.x, c.y, c.width))
        << int(c.fbo) << " " << int(c.paused) << " " << c.view << " " << c.mode;
  }
}

// While paused a new text erases its box in the two frames that follow.
TEST_F(Line, ThePausedBoxIsErasedTwice) {
  game_paused = 1;
  curPelorMode = 0;  // x 75, width 170
  start_onscreen_text_str("abc", Fixpoint::from_int(0));
  auto paused_frame = [] {
    MemCanvas c(320, 200);
    // A background of 9 tells erased pixels, which are 0, from untouched ones. The two checks
    // below look just left of the box and just under it.
    memset(c.pixels.data(), 9, c.pixels.size());
    check_onscreen_text(&c.canvas);
    int erased = 0;
    for (int y = 12; y < 24; y++)
      for (int x = 75; x < 245; x++) erased += c.at(x, y) == 0;
    EXPECT_EQ(c.at(74, 12), 9);
    EXPECT_EQ(c.at(75, 24), 9);
    return erased;
  };
  const int box = 170 * 12;
  const Bytes drawn = expected("abc", 75, 12, 170);
  const int text = int(std::count(drawn.begin(), drawn.end(), 3));
  ASSERT_GT(text, 0);
  // The text is drawn over the erased box, so its pixels are 3 and drop out of the count of zeros.
  EXPECT_EQ(paused_frame(), box - text);
  EXPECT_EQ(paused_frame(), box - text);
  EXPECT_EQ(paused_frame(), 0);
  EXPECT_STREQ(last_s, "abc");
  // A text that differs from last_s starts the two erasing frames again.
  start_onscreen_text_str("bad", Fixpoint::from_int(0));
  EXPECT_GT(paused_frame(), 0);
  EXPECT_GT(paused_frame(), 0);
  EXPECT_EQ(paused_frame(), 0);
  game_paused = 0;
  // Unpaused, the line is drawn at x 8 and the box is left alone.
  EXPECT_EQ(paused_frame(), 0);
}

}  // namespace
