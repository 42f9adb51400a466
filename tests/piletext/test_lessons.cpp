// The lesson-script compiler: the line format, one refused script per rule
// the interpreter and the scoring rely on, and the scripts of the pile.
#include <gtest/gtest.h>

#include "lessons.h"

namespace {

const char* const kHead = "title: A test\naltitude: 300\n";

// A script of lesson l from step lines, parsed and checked: "" when it is
// taken, else the message.
std::string compile(int lesson, const std::string& steps) {
  LessonScript s;
  std::string error;
  // The prefix keeps the two stages apart, so a script that fails to parse can't pass for one the
  // checker refused.
  if (!lesson_parse(kHead + steps, lesson, &s, &error)) return "parse: " + error;
  if (!lesson_check(s, &error)) return error;
  return "";
}

// The fields are opcode, I, F, byte, weight and group, with group -1 for a step in no segment. The
// weights before loop_end sum to 3.5 and the loop eighths run 0, 1.
const std::string kLoop =
    "climb 0 0 0 0 -1\n"
    "speech 1 0 0 0 -1\n"
    "loop_level 120 3 0 0.5 0\n"
    "loop_start 0 0 0 1 1\n"
    "loop 0 0 0 1 2\n"
    "loop 1 0 0 1 2\n"
    "loop_end 0 0 0 0 -1\n";

TEST(LessonScripts, AGoodScriptIsTaken) {
  EXPECT_EQ(compile(4, kLoop), "");
  LessonScript s;
  std::string error;
  ASSERT_TRUE(lesson_parse(std::string(kHead) + "# comment\n  52 0x10 -2.5 -7 0.25 5 # trailing\n", 4, &s, &error)) << error;
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.title, "A test");
  EXPECT_EQ(s.min_altitude, 300);
  EXPECT_EQ(s.steps[0].opcode, 52);
  EXPECT_EQ(s.steps[0].integer, 16);
  // F is kept in 16.16 fixed point: -2.5 * 65536 = -163840. The weight has the same scale, so 0.25
  // gives 16384.
  EXPECT_EQ(s.steps[0].fixed, -163840);
  EXPECT_EQ(s.steps[0].byte, -7);
  EXPECT_EQ(s.steps[0].weight, 16384);
  EXPECT_EQ(s.steps[0].group, 5);
  // Every opcode has a name and the names are the opcodes'.
  EXPECT_EQ(lesson_opcode("climb"), 4);
  EXPECT_EQ(lesson_opcode("speech"), 47);
  EXPECT_EQ(lesson_opcode("end_flight"), 53);
  EXPECT_EQ(lesson_opcode("loop_end"), 42);
  EXPECT_EQ(lesson_opcode("no such"), -1);
}

TEST(LessonScripts, LinesThatAreNoScript) {
  // A missing header is reported without a line number, since no one line is at fault. F stops
  // below 32767 because a signed 32-bit 16.16 value can't hold 40000.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"altitude: 300\nclimb 0 0 0 0 -1\n", "no \"title:\" line"},
      {"title: x\nclimb 0 0 0 0 -1\n", "no \"altitude:\" line"},
      {"title: x\naltitude: high\n", "line 2: want \"altitude: metres\""},
      {"title: x\naltitude: 3\nclimb 0 0 0 0\n", "line 3: want \"opcode I F byte weight group\""},
      {"title: x\naltitude: 3\nclimbing 0 0 0 0 -1\n", "line 3: no opcode \"climbing\""},
      {"title: x\naltitude: 3\nclimb 0.5 0 0 0 -1\n", "line 3: I is no integer"},
      {"title: x\naltitude: 3\nclimb 0 40000 0 0 -1\n", "line 3: F is no number below 32767"},
      {"title: \naltitude: 3\n", "line 1: an empty title"},
  };
  for (const Case& c : cases) {
    LessonScript s;
    std::string error;
    EXPECT_FALSE(lesson_parse(c.text, 4, &s, &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
}

TEST(LessonScripts, EachRuleRefusesItsScriptNamingLessonAndStep) {
  std::string long_script;
  // The 64 waits fill steps 0..63, so loop_end lands on step 64, one past the last index allowed.
  // Their weights of 1 keep the sum above 0, leaving the length as the fault.
  for (int i = 0; i < 64; i++) long_script += "wait 0 1 0 1 -1\n";
  long_script += "loop_end 0 0 0 0 -1\n";
  struct Case {
    // The lesson sets the limits: lesson 4 has segment groups 0..5, lessons 0 and 34 have none,
    // and lesson 2 has no step speech.
    int lesson;
    std::string steps;
    // The last step's weight is left out of the sum, so hold 0 with loop_end 5 still gives 0. For
    // the first-frame rules, back at step 0 leads to -1, while next to step 1 and back to step 0
    // would circle without holding.
    const char* message;
  } cases[] = {
      {4, "54 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: opcode 54 outside 0..53"},
      {4, "-1 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: opcode -1 outside 0..53"},
      {4, "hold 0 0 128 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: byte 128 outside -128..127"},
      {4, "hold 0 0 -129 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: byte -129 outside -128..127"},
      {4, long_script, "lesson 4: last step 64 above 63"},
      {4, "hold 0 0 0 0 -1\nloop_end 0 0 0 5 -1\n", "lesson 4: the weights of steps 0..0 sum to 0, not above 0"},
      {4, "hold 0 0 0 1 -1\nhold 0 0 0 -1.5 -1\nloop_end 0 0 0 0 -1\n",
       "lesson 4: the weights of steps 0..1 sum to -0.5, not above 0"},
      {4, "hold 0 0 0 1 6\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: segment group 6 not below the lesson's 6"},
      {4, "hold 0 0 0 1 -2\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: segment group -2 not below the lesson's 6"},
      {0, "hold 0 0 0 1 0\nloop_end 0 0 0 0 -1\n", "lesson 0 step 0: segment group 0 not below the lesson's 0"},
      {34, "hold 0 0 0 1 0\nloop_end 0 0 0 0 -1\n", "lesson 34 step 0: segment group 0 not below the lesson's 0"},
      {4, "loop 0 0 0 1 -1\nloop 2 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 1: eighth 2 after 0, not the next"},
      {4, "roll 8 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4 step 0: eighth 8 outside 0..7"},
      {0, "speech 2 0 0 0 -1\nhold 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 0 step 0: speech 2 not below the level's 2"},
      {3, "speech 25 0 0 0 -1\nhold 0 0 0 1 0\nloop_end 0 0 0 0 -1\n", "lesson 3 step 0: speech 25 not below the level's 25"},
      {2, "speech 0 0 0 0 -1\nhold 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n",
       "lesson 2 step 0: speech in a lesson without step speech"},
      {4, "hold 0 0 0 1 -1\nhold 0 0 0 0 -1\n", "lesson 4: the last step, 1, is no scoring step (42..45, or 6)"},
      {4, "back 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n", "lesson 4: an attempt runs off its steps in its first frame, at step -1"},
      {4, "next 0 0 0 1 -1\nback 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n",
       "lesson 4: an attempt never holds in its first frame, passing step 0 again"},
  };
  // Messages are compared whole, so a new case must not also break a rule that is reported sooner.
  for (const Case& c : cases) EXPECT_EQ(compile(c.lesson, c.steps), c.message) << c.steps;
}

TEST(LessonScripts, WhatTheRulesLetThrough) {
  // Eighths of a further turn start again at 0, and a run may begin where
  // the figure is.
  EXPECT_EQ(compile(11, "spin 6 0 0 1 -1\nspin 7 0 0 1 -1\nspin 0 0 0 1 -1\nheading_end 0 0 0 0 -1\n"), "");
  // A tape's step speech counts the demonstration's column alone.
  EXPECT_EQ(compile(3, "speech 24 0 0 0 -1\nhold 0 0 0 1 0\nheading_end 0 0 0 0 -1\n"), "");
  // The low byte is the speech index and bit 16 selects the demonstration's column alone. 0x10005
  // is therefore speech 5, under lesson 4's limit of 6.
  EXPECT_EQ(compile(4, "speech 0x10005 0 0 0 -1\nhold 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n"), "");
  // Index 6 equals the limit and is refused; the message shows it without bit 16.
  EXPECT_EQ(compile(4, "speech 0x10006 0 0 0 -1\nhold 0 0 0 1 -1\nloop_end 0 0 0 0 -1\n"),
            "lesson 4 step 0: speech 6 not below the level's 6");
  // The level game ends in its own scoring step; a climb may hold.
  EXPECT_EQ(compile(2, "climb 0 0 0 0 -1\nlevel_game 0 0 0 1 -1\nlevel_game_end 0 0 0 0 -1\n"), "");
}

TEST(LessonScripts, ThePilesScriptsAreAllTaken) {
  std::vector<LessonScript> lessons;
  std::string error;
  ASSERT_TRUE(lesson_read_folder(PILE_LESSONS, &lessons, &error)) << error;
  // This must stop the test on a short list, because the loop below indexes up to 34.
  ASSERT_EQ(lessons.size(), 35u);
  for (int l = 0; l < 35; l++) {
    // A script's position must equal its lesson number, so that the list can be indexed by lesson.
    EXPECT_EQ(lessons[size_t(l)].lesson, l);
    EXPECT_FALSE(lessons[size_t(l)].title.empty());
  }
  const std::vector<int32_t> last = lesson_table(lessons, 655);
  // The table holds the index of the last step, one less than the step count.
  EXPECT_EQ(last[4], int(lessons[4].steps.size()) - 1);
}

}  // namespace
