// Text fields: keys through the toolkit's dispatch, the editing table, and
// what the field draws.
#include <cstring>
#include <string>
#include <vector>

#include "kb.h"
#include "screens_fixture.h"
#include "test_font.h"

namespace {

constexpr uint16_t DOWN = KB_FLAG_DOWN;
constexpr uint16_t CTRL_U = 0x255, BACKSPACE = 0x08, INSERT = 0x852;
constexpr uint16_t ALT_B = 0x442, ALT_F = 0x446, CTRL_BACKSPACE = 0x208, CTRL_T = 0x254;

std::vector<int32_t> leave_keys;
bool record(uiEvent* ev, Region*, void*) {
  if (gadg_kind(ev) == GADG_TEXT && gadg_action(ev) == 0) leave_keys.push_back(gadg_value(ev));
  return false;
}

class TextFields : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    leave_keys.clear();
    std::memset(buffer, 0, sizeof buffer);
  }
  void Make(const char* text, int capacity, Rect r = {4, 4, 90, 40}) {
    if (made) TextGadgDestroy(&field);
    made = false;
    std::strcpy(buffer, text);
    ASSERT_EQ(TextGadgInit(&root, &field, &r, 1, buffer, capacity, 0x1000), 0);
    field.flags |= TG_ACTIVE;
    made = true;
  }
  void TearDown() override {
    if (made) TextGadgDestroy(&field);
    ScreensTest::TearDown();
  }
  // A cooked key as the pump hands it out, through the pointer's place.
  void Key(uint16_t code) {
    uiEvent ev = uiMakeCookedEvent(Point{short(field.r->left + 1), short(field.r->top + 1)}, code);
    uiDispatchEvent(&ev);
  }
  void Type(const char* s) {
    for (; *s; s++) Key(uint16_t(DOWN | uint8_t(*s)));
  }

  char buffer[128];
  _TextGadg field;
  bool made = false;
};

TEST_F(TextFields, CapacityFortyTakesThirtyEight) {
  Make("", 40);
  EXPECT_EQ(field.option, 0x1000);
  for (int i = 0; i < 45; i++) Key(uint16_t(DOWN | 'a'));
  EXPECT_EQ(field.length, 38);
  EXPECT_EQ(std::string(buffer), std::string(38, 'a'));
  EXPECT_EQ(buffer[38], 0);
  EXPECT_EQ(buffer[39], 0);
}

TEST_F(TextFields, AFullLastLineRefusesMore) {
  // One line of the test font: 'b' is 3 pixels wide, the field 11.
  const int width = 11;
  Make("", 40, Rect{4, 4, short(4 + width), short(4 + TEST_FONT_HEIGHT)});
  int taken = 0;
  for (int i = 0; i < 10; i++) {
    Key(DOWN | 'b');
    taken = field.length;
  }
  // Full once another 'X' would not fit after the line.
  int expect = 1;
  while (expect * test_font_width('b') + test_font_width('X') <= width) expect++;
  EXPECT_EQ(taken, expect);
  EXPECT_EQ(field.full, 1);
  Key(DOWN | BACKSPACE);
  EXPECT_EQ(field.full, 0);
}

TEST_F(TextFields, OnlyTheLastLineCountsAsFull) {
  // Two lines: a first line past the width does not fill the field.
  Make("", 40, Rect{4, 4, 15, short(4 + 2 * TEST_FONT_HEIGHT)});
  Type("bbbb");
  EXPECT_EQ(field.full, 0);
  Type(" bbbb");
  EXPECT_EQ(std::string(buffer), "bbbb bbbb");
  EXPECT_EQ(field.full, 1);
  Type("b");
  EXPECT_EQ(std::string(buffer), "bbbb bbbb");
}

TEST_F(TextFields, RepeatCount) {
  Make("abcdefghabcdefghabcd", 40);  // 20 characters
  Key(DOWN | CTRL_U);
  Key(DOWN | CTRL_U);
  EXPECT_EQ(field.repeat, 16);
  Key(DOWN | BACKSPACE);
  EXPECT_EQ(std::string(buffer), "abcd");
  EXPECT_EQ(field.repeat, 1);
  // Stopping at the start.
  Key(DOWN | CTRL_U);
  Key(DOWN | CTRL_U);
  Key(DOWN | BACKSPACE);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(field.cursor, 0);
  // Ctrl+G puts it back to one.
  Make("", 40);
  Key(DOWN | CTRL_U);
  Key(DOWN | 0x247);
  Type("x");
  EXPECT_EQ(std::string(buffer), "x");
}

TEST_F(TextFields, RepeatCountStopsAtTheCapacity) {
  Make("abc", 41);
  for (int i = 0; i < 40; i++) Key(DOWN | CTRL_U);
  EXPECT_EQ(field.repeat, 41);
  Key(DOWN | 0x254);  // Ctrl+T at the end swaps the last two, 41 times
  EXPECT_EQ(std::string(buffer), "acb");
  EXPECT_EQ(field.repeat, 1);
}

TEST_F(TextFields, OverwriteKeepsTheLength) {
  Make("abcdef", 40);
  field.cursor = 2;
  Key(DOWN | INSERT);
  EXPECT_TRUE(field.flags & TG_OVERWRITE);
  Type("xy");
  EXPECT_EQ(std::string(buffer), "abxyef");
  EXPECT_EQ(field.length, 6);
  EXPECT_EQ(field.cursor, 4);
  Type("zzz");  // past the end it appends
  EXPECT_EQ(std::string(buffer), "abxyzzz");
  Key(DOWN | 0x449);  // Alt+I: insert mode again
  field.cursor = 0;
  Type("q");
  EXPECT_EQ(std::string(buffer), "qabxyzzz");
}

TEST_F(TextFields, EditingKeys) {
  struct Case {
    const char* text;
    int cursor;
    uint16_t key;
    bool answer;
    const char* after;
    int cursor_after;
  };
  const Case cases[] = {
      {"one two  three", 14, ALT_B, true, "one two  three", 9},
      {"one two  three", 9, ALT_B, true, "one two  three", 4},
      {"one two  three", 4, ALT_B, true, "one two  three", 0},
      {"one two  three", 0, ALT_B, false, "one two  three", 0},
      {"one two", 5, ALT_B, true, "one two", 4},
      {"  ab", 4, 0xA4B, true, "  ab", 2},
      {"  ab", 2, 0xC4B, true, "  ab", 0},
      {"one two  three", 0, ALT_F, true, "one two  three", 4},
      {"one two  three", 4, 0xA4D, true, "one two  three", 9},
      {"one two  three", 9, 0x2C4D, true, "one two  three", 14},
      {"one two  three", 14, ALT_F, false, "one two  three", 14},
      {"  ab", 0, ALT_F, true, "  ab", 4},
      {"one two", 5, ALT_F, true, "one two", 7},
      {"one two", 7, CTRL_BACKSPACE, true, "one ", 4},
      {"one ", 4, CTRL_BACKSPACE, true, "", 0},
      {"one two", 5, CTRL_BACKSPACE, true, "one wo", 4},
      {"one", 0, CTRL_BACKSPACE, false, "one", 0},
      {"abc", 1, CTRL_T, true, "bac", 2},
      {"abc", 3, CTRL_T, true, "acb", 3},
      {"abc", 0, CTRL_T, false, "abc", 0},
      {"a", 1, CTRL_T, false, "a", 1},
      {"ab", 1, 0x274, true, "ba", 2},
      {"abc", 1, BACKSPACE, true, "bc", 0},
      {"abc", 0, BACKSPACE, false, "abc", 0},
      {"abc", 1, 0x853, true, "ac", 1},
      {"abc", 3, 0x244, false, "abc", 3},
      {"abc", 2, 0x847, true, "abc", 0},
      {"abc", 0, 0x245, true, "abc", 3},
      {"abc", 1, 0x284B, true, "abc", 0},
      {"abc", 0, 0x242, false, "abc", 0},
      {"abc", 2, 0x84D, true, "abc", 3},
      {"abc", 3, 0x266, false, "abc", 3},
      {"abcdef", 2, 0x24B, true, "ab", 2},
      {"abc", 1, 0x0D, true, "abc", 1},
      {"abc", 1, 0x2848, true, "abc", 1},
      {"abc", 1, 0x241 | 0x1000, false, "abc", 1},  // Ctrl+Shift+A is no editing key
      {"abc", 1, 0x84A, false, "abc", 1},
      {"abc", 1, 0x458, false, "abc", 1},
      {"abc", 1, 'x', true, "axbc", 2},
      {"abc", 1, 0x2035, true, "a5bc", 2},  // a character from the number pad
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.cursor) + " key " + std::to_string(c.key));
    Make(c.text, 40);
    field.cursor = c.cursor;
    EXPECT_EQ(_texttool_take_inp(&field, c.key), c.answer);
    EXPECT_EQ(std::string(buffer), c.after);
    EXPECT_EQ(field.length, int(std::strlen(c.after)));
    EXPECT_EQ(field.cursor, c.cursor_after);
  }
}

TEST_F(TextFields, EscAndEnterAreReportedAndInactiveFieldsTakeNothing) {
  Make("ab", 40);
  ASSERT_EQ(uiInstallHandler(&field, UI_EVENT_GADGET, record, nullptr, nullptr), 0);
  Key(0x11B);
  Key(0x10D);
  Key(0x1B);  // the release of Esc
  EXPECT_EQ(leave_keys, (std::vector<int32_t>{0x11B, 0x10D}));
  field.flags &= uint8_t(~TG_ACTIVE);
  Type("c");
  Key(0x11B);
  EXPECT_EQ(std::string(buffer), "ab");
  EXPECT_EQ(leave_keys.size(), 2u);
}

TEST_F(TextFields, DrawsTheTextAndTheCursor) {
  Make("ab", 40, Rect{4, 4, 60, 20});
  field.cursor = 1;
  RegionExpose(&field, field.r);
  // Cleared, then the text in the text colour from the top-left corner.
  EXPECT_EQ(Pixel(59, 19), kClearColour);
  for (int j = 0; j < TEST_FONT_HEIGHT; j++)
    for (int i = 0; i < test_font_width('b'); i++) {
      const int x = 4 + test_font_width('a') + i, y = 4 + j;
      if (x == 4 + test_font_width('a')) continue;  // under the cursor
      EXPECT_EQ(Pixel(x, y), test_font_set('b', i, j) ? style.text_color : kClearColour) << x << ", " << y;
    }
  // The cursor: a line after 'a' from the top of the line to its foot.
  for (int y = 4; y <= 4 + TEST_FONT_HEIGHT; y++) EXPECT_EQ(Pixel(4 + test_font_width('a'), y), style.hilite_text_color);
  EXPECT_EQ(Pixel(4 + test_font_width('a'), 4 + TEST_FONT_HEIGHT + 1), kClearColour);
  EXPECT_EQ(std::string(buffer), "ab");  // unwrapped again
}

TEST_F(TextFields, TheCursorAfterAnAbsorbedSpace) {
  // "dd  dd" in 11 pixels breaks at the first space; the second, after the
  // break mark, is absorbed, and a cursor behind it sits one space in.
  Make("dd  dd", 40, Rect{4, 4, 15, 30});
  field.cursor = 4;
  RegionExpose(&field, field.r);
  const int x = 4 + test_font_width(' '), y = 4 + 2 * TEST_FONT_HEIGHT;
  EXPECT_EQ(Pixel(x, y), style.hilite_text_color);
  EXPECT_EQ(Pixel(x, y - TEST_FONT_HEIGHT), style.hilite_text_color);
  EXPECT_EQ(std::string(buffer), "dd  dd");
}

}  // namespace
