// The console lines at exit, on captured standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "dbg.h"
#include "pelor.h"
#include "pelorgame_fixture.h"
#include "pelorhooks.h"

namespace {

// Each test sets this count along with normal_exit and the language, then reads the farewell or
// the crash notice back from captured output. print_exit_lines sees the count only through the
// pelor_hooks.crash_count hook that lines() installs.
int32_t crashes = 0;
int32_t crash_count_now() { return crashes; }

struct ExitLinesTest : PelorGameTest {
  std::string lines() {
    pelor_hooks.crash_count = crash_count_now;
    testing::internal::CaptureStdout();
    print_exit_lines();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

struct LinesCase {
  int language, crashes;
  const char* text;
};

TEST_F(ExitLinesTest, TheFarewellWithTheCrashCount) {
  normal_exit = 1;
  // No crash leaves out the second line, one crash has its own wording without a number, and from
  // two on the count is put into the plural text.
  const LinesCase cases[] = {
      {0, 0, "Thanks for playing Velivar 1.0!\n"},
      {0, 1, "Thanks for playing Velivar 1.0!\nYou crashed one plane.\n"},
      {0, 3, "Thanks for playing Velivar 1.0!\nYou crashed 3 planes.\n"},
      {1, 2, "Merci d'avoir joué avec Velivar. 1.0!\nVous avez détruit 2 avions.\n"},
      {2, 1, "Vielen Dank, daß Sie Velivar gespielt haben. 1.0!\nEinmal abgestürzt.\n"},
      {2, 12, "Vielen Dank, daß Sie Velivar gespielt haben. 1.0!\nSie sind 12 mal abgestürzt.\n"},
      {3, 1, "Grazie per aver giocato con Velivar. 1.0!\nHai fracassato un aereo.\n"},
      {4, 5, "Gracias por jugar Velivar 1.0!\nEstrellaste 5 aviones.\n"},
  };
  for (const LinesCase& c : cases) {
    which_lang = c.language;
    crashes = c.crashes;
    EXPECT_EQ(lines(), c.text) << c.language << " " << c.crashes;
  }
}

TEST_F(ExitLinesTest, TheCrashNoticeAfterAnAbnormalEnd) {
  normal_exit = 0;
  crashes = 2;
  EXPECT_EQ(lines(), "Velivar 1.0 has CRASHED.\n");
  // The front end's hard exit prints nothing.
  credits_exit = 1;
  // normal_exit is still 0 here, so credits_exit takes precedence over the notice.
  EXPECT_EQ(lines(), "");
}

// A fatal error ends the program through the exit handlers: the notice
// (standard output led to the death test's standard error).
TEST_F(ExitLinesTest, AFatalErrorEndsWithTheNotice) {
  // The statement runs in the death test's child process, so the redirected descriptor and the
  // exit handler never reach the other tests. The pattern is matched against standard error only,
  // hence the dup2 before anything is printed.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        normal_exit = 0;
        atexit(print_exit_lines);
        DbgError(1, "Can't open cokres.\n");
      },
      ::testing::ExitedWithCode(1), "Velivar 1.0 has CRASHED.");
}

}  // namespace
