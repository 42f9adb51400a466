// A run: passes and misses with their penalties, the clock, the finish and
// the records, the kinds a course gets, the time texts, the log entry, the
// run key and the summary's answers.
#include <cstring>

#include "aircraft.h"
#include "hoopkeys.h"
#include "hooptest.h"
#include "inputvars.h"
#include "movra.h"
#include "notepad.h"
#include "pelorglob.h"
#include "physics.h"
#include "prefs.h"

namespace {

class HoopRunTest : public HoopTest {
 protected:
  Fixpoint start_before() const { return curHoopR.start; }
};

std::string time_text(Fixpoint t) {
  char s[16];
  hoop_time_string(t, s, sizeof s);
  return s;
}

}  // namespace

TEST_F(HoopRunTest, FourHoopsGetStartCheckpointsAndFinishAndFewerNone) {
  struct Case {
    int n;
    std::vector<int> kinds;
  } cases[] = {{4, {6, 3, 4, 7}},
               {5, {6, 3, 4, 5, 7}},
               {8, {6, 1, 3, 1, 4, 1, 5, 7}},
               {3, {1, 1, 1}},
               {1, {1}}};
  for (const Case& k : cases) {
    std::vector<int> got;
    for (int i = 0; i < k.n; i++) got.push_back(hoop_typed_kind(i, k.n, 0) & HOOP_KIND_MASK);
    EXPECT_EQ(got, k.kinds) << k.n;
  }
  // A special hoop keeps its kind; the pulsing bit stays.
  EXPECT_EQ(hoop_typed_kind(0, 4, HOOP_SPECIAL), HOOP_SPECIAL);
  EXPECT_EQ(hoop_typed_kind(3, 4, HOOP_PULSING | 1), HOOP_PULSING | HOOP_FINISH);
}

TEST_F(HoopRunTest, ACourseOfThreeHoopsNeverFinishes) {
  lay_course(3);
  hoop_course_start();
  fly_to(700, 0);
  EXPECT_EQ(hoop_rec(2)->mark, HOOP_PASSED);
  EXPECT_EQ(curHoopR.running, 1);
  EXPECT_EQ(curHoopR.split[3], R(0));
}

TEST_F(HoopRunTest, PassingTheStartHoopStartsTheClockAtTheCrossing) {
  lay_course(6);
  hoop_course_start();
  EXPECT_EQ(curHoopR.start, HOOP_NO_START);
  // 50 m/s from 1051.3: at x 1000 at 1.026 s, between the steps of 1.0 s
  // and 1.05 s.
  fly_to(995, 0);
  EXPECT_EQ(hoop_rec(0)->mark, HOOP_PASSED);
  EXPECT_NEAR(dbl(curHoopR.start), 1.026, 0.001);
  EXPECT_EQ(curHoopR.next, 1);
  EXPECT_EQ(curHoopR.missed, 0);
}

TEST_F(HoopRunTest, SkippingHoop2CostsOneSecondOrFiveForASpecialHoop) {
  struct Case {
    std::vector<int> special;
    int penalty;
    const char* line;
  } cases[] = {{{}, 1, "Missed 1, penalty 0:01.00"}, {{2}, 5, "Missed 1, penalty 0:05.00"}};
  for (const Case& k : cases) {
    lay_course(6, k.special);
    hoop_course_start();
    fly_to(850, 0);  // through 0 and 1
    fly_to(750, 500);  // past 2, wide of it
    ASSERT_EQ(hoop_rec(2)->mark, HOOP_UNFLOWN);
    const Fixpoint start = curHoopR.start;
    fly_to(690, 0);  // through 3
    EXPECT_EQ(hoop_rec(2)->mark, HOOP_MISSED);
    EXPECT_EQ(hoop_rec(3)->mark, HOOP_PASSED);
    EXPECT_EQ(start - curHoopR.start, F(k.penalty));
    EXPECT_STREQ(hoop_penalty_line, k.line);
    EXPECT_EQ(curHoopR.missed, 1);
    EXPECT_EQ(hoop_pending, 0);
    hoop_course_stop();
  }
}

TEST_F(HoopRunTest, FlyingPastTheStartHoopStartsTheClockWithASecondAtTheNextPass) {
  lay_course(6);
  hoop_course_start();
  fly_to(960, 500);
  EXPECT_EQ(hoop_rec(0)->mark, HOOP_UNFLOWN);
  EXPECT_NE(curHoopR.start, HOOP_NO_START) << "the clock runs";
  const Fixpoint start = curHoopR.start;
  EXPECT_EQ(curHoopR.missed, 1);
  EXPECT_EQ(hoop_pending, 1);
  fly_to(890, 0);
  EXPECT_EQ(hoop_rec(1)->mark, HOOP_PASSED);
  EXPECT_EQ(start - curHoopR.start, F(1));
  EXPECT_STREQ(hoop_penalty_line, "Missed 1, penalty 0:01.00");
}

TEST_F(HoopRunTest, MissingTheFinishAddsFiveSecondsAndEndsTheRun) {
  lay_course(4);
  hoop_course_start();
  fly_to(750, 0);  // 0, 1, 2
  ASSERT_EQ(curHoopR.running, 1);
  const Fixpoint start = curHoopR.start;
  fly_to(698, 500);
  EXPECT_EQ(curHoopR.running, 0);
  EXPECT_EQ(curHoopR.tape_open, 1);
  EXPECT_EQ(start - curHoopR.start, F(5));
  // The finish: the clock at the miss less the moved start.
  EXPECT_EQ(curHoopR.split[3], hoop_clock() - curHoopR.start);
  EXPECT_EQ(curHoopR.place, 1) << "the first run on empty records";
  EXPECT_EQ(curHoopD.split[0][3], curHoopR.split[3]);
  EXPECT_EQ(curHoopD.missed[0], 1);
}

TEST_F(HoopRunTest, SixEverFasterRunsKeepTheFiveFastestAndAnEqualTimeGoesFirst) {
  const int finishes[6] = {60, 50, 40, 30, 20, 10};
  for (int k = 0; k < 6; k++) {
    curHoopR.split[3] = F(finishes[k]);
    curHoopR.missed = int16_t(k);
    EXPECT_EQ(hoop_times_update(curHoopR.split[3]), 1);
  }
  for (int r = 0; r < 5; r++) EXPECT_EQ(curHoopD.split[r][3], F(10 * (r + 1))) << r;
  // An equal time goes before the old one (the run of k = 3), which moves
  // down; then a new best, and a run slower than all five.
  struct Case {
    int finish, place, missed_at[5];
  } cases[] = {{30, 3, {5, 4, 77, 3, 2}}, {5, 1, {77, 5, 4, 77, 3}}, {70, -1, {77, 5, 4, 77, 3}}};
  for (const Case& k : cases) {
    curHoopR.split[3] = F(k.finish);
    curHoopR.missed = 77;
    EXPECT_EQ(hoop_times_update(curHoopR.split[3]), k.place) << k.finish;
    for (int r = 0; r < 5; r++) EXPECT_EQ(curHoopD.missed[r], k.missed_at[r]) << k.finish << " " << r;
  }
}

TEST_F(HoopRunTest, TimesReadMinutesSecondsAndHundredths) {
  struct Case {
    Fixpoint t;
    const char* text;
  } cases[] = {{D(75.5), "1:15.50"}, {D(5.25), "0:05.25"}, {R(0), "0:00.00"}, {R(0x10000 - 1), "0:00.99"},
               {F(600), "10:00.00"}, {F(3661) + D(0.5), "1:01:01.50"}};
  for (const Case& k : cases) EXPECT_EQ(time_text(k.t), k.text) << dbl(k.t);
}

TEST_F(HoopRunTest, TheLogSummaryTakesItsFormatOnlyWithTheFiveArguments) {
  curLogDat = HoopLogData{};
  curLogDat.runs = 3;
  curLogDat.finished = 1;
  curLogDat.best_place = 2;
  curLogDat.best_finish = D(75.5);
  char out[128];
  hoop_summary_text(0, 1, out, sizeof out);
  EXPECT_STREQ(out, "Course B: 1 finish, 3 runs. Best: place 2 1:15.50");
  struct Case {
    const char* format;
    bool fits;
  } cases[] = {{"%s: %d %s, %d %s.", true}, {"%s %d %s %d", false}, {"%s %d %s %d %s %s", false},
               {"%s %s %s %d %s", false}, {"%s %d %s %d %n", false}, {"%% %s %d %s %d %s", true}};
  for (const Case& k : cases) EXPECT_EQ(hoop_format_fits(k.format), k.fits) << k.format;
}

TEST_F(HoopRunTest, SpaceDuringARunRestartsItBeforeTheFirstHoopWithTheClockReset) {
  lay_course(6);
  hoop_course_start();
  fly_to(850, 0);
  ASSERT_NE(curHoopR.start, HOOP_NO_START);
  // The space bar sends the run key twice.
  hoop_keyfunc(0, 0, reinterpret_cast<void*>(2));
  EXPECT_EQ(curHoopR.running, 0);
  hoop_keyfunc(0, 0, reinterpret_cast<void*>(2));
  EXPECT_EQ(curHoopR.running, 1);
  EXPECT_EQ(curHoopR.start, HOOP_NO_START);
  EXPECT_EQ(curHoopR.next, 0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(hoop_rec(i)->mark, HOOP_UNFLOWN) << i;
  // In front of hoop 0: 300 along its third axis, at the aircraft's speed.
  EXPECT_NEAR(dbl(S[0][0][0]), 1000, 0.001);
  EXPECT_NEAR(dbl(S[0][1][0]), 0, 0.001);
  EXPECT_NEAR(dbl(S[0][2][0]), 1100, 0.001);
  EXPECT_NEAR(dbl(S[0][0][1]), -82, 0.01);
  EXPECT_NEAR(dbl(S[0][1][1]), 0, 0.01);
}

namespace {

int summary_answer = 0;
int summary_plane = -1;
fbocode chosen{};
int summary_panel(int, int) {
  if (summary_plane >= 0) use_aircraft = summary_plane;
  return summary_answer;
}
fbocode selection_panel(int, int) { return chosen; }
void keep_screen(const uint8_t*) {}

}  // namespace

TEST_F(HoopRunTest, TheSummaryAnswersANewFlightForAnyChoiceOrAnotherAircraft) {
  lay_course(4);
  const HoopPanels saved = hoop_panels;
  hoop_panels = {summary_panel, selection_panel, keep_screen};
  struct Case {
    int panel, plane;
    fbocode choice;
    int answer;
    uint8_t arg;
  } cases[] = {
      {1, -1, {3, 2, 0x22}, 1, 2},     // another course
      {1, -1, {3, 1, 0x02}, 1, 1},     // the same course
      {1, -1, {0, 3, 0}, 2, 1},        // no course chosen: leave
      {0, 3, {}, 1, 1},                // flown again in another aircraft
      {2, -1, {}, 2, 1},               // leave
      {7, -1, {}, 2, 1},               // any other answer leaves
  };
  for (const Case& k : cases) {
    use_aircraft = 0;
    hoop_course_start();
    summary_answer = k.panel;
    summary_plane = k.plane;
    chosen = k.choice;
    fbocode code{3, 1, 0x02};
    EXPECT_EQ(hoop_summary(code), k.answer) << k.panel;
    EXPECT_EQ(code.arg, k.arg) << k.panel;
    if (k.answer == 2) {
      EXPECT_EQ(curHoopR.running, 0) << "leaving stops the run";
    }
  }
  // Flying again in the same aircraft restarts the run.
  use_aircraft = 0;
  summary_answer = 0;
  summary_plane = -1;
  hoop_course_start();
  curHoopR.next = 2;
  fbocode code{3, 1, 0x02};
  EXPECT_EQ(hoop_summary(code), 0);
  EXPECT_EQ(curHoopR.running, 1);
  EXPECT_EQ(curHoopR.next, 0);
  hoop_panels = saved;
}

TEST_F(HoopRunTest, TheNotepadSaysTheHoopsLeftAndTheSplitLineInLines) {
  notepad_make();
  lay_course(6);
  hoop_course_start();
  EXPECT_EQ(instruct_npad->font_mode, 2);
  fly_to(850, 0);  // through 0 and 1, the first checkpoint
  ASSERT_NE(hoop_message_time, R(0));
  std::strcpy(hoop_split_line, "Split 0:02.10 Record 0:00.00 place 1 more");
  hoop_notepad_write_text();
  // Single blanks break the line, four at most.
  EXPECT_STREQ(instruct_npad->text, "Left: 4 hoops\n\nSplit\n0:02.10\nRecord\n0:00.00\nplace 1 more");
  // Once the run has ended only the split line is left; without a message
  // due, nothing.
  hoop_course_stop();
  EXPECT_STREQ(instruct_npad->text, "") << "the tape closed clears the notepad";
  EXPECT_EQ(instruct_npad->font_mode, 0);
  std::strcpy(hoop_split_line, "Split  0:02.10");
  hoop_message_time = R(1);
  hoop_notepad_write_text();
  EXPECT_STREQ(instruct_npad->text, "\nSplit  0:02.10") << "a double blank stays";
  hoop_message_time = R(0);
  hoop_notepad_write_text();
  EXPECT_STREQ(instruct_npad->text, "");
}

TEST_F(HoopRunTest, APulsingHoopGrowsAndShrinksOverFourSeconds) {
  lay_course(70);
  for (int i = 0; i < 70; i++) hoop_rec(i)->kind |= HOOP_PULSING;
  hoop_rec(1)->kind &= uint8_t(~HOOP_PULSING);
  // No run: a phase of the hoop's index (1,024 / 65,536 s each) + 0.125 s.
  struct Case {
    int hoop;
    double radius;
  } idle[] = {{0, 2.5}, {1, 20}, {64, 22.5}, {2, 2.5 + 0.625}};
  for (const Case& k : idle) EXPECT_NEAR(dbl(hoop_get_rad(k.hoop)), k.radius, 1e-3) << k.hoop;
  // A run whose clock started at 10 s: the clock since then.
  hoop_course_start();
  curHoopR.start = curHoopR.start_copy = F(10);
  struct Timed {
    double clock, radius;
  } timed[] = {{10.5, 10}, {12, 40}, {13, 20}, {14, 1}, {15.5, 30}};
  for (const Timed& k : timed) {
    sim_C_time = int64_t(k.clock * 65536);
    EXPECT_NEAR(dbl(hoop_get_rad(0)), k.radius, 1e-3) << k.clock << " never below 1";
  }
}

TEST_F(HoopRunTest, HoopsAreColouredByMarkKindAndDistanceFromTheNext) {
  lay_course(12, {5});
  color_hoops();
  // No run: the kinds only (start, checkpoints, finish 14; plain 21;
  // special 1).
  EXPECT_EQ(hoop_rec(0)->colour, 14);
  EXPECT_EQ(hoop_rec(1)->colour, 21);
  EXPECT_EQ(hoop_rec(5)->colour, 1);
  hoop_course_start();
  fly_to(850, 0);  // through 0 and 1
  fly_to(750, 500);  // past 2
  fly_to(690, 0);  // through 3: 2 missed
  color_hoops();
  EXPECT_EQ(hoop_rec(1)->colour, 51);
  EXPECT_EQ(hoop_rec(2)->colour, 55);
  // Next expected 4: a third of the distance, at most 4 more.
  EXPECT_EQ(hoop_rec(5)->colour, 1 + 0);
  EXPECT_EQ(hoop_rec(7)->colour, 21 + 1);
  EXPECT_EQ(hoop_rec(10)->colour, 21 + 2);
}

TEST_F(HoopRunTest, TheResultLineSaysThePlaceTheTimeOrNoFinish) {
  lay_course(4);
  hoop_course_start();
  struct Case {
    int place;
    double finish;
    int missed;
    const char* line;
  } cases[] = {{2, 61.5, 0, "Took place 2"}, {-1, 75.5, 3, "Finished in 1:15.50 over 4 hoops, missed 3"},
               {-1, 0, 1, "Not finished."}};
  for (const Case& k : cases) {
    curHoopR.place = int8_t(k.place);
    curHoopR.split[3] = D(k.finish);
    curHoopR.missed = int16_t(k.missed);
    char line[128];
    hoop_result_line(line, sizeof line);
    EXPECT_STREQ(line, k.line);
  }
}

TEST_F(HoopRunTest, TheSpaceBarChoosesTheLastCourseFlown) {
  set_hoop_pref(2, 3);
  const fbocode c = hoop_last_course_code();
  EXPECT_EQ(c.kind, 3);
  EXPECT_EQ(c.arg, 3);
  EXPECT_EQ(c.flags, 2 * 32 + 2);
  EXPECT_EQ(get_pref(Pref::hoop_course), 2 * 256 + 3);
}
