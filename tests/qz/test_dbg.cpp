/*
 * Checks debug reporting, the message stream, the exit message, the key reader and qz_printf,
 * mostly through replaceable hooks that append to shared vectors. The DbgTest fixture installs
 * those hooks, so a fatal report is recorded and control comes back to the test. The death tests
 * use no fixture: the real exit runs in a child process, where its status and stderr are matched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbg.h"
#include "exitmsg.h"
#include "qzsprintf.h"
#include "tmpalloc.h"

namespace {
struct Seen {
  int severity;
  std::string text;
};
std::vector<Seen> seen;
int hook(int severity, const char* text) {
  seen.push_back({severity, text});
  return 0;
}
std::vector<int> exits;
// Returning instead of ending the process lets a test look at the state a fatal report leaves.
void exit_hook(int code) { exits.push_back(code); }

// Every test starts with the exit path intercepted and an empty record.
struct DbgTest : ::testing::Test {
  void SetUp() override {
    seen.clear();
    exits.clear();
    DbgSetMessageHook(hook);
    SetExitHook(exit_hook);
    // The stream is global and keeps unflushed text: the "xy" left by StreamSeverityAndFlush would
    // otherwise lead the next test's message.
    dbg_stream.rewind();
  }
  void TearDown() override {
    DbgSetMessageHook(nullptr);
    SetExitHook(nullptr);
    // Drops the text of a fatal report, since WarnUserWithoutHookHasNoEffect expects a null
    // message.
    SetExitMessage(nullptr);
  }
};
}  // namespace

TEST_F(DbgTest, SeveritiesAndPrefixes) {
  DbgReport(0, "plain %d", 1);
  DbgWarning("w %s", "x");
  DbgWarnUser("u %x", 255);
  // Severities 4 and -1 lie outside 0 to 3 and are dropped, so three records remain.
  DbgReport(4, "never");
  DbgReport(-1, "never");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "plain 1");
  EXPECT_EQ(seen[1].text, "WARNING: w x");
  EXPECT_EQ(seen[2].severity, 2);
  EXPECT_EQ(seen[2].text, "WARN USER: u ff");
  EXPECT_TRUE(exits.empty());
}

TEST_F(DbgTest, FirstFatalExitsLaterOnesReturn) {
  DbgError(5, "bad %d\n", 7);
  ASSERT_EQ(exits, std::vector<int>{5});
  EXPECT_STREQ(GetExitMessage(), "ERROR: bad 7\n");
  EXPECT_TRUE(DbgExiting());
  DbgError(9, "second");  // already ending: the hook only
  EXPECT_EQ(exits.size(), 1u);
  EXPECT_EQ(seen.back().text, "ERROR: second");
  EXPECT_STREQ(GetExitMessage(), "ERROR: bad 7\n");
}

TEST_F(DbgTest, LongMessagesAreCut) {
  std::string big(3000, 'a');
  DbgWarnUser("%s", big.c_str());
  ASSERT_EQ(seen.size(), 1u);
  // The prefix counts towards the limit, and one place goes to the terminator.
  EXPECT_EQ(seen[0].text.size(), DBG_MESSAGE_MAX - 1);
  EXPECT_EQ(seen[0].text.substr(0, 11), "WARN USER: ");
}

TEST_F(DbgTest, StreamSeverityAndFlush) {
  DbgStreamSeverity(dbg_stream, 1) << "first " << 12;
  DbgStreamFlush(dbg_stream, 1);
  DbgStreamSeverity(dbg_stream, 0) << "second";
  DbgStreamFlush(dbg_stream, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "WARNING: first 12");
  EXPECT_EQ(seen[1].text, "second");

  DbgStreamSeverity(dbg_stream, 4) << "x";
  DbgStreamSeverity(dbg_stream, -1) << "y";
  // A flush with a severity out of range neither reports nor empties, so "x" and "y" pile up.
  DbgStreamFlush(dbg_stream, 4, 1, 0);
  DbgStreamFlush(dbg_stream, -1, 1, 0);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::string(dbg_stream.data(), dbg_stream.length()), "xy");  // left as it was
}

TEST_F(DbgTest, StreamFatalUsesItsCodeAndTextAsIs) {
  // The percent signs must pass through as data; used as a format, this text would ask for
  // arguments nobody gave.
  DbgStreamSeverity(dbg_stream, 3) << "gr_alloc_ipal failed %n %s";
  DbgStreamFlush(dbg_stream, 3, 1, 0);
  EXPECT_EQ(exits, std::vector<int>{1});
  EXPECT_STREQ(GetExitMessage(), "ERROR: gr_alloc_ipal failed %n %s");
  EXPECT_EQ(dbg_stream.length(), 0u);
}

TEST_F(DbgTest, StreamFatalCodeNotedWithTheSeverity) {
  DbgStreamSeverity(dbg_stream, 3, 6) << "noted";
  DbgStreamFlush(dbg_stream, 3);
  // Setting the hook again ends the exiting state; without this the second fatal flush would reach
  // the message hook only.
  SetExitHook(exit_hook);  // a fresh start
  dbg_stream.exit_code = 1;
  DbgStreamSeverity(dbg_stream, 3) << "default";
  DbgStreamFlush(dbg_stream, 3);
  EXPECT_EQ(exits, (std::vector<int>{6, 1}));
}

TEST_F(DbgTest, StreamOverflowIsCut) {
  // 1200 characters overrun the buffer, yet the stream stays good and takes "next" after the
  // flush.
  for (int i = 0; i < 300; ++i) dbg_stream << "abcd";
  EXPECT_TRUE(dbg_stream.good());
  DbgStreamFlush(dbg_stream, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text.size(), dbgostrstream::BUFSIZE - 1);
  dbg_stream << "next";
  DbgStreamFlush(dbg_stream, 0);
  EXPECT_EQ(seen[1].text, "next");
}

TEST_F(DbgTest, WarnUserWithoutHookHasNoEffect) {
  DbgSetMessageHook(nullptr);
  DbgWarnUser("nobody %s", "listens");
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(GetExitMessage(), nullptr);
}

namespace {
std::vector<int> keys;
int key_routine() {
  // Needs a key in the list, so a row must hold as many codes as DbgGetKey reads.
  int k = keys.front();
  keys.erase(keys.begin());
  return k;
}
}  // namespace

TEST(DbgGetKey, ExtendedKeys) {
  DbgSetKeyRoutine(key_routine);
  // A first code of 0 calls for a second: 0, 0x48 gives 0x2848, while 0, 0x3B gives 0x083B. The
  // list must end up empty, which shows that no code was left unread.
  struct Row {
    std::vector<int> in;
    int want;
  } rows[] = {{{'a'}, 'a'}, {{0, 0x48}, 0x2848}, {{0, 0x4B}, 0x284B}, {{0, 0x4D}, 0x284D},
              {{0, 0x50}, 0x2850}, {{0, 0x3B}, 0x083B}};
  for (auto& r : rows) {
    keys = r.in;
    EXPECT_EQ(DbgGetKey(), r.want);
    EXPECT_TRUE(keys.empty());
  }
  DbgSetKeyRoutine(nullptr);
}

// The real exit path, in child processes.
TEST(DbgExitDeathTest, ErrorEndsWithCodeAndMessage) {
  EXPECT_EXIT(DbgError(5, "Can't open %s.\n", "cokres"), ::testing::ExitedWithCode(5), "^ERROR: Can't open cokres.\n$");
}

namespace {
void handler_raising_error() {
  DbgError(7, "from a handler");
  fputs("handler went on\n", stderr);
}
void box(const char* text) { fprintf(stderr, "[box:%s]", text); }
}  // namespace

TEST(DbgExitDeathTest, ErrorInsideExitHandlerReturns) {
  // Exit handlers run in reverse order of registration, so the handler's line precedes the
  // message. The nested DbgError returns, and neither its code 7 nor its text replaces the first.
  EXPECT_EXIT(
      {
        SetExitMessage("");  // registered first, so it runs last
        atexit(handler_raising_error);
        DbgError(3, "first");
      },
      ::testing::ExitedWithCode(3), "handler went on\nERROR: first\n");
}

TEST(DbgExitDeathTest, MessageIsKeptAsACopy) {
  EXPECT_EXIT(
      {
        {
          char buf[32];
          snprintf(buf, sizeof buf, "gone %d", 1);
          SetExitMessage(buf);
          memset(buf, 'x', sizeof buf);
        }
        exit(4);
      },
      ::testing::ExitedWithCode(4), "^gone 1\n$");
}

TEST(DbgExitDeathTest, EmptyMessageShowsNothing) {
  // With an empty text neither stderr nor the box gets anything; with "bye" the stderr line comes
  // first, then the box.
  EXPECT_EXIT(
      {
        SetExitMessageBox(box);
        SetExitMessage("");
        exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(
      {
        SetExitMessageBox(box);
        ExitWithMessage(2, "bye");
      },
      ::testing::ExitedWithCode(2), "^bye\n\\[box:bye\\]$");
}

TEST(QzPrintf, WritesToStdoutFromTheTemporaryStack) {
  // Starts without a stack, so qz_printf has to bring it about itself.
  TempMemShutdown();
  testing::internal::CaptureStdout();
  EXPECT_EQ(qz_printf("%s=%d\n", "x", 42), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x=42\n");
  MemStack* s = TempMemGetStack();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->top, s->base);  // the block went back

  // Leaves 2047 bytes free, too few for the block qz_printf takes, so it prints nothing and
  // returns 0.
  void* hold = TempMalloc(s->size - 2047);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qz_printf("no room"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  TempFree(hold);
  TempMemShutdown();
}
