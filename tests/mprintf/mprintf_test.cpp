/*
 * Drives the monochrome text output through its public calls and checks the result in three
 * places: the character cells in memory, the cursor position and the display controller's
 * registers. The screen state is shared by all the calls, so the fixture resets it around each
 * test, while steps inside one test build on what earlier steps left. The helpers read cells by
 * absolute page, row and column, whereas cursor positions count from the current window's left
 * edge. Later tests turn the screen off and follow the same text to a routine, a log file or a
 * dump.
 */
#include "mprintf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A cell is two bytes, character then attribute, so a row of 80 takes 160 bytes: column 40 of row
// 1 lies at offset 160 + 80 = 240 in its page.
char at(int col, int row, int page = 0) {
  return (char)*mono_memory(MONO_BASE + MONO_PAGE_BYTES * page + row * 160 + col * 2);
}

std::string row_text(int row, int from = 0, int n = 5) {
  std::string s;
  // Cleared cells hold 0, which is turned into a space so that the result compares as plain text.
  for (int c = from; c < from + n; c++) s += at(c, row) ? at(c, row) : ' ';
  return s;
}

// Binary mode keeps CR LF pairs as stored, which the dump sizes depend on. A file that can't be
// opened gives an empty string.
std::string slurp(const char* name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::pair<int, int> xy() {
  int c, r;
  mono_getxy(&c, &r);
  return {c, r};
}

// Rows 0..24 start with 'A'..'Y'.
void fill_rows() {
  for (int r = 0; r < 25; r++) mput('A' + r, 0, r);
}

class Mono : public ::testing::Test {
 protected:
  void SetUp() override { mono_reset(); }
  void TearDown() override { mono_reset(); }
};

TEST_F(Mono, FirstPrintStartsOnPageZero) {
  EXPECT_EQ(mprintf("Hi %d", 42), 5);
  EXPECT_EQ(mono_getpage(), 0);
  EXPECT_EQ(row_text(0), "Hi 42");
  EXPECT_EQ(*mono_memory(MONO_BASE + 1), 7);  // the attribute
  EXPECT_EQ(xy(), std::make_pair(5, 0));
  EXPECT_EQ(mono_crtc(0, 15), 5);  // the hardware cursor follows on the shown page
}

TEST_F(Mono, LastColumnWrapsAndLastRowScrolls) {
  // The wrap happens as column 79 is filled, not when the next character arrives.
  mprint(std::string(80, 'a').c_str());
  EXPECT_EQ(xy(), std::make_pair(0, 1));
  mono_clear();
  fill_rows();
  ASSERT_TRUE(mono_setxy(7, 24));
  mprint("\n");
  EXPECT_EQ(xy(), std::make_pair(0, 24));
  EXPECT_EQ(at(0, 0), 'B');
  EXPECT_EQ(at(0, 23), 'Y');
  EXPECT_EQ(at(0, 24), 0);
}

// Backspace at column 0 climbs a row but stays at column 0, and at the top left it does nothing.
// Newline also returns to column 0, and a tab moves one column, from 9 to 10.
TEST_F(Mono, ControlBytes) {
  struct {
    int col, row;
    const char* text;
    int want_col, want_row;
  } cases[] = {
      {0, 3, "\b", 0, 2},  {0, 0, "\b", 0, 0},  {5, 3, "\b", 4, 3},
      {9, 4, "\r", 0, 4},  {9, 4, "\n", 0, 5},  {9, 4, "\t", 10, 4},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(mono_setxy(c.col, c.row));
    mprint(c.text);
    EXPECT_EQ(xy(), std::make_pair(c.want_col, c.want_row)) << c.col << "," << c.row;
  }
  fill_rows();
  mono_setxy(3, 3);
  mprint("\f");
  EXPECT_EQ(xy(), std::make_pair(0, 0));
  EXPECT_EQ(at(0, 5), 0);
}

TEST_F(Mono, ScrollFlags) {
  // Default: no marker and nothing cleared ahead.
  fill_rows();
  mono_setxy(0, 0);
  mprint("x\n");
  EXPECT_EQ(at(0, 1), 'B');
  // Marker below the newest line, on a row cleared first.
  mprint(std::string(40, 'q').c_str());
  mono_setxy(0, 3);
  mono_set_flags(MONO_MARKER, nullptr);
  mprint("y\n");
  EXPECT_EQ(xy(), std::make_pair(0, 4));
  EXPECT_EQ(row_text(5), "-----");
  EXPECT_EQ(at(5, 5), 0);
  // Wrap mode: the last row runs on at the top without moving rows.
  mono_set_flags(MONO_WRAP, nullptr);
  // Refilled because the earlier steps overwrote some of the row letters.
  fill_rows();
  mono_setxy(0, 24);
  mprint("\n");
  EXPECT_EQ(xy(), std::make_pair(0, 0));
  EXPECT_EQ(at(0, 0), 'A');
  // Wrap with clearing ahead clears the row it lands on.
  mono_set_flags(MONO_WRAP | MONO_CLEAR_AHEAD, nullptr);
  mono_setxy(0, 24);
  mprint("\n");
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(0, 1), 'B');
}

TEST_F(Mono, SideBySideWindows) {
  fill_rows();
  EXPECT_EQ(mono_split(0, 80), -1);  // refused, and nothing changes
  EXPECT_EQ(mono_getwin(), 0xFF);
  EXPECT_EQ(mono_split(0, 0), -1);
  ASSERT_EQ(mono_split(0, 40), 2);
  EXPECT_EQ(mono_getwin(), 1);
  EXPECT_EQ(mono_split(0, 20), -1);  // already split
  ASSERT_TRUE(mono_setwin(3));
  EXPECT_EQ(mono_getwin(), 2);
  // Window 2 starts at screen column 40 and is 40 wide, so its own columns run from 0 to 39.
  EXPECT_FALSE(mono_setxy(40, 0));
  mprint(std::string(40, 'w').c_str());  // fills the window's width exactly
  EXPECT_EQ(xy(), std::make_pair(0, 1));
  EXPECT_EQ(at(40, 0), 'w');
  EXPECT_EQ(at(0, 0), 'A');
  mono_setxy(0, 24);
  mprint("\n");  // scrolls window 2 only
  EXPECT_EQ(at(40, 0), 0);
  EXPECT_EQ(at(0, 0), 'A');
  EXPECT_FALSE(mono_setwin(0));
  ASSERT_TRUE(mono_unsplit());
  EXPECT_EQ(mono_split(2, 0), 2);  // as last split, into the window last current
  EXPECT_EQ(mono_getwin(), 2);
}

TEST_F(Mono, PagesAndControllers) {
  mprint("p0");
  EXPECT_EQ(mono_setpage(0, 1), 0);
  EXPECT_EQ(mono_setpage(12, 1), 0);
  ASSERT_EQ(mono_setpage(3, 1), 1);
  EXPECT_EQ(mono_crtc(0, 12), 0x30);
  mprint("p3");
  EXPECT_EQ(at(0, 0, 3), 'p');
  ASSERT_EQ(mono_setpage(9, 1), 1);
  EXPECT_EQ(mono_getfocus(), 9);
  EXPECT_EQ(mono_crtc(1, 12), 0x08);  // (0xB9000 - 0xB8000) / 2
  // The start offset 0x800 is split over two registers: 12 holds the high byte, 0x08, and 13 the
  // low byte, 0x00.
  EXPECT_EQ(mono_crtc(1, 13), 0x00);
  mono_cursor(1, 13, 11);
  // Register 10 is the cursor's first scan line and takes the last argument; register 11 is its
  // last line and takes the middle one.
  EXPECT_EQ(mono_crtc(1, 10), 11);
  EXPECT_EQ(mono_crtc(1, 11), 13);
  ASSERT_TRUE(mono_flip(2));
  ASSERT_TRUE(mono_unflip());
  EXPECT_EQ(mono_getpage(), 9);
  mono_scr_enable();
  EXPECT_EQ(mono_mode_control() & 8, 8);
  mono_scr_disable();
  EXPECT_EQ(mono_mode_control() & 8, 0);
}

TEST_F(Mono, OffScreenNeedsALogOrARoutine) {
  mono_init();
  EXPECT_EQ(mono_setmode(0), 0);
  EXPECT_EQ(mprintf("x"), -1);
  // Static, so the lambda can use it without a capture; it is cleared because it would outlive a
  // repeated run of the test.
  static std::string seen;
  seen.clear();
  mono_spc_func = [](const char* t, int n) { seen.append(t, (size_t)n); };
  EXPECT_EQ(mprint("abc"), 3);
  EXPECT_EQ(seen, "abc");
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(mono_setmode(2), 1);  // toggles
}

TEST_F(Mono, LogFile) {
  const char* name = "mono_test.log";
  remove(name);
  int fd = mono_logon(name, 2, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(mono_logon("other.log", 2, 0), -1);
  mprintf("one %s\n", "line");
  EXPECT_EQ(mono_logdel(1, 0), 0);  // open: kept
  mono_logoff();
  EXPECT_EQ(slurp(name), "one line\n");
  ASSERT_GE(mono_logon(nullptr, 8, 0), 0);  // the stored name, appended to
  mprint("two\n");
  EXPECT_EQ(mono_logdel(1, 1), 0);
  EXPECT_FALSE(std::ifstream(name).good());
}

TEST_F(Mono, DumpSizes) {
  mprint("top");
  const char* name = "mono_test.dmp";
  ASSERT_EQ(mono_dump(name, 1, 1), 1);
  std::string d = slurp(name);
  // Each of the 25 rows gives 80 characters plus CR LF, 2050 bytes in all. Without line ends it is
  // 25 * 80 = 2000, as attributes are left out.
  ASSERT_EQ(d.size(), 25u * 82);
  EXPECT_EQ(d.substr(0, 3), "top");
  EXPECT_EQ(d.substr(80, 2), "\r\n");
  ASSERT_EQ(mono_dump(name, 1, 0), 1);
  EXPECT_EQ(slurp(name).size(), 2000u);
  ASSERT_EQ(mono_dump(name, 0, 0), 1);
  EXPECT_EQ(slurp(name).size(), 4000u);  // appended
  mono_setmode(0);
  EXPECT_EQ(mono_dump(name, 1, 0), 0);
  remove(name);
}

TEST_F(Mono, LongOutputStaysInItsBuffer) {
  std::string big(3000, 'z');
  // The count returned is that of the text kept, not the 3000 characters asked for.
  EXPECT_EQ(mprintf("%s", big.c_str()), 1023);
}

}  // namespace
