// Scoring: the running means of the corrections, the score of an attempt
// and its worst part, and the lesson's end in the pilot log with its
// awards.
#include <cstring>
#include <filesystem>

#include <algorithm>

#include "certif.h"
#include "instr_fixture.h"
#include "instrtab.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "physics.h"
#include "pilotlog.h"
#include "test_font.h"

namespace {

constexpr int kLesson = 5;  // group 1; names its segments

class Scoring : public InstructorTest {
 protected:
  void SetUp() override {
    InstructorTest::SetUp();
    ASSERT_GE(ResPile()
                  .strings(557, texts_557())
                  .strings(600, {"angle", "altitude", "l0",   "l1",   "l1 b", "l1 c", "l1 d", "l1 e", "l1 f", "l2",
                                 "l3",    "l4 a",     "l4 b", "l4 c", "l4 d", "l4 e", "l4 f", "l5 a", "l5 b", "l5 c"})
                  .strings(604, {"%d s",
                                 "Heading perfect",
                                 "Altitude perfect",
                                 "",
                                 "left %d",
                                 "right %d",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "%s!",
                                 "",
                                 "%d ft high",
                                 "%d ft low",
                                 "%d left",
                                 "%d right"})
                  .strings(605, {"", "", "%d.%d", "", " %s"})
                  .open("strings.res"),
              0);
  }
  static std::vector<std::string> texts_557() {
    std::vector<std::string> t(34);
    t[0] = "attempts";
    t[1] = "attempt";
    for (int i = 2; i < 20; i++) t[size_t(i)] = "R" + std::to_string(i) + " %s %d.%d.";
    for (int i = 20; i < 24; i++) t[size_t(i)] = "N" + std::to_string(i) + " %s.";
    for (int i = 24; i < 30; i++) t[size_t(i)] = " %d %s";
    t[31] = "Flown %s.";
    t[32] = "Award %d/%d g%d";
    t[33] = "Certificate g%d";
    return t;
  }
  // Steps 0..3 each in a segment group, weight 1; step 4 the last.
  Instructor& lesson(int l = kLesson) {
    LessonTables t = script(l, {OP_HOLD, OP_HOLD, OP_HOLD, OP_HOLD, OP_ANGLE_ONLY_FINISHED});
    for (int s = 0; s < 4; s++) {
      t.weight[l][s] = F(1);
      t.segment[l][s] = s < 2 ? 0 : s - 1;
    }
    Instructor& i = make(t, at(10));
    i.set_lesson(l);
    feed(frame({}));
    return i;
  }
  static std::string row(Instructor& i, int r) {
    return i.comments.choice[r] == Comment_string::free_text
               ? i.comments.fragment[r][Comment_string::free_text]->echo_last()
               : "";
  }
};

TEST_F(Scoring, TheRunningMeansOfTheCorrections) {
  Instructor& i = lesson();
  i.lesson->step = 2;
  const int values[][3] = {{10, -4, 2}, {0, 3, -20}, {5, 9, 3}};  // rows 2, 1, 3
  for (const auto& v : values) {
    i.comments.value[2] = v[0];
    i.comments.value[1] = v[1];
    i.comments.value[3] = v[2];
    i.update_averages();
  }
  // Row 2: 10, 0, 5; row 1: 4, 0 (3 counts as 0), 9; row 3: 0, 20, 0.
  EXPECT_EQ(i.step_error_a[2], F(5));
  EXPECT_NEAR(i.step_error_b[2].raw() / 65536.0, 13 / 3.0, 0.001);
  EXPECT_NEAR(i.step_error_c[2].raw() / 65536.0, 20 / 3.0, 0.001);
  EXPECT_EQ(i.step_samples, 3);
  // Past the script's steps (an abort) nothing is written.
  for (int s : {Lesson::over, -1}) {
    i.lesson->step = s;
    i.update_averages();
    i.lesson->deduct(40);
  }
  EXPECT_EQ(i.step_samples, 3);
  i.lesson->step = 2;
  i.lesson->deduct(10);
  EXPECT_EQ(i.step_error_a[2], F(15));
  i.experience = -2;
}

TEST_F(Scoring, TheScoreAndTheWorstPart) {
  struct Case {
    const char* what;
    int lesson;
    std::vector<std::pair<int, int>> errors;  // step, error of row A
    int angle, altitude;                      // altitude -1: the angle form
    int score, worst;
    const char* mark;
  } cases[] = {
      {"no error", kLesson, {}, 0, -1, 100, -1, "10.0"},
      {"the last step is out", kLesson, {{4, 30}}, 0, -1, 100, -1, "10.0"},
      {"a step's error", kLesson, {{3, 40}}, 0, -1, 77, 2, "7.7"},
      {"segments sum up", kLesson, {{0, 20}, {1, 20}, {2, 30}}, 0, -1, 60, 0, "6.0"},
      {"a tie names the higher group", kLesson, {{0, 20}, {2, 20}}, 0, -1, 77, 1, "7.7"},
      {"the exit angle costs most", kLesson, {}, 30, -1, 75, 100, "7.5"},
      {"the height costs most", kLesson, {}, 0, 250, 87, 101, "8.7"},
      {"both, the angle more", kLesson, {}, 25, 100, 82, 100, "8.2"},
      {"lesson 0 names none", 0, {{3, 40}}, 0, -1, 77, 2, "7.7"},
  };
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    Instructor& i = lesson(c.lesson);
    for (const auto& [step, e] : c.errors) i.step_error_a[step] = F(e);
    if (c.altitude < 0)
      i.lesson->comm_post_mortem(c.angle);
    else
      i.lesson->comm_post_mortem(c.angle, c.altitude);
    EXPECT_EQ(i.maneuver_score, c.score) << c.what;
    EXPECT_EQ(i.worst_segment, c.worst) << c.what;
    EXPECT_EQ(row(i, 1), c.mark) << c.what;
    EXPECT_EQ(i.maneuver_count, 1) << c.what;
    EXPECT_EQ(i.lesson->result_flag, 1) << c.what;
    // The worst part is named for 2 s, never in lessons 0 and 2.
    i.set_part(istate::worst_segment, F(1));
    const int named = i.worst_seg_comment(F(0));
    EXPECT_EQ(named, c.worst != -1 && c.lesson != 0 ? 1 : 0) << c.what;
    if (named) {
      // Lesson 5's segment names begin at item 17.
      const char* want = c.worst == 100   ? "angle"
                         : c.worst == 101 ? "altitude"
                         : c.worst == 0   ? "l5 a"
                         : c.worst == 1   ? "l5 b"
                                          : "l5 c";
      EXPECT_EQ(row(i, 1), want) << c.what;
      EXPECT_EQ(i.worst_seg_comment(D(1.9)), 1);
      EXPECT_EQ(i.worst_seg_comment(F(2)), 0);
    }
    i.experience = -2;
  }
  // Lesson 2 never names a part, nor does 34, which has no names.
  Instructor& g = lesson(2);
  g.worst_segment = 3;
  EXPECT_EQ(g.worst_seg_comment(F(0)), 0);
  Instructor& o = lesson(34);
  o.worst_segment = 100;
  EXPECT_EQ(o.worst_seg_comment(F(0)), 0);
  o.experience = -2;
}

// A second scoring in the same attempt keeps the first score and errors;
// the lines show the new values.
TEST_F(Scoring, ASecondScoringKeepsTheFirst) {
  Instructor& i = lesson();
  i.lesson->comm_post_mortem(-5, 10);
  EXPECT_EQ(i.maneuver_score, 97);
  EXPECT_EQ(i.angle_error, -5);
  EXPECT_EQ(i.altitude_error, 10);
  EXPECT_EQ(row(i, 3), "5 right");
  EXPECT_EQ(row(i, 2), "32 ft high");
  i.lesson->comm_post_mortem(20, -100);
  EXPECT_EQ(i.maneuver_score, 97);
  EXPECT_EQ(i.angle_error, -5);
  EXPECT_EQ(i.altitude_error, 10);
  EXPECT_EQ(row(i, 3), "20 left");
  EXPECT_EQ(row(i, 2), "328 ft low");
  EXPECT_EQ(i.maneuver_count, 1);
  i.lesson->comm_post_mortem(0, 0);
  EXPECT_EQ(row(i, 3), "Heading perfect");
  EXPECT_EQ(row(i, 2), "Altitude perfect");
  i.experience = -2;
}

TEST_F(Scoring, ALessonWithoutWeightsIsFatal) {
  LessonTables t = script(kLesson, {OP_HOLD, OP_ANGLE_ONLY_FINISHED});
  Instructor& i = make(t);
  i.set_lesson(kLesson);
  feed(frame({}));
  EXPECT_NE(fatal_message([&] { i.lesson->comm_post_mortem(0); }).find("zero total weight! in lesson 5"),
            std::string::npos);
  i.experience = -2;
}

// The lesson remark goes into the lesson flight's comment once a flight.
TEST_F(Scoring, TheRemarkIsWrittenOnceAFlight) {
  struct Case {
    int lesson, count, at_start, level, score;
    bool crash;
    const char* want;  // with R/N the group's first item
  } cases[] = {
      {kLesson, 3, 0, 0, 72, false, "R2 Lesson five 7.2. 3 attempts"},
      {kLesson, 1, -1, 0, 40, false, "R9 Lesson five 4.0. 1 attempt"},
      {kLesson, 2, 0, 1, 80, false, "R13 Lesson five 8.0. 2 attempts"},
      {kLesson, 0, 0, 0, -1, false, "N20 Lesson five."},
      {kLesson, 0, 0, 0, -1, true, "N20 Lesson five. Oops."},
      {3, 0, 0, 0, -1, false, "Flown Take-off."},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(WORKING_LOG);
    pilot_log({{c.lesson, 50}});
    Instructor& i = lesson(c.lesson);
    i.lesson->title[c.lesson] = c.lesson == 3 ? "Take-off" : "Lesson five";
    i.maneuver_count = c.count;
    i.experience_at_start = static_cast<signed char>(c.at_start);
    i.experience = static_cast<signed char>(c.level);
    i.lesson_score = c.score;
    crd_incrash = c.crash;
    rands = {0, 0};
    EXPECT_EQ(i.end_lesson_comment(), 0);
    crd_incrash = 0;
    FlightRecord f = current_flight();
    EXPECT_STREQ(f.comment, c.want) << c.want;
    EXPECT_EQ(f.lesson(), c.lesson);
    EXPECT_EQ(service_log().arrows.back(), 0);
    // Once: neither the end again nor the instructor's end writes it.
    i.maneuver_count = 9;
    i.end_lesson_comment();
    in.reset();
    EXPECT_STREQ(current_flight().comment, c.want);
    wrote_comment = 0;
  }
}

TEST_F(Scoring, TheRemarkFitsTheComment) {
  pilot_log({{kLesson, 50}});
  Instructor& i = lesson();
  const std::string title(120, 't');
  i.lesson->title[kLesson] = title.c_str();
  i.maneuver_count = 2;
  i.experience_at_start = i.experience = 0;
  i.lesson_score = 55;
  rands = {0, 0};
  crd_incrash = 1;
  i.end_lesson_comment();
  crd_incrash = 0;
  const FlightRecord f = current_flight();
  EXPECT_EQ(strnlen(f.comment, sizeof f.comment), 127u);
  EXPECT_EQ(std::string(f.comment, 4), "R2 t");
  in.reset();
}

// A pilot who became a master earns the lesson's award; with the group's
// last lesson also its certificate; preference 17 moves to the next
// lesson. Certificates already in the log are no lessons of a group.
TEST_F(Scoring, ACompletedGroupWritesItsAwardAndCertificate) {
  for (const bool last : {false, true}) {
    service_log() = ServiceLog();
    certif_clear_showlist();
    certif_sfx = 0;
    std::filesystem::remove(WORKING_LOG);
    pilot_log({{kLesson, 70}});
    int lesson_flight = -1;
    {
      DefaultPilotLog log;
      lesson_flight = log->current_flight();
      // Lessons 4 and 6 of group 1 (and with the last, 7 and 8); lesson 12
      // of group 2; the certificates of groups 0 and 1, whose low bytes
      // would name lessons 0 and 1.
      std::vector<uint32_t> codes = {4, 6, 0x10000, 0x10001, 12};
      if (last) codes.insert(codes.end(), {7, 8});
      for (uint32_t code : codes) {
        FlightRecord a{};
        a.next_flight = a.prev_flight = -1;
        a.set_award_code(code);
        PilotLogEntry e = entry_of(a);
        log->make_record(LOG_AWARD, e);
      }
    }
    EXPECT_EQ(get_completed_lessons(1), last ? 4 : 2);
    EXPECT_EQ(get_completed_lessons(0), 0);
    EXPECT_EQ(get_completed_lessons(2), 1);
    set_lesson_pref(3, kLesson);
    Instructor& i = lesson();
    i.lesson->title[kLesson] = "Inside loop";
    ASSERT_EQ(i.experience, 1);
    i.experience = 2;
    i.maneuver_count = 3;
    i.lesson_score = 90;
    rands = {0, 0};
    i.end_lesson_comment();

    DefaultPilotLog log;
    PilotLogEntry e;
    ASSERT_TRUE(log->read_entry(e, lesson_flight));
    EXPECT_STREQ(flight_of(e).comment, "R16 Inside loop 9.0. 3 attempts");
    std::vector<FlightRecord> awards;
    for (int k = log->first_record(LOG_AWARD); k != -1; k = log->next_record(k)) {
      log->read_entry(e, k);
      awards.push_back(flight_of(e));
    }
    const size_t before = last ? 7 : 5;
    ASSERT_EQ(awards.size(), before + (last ? 2 : 1));
    EXPECT_EQ(awards[before].award_code(), uint32_t(kLesson));
    EXPECT_EQ(awards[before].award_flight(), lesson_flight);
    EXPECT_STREQ(awards[before].comment, last ? "Award 5/5 g1" : "Award 3/5 g1");
    EXPECT_EQ(awards[before].aircraft, 1);
    EXPECT_EQ(awards[before].location, 3);
    if (last) {
      EXPECT_EQ(awards[before + 1].award_code(), 0x10001u);
      EXPECT_EQ(awards[before + 1].award_flight(), lesson_flight);
      EXPECT_STREQ(awards[before + 1].comment, "Certificate g1");
    }
    EXPECT_EQ(certif_showlist_count(), last ? 2 : 1);
    EXPECT_EQ(certif_sfx, 1244);
    EXPECT_EQ(service_log().ends, 1);
    int page = 0, next = 0;
    get_lesson_pref(page, next);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(next, kLesson + 1);
    in.reset();
  }
}

// No award without becoming a master here, or in lessons of no group; the
// take-off's on the first take-off.
TEST_F(Scoring, WhoEarnsAnAward) {
  struct Case {
    int lesson, at_start, level;
    bool award;
  } cases[] = {{kLesson, 1, 1, false}, {kLesson, 0, 1, false}, {kLesson, 1, 2, true}, {32, 1, 2, false},
               {34, 1, 2, false},      {3, -1, -1, true},      {3, 1, 2, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(WORKING_LOG);
    pilot_log({{c.lesson, 70}});
    Instructor& i = lesson(c.lesson);
    i.experience_at_start = static_cast<signed char>(c.at_start);
    i.experience = static_cast<signed char>(c.level);
    i.maneuver_count = 1;
    i.lesson_score = 90;
    i.end_lesson_comment();
    in.reset();
    DefaultPilotLog log;
    EXPECT_EQ(log->first_record(LOG_AWARD) != -1, c.award) << c.lesson << " " << c.level;
  }
}

// The worst part's text is wrapped to the comment canvas less the video
// mode's indent, the notepad's width where it stands over the view, and
// in the full-screen views with the notepad at the left the second indent.
TEST_F(Scoring, TheWorstPartIsWrappedToTheCommentArea) {
  init_message();
  cur_vid_mode = 2;
  ASSERT_GE(ResPile().plain(919, make_test_font(false)).strings(600, {"hhh hhh hhh hhh hhh hhh"}).open("wrap.res"), 0);
  text_init();
  MemCanvas canvas(100, 60);
  struct Case {
    int view;
    bool pad_up, pad_left;
    int lines;
  } cases[] = {
      {3, false, false, 2},  // 90 pixels: five words a line
      {3, true, false, 6},   // less the notepad's 60: one
      {0, true, false, 2},   // the panel views keep their notepad apart
      {1, false, true, 1},   // the second indent (negative in this mode) and the notepad
  };
  for (const Case& c : cases) {
    Instructor& i = lesson();
    i.comment_canvas = &canvas.canvas;
    curPelorMode = c.view;
    service_log().notepad_up = c.pad_up;
    service_log().notepad_width = 60;
    set_pref_func(Pref::fullscreen, c.pad_left ? 1 : 0, false);
    i.worst_segment = 100;
    EXPECT_EQ(i.worst_seg_comment(F(0)), 1);
    const std::string text = row(i, 1);
    EXPECT_EQ(1 + std::count(text.begin(), text.end(), '\1'), c.lines) << c.view << " " << c.pad_up << " " << text;
    i.experience = -2;
  }
  curPelorMode = 0;
  cur_vid_mode = 0;
}

// A text that is no format of the arguments its reader gives shows as it
// stands, with a warning.
TEST_F(Scoring, AMismatchedFormatShowsAsItStands) {
  ASSERT_GE(ResPile().strings(605, {"", "", "%s of %s"}).open("bad.res"), 0);
  Instructor& i = lesson();
  i.lesson->comm_post_mortem(0);
  EXPECT_EQ(row(i, 1), "%s of %s");
  EXPECT_TRUE(reported("WARNING: "));
  i.experience = -2;
}

// The level game keeps every target its draw can give (90..160 knots,
// 1,000..2,000 feet over the reference height, 1..360 degrees) and draws
// anew outside them.
TEST_F(Scoring, TheLevelGameKeepsTheTargetsItDraws) {
  struct Case {
    int heading, altitude, airspeed;
    bool kept;
  } cases[] = {{1, 1000, 90, true}, {360, 2000, 160, true}, {200, 1500, 95, true},
               {0, 999, 89, false}, {361, 2001, 161, false}};
  service_log().reference_height = 100;
  const int field = fix_int((F(100) * Fixpoint::from_raw(0x347AE)).raw());  // in feet, as 16.16 gives it
  for (const Case& c : cases) {
    Instructor& i = make(script(2, {OP_LEVEL_GAME}));
    i.set_lesson(2);
    feed(frame({}));
    Lesson& l = *i.lesson;
    l.step = 0;
    l.heading_target = c.heading;
    l.altitude_target = field + c.altitude;
    l.airspeed_target = c.airspeed;
    l.level_game_comment(F(100));
    EXPECT_EQ(l.heading_target == c.heading, c.kept) << c.heading;
    EXPECT_EQ(l.altitude_target == field + c.altitude, c.kept) << c.altitude << " " << l.altitude_target;
    EXPECT_EQ(l.airspeed_target == c.airspeed, c.kept) << c.airspeed;
    EXPECT_GE(l.heading_target, 1);
    EXPECT_LE(l.heading_target, 360);
    EXPECT_GE(l.altitude_target - field, 1000);
    EXPECT_LE(l.altitude_target - field, 2000);
    EXPECT_GE(l.airspeed_target, 90);
    EXPECT_LE(l.airspeed_target, 160);
    EXPECT_EQ(service_log().arrows.back(), 0);  // the 3D arrow off
    EXPECT_EQ(i.comments.arrow_mode, 0);
    i.experience = -2;
  }
}

}  // namespace
