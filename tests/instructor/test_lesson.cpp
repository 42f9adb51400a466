// The lesson script interpreter over tables made in code, and the reader
// of "lessres.res".
#include <cstring>

#include "instr_fixture.h"
#include "lessons.h"
#include "qzbytes.h"

namespace {

constexpr int kLesson = 4;

class Script : public InstructorTest {
 protected:
  // The tables are indexed by lesson first, so the number must match the one the script was made
  // for. A frame is fed before the first teach() so that the history has a position to read.
  Instructor& start(const LessonTables& t) {
    Instructor& i = make(t);
    i.lesson_number = kLesson;
    feed(frame({}));
    return i;
  }
};

TEST_F(Script, StepsThatPassAtOnceAllRunInOneFrame) {
  // Three steps pass and the fourth holds, so one call goes from step 0 to step 3. The result 1
  // means that the script is still running.
  Instructor& i = start(script(kLesson, {OP_NEXT, OP_NEXT_TOO, OP_NEXT, OP_HOLD}));
  EXPECT_EQ(i.lesson->teach(), 1);
  EXPECT_EQ(i.lesson->step, 3);
  EXPECT_EQ(i.lesson->teach(), 1);
  EXPECT_EQ(i.lesson->step, 3);
  // Each new step noted where the aircraft was.
  for (int s = 1; s <= 3; s++) EXPECT_EQ(i.step_position[s].z, i.history.slot[i.history.last_index()].position.z);
}

TEST_F(Script, AfterAnAbortTheScriptIsOverWhateverTheLastStep) {
  // The last step is given as 100, far beyond the two steps here, so the 0 from teach() below is
  // owed to the abort and not to a low last step.
  LessonTables t = script(kLesson, {OP_HOLD, OP_HOLD}, 100);
  Instructor& i = start(t);
  EXPECT_EQ(i.lesson->teach(), 1);
  i.lesson->say_abort(12);
  EXPECT_EQ(i.lesson->step, Lesson::over);
  EXPECT_EQ(i.lesson->abort_code, 0);  // out of 0..8
  EXPECT_EQ(i.state, 7);
  EXPECT_EQ(service_log().speeches.back(), Instructor::speech_abort);
  EXPECT_EQ(i.lesson->teach(), 0);
  EXPECT_EQ(i.lesson->teach(), 0);
}

TEST_F(Script, WhileFrozenTheScriptGoesOnAndTheRowsStay) {
  Instructor& i = start(script(kLesson, {OP_HOLD}));
  // The clock stands at 0, so the first teach() falls within the freeze and leaves choice and
  // arrow as they were set.
  i.lesson->freeze(F(1));
  i.say(0, 4, 1);
  i.comments.arrow(2, 5);
  EXPECT_EQ(i.lesson->teach(), 1);
  EXPECT_EQ(i.comments.choice[0], 4);
  EXPECT_EQ(i.comments.value[2], 5);
  // At 1.5 the freeze of 1 is past and teach() empties the rows again. OP_HOLD writes none, so
  // they read -1 and 0.
  i.update_time(D(1.5));
  EXPECT_EQ(i.lesson->teach(), 1);
  EXPECT_EQ(i.comments.choice[0], -1);
  EXPECT_EQ(i.comments.value[2], 0);
}

TEST_F(Script, ADemonstrationPassesTheClosingStepsAndTheDemonstrationStart) {
  const std::vector<int> ops = {OP_LEVEL_GAME_FINISHED, OP_LOOP_FINISHED, OP_LOOP_FINISHED_2, OP_LOOP_FINISHED_3,
                                OP_ANGLE_ONLY_FINISHED, OP_DEMO, OP_HOLD};
  Instructor& i = start(script(kLesson, ops));
  // State 13 is the demonstration here: demo() runs through all six steps in one call, stops at
  // OP_HOLD, index 6, and leaves the state alone.
  i.set_part(13, F(2));
  EXPECT_EQ(i.lesson->demo(), 1);
  EXPECT_EQ(i.lesson->step, 6);
  EXPECT_EQ(i.state, 13);
  // Outside a demonstration each closing step scores and shows for five
  // seconds, then hands on.
  for (int s = 0; s < 5; s++) {
    LessonTables t = script(kLesson, {ops[size_t(s)], OP_HOLD});
    t.weight[kLesson][0] = F(1);
    Instructor& j = start(t);
    EXPECT_EQ(j.lesson->teach(), 1);
    EXPECT_EQ(j.lesson->step, 0) << ops[size_t(s)];
    // -1 is the score from construction, so any other value shows that the step has scored.
    EXPECT_NE(j.maneuver_score, -1) << ops[size_t(s)];
    // The limit is inclusive: 4.9 still holds the step and exactly 5 hands on, unlike OP_WAIT,
    // which needs more than its time.
    j.update_time(D(4.9));
    j.lesson->teach();
    EXPECT_EQ(j.lesson->step, 0) << ops[size_t(s)];
    j.update_time(F(5));
    j.lesson->teach();
    EXPECT_EQ(j.lesson->step, 1) << ops[size_t(s)];
  }
  // ... and the demonstration start enters the demonstration.
  Instructor& k = start(script(kLesson, {OP_DEMO, OP_HOLD}));
  // The time of 2 is there to be overwritten: entering state 11 restarts the state time at the
  // clock, which is still 0.
  k.set_part(3, F(2));
  EXPECT_EQ(k.lesson->teach(), 1);
  EXPECT_EQ(k.lesson->step, 1);
  EXPECT_EQ(k.state, 11);
  EXPECT_EQ(k.state_time, Fixpoint::from_raw(0));
}

TEST_F(Script, StepZeroRetakesTheStartHeadingAndHeightEveryFrame) {
  pathbuild::Start a, b;
  a.heading = 0.5;
  a.position.z = 700;
  b.heading = -1.0;
  b.position.z = 900;
  for (bool at_zero : {true, false}) {
    // OP_HOLD alone keeps the script at step 0, while OP_NEXT has left it by the end of the first
    // teach(). The start values are thus those of the last frame judged at step 0, and later steps
    // measure from them.
    Instructor& i = start(script(kLesson, at_zero ? std::vector<int>{OP_HOLD} : std::vector<int>{OP_NEXT, OP_HOLD}));
    feed(frame(a));
    i.lesson->teach();
    const int heading = i.lesson->start_heading, height = i.lesson->start_altitude;
    EXPECT_EQ(height, 700);
    feed(frame(b));
    i.lesson->teach();
    if (at_zero) {
      EXPECT_EQ(i.lesson->start_altitude, 900);
      EXPECT_NE(i.lesson->start_heading, heading);
    } else {
      EXPECT_EQ(i.lesson->start_altitude, height);
      EXPECT_EQ(i.lesson->start_heading, heading);
    }
  }
}

TEST_F(Script, StepsOutsideTheScriptEndIt) {
  struct Case {
    std::vector<int> ops;
    int last;
  } cases[] = {
      {{OP_BACK, OP_HOLD}, 1},  // back from step 0
      {{OP_NEXT}, 0},           // past the last step
      {{OP_NEXT, OP_NEXT}, 63}, // past the last step the table can hold: 64
  };
  for (const Case& c : cases) {
    LessonTables t = script(kLesson, c.ops, c.last);
    // With last step 63 the whole row is filled with OP_NEXT, so the script runs on to step 64,
    // which has no opcode to read.
    if (c.last == 63)
      for (int s = 0; s < LESSON_STEPS; s++) t.opcode[kLesson][s] = OP_NEXT;
    Instructor& i = start(t);
    EXPECT_EQ(i.lesson->teach(), 0);
    EXPECT_EQ(i.lesson->teach(), 0);
  }
}

TEST_F(Script, StepsThatHandOnToEachOtherAreHeldWithoutEnd) {
  // Step 0 hands on to 1 and step 1 back to 0, so without a limit on the steps taken in one call
  // teach() would not return. Where the limit stops it is left open, hence either step is
  // accepted.
  Instructor& i = start(script(kLesson, {OP_NEXT, OP_BACK}));
  EXPECT_EQ(i.lesson->teach(), 1);
  const int step = i.lesson->step;
  EXPECT_TRUE(step == 0 || step == 1);
  EXPECT_EQ(i.lesson->teach(), 1);
}

TEST_F(Script, TheSmallOpcodes) {
  LessonTables t = script(kLesson, {OP_NEW_PATH, OP_WAIT, OP_FEEDBACK, OP_SPEECH, OP_NOT_DONE});
  // The fixed value of an OP_WAIT step is its time in seconds. It must be exceeded: 2.0 still
  // waits and 2.1 passes.
  t.fixed[kLesson][1] = F(2);
  Instructor& i = start(t);
  EXPECT_EQ(i.lesson->teach(), 1);
  EXPECT_EQ(service_log().trail_restarts, 1);
  EXPECT_EQ(i.lesson->step, 1);  // waiting
  i.update_time(D(2.0));
  i.lesson->teach();
  EXPECT_EQ(i.lesson->step, 1);  // not more than 2 s yet
  i.update_time(D(2.1));
  i.lesson->teach();
  // Feedback and speech pass; "Under construction!" holds on row 0.
  EXPECT_EQ(i.lesson->step, 4);
  EXPECT_EQ(i.comments.choice[0], Comment_string::free_text);
  EXPECT_STREQ(i.comments.fragment[0][Comment_string::free_text]->echo_last(), "Under construction!");
  EXPECT_TRUE(service_log().speeches.empty());

  // A step speech asked for a tape passes without one; spoken once, it holds.
  LessonTables s = script(kLesson, {OP_SPEECH, OP_HOLD});
  s.integer[kLesson][0] = 0x10000 | 2;
  Instructor& j = start(s);
  j.lesson->teach();
  EXPECT_EQ(j.lesson->step, 1);
  EXPECT_EQ(j.lesson->last_spoken_step, -1);
  // Put back by hand to the state after speaking: when the last spoken step is the current one,
  // the step holds instead of passing.
  j.lesson->step = 0;
  j.lesson->last_spoken_step = 0;
  j.lesson->teach();
  EXPECT_EQ(j.lesson->step, 0);

  Instructor& k = start(script(kLesson, {OP_END_FLIGHT}));
  k.lesson->teach();
  k.lesson->teach();
  // The step does not hand on, so it asks for the end of the flight again on each call: two calls,
  // two ends.
  EXPECT_EQ(service_log().ends, 2);
  EXPECT_EQ(k.lesson->step, 0);
}

// --- the file -----------------------------------------------------------

class LessonFile : public InstructorTest {};

// EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
LessonScript fixture_script() {
  LessonScript s;
  std::string error;
  // The columns after the opcode are integer, fixed, byte, weight and segment. The byte column
  // reaches both ends of a signed byte, -128 and 127, and the fractions are sums of powers of two,
  // so 16.16 holds them exactly.
  EXPECT_TRUE(lesson_parse("title: A fixture\naltitude: 456\n"
                           "climb     0        0     0   0    -1\n"
                           "speech    0x10001  0     0   0    -1\n"
                           "loop_level 120     2.5   -100 0.5  0\n"
                           "loop      0        -45.25 127 1.75 5\n"
                           "roll      3        0     -128 1   2\n"
                           "loop_end  180      0     0   0    -1\n",
                           kLesson, &s, &error))
      << error;
  EXPECT_TRUE(lesson_check(s, &error)) << error;
  return s;
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void write_lessres(const std::vector<LessonScript>& lessons) {
  const ResFileNum f = ResOpenResFile("lessres.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  ASSERT_TRUE(lesson_write(f, lessons));
  ASSERT_EQ(ResCloseResFile(f), 0);
}

TEST_F(LessonFile, ACompiledScriptReadsBackToTheValue) {
  const LessonScript s = fixture_script();
  write_lessres({s});
  // The resource system is restarted so that the tables are read from the file just written and
  // not from what is in memory.
  ResShutdown();
  ResStartup();
  // The title's index is the lesson number, so four fillers put the script's title at index 4.
  ASSERT_GE(ResPile().strings(lessres::titles, {"t0", "t1", "t2", "t3", s.title}).open("strings.res"), 0);
  in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
  const LessonTables& t = in->lesson->tables;
  // The index of the last step, not the count: six script lines give 5.
  EXPECT_EQ(t.last_step[kLesson], 5);
  EXPECT_EQ(t.min_altitude[kLesson], 456);
  const int opcodes[] = {4, 47, 8, 10, 13, 42};
  for (int i = 0; i < 6; i++) EXPECT_EQ(t.opcode[kLesson][i], opcodes[i]);
  EXPECT_EQ(t.integer[kLesson][1], 0x10001);
  EXPECT_EQ(t.integer[kLesson][5], 180);
  EXPECT_EQ(t.fixed[kLesson][2], D(2.5));
  EXPECT_EQ(t.fixed[kLesson][3], D(-45.25));
  EXPECT_EQ(t.byte[kLesson][2], -100);
  EXPECT_EQ(t.byte[kLesson][3], 127);
  EXPECT_EQ(t.byte[kLesson][4], -128);
  EXPECT_EQ(t.weight[kLesson][2], D(0.5));
  EXPECT_EQ(t.weight[kLesson][3], D(1.75));
  EXPECT_EQ(t.segment[kLesson][3], 5);
  EXPECT_EQ(t.segment[kLesson][0], -1);
  EXPECT_EQ(t.segment[kLesson][6], -1);  // past the last step
  EXPECT_EQ(t.segment[0][0], -1);        // a lesson without a script
  EXPECT_EQ(t.opcode[kLesson][6], 0);
  EXPECT_STREQ(in->lesson->title[kLesson], "A fixture");
  EXPECT_STREQ(in->lesson->title[5], "");  // beyond the titles given
  // The file is closed again, the titles stay locked while the lesson lives.
  EXPECT_FALSE(ResInUse(lessres::opcode));
  // One lock for each of the five titles found; lessons beyond them get an empty title and take no
  // lock.
  EXPECT_EQ(RESDESC(lessres::titles)->lock, 5u);
  in.reset();
  EXPECT_EQ(RESDESC(lessres::titles)->lock, 0u);
}

// The byte tables keep the low byte of each value, sign-extended.
TEST_F(LessonFile, TheByteTablesKeepTheLowByte) {
  Bytes big(lessres::step_table_bytes, 0), small(lessres::lesson_table_bytes, 0);
  Bytes opcodes = big, bytes = big;
  PutLE32(&opcodes[4 * (kLesson * LESSON_STEPS + 1)], 0x12345634u);  // 52
  PutLE32(&bytes[4 * (kLesson * LESSON_STEPS + 2)], 0x000001F0u);    // -16
  ASSERT_GE(ResPile().plain(650, opcodes).plain(651, big).plain(652, big).plain(653, bytes).plain(654, small)
                .plain(655, small).plain(657, big).plain(658, big).open("lessres.res"),
            0);
  in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
  EXPECT_EQ(in->lesson->tables.opcode[kLesson][1], 52);
  EXPECT_EQ(in->lesson->tables.byte[kLesson][2], -16);
  // No titles were opened in this test: that leaves them empty and is not fatal, as a bad table
  // is.
  EXPECT_STREQ(in->lesson->title[0], "");
}

TEST_F(LessonFile, ATableOfTheWrongSizeIsFatalAndNamesIt) {
  // A step table is 35 lessons * 64 steps * 4 bytes = 8960 and a lesson table 35 * 4 = 140. The
  // first two cases are one value short and one value long.
  struct Case {
    Id id;
    size_t bytes;
    const char* message;
  } cases[] = {
      {651, lessres::step_table_bytes - 4, "lessres.res: table 651 is 8956 bytes, not 8960\n"},
      {655, lessres::lesson_table_bytes + 4, "lessres.res: table 655 is 144 bytes, not 140\n"},
      {658, 0, "lessres.res: table 658 is 0 bytes, not 8960\n"},
  };
  for (const Case& c : cases) {
    // Restarted for each case, or the tables of the case before would still be open.
    ResShutdown();
    ResStartup();
    ResPile pile;
    // A size of 0 leaves the table out altogether, so an absent table must be reported as one of 0
    // bytes.
    for (Id id : {650, 651, 652, 653, 657, 658})
      if (id != c.id || c.bytes) pile.plain(id, Bytes(id == c.id ? c.bytes : lessres::step_table_bytes, 0));
    for (Id id : {654, 655}) pile.plain(id, Bytes(id == c.id ? c.bytes : lessres::lesson_table_bytes, 0));
    ASSERT_GE(pile.open("lessres.res"), 0);
    EXPECT_EQ(fatal_message([&] { Instructor i(Fixpoint::from_raw(0), view); }), std::string("ERROR: ") + c.message);
  }
}

TEST_F(LessonFile, WithoutTheFileTheProgramEnds) {
  // This compares the whole message. EXPECT_EXIT then runs the constructor in a child process and
  // also checks that it exits with status 1.
  EXPECT_EQ(fatal_message([&] { Instructor i(Fixpoint::from_raw(0), view); }), "ERROR: Can't open lessres.res\n");
  EXPECT_EXIT(Instructor(Fixpoint::from_raw(0), view), ::testing::ExitedWithCode(1), "Can't open lessres.res\n");
}

}  // namespace
