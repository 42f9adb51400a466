// The outer loop: front-end visits and sorties in turn until the player
// leaves, the log saved at each return, and noquit turning a leave into
// another visit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelor.h"
#include "pelorgame_fixture.h"
#include "pelorhooks.h"
#include "wsshell.h"

namespace {

// What the fakes saw, in order: "fbo 3", "sortie 2 0 1 2/1/0", "save".
std::vector<std::string> events;
// The front end's answers, one a visit; once used up it leaves.
std::vector<fbocode> answers;
// The sorties' post-flight answers, one a sortie; once used up, back to
// the front end.
std::vector<fbocode> after_flight;
// Leaving the game after this many visits clears noquit (0: never).
size_t stop_noquit_after = 0;
bool in_fbo_at_visit = false, in_fbo_at_sortie = true;
bool new_log = false;
size_t visits = 0;

std::string code_text(const fbocode& c) {
  return std::to_string(c.kind) + "/" + std::to_string(c.arg) + "/" + std::to_string(c.flags);
}

fbocode fake_fbo(int where) {
  events.push_back("fbo " + std::to_string(where));
  in_fbo_at_visit = in_fbo != 0;
  visits++;
  if (stop_noquit_after && visits >= stop_noquit_after) dont_never_quit = 0;
  if (answers.empty()) return fbocode{0, uint8_t(where), FBO_QUIT};
  const fbocode c = answers.front();
  answers.erase(answers.begin());
  return c;
}

void fake_sortie(int where, int small, int plane, fbocode& code) {
  events.push_back("sortie " + std::to_string(where) + " " + std::to_string(small) + " " + std::to_string(plane) +
                   " " + code_text(code));
  in_fbo_at_sortie = in_fbo != 0;
  if (after_flight.empty()) {
    code = fbocode{0, 0, 0};
    return;
  }
  code = after_flight.front();
  after_flight.erase(after_flight.begin());
}

void fake_save() { events.push_back("save"); }
bool fake_create() { return new_log; }
void fake_load() { events.push_back("load prefs"); }

struct OuterLoopTest : PelorGameTest {
  SortieRoutine saved = pelor_sortie;
  void SetUp() override {
    PelorGameTest::SetUp();
    events.clear();
    answers.clear();
    after_flight.clear();
    stop_noquit_after = 0;
    new_log = false;
    visits = 0;
    pelor_hooks.fbo = fake_fbo;
    pelor_hooks.save_current_log = fake_save;
    pelor_hooks.create_initial_logfile = fake_create;
    pelor_hooks.load_default_log_prefs = fake_load;
    pelor_sortie = fake_sortie;
    configure({});
    load_prefs();
  }
  void TearDown() override {
    pelor_sortie = saved;
    PelorGameTest::TearDown();
  }
};

TEST_F(OuterLoopTest, AVisitThenAFlightThenLeaving) {
  location = 3;
  answers = {fbocode{2, 1, 8}};
  outer_loop(fbocode{0, 3, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"fbo 3", "sortie 3 0 1 2/1/8", "save", "fbo 3", "save"}));
  EXPECT_TRUE(in_fbo_at_visit);
  EXPECT_FALSE(in_fbo_at_sortie);
  EXPECT_EQ(get_pref(Pref::location), 3);
}

// Walking to another location visits it next; the leave keeps it.
TEST_F(OuterLoopTest, AWalkVisitsTheNewLocation) {
  location = 3;
  answers = {fbocode{0, 7, 0}};
  outer_loop(fbocode{0, 3, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"fbo 3", "fbo 7", "save"}));
  EXPECT_EQ(location, 7);
  EXPECT_EQ(get_pref(Pref::location), 7);
}

// A location beyond the ten is visited as the last.
TEST_F(OuterLoopTest, TheFrontEndIsVisitedInsideTheLocations) {
  location = 14;
  outer_loop(fbocode{0, 14, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"fbo 10", "save"}));
}

TEST_F(OuterLoopTest, ASortieStartedByTheCommandLineComesFirst) {
  location = 5;
  use_aircraft = 2;
  outer_loop(fbocode{2, 2, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie 5 0 2 2/2/0", "save", "fbo 5", "save"}));
}

// A post-flight answer of another activity starts that flight at once,
// here a lesson; a walk goes back to the front end where the player was.
TEST_F(OuterLoopTest, PostFlightAnswers) {
  location = 5;
  after_flight = {fbocode{1, 12, 0}, fbocode{0, 9, 0}};
  outer_loop(fbocode{2, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie 5 0 0 2/0/0", "save", "sortie 5 0 2 1/12/0", "save",
                                              "fbo 5", "save"}));
}

// Lesson 3 starts on the ground at location 2; the front end's location is
// kept for the visit after it.
TEST_F(OuterLoopTest, TheTakeOffLessonStartsOnTheGround) {
  location = 6;
  after_flight = {fbocode{0, 0, 0}};
  outer_loop(fbocode{1, 3, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie 2 0 1 1/3/4", "save", "fbo 6", "save"}));
  EXPECT_EQ(location, 6);
}

TEST_F(OuterLoopTest, AHoopCourseAsksForTheSmallCatalogue) {
  location = 1;
  use_aircraft = 3;
  set_pref_func(Pref::aircraft, 3, false);
  outer_loop(fbocode{3, 9, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie 1 1 3 3/9/0", "save", "fbo 1", "save"}));
}

// The end-flight operation's quit clears still_playing_game: the game ends
// after that sortie without a visit.
TEST_F(OuterLoopTest, QuittingInFlightEndsTheGame) {
  location = 2;
  pelor_sortie = [](int, int, int, fbocode&) {
    events.push_back("sortie");
    still_playing_game = 0;
  };
  outer_loop(fbocode{2, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie", "save"}));
}

// A pilot without a log gets one, and its preferences, before the flight.
TEST_F(OuterLoopTest, AFirstFlightMakesTheLog) {
  new_log = true;
  location = 3;
  outer_loop(fbocode{2, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"load prefs", "sortie 3 0 0 2/0/0", "save", "fbo 3", "save"}));
}

// noquit: leaving returns to the front end, until the switch is gone.
TEST_F(OuterLoopTest, NoquitTurnsALeaveIntoTheFrontEnd) {
  dont_never_quit = 1;
  stop_noquit_after = 3;
  location = 4;
  outer_loop(fbocode{0, 4, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"fbo 4", "save", "fbo 4", "save", "fbo 4", "save"}));
  EXPECT_EQ(still_playing_game, 1);
}

TEST_F(OuterLoopTest, NoquitAlsoHoldsAfterQuittingInFlight) {
  dont_never_quit = 1;
  stop_noquit_after = 1;
  location = 4;
  pelor_sortie = [](int, int, int, fbocode&) {
    events.push_back("sortie");
    still_playing_game = 0;
  };
  outer_loop(fbocode{2, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie", "save", "fbo 4", "save"}));
}

// Once the window has closed nothing could leave the front end again, so
// noquit no longer holds.
TEST_F(OuterLoopTest, AClosedWindowEndsTheGameDespiteNoquit) {
  dont_never_quit = 1;
  location = 4;
  pelor_sortie = [](int, int, int, fbocode&) {
    events.push_back("sortie");
    gShellQuitSeen = 1;
    still_playing_game = 0;
  };
  outer_loop(fbocode{2, 0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"sortie", "save"}));
}

}  // namespace
