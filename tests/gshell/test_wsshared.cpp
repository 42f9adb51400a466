/*
 * Checks how debug text is formatted and routed, how window messages are spelled out for traces,
 * and how library functions are looked up by name. Log text passes through a replaceable message
 * routine; the default one builds a line from file, line number and text and sends it to the log
 * file, the text screen or both, as the destination bits say. Critical reports use the same
 * routine. All this state is global, so the log fixture resets it before and after a test, and the
 * lookup tests take back the modules they mark missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynfunc.h"
#include "mprintf.h"
#include "pl_clock.h"
#include "pl_window.h"
#include "scratch_dir.h"
#include "wsshared.h"

namespace {

struct Call {
  std::string text, file;
  int line;
};
std::vector<Call> gCalls;
std::vector<std::string> gScreenLines;

// Takes the place of the default message routine, so the tests see text, file and line before any
// formatting. It needs a file name that is not null.
void record(const char* text, const char* file, int line) { gCalls.push_back({text, file, line}); }
void screen(const char* text) { gScreenLines.push_back(text); }

struct LogTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    DebugLogReset();
    gCalls.clear();
    gScreenLines.clear();
    DebugSetScreenRtn(screen);
  }
  void TearDown() override { DebugLogReset(); }
};

// Folders are cut off at either kind of slash. The name is padded to 12 columns and the number to
// 4, but neither is shortened when longer, and a null file leaves 12 blanks.
TEST_F(LogTest, LineFormats) {
  struct Case {
    const char* file;
    int line;
    const char* text;
    const char* expect;
  } cases[] = {
      {"c:\\src\\abcdefghijk", 256, "x", " abcdefghijk( 256): x\n"},
      {"wsshell.cpp", 7, "hello", " wsshell.cpp(   7): hello\n"},
      {"libsrc/gshell/averyveryverylongname.cpp", 12345, "y", "averyveryverylongname.cpp(12345): y\n"},
      {nullptr, 0, "", "            (   0): \n"},
  };
  SetLogDestinations(LOG_TO_FILE, "out.log");
  for (const Case& c : cases) DefDbgMessageRtn(c.text, c.file, c.line);
  std::string expect;
  for (const Case& c : cases) expect += c.expect;
  EXPECT_EQ(ScratchDir::read("out.log"), expect);
}

TEST_F(LogTest, TimeStamps) {
  ScratchDir::write("gshell.ini", "[DebugOptions]\nLogDestinations=1\nLogFile=t.log\nLogTimeStamp=1\n");
  plat_clock_set(5000);
  DebugLogStartup();
  DefDbgMessageRtn("first", "a.cpp", 1);
  plat_clock_advance(250);
  DefDbgMessageRtn("second", "a.cpp", 2);
  char l1[256], l2[256];
  // The clock stands at 5000 when the log starts, so the first line has 0 since then and 5000 as
  // the gap from a previous time of 0. At 5250 both numbers are 250.
  snprintf(l1, sizeof l1, "%12s(%4u): %-80s [%7u, %7u]\n", "a.cpp", 1u, "first", 0u, 5000u);
  snprintf(l2, sizeof l2, "%12s(%4u): %-80s [%7u, %7u]\n", "a.cpp", 2u, "second", 250u, 250u);
  EXPECT_EQ(ScratchDir::read("t.log"), std::string(l1) + l2);
}

TEST_F(LogTest, NoDestinationWritesNothing) {
  ScratchDir::write("gshell.ini", "[DebugOptions]\nLogDestinations=0\nLogFile=none.log\n");
  DebugLogStartup();
  _WriteLog("lost", "a.cpp", 1);
  // ScratchDir::read gives this text for a file that does not exist, so the log was not even
  // created.
  EXPECT_EQ(ScratchDir::read("none.log"), "<missing>");
  EXPECT_TRUE(gScreenLines.empty());
}

TEST_F(LogTest, ConsoleNameMeansTheTextScreen) {
  ScratchDir::write("gshell.ini", "[debugoptions]\nlogdestinations=1\nlogfile=CON:\n");
  DebugLogStartup();
  EXPECT_EQ(DebugLogDestinations() & LOG_TO_SCREEN, LOG_TO_SCREEN);
  EXPECT_EQ(DebugLogFileName(), nullptr);
  DefDbgMessageRtn("shown: here", "f.cpp", 3);
  // The blank, 77 of the 100 letters and the newline make 79 characters, one short of an 80-column
  // row.
  DefDbgMessageRtn(std::string(100, 'z').c_str(), "f.cpp", 4);
  ASSERT_EQ(gScreenLines.size(), 2u);
  EXPECT_EQ(gScreenLines[0], " shown: here\n");  // after the first colon
  EXPECT_EQ(gScreenLines[1], " " + std::string(77, 'z') + "\n");
  EXPECT_EQ(ScratchDir::read("CON:"), "<missing>");
}

TEST_F(LogTest, TheTextScreenByDefault) {
  // Without the fixture's routine the line goes to the mono screen, where it is read back cell by
  // cell: the leading blank and nine characters.
  DebugSetScreenRtn(nullptr);
  mono_init();
  mono_clear();
  mono_setxy(0, 0);
  SetLogDestinations(LOG_TO_SCREEN, nullptr);
  DefDbgMessageRtn("on screen", "f.cpp", 1);
  std::string row;
  for (int col = 0; col < 10; col++) {
    int ch = 0;
    mget(&ch, col, 0);
    row += (char)ch;
  }
  EXPECT_EQ(row, " on screen");
}

TEST_F(LogTest, SettingTheLogFileDeletesAnOldOne) {
  ScratchDir::write("old.log", "stale");
  // The old file goes as soon as the name is set, before any line is written.
  DebugSetLogFile("old.log");
  EXPECT_EQ(ScratchDir::read("old.log"), "<missing>");
  DebugSetLogFile("OLD.LOG");  // same name: nothing changes
  EXPECT_STREQ(DebugLogFileName(), "old.log");
}

TEST_F(LogTest, UnwritableLogStopsFileLogging) {
  SetLogDestinations(LOG_TO_FILE | LOG_TO_SCREEN, "no/such/folder/x.log");
  DefDbgMessageRtn("a: one", "f.cpp", 1);
  // The failed open clears both the file bit and the name, so the next message has no file to try.
  EXPECT_EQ(DebugLogDestinations() & LOG_TO_FILE, 0u);
  EXPECT_EQ(DebugLogFileName(), nullptr);
  EXPECT_EQ(gScreenLines.size(), 1u);  // the other destinations still get it
}

TEST_F(LogTest, CriticalReports) {
  DebugSetMessageRtn(record);
  int beeps = plat_beep_count();
  _CriticalStr("bad state", "x.cpp", 10);
  _CriticalStr(nullptr, nullptr, 20);
  // Each report makes two calls, a heading and then its text, and two beeps. A null text or file
  // is replaced by a stock one.
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[0].text, "Assertion Failure!");
  EXPECT_EQ(gCalls[1].text, "bad state");
  EXPECT_EQ(gCalls[1].line, 10);
  EXPECT_EQ(gCalls[2].file, "Unknown");
  EXPECT_EQ(gCalls[3].text, "An invalid state was detected. Please report the file and line.");
  EXPECT_EQ(plat_beep_count() - beeps, 4);
}

// A message routine that raises a report itself; if nested reports were let through, the two would
// call each other without end.
void reentrant(const char* text, const char* file, int line) {
  record(text, file, line);
  _CriticalStr("inner", "y.cpp", 1);
}

TEST_F(LogTest, ReportInsideAReportIsIgnored) {
  DebugSetMessageRtn(reentrant);
  _CriticalStr("outer", "x.cpp", 1);
  // The two calls are the heading and the text of the outer report; "inner" does not appear.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1].text, "outer");
}

TEST_F(LogTest, WriteLogCutsLongTexts) {
  DebugSetMessageRtn(record);
  _WriteLog(std::string(2000, 'a').c_str(), "f.cpp", 1);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].text.size(), 1023u);
}

TEST(TraceTexts, WindowMessages) {
  EXPECT_STREQ(DebugStrWinMsg(1, WM_CLOSE, 0, 0), "0x1, WM_CLOSE, 0x0, 0x0");
  EXPECT_STREQ(DebugStrWinMsg(1, 0x7777, 2, 3), "0x1, 0x7777, 0x2, 0x3");
  EXPECT_STREQ(DebugStrWinMsg(1, 0x88, 0, 0), "0x1, WM_SYNCPAINT, 0x0, 0x0");
  EXPECT_STREQ(DebugStrWinMsg(1, 0x20A, 0, 0), "0x1, WM_MOUSEWHEEL, 0x0, 0x0");
  // The key data splits into bit 31 for the release, bit 30 for the earlier state, bits 16 to 23
  // for the scan code and the low 16 bits for the repeat count.
  EXPECT_STREQ(DebugStrWinMsg(1, WM_KEYUP, 0x1B, (intptr_t)0xC0010001u),
               "0x1, WM_KEYUP, VK_ESCAPE, 0xc0010001 (tr 1, prev 1, cx 0, ext 0, scan 1, repeat 1)");
  ShellRect r{1, 2, 3, 4};
  ShellPoint p{-5, 6};
  EXPECT_STREQ(_DebugStrWinRect("r", &r), "r: 1,2,3,4");
  EXPECT_STREQ(_DebugStrWinPt("p", &p), "p: -5,6");
  EXPECT_STREQ(cFmtStr("%d-%s", 7, "x"), "7-x");
}

TEST(DynFunc, WinGNeedsAllFourFunctions) {
  DebugLogReset();
  DebugSetMessageRtn(record);
  gCalls.clear();
  // Forgets earlier lookups; a function already found would hide a module marked missing later.
  DynFuncResetAll();
  EXPECT_EQ(LoadDirectDraw(), 1);
  EXPECT_EQ(LoadWinG(), 1);

  DynFuncResetAll();
  plat_module_set_missing("wing32.dll", "WinGStretchBlt", true);
  EXPECT_EQ(LoadWinG(), 0);
  EXPECT_EQ(plat_module_load_count("wing32.dll"), 4);  // each instance loads it
  EXPECT_EQ(DynWinGStretchBlt.FindFunc(), nullptr);
  // The heading and text of a single critical report, although LoadWinG and FindFunc both met the
  // missing function.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1].text, "Dynamic function not found");
  EXPECT_EQ(gCalls[1].line, 47);
  plat_module_set_missing("wing32.dll", "WinGStretchBlt", false);

  DynFuncResetAll();
  EXPECT_EQ(plat_module_load_count("wing32.dll"), 0);
  // A null function name marks the whole module. It is marked in capitals and cleared in small
  // letters, so module names must match without regard to case.
  plat_module_set_missing("DDRAW.DLL", nullptr, true);
  EXPECT_EQ(LoadDirectDraw(), 0);
  plat_module_set_missing("ddraw.dll", nullptr, false);
  DynFuncResetAll();
  DebugLogReset();
}

TEST(DynFunc, FallbackIsUsedButNotFound) {
  static int fallback;
  cDynFunc f("wing32.dll", "NoSuchFunction", &fallback);
  // Find speaks for the library alone, so a caller that must know whether the real function exists
  // has to ask it and not test GetFunc for null.
  EXPECT_EQ(f.Find(), 0);
  EXPECT_EQ(f.GetFunc(), &fallback);
}

}  // namespace
