// The instructor object: construction, the lesson it sets, the key, the
// crash, the choice memory and the lesson preference.
#include "autopilot.h"
#include "inputvars.h"
#include "flightlesson.h"
#include "instr_fixture.h"
#include "pelortext.h"
#include "pelorglob.h"
#include "physics.h"
#include "prefs.h"
#include "qzrand.h"
#include "test_font.h"

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class InstructorObject : public InstructorTest {};

TEST_F(InstructorObject, TheFlightsConstruction) {
  // The start time of 3 differs from zero, so each clock below that reads 3 shows that it was
  // given the time: the state's, the lesson's two and the comment rows'.
  Instructor& i = make(script(4, {OP_HOLD}), F(3));
  EXPECT_EQ(i.state, 0);
  EXPECT_EQ(i.state_time, F(3));
  EXPECT_EQ(i.lesson_number, 0);
  EXPECT_EQ(i.highest_lesson_number, 34);
  EXPECT_EQ(i.experience, -2);
  EXPECT_EQ(i.tolerance, 8);
  EXPECT_EQ(i.count_at_last_suggestion, -2);
  EXPECT_EQ(i.lesson->instructor, &i);
  EXPECT_EQ(i.lesson->now, F(3));
  EXPECT_EQ(i.lesson->segment_start, F(3));
  EXPECT_EQ(i.comments.now, F(3));
  // The rows hold the address of the instructor's own lesson number, not a copy. A later change of
  // lesson reaches them without a call, and the instructor must stay at its address while they use
  // it.
  EXPECT_EQ(i.comments.lesson, &i.lesson_number);
  EXPECT_EQ(service_log().notepad_created, 1);
  EXPECT_EQ(i.maneuver_score, -1);
  EXPECT_EQ(i.angle_error, -9999);
  EXPECT_EQ(i.choice_memory[5][63], -1);
  EXPECT_STREQ(i.title, "");
}

TEST_F(InstructorObject, SetLessonBoundsTheLessonAndEveryPilotIsNewToIt) {
  // Numbers outside 0 to 34 are clamped to the nearer end: 40 becomes 34 and -3 becomes 0.
  struct Case {
    int n, lesson;
  } cases[] = {{40, 34}, {-3, 0}, {0, 0}, {34, 34}, {17, 17}};
  for (const Case& c : cases) {
    Instructor& i = make(script(4, {OP_HOLD}));
    // A state other than 0 beforehand, so that the 0 expected below shows that set_lesson resets
    // it.
    i.state = 5;
    i.set_lesson(c.n);
    EXPECT_EQ(i.lesson_number, c.lesson) << c.n;
    EXPECT_EQ(i.state, 0);
    EXPECT_EQ(i.experience, -1);
    EXPECT_EQ(i.experience_at_start, -1);
    EXPECT_EQ(i.lesson_score, -1);
  }
  Instructor& i = make(script(4, {OP_HOLD}));
  // Stepping wraps where set_lesson clamps: one up from 34 gives 0, one down from 0 gives 34.
  i.set_lesson(34);
  i.increment_lesson();
  EXPECT_EQ(i.lesson_number, 0);
  i.decrement_lesson();
  EXPECT_EQ(i.lesson_number, 34);
}

TEST_F(InstructorObject, TheInstructorKeyByStateAndOffer) {
  // A crash makes the key do nothing. Otherwise a running tape goes before the state: state 12
  // returns to 1 without a tape, but with one only the tape and the speech are stopped and the
  // state stays 12. Without a tape, offer 1 leads to state 11, offer 2 ends the flight in the same
  // state and offer 3 does nothing.
  struct Case {
    int state, offer;
    bool tape, crash;
    int new_state;
    bool now_state_time, ends, stops_tape, kills_autopilot, stops_speech;
  } cases[] = {
      {12, 0, false, false, 1, true, false, false, true, false},
      {3, 0, false, false, 11, true, false, false, false, true},
      {16, 1, false, false, 11, true, false, false, false, true},
      {17, 2, false, false, 17, false, true, false, false, false},
      {21, 3, false, false, 21, false, false, false, false, false},
      {13, 0, true, false, 13, false, false, true, false, true},
      {12, 0, true, false, 12, false, false, true, false, true},
      {3, 0, false, true, 3, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, as the counts below are expected to be 0 or 1.
    service_log() = ServiceLog();
    service_log().tape = c.tape;
    Instructor& i = make(script(4, {OP_HOLD}));
    gInstructor = &i;
    // The old state time is 1 and the clock is put at 42, so state_time tells whether the key
    // entered a state or left it alone.
    i.set_part(c.state, F(1));
    i.offer = uint8_t(c.offer);
    crd_incrash = c.crash;
    sim_C_time = int64_t(F(42).raw());
    // Cleared for each case, because 999 is the mark the key leaves here when it takes state 12
    // back to 1.
    autopilot_return_value = F(0);
    EXPECT_TRUE(instructor_func(0x39, 4, nullptr));
    EXPECT_EQ(i.state, c.new_state) << c.state << " " << c.offer;
    EXPECT_EQ(i.state_time, c.now_state_time ? F(42) : F(1)) << c.state << " " << c.offer;
    EXPECT_EQ(service_log().ends, c.ends ? 1 : 0);
    EXPECT_EQ(service_log().stops, c.stops_tape ? 1 : 0);
    EXPECT_EQ(autopilot_return_value == F(999), c.kills_autopilot);
    EXPECT_EQ(service_log().speech_stops, c.stops_speech ? 1 : 0) << c.state << " " << c.offer;
  }
  // These globals outlive the test, and gInstructor would be left pointing at an instructor that
  // the fixture destroys. The key is still taken when there is none.
  crd_incrash = 0;
  sim_C_time = 0;
  gInstructor = nullptr;
  EXPECT_TRUE(instructor_func(0x39, 4, nullptr));
}

TEST_F(InstructorObject, TheCrashAndTheAbort) {
  Instructor& i = make(script(4, {OP_HOLD}));
  instructor_wreck();  // no instructor: nothing
  EXPECT_TRUE(service_log().speeches.empty());
  gInstructor = &i;
  // State and time both differ from what the crash must set, 24 and 0.
  i.set_part(3, F(5));
  instructor_wreck();
  EXPECT_EQ(i.state, 24);
  EXPECT_EQ(i.state_time, F(0));
  EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{Instructor::speech_crash});
  EXPECT_EQ(service_log().speech_stops, 1);
  instructor_resume();
  EXPECT_EQ(i.state, 1);
  i.say_abort(3);
  EXPECT_EQ(i.state, 7);
  EXPECT_EQ(service_log().speeches.back(), Instructor::speech_abort);
  // One stop came from the crash and one from the abort; resuming adds none.
  EXPECT_EQ(service_log().speech_stops, 2);
}

// The memory is written at the current step for steps 0..63 and choices
// above 0; a free text counts as choice 38.
TEST_F(InstructorObject, TheChoiceMemory) {
  // The row's own check does not guard the memory: choice 41 is refused by the row, whose last is
  // 40, but is remembered all the same. Row 6 and steps -1 and 64 lie outside the table and must
  // write nothing.
  struct Case {
    int step, row, choice;
    const char* text;
    int remembered;  // -1 nothing
  } cases[] = {
      {5, 0, 4, nullptr, 4},    {5, 2, 9, nullptr, 9},    {5, 0, 0, nullptr, -1},  {5, 0, -1, nullptr, -1},
      {0, 4, 1, nullptr, 1},    {63, 5, 40, nullptr, 40}, {64, 0, 4, nullptr, -1}, {-1, 0, 4, nullptr, -1},
      {5, 1, 0, "abc", 38},     {64, 1, 0, "abc", -1},    {5, 6, 4, nullptr, -1},  {5, 0, 41, nullptr, 41},
  };
  for (const Case& c : cases) {
    Instructor& i = make(script(4, {OP_HOLD}));
    i.lesson->step = c.step;
    if (c.text)
      i.say(c.row, c.text);
    else
      i.say(c.row, c.choice, 1);
    // Counts over the whole table, so a choice written to a wrong row or step fails as well.
    int written = 0;
    for (auto& row : i.choice_memory)
      for (int m : row) written += m != -1;
    EXPECT_EQ(written, c.remembered < 0 ? 0 : 1) << c.step << " " << c.row << " " << c.choice;
    if (c.remembered >= 0) {
      EXPECT_EQ(i.choice_memory[c.row][c.step], c.remembered);
    }
  }
}

TEST_F(InstructorObject, AnInstructorCommentWritesTheTextOfTheSpeechThatStarted) {
  Instructor& i = make(script(4, {OP_HOLD}));
  qz_srand(3);
  for (int k = 0; k < 20; k++) i.instructor_comment(9114, 0x25d001a, 3);
  ASSERT_EQ(service_log().speeches.size(), 20u);
  // Speech and text must share one random offset: speech 9116 goes with text 0x25d001c, both 2
  // above their base.
  for (size_t k = 0; k < 20; k++) EXPECT_EQ(service_log().notes[k], 0x25d001a + Ref(service_log().speeches[k] - 9114));
  i.instructor_comment(9114, 0x25d001a, 0);
  EXPECT_EQ(service_log().speeches.back(), 9114);
  service_log().refuse = true;
  i.instructor_comment(9114, 0x25d001a, 3);
  // Twenty notes from the loop and one from the call with 0 make 21; the refused speech adds none.
  EXPECT_EQ(service_log().notes.size(), 21u);
}

TEST_F(InstructorObject, TheCommentWindowShowsTheRowsAndTheTitle) {
  init_message();
  cur_vid_mode = 0;
  ASSERT_GE(ResPile().plain(919, make_test_font(false)).strings(lessres::titles, {"abc"}).open("panel4.res"), 0);
  text_init();
  Instructor& i = make(script(4, {OP_HOLD}));
  i.say(1, "hhh");
  MemCanvas canvas(160, 90);
  i.blah_blah(&canvas.canvas, 3, 0, 23);
  EXPECT_STREQ(i.title, "abc");
  // Ink is counted only inside the band where its colour belongs. If the two counts make up all
  // the ink, nothing was drawn in another colour or outside its band.
  int text = 0, title = 0;
  for (int y = 0; y < 90; y++)
    for (int x = 0; x < 160; x++) {
      const int c = canvas.at(x, y);
      // Row 1 at unit 24 (y 12), the title at y 75.
      if (c == 3) text += y >= 12 && y < 12 + TEST_FONT_HEIGHT;
      if (c == 23) title += y >= 75 && y < 75 + TEST_FONT_HEIGHT;
    }
  EXPECT_GT(text, 0);
  EXPECT_GT(title, 0);
  EXPECT_EQ(canvas.inked(), text + title);
  // Without a canvas nothing is drawn, but the colours are kept.
  i.blah_blah(nullptr, 4, 0, 5);
  EXPECT_EQ(i.comments.text_colour, 4);
  EXPECT_EQ(i.comments.title_colour, 5);
}

TEST_F(InstructorObject, TheLessonPreferenceHoldsThePageAndTheLesson) {
  int page = -1, lesson = -1;
  get_lesson_pref(page, lesson);
  EXPECT_EQ(page, 7);
  EXPECT_EQ(lesson, 34);
  set_lesson_pref(2, 13);
  // The page sits above the low eight bits and the lesson in them: page 2 and lesson 13 give 2 *
  // 256 + 13 = 525.
  EXPECT_EQ(prefs().pref[Pref::lesson_position], 2 << 8 | 13);
  get_lesson_pref(page, lesson);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(lesson, 13);
}

}  // namespace

// The flight's instructor takes every frame and judges ten times a
// simulated second, with the fixed step, whatever the frames' length;
// without a lesson nothing is judged.
TEST_F(InstructorTest, TheFlightJudgesTenTimesASecondAtAnyFrameRate) {
  const LessonTables tables = script(2, {0, 0, 0, 0});
  // Frame lengths in raw 16.16 seconds: about 2 ms, a sixtieth of a second, and the 0.1 s of the
  // judging step itself.
  for (const int64_t frame : {int64_t(131), int64_t(65536 / 60), int64_t(6554)}) {
    FlightLesson flight(tables);
    flight.set_lesson(2);
    for (int64_t t = 0; t <= 65536; t += frame)
      flight.frame(t, QVec3(F(0), F(0), F(100)), IdentityMatrix33(), Fixpoint::from_raw(fix(frame)), nullptr);
    // With frames of 6554 the loop runs ten times, from t = 0 to 58986, since 65540 is past the
    // end. Ten steps at one a frame therefore include the one at t = 0.
    EXPECT_GE(flight.steps, 10) << frame;
    EXPECT_LE(flight.steps, 12) << frame;
    EXPECT_EQ(flight.cadence.view().frame.time_step.raw(), 6554) << frame;
  }
  FlightLesson none(tables);
  for (int64_t t = 0; t <= 65536; t += 1000)
    none.frame(t, QVec3(F(0), F(0), F(100)), IdentityMatrix33(), Fixpoint::from_raw(1000), nullptr);
  EXPECT_EQ(none.steps, 0);
  EXPECT_EQ(none.lesson(), -1);
  FlightLesson clamped(tables);
  clamped.set_lesson(40);
  EXPECT_EQ(clamped.lesson(), 34);
  // The global points at the instructor of the latest flight, although the flight without a lesson
  // still exists.
  EXPECT_EQ(gInstructor, &clamped.instructor);
}
