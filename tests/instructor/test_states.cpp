// The instructor's state machine, one judging step at a time: the first
// lesson of a pilot, boredom, flying too low, an abort, the demonstration
// and a chain of states that comes round again.
#include <algorithm>

#include "aircraftstate.h"
#include "instr_fixture.h"
#include "instrtab.h"
#include "physics.h"

namespace {

constexpr int kLesson = 4;  // speaks, offers a demonstration, no prerequisite

class States : public InstructorTest {
 protected:
  Instructor& lesson(int l = kLesson, const std::vector<int>& ops = {OP_HOLD}) {
    Instructor& i = make(script(l, ops), at(10));
    i.set_lesson(l);
    feed(frame({}));
    return i;
  }
  // Straight flight at a height over the reference.
  static JudgeFrame at_height(int metres) {
    pathbuild::Start s;
    s.position.z = metres;
    return frame(s);
  }
};

// A first-time pilot hears the introduction, then the demonstration offer,
// and the demonstration starts by itself; afterwards the pilot is a novice.
TEST_F(States, AFirstTimePilotIsShownTheLesson) {
  service_log().talk_length = 1.0;
  Instructor& i = lesson();
  ASSERT_EQ(i.experience, -1);
  std::vector<int> states;
  for (int k = 10; k < 200; k++) {
    comment_at(k);
    if (states.empty() || states.back() != i.state) states.push_back(i.state);
  }
  const std::vector<uint16_t> speeches = {intro_ids[kLesson], demo_ids[kLesson], finish_dem_ids[kLesson]};
  ASSERT_GE(service_log().speeches.size(), 3u);
  EXPECT_EQ(std::vector<uint16_t>(service_log().speeches.begin(), service_log().speeches.begin() + 3), speeches);
  EXPECT_EQ(service_log().notes[0], intro_text[kLesson]);
  EXPECT_EQ(service_log().notes[1], demo_text[kLesson]);
  EXPECT_EQ(service_log().demos, std::vector<int>{kLesson});
  EXPECT_EQ(service_log().demo_plays, 1);
  EXPECT_EQ(service_log().incremental_offs, 0);
  EXPECT_EQ(i.experience, 0);
  // The states it stopped in: the introduction, the offer, the
  // demonstration without a tape (one step), its wrap-up, then the attempt.
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[0], istate::lesson_intro);
  EXPECT_EQ(states[1], istate::demo_offer);
  EXPECT_EQ(states[2], istate::demo_flight);
  EXPECT_EQ(states[3], istate::demo_wrapup);
  EXPECT_EQ(states.back(), istate::maneuver);
  i.experience = -2;
}

// A returning student hears another introduction and no offer.
TEST_F(States, AReturningPilotGoesStraightToTheAttempt) {
  pilot_log({{kLesson, 70}});
  rands = {1, 3, 0};  // the second introduction; no tip
  Instructor& i = lesson();
  for (int k = 10; k < 100; k++) comment_at(k);
  EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{uint16_t(intro_ids[kLesson] + 2)});
  EXPECT_EQ(service_log().notes, std::vector<Ref>{intro_text[kLesson] + 2});
  EXPECT_TRUE(service_log().demos.empty());
  EXPECT_EQ(i.state, istate::maneuver);
  EXPECT_EQ(i.maneuver_count, 0);
  i.experience = -2;
}

// 390 s in one state (a crash aside) earns a remark; that step does not run
// the state, and the count starts again.
TEST_F(States, BoredomAfter390SecondsInOneState) {
  Instructor& i = lesson();
  i.set_part(istate::crash, F(1));  // the crash state clears the arrows each step
  const Fixpoint quiet = F(391);
  feed(frame({}));
  i.comments.value[4] = 50;
  i.comment(quiet);
  EXPECT_EQ(i.comments.value[4], 0);
  EXPECT_TRUE(service_log().notes.empty());
  i.comments.value[4] = 50;
  const Fixpoint bored = quiet + Fixpoint::from_raw(1);
  i.comment(bored);
  ASSERT_EQ(service_log().notes.size(), 1u);
  EXPECT_GE(service_log().notes[0], itext::boredom);
  EXPECT_LT(service_log().notes[0], itext::boredom + 11);
  EXPECT_TRUE(service_log().speeches.empty());
  EXPECT_EQ(i.comments.value[4], 50);  // the state was skipped
  EXPECT_EQ(i.state_time, bored);
  EXPECT_EQ(i.state, istate::crash);
  i.comment(bored + at(1));
  EXPECT_EQ(i.comments.value[4], 0);
  i.comment(bored + F(390));
  EXPECT_EQ(service_log().notes.size(), 1u);
  // Never in a crash.
  crd_incrash = 1;
  i.comment(bored + F(1000));
  EXPECT_EQ(service_log().notes.size(), 1u);
  crd_incrash = 0;
  i.experience = -2;
}

// Below the reference height + 100 the instructor calls for a climb until
// + 110, then starts the attempt again; never in lesson 3 nor in a
// demonstration.
TEST_F(States, FlyingTooLow) {
  service_log().reference_height = 200;
  for (const int l : {kLesson, 3}) {
    Instructor& i = lesson(l);
    i.set_part(istate::begin_maneuver, at(10));
    comment_at(10, at_height(400));
    EXPECT_EQ(i.state, istate::maneuver);
    comment_at(11, at_height(299));
    EXPECT_EQ(i.state, l == 3 ? istate::maneuver : istate::too_low) << l;
    if (l == 3) continue;
    EXPECT_EQ(i.state_time, at(11));
    comment_at(12, at_height(309));
    EXPECT_EQ(i.state, istate::too_low);
    EXPECT_EQ(i.comments.choice[0], 17);
    i.offer = 2;
    comment_at(13, at_height(310));
    EXPECT_EQ(i.state, istate::maneuver);
    EXPECT_EQ(i.offer, 0);  // through the begin of an attempt
    EXPECT_EQ(i.last_speech_state, istate::begin_maneuver);
    // Demonstration states and the crash are left alone.
    for (const int s : {istate::demo_flight, istate::crash}) {
      i.set_part(s, at(14));
      service_log().tape = true;
      comment_at(15, at_height(250));
      EXPECT_EQ(i.state, s);
      service_log().tape = false;
    }
    i.experience = -2;
  }
}

// An aborted attempt shows the abort text for exactly 2 s, then counts with
// errors of 999 and a score of 0 before a demonstration is suggested.
TEST_F(States, AnAbortShowsItsTextForTwoSeconds) {
  ASSERT_GE(ResPile().strings(555, {"That went wrong."}).open("strings.res"), 0);
  Instructor& i = lesson();
  i.experience = 0;
  i.maneuver_count = 1;
  i.last_maneuver_score = 10;
  i.set_part(istate::begin_maneuver, at(10));
  comment_at(10);
  ASSERT_EQ(i.state, istate::maneuver);
  i.lesson->say_abort(2);
  EXPECT_EQ(i.state, istate::abort);
  EXPECT_EQ(service_log().speeches.back(), speech::abort);
  for (int k = 11; k <= 30; k++) {
    comment_at(k);
    ASSERT_EQ(i.state, istate::abort) << k;
    EXPECT_EQ(i.comments.choice[1], Comment_string::free_text);
    EXPECT_STREQ(i.comments.fragment[1][Comment_string::free_text]->echo_last(), "That went wrong.");
  }
  EXPECT_EQ(i.state_time, at(11));
  comment_at(31);
  EXPECT_EQ(i.state, istate::suggest_demo);  // the suggestion speaks
  EXPECT_EQ(i.angle_error, 999);
  EXPECT_EQ(i.altitude_error, 999);
  EXPECT_EQ(i.maneuver_score, 0);
  EXPECT_EQ(i.comments.choice[1], -1);
  EXPECT_EQ(service_log().speeches.back(), speech::suggest_demo);
  EXPECT_EQ(i.offer, 1);
  i.experience = -2;
}

// A lesson whose every state finishes at once goes round from the tips to
// the tips in one step and stops there, to go round again at the next.
TEST_F(States, AStateThatComesRoundAgainEndsTheStep) {
  Instructor& i = lesson(32, {OP_NEXT});
  i.set_part(istate::tips, at(10));
  comment_at(10);
  EXPECT_EQ(i.state, istate::tips);
  EXPECT_EQ(i.last_speech_state, istate::suggest_demo);
  EXPECT_EQ(i.lesson->step, 1);  // the script ran and ended
  comment_at(11);
  EXPECT_EQ(i.state, istate::tips);
  // The flight's end stops the machine before any state runs.
  service_log().going = false;
  i.set_part(istate::begin_maneuver, at(12));
  comment_at(12);
  EXPECT_EQ(i.state, istate::begin_maneuver);
  i.experience = -2;
}

// The demonstration: lifted to the lesson's height, the tape loaded and
// played (lesson 3 not incrementally), the script run over it while it
// plays, then the wrap-up and a new attempt.
TEST_F(States, TheDemonstrationFliesTheTape) {
  for (const int l : {kLesson, 3}) {
    service_log() = ServiceLog();
    service_log().reference_height = 100;
    LessonTables t = script(l, {OP_HOLD});
    t.min_altitude[l] = 300;
    Instructor& i = make(t, at(10));
    i.set_lesson(l);
    i.experience = 0;
    aircraft_position = QVec3(F(5), F(6), F(250));
    i.set_part(istate::demo_start, at(10));
    comment_at(10);
    EXPECT_EQ(aircraft_position.z, F(500));
    EXPECT_EQ(aircraft_position.x, F(5));
    EXPECT_EQ(i.state, istate::demo_flight);
    EXPECT_EQ(service_log().demos, std::vector<int>{l});
    EXPECT_EQ(service_log().incremental_offs, l == 3 ? 1 : 0);
    EXPECT_EQ(service_log().demo_plays, 1);
    service_log().tape = true;
    for (int k = 11; k < 20; k++) {
      comment_at(k);
      EXPECT_EQ(i.state, istate::demo_flight);
      EXPECT_STREQ(i.comments.fragment[1][Comment_string::free_text]->echo_last(), "Demoing...");
    }
    service_log().tape = false;
    comment_at(20);
    EXPECT_EQ(i.state, l == 3 ? istate::maneuver : istate::demo_wrapup) << l;
    i.experience = -2;
  }
  // Higher than the lesson's height, the aircraft stays where it is.
  Instructor& i = lesson();
  aircraft_position = QVec3(F(5), F(6), F(900));
  i.set_part(istate::demo_start, at(10));
  comment_at(10);
  EXPECT_EQ(aircraft_position.z, F(900));
  i.experience = -2;
}

}  // namespace
