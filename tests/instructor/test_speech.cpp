// The instructor's speech: the timing of a talking state, the pilot's
// experience in the pilot log, the wrap-up and promotion after each scored
// attempt, the tips, the special dates and the birthday, and the tables of
// speech and text numbers.
#include <algorithm>
#include <filesystem>

#include "config.h"
#include "instr_fixture.h"
#include "instrtab.h"
#include "pilotlog.h"

namespace {

constexpr int kLesson = 4;  // speaks, offers a demonstration

class Speech : public InstructorTest {
 protected:
  Instructor& lesson(int l = kLesson) {
    Instructor& i = make(script(l, {OP_HOLD}));
    i.set_lesson(l);
    feed(frame({}));
    return i;
  }
  static bool said(uint16_t id) {
    const auto& s = service_log().speeches;
    return std::find(s.begin(), s.end(), id) != s.end();
  }
  static bool noted(Ref r) {
    const auto& n = service_log().notes;
    return std::find(n.begin(), n.end(), r) != n.end();
  }
};

// Busy while the speech plays, then for the delay after it; a negative
// delay ends at once; a speech that cannot start writes no text, one
// without its sample still writes it.
TEST_F(Speech, ATalkingStateWaitsForTheSpeechAndThenItsDelay) {
  struct Case {
    int delay;
    double talk;
    bool missing, busy_speech;
    std::vector<std::pair<double, int>> answers;  // time since the state began, answer
    bool written;
  } cases[] = {
      {2, 1.0, false, false, {{0, 1}, {0.5, 1}, {1.0, 1}, {2.9, 1}, {3.0, 1}, {3.1, 0}}, true},
      {0, 1.0, false, false, {{0, 1}, {0.9, 1}, {1.0, 1}, {1.1, 0}}, true},
      {-1, 5.0, false, false, {{0, 1}, {0.1, 0}}, true},
      {1, 0.0, true, false, {{0, 1}, {0.1, 1}, {1.1, 1}, {1.2, 0}}, true},
      {1, 0.0, false, true, {{0, 1}, {0.1, 1}, {0.5, 1}}, false},
  };
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    service_log().talk_length = c.talk;
    if (c.missing) service_log().missing = {7610};
    if (c.busy_speech) service_log().talking = true;
    Instructor& i = lesson();
    i.set_part(istate::lesson_intro, F(10));
    for (const auto& [t, want] : c.answers) {
      service_log().now = 10 + t;
      EXPECT_EQ(i.audio_comment(7610, 0, static_cast<signed char>(c.delay), D(t), 0x2390005, 0), want)
          << c.delay << " at " << t;
    }
    EXPECT_EQ(service_log().notes.size(), c.written ? 1u : 0u) << c.delay;
  }
  // Variants: speech and text move together; a lesson without speech and
  // speech 0 say nothing.
  service_log() = ServiceLog();
  Instructor& i = lesson();
  rands = {5};
  i.set_part(istate::tips, F(1));
  EXPECT_EQ(i.audio_comment(7858, 3, 1, F(0), 0x2390008, 0), 1);
  EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{7860});
  EXPECT_EQ(service_log().notes, std::vector<Ref>{0x239000a});
  i.set_part(istate::lesson_intro, F(1));
  EXPECT_EQ(i.audio_comment(0, 0, 1, F(0), 0x2390008, 0), 0);
  Instructor& quiet = lesson(2);
  quiet.set_part(istate::lesson_intro, F(1));
  EXPECT_EQ(quiet.audio_comment(7601, 0, 1, F(0), 0x2360002, 0), 0);
  EXPECT_EQ(service_log().speeches.size(), 1u);
}

// The first experience entry holds a best score per lesson.
TEST_F(Speech, TheLevelComesFromTheFirstExperienceEntry) {
  struct Case {
    std::vector<int> scores;  // lesson 4 in each entry; none: no entry
    int level;
  } cases[] = {{{}, -1},  {{0}, -1}, {{50}, 0},     {{64}, 0},    {{65}, 1},
               {{79}, 1}, {{80}, 2}, {{85, 85}, 2}, {{0, 90}, -1}};
  for (const Case& c : cases) {
    std::filesystem::remove(WORKING_LOG);
    if (c.scores.empty()) {
      pilot_log({}, 0);
    } else {
      pilot_log({}, int(c.scores.size()));
      DefaultPilotLog log;
      int n = 0;
      for (int k = log->first_record(LOG_EXPERIENCE); k != -1; k = log->next_record(k)) {
        PilotLogEntry e;
        log->read_entry(e, k);
        put_experience(e, kLesson, uint16_t(c.scores[size_t(n++)]));
        log->write_entry(e, k);
      }
    }
    Instructor& i = lesson();
    EXPECT_EQ(i.experience, c.level) << c.scores.size();
    EXPECT_EQ(i.experience_at_start, c.level);
    EXPECT_EQ(i.lesson_score, -1);
    in.reset();
    if (c.scores.empty()) {
      // A log without one gets an entry of zero scores.
      DefaultPilotLog log;
      EXPECT_GE(log->first_record(LOG_EXPERIENCE), 0);
      EXPECT_EQ(stored(kLesson), 0);
    }
  }
}

// What the lesson's end stores.
TEST_F(Speech, ABestScoreIsStoredBelowTheNextLevelUnlessPromoted) {
  struct Case {
    int lesson, stored, level, lesson_score, count, want;
  } cases[] = {
      {kLesson, 50, 0, 85, 1, 79},                              // a novice is stored a student
      {kLesson, 50, 0, 70, 1, 64},                              // ... or stays a novice below 80
      {kLesson, 70, 1, 85, 1, 79},                              // a student stays a student
      {kLesson, 70, 2, 85, 1, 85},                              // unless promoted to master
      {kLesson, 82, 2, 90, 1, 90},                              // a master stores the score
      {kLesson, 90, 2, 85, 1, 90},                              // a lower one is not stored
      {3, 0, -1, -1, 0, 99},                                    // take-off and orientation: 99
      {34, 40, 0, -1, 0, 99},      {kLesson, 0, -1, -1, 1, 1},  // counted, but no lesson score
      {kLesson, 50, 0, 95, 0, 50},                              // nothing scored: nothing stored
  };
  for (const Case& c : cases) {
    std::filesystem::remove(WORKING_LOG);
    pilot_log({{c.lesson, c.stored}}, 2);
    Instructor& i = lesson(c.lesson);
    i.experience = static_cast<signed char>(c.level);
    i.lesson_score = c.lesson_score;
    i.maneuver_count = c.count;
    i.save_experience();
    EXPECT_EQ(stored(c.lesson), c.want) << c.lesson << " " << c.stored << " " << c.lesson_score;
    EXPECT_EQ(stored(c.lesson, 1), c.want);  // every entry
    i.experience = -2;                       // no remark at the end
  }
}

// A level rises with a run of good scores: student from two at 65, master
// from three at 80 (this one and the mean).
TEST_F(Speech, PromotionAfterOneTwoAndThreeStoredScores) {
  struct Case {
    std::vector<int> scores;
    std::vector<int> levels;  // after each
    std::vector<int> means;
  } cases[] = {
      {{85, 85, 85}, {0, 1, 2}, {85, 85, 85}},
      {{85, 50}, {0, 0}, {85, 67}},
      {{90, 90, 70}, {0, 1, 1}, {90, 90, 83}},
      {{70, 70, 90, 90}, {0, 1, 1, 2}, {70, 70, 76, 83}},  // the oldest drops out
  };
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    Instructor& i = lesson();
    for (size_t k = 0; k < c.scores.size(); k++) {
      i.maneuver_score = c.scores[k];
      i.offer = 0;
      const int before = i.experience;
      EXPECT_EQ(i.audio_end_maneuver_comment(), 1);
      EXPECT_EQ(i.experience, c.levels[k]) << k;
      EXPECT_EQ(i.lesson_score, c.means[k]) << k;
      EXPECT_EQ(i.offer, i.experience > before ? 3 : 0) << k;
    }
    i.experience = -2;
  }
}

// The wrap-up: a random byte below 160 gives the lesson's own, with the
// score band of the level; else a general one, never the same twice.
TEST_F(Speech, TheWrapUpByLevelAndScore) {
  struct Case {
    int level, score;
    int w;
  } cases[] = {{0, 30, 0}, {0, 50, 1}, {0, 70, 2}, {1, 50, 3}, {1, 70, 4},
               {1, 85, 5}, {2, 10, 6}, {2, 90, 7}, {2, 95, 8}};
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    Instructor& i = lesson();
    i.experience = static_cast<signed char>(c.level);
    for (int& s : i.last_scores) s = 0;  // no promotion
    i.lesson_score = 0;
    i.maneuver_score = c.score;
    rands = {159};
    i.audio_end_maneuver_comment();
    ASSERT_EQ(service_log().speeches.size(), 1u) << c.level << " " << c.score;
    EXPECT_EQ(service_log().speeches[0], wrap_ids[kLesson] + c.w) << c.level << " " << c.score;
    EXPECT_EQ(service_log().notes, std::vector<Ref>{wrap_text[kLesson] + Ref(c.w)});
    EXPECT_EQ(service_log().speech_stops, 1);
    i.experience = -2;
  }
  service_log() = ServiceLog();
  Instructor& i = lesson();
  i.experience = 1;
  i.maneuver_score = 70;
  for (int& s : i.last_scores) s = 0;
  i.lesson_score = 0;
  last_genwrap = 2;
  rands = {160, 2, 2, 4};
  i.audio_end_maneuver_comment();
  EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{uint16_t(genwrap_ids[1][1] + 4)});
  EXPECT_EQ(last_genwrap, 4);
  i.experience = -2;
}

// A promotion plays its speech when the speech is there, and writes its
// text whether or not; lesson 33's ids are the fixed speeches, so it is
// only written.
TEST_F(Speech, APromotionSpeaksWhereItsSpeechIsAndAlwaysShows) {
  ASSERT_GE(ResPile().plain(8985, {1}).plain(9042, {1}).plain(9043, {1}).open("speech.res"), 0);
  for (const int l : {kLesson, 5, 33}) {
    service_log() = ServiceLog();
    Instructor& i = lesson(l);
    i.experience = 0;
    i.last_scores[0] = 90;
    i.lesson_score = 90;
    i.maneuver_score = 90;
    i.audio_end_maneuver_comment();
    EXPECT_EQ(i.experience, 1);
    EXPECT_EQ(service_log().speeches, l == kLesson ? std::vector<uint16_t>{8985} : std::vector<uint16_t>{}) << l;
    EXPECT_EQ(service_log().notes, std::vector<Ref>{promo_text[l] + 1}) << l;
    i.experience = -2;
  }
  // Without speech the lesson still promotes, silently.
  service_log() = ServiceLog();
  Instructor& q = lesson(32);
  q.maneuver_score = 90;
  q.audio_end_maneuver_comment();
  EXPECT_EQ(q.experience, 0);
  EXPECT_EQ(q.offer, 3);
  EXPECT_TRUE(service_log().speeches.empty());
  q.experience = -2;
}

TEST_F(Speech, TheScoreOverrideKeyGivesFullMarks) {
  CfgStartup();
  CfgSetValue(FULL_MARKS_KEY, CFG_INT, CfgInt(1));
  Instructor& i = lesson();
  i.maneuver_score = 12;
  i.audio_end_maneuver_comment();
  EXPECT_EQ(i.maneuver_score, 100);
  EXPECT_EQ(i.lesson_score, 100);
  i.experience = -2;
  CfgShutdown();
}

// Tips: a count of 3 or less gives a tip only when a draw of four is below
// it; the variants stay within the ids up to the next base.
TEST_F(Speech, TipsByChanceAndWithinTheirIds) {
  struct Case {
    int lesson, level, draw;
    int speech;  // 0 none
  } cases[] = {
      {kLesson, 0, 2, 7858},                      // 3 tips: a draw of 2 gives one
      {kLesson, 0, 3, 0},                         // ... 3 does not
      {kLesson, 1, 0, 7861}, {kLesson, 2, 0, 0},  // masters have none here
      {kLesson, -1, 0, 0},                        // nor do first-time pilots
      {9, 0, 0, 7896},                            // five: always
      {2, 0, 0, 0},                               // no speech
  };
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    Instructor& i = lesson(c.lesson);
    i.experience = static_cast<signed char>(c.level);
    curr_tip_n = -1;
    i.set_part(istate::tips, F(1));
    rands = {c.draw, 0};
    const int busy = i.tips_comment(F(0));
    EXPECT_EQ(busy, c.speech ? 1 : 0) << c.lesson << " " << c.level;
    EXPECT_EQ(service_log().speeches, c.speech ? std::vector<uint16_t>{uint16_t(c.speech)} : std::vector<uint16_t>{});
    i.experience = -2;
  }
  EXPECT_EQ(tip_variants(16, 1), 2);
  EXPECT_EQ(tip_variants(17, 0), 2);
  EXPECT_EQ(tip_variants(17, 1), 2);
  EXPECT_EQ(tip_variants(18, 0), 4);
  EXPECT_EQ(tip_variants(18, 1), 4);
  EXPECT_EQ(tip_variants(9, 0), 5);
  EXPECT_EQ(tip_variants(2, 0), 0);
  // A student of lesson 17 hears one of its own two tips, never lesson 17's
  // master tip.
  for (int draw = 0; draw < 5; draw++) {
    service_log() = ServiceLog();
    Instructor& i = lesson(17);
    i.experience = 1;
    curr_tip_n = -1;
    i.set_part(istate::tips, F(1));
    rands = {0, draw};
    i.tips_comment(F(0));
    ASSERT_EQ(service_log().speeches.size(), 1u);
    EXPECT_LT(service_log().speeches[0], mas_tips_base_ids[17]) << draw;
    i.experience = -2;
  }
}

TEST_F(Speech, TheBirthDate) {
  struct Case {
    const char* text;
    int month, day;
  } cases[] = {
      {"March 5 1970", 3, 5}, {"5 March", 3, 5}, {"1970-03-05", 3, 5},    {"12/25/60", 12, 25}, {"25/12/60", 12, 25},
      {"2/30", 22, 0},        {"", 22, 0},       {"March 70", 22, 0},     {"feb 29", 2, 29},    {"DEC 31 1999", 12, 31},
      {"31.12.99", 12, 31},   {"13/13", 22, 0},  {"born in june", 22, 0}, {"7", 22, 0},
  };
  for (const Case& c : cases) {
    int m = -1, d = -1;
    birth_date(c.text, &m, &d);
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
  }
  const std::string digits(500, '9');
  int m = -1, d = -1;
  birth_date(digits.c_str(), &m, &d);
  EXPECT_EQ(m, 22);
  birth_date(("3 " + digits).c_str(), &m, &d);
  EXPECT_EQ(m, 22);
  birth_date(nullptr, &m, &d);
  EXPECT_EQ(m, 22);
}

// On the pilot's birthday, at Christmas and at New Year the instructor
// says so, once a program run.
TEST_F(Speech, ASpecialDateIsRemarkedOncePerRun) {
  pilot_log();
  {
    PilotData d{};
    snprintf(d.line[0], sizeof d.line[0], "4 July 1980");
    DefaultPilotLog log;
    PilotLogEntry e{};
    put_pilot_data(d, e);
    log->make_record(LOG_PILOT_DATA, e);
  }
  month = 7;
  day = 4;
  for (int flight = 0; flight < 2; flight++) {
    service_log() = ServiceLog();
    Instructor& i = lesson();
    i.set_part(istate::special_dates, F(1));
    service_log().now = 1;
    const int busy = i.check_special_comment(F(0));
    EXPECT_EQ(busy, flight == 0 ? 1 : 0) << flight;
    if (busy) {
      EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{speech::special_date});
      EXPECT_EQ(service_log().notes, std::vector<Ref>{itext::special_date});
      service_log().now = 3;
      EXPECT_EQ(i.check_special_comment(F(2)), 1);  // the pause after it
      EXPECT_EQ(i.check_special_comment(D(3.1)), 0);
    }
    EXPECT_EQ(spec_dates[0].month, 7);
    EXPECT_EQ(spec_dates[0].day, 4);
    EXPECT_EQ(spec_dates[0].said, 1);
    i.experience = -2;
    in.reset();
  }
  // Christmas, for a pilot without a birthday.
  month = 12;
  day = 25;
  service_log() = ServiceLog();
  Instructor& i = lesson();
  i.set_part(istate::special_dates, F(1));
  EXPECT_EQ(i.check_special_comment(F(0)), 1);
  EXPECT_EQ(service_log().speeches, std::vector<uint16_t>{uint16_t(speech::special_date + 1)});
  i.experience = -2;
}

// The transcribed tables hold the numbering's own pattern.
TEST_F(Speech, TheTablesKeepTheirNumbering) {
  int last = -1;
  for (int l = 0; l < LESSONS; l++) {
    if (!intro_ids[l]) {
      EXPECT_TRUE(l == 2 || l == 3 || l == 32 || l == 34) << l;
      EXPECT_EQ(demo_ids[l] | easier_base_ids[l] | wrap_ids[l] | finish_dem_ids[l] | nov_tips_base_ids[l], 0) << l;
      continue;
    }
    EXPECT_EQ(REFID(intro_text[l]), lesson_texts[l]) << l;
    EXPECT_EQ(REFID(promo_text[l]), lesson_texts[l]) << l;
    EXPECT_EQ(promo_text[l], wrap_text[l] + 9) << l;
    EXPECT_EQ(REFINDEX(demo_text[l]), 0u) << l;
    EXPECT_EQ(REFINDEX(finish_text[l]), 1u) << l;
    if (last >= 0) {
      EXPECT_EQ(intro_ids[l], intro_ids[last] + 4) << l;
      EXPECT_EQ(easier_base_ids[l], easier_base_ids[last] + 2) << l;
      EXPECT_EQ(wrap_ids[l], wrap_ids[last] + 9) << l;
      EXPECT_EQ(lesson_texts[l], lesson_texts[last] + 1 + (l == 4)) << l;
    }
    // Each column's speeches meet the next column's, the demonstration's the
    // next lesson's novice ones.
    EXPECT_EQ(nov_seg_base_ids[l] + seg_speech_count[l][SEG_NOVICE], stu_seg_base_ids[l]) << l;
    EXPECT_EQ(stu_seg_base_ids[l] + seg_speech_count[l][SEG_STUDENT], dem_base_ids[l]) << l;
    int next = l + 1;
    while (next < LESSONS && !nov_seg_base_ids[next]) next++;
    if (next < LESSONS) {
      EXPECT_EQ(dem_base_ids[l] + seg_speech_count[l][SEG_DEMO], nov_seg_base_ids[next]) << l;
    }
    last = l;
  }
  // The general wrap-ups: five each, texts in step.
  for (int r = 0; r < 3; r++)
    for (int b = 0; b < 3; b++) {
      EXPECT_EQ(genwrap_ids[r][b], 9126 + 5 * (3 * r + b));
      EXPECT_EQ(genwrap_text[r][b], itext::boredom + Ref(27 + 5 * (3 * r + b)));
    }
}

// The script's step speech: the level's own, the demonstration's while a
// tape plays; masters and first-time pilots hear none. A step that asks for
// a tape passes without one; one that interrupts stops the speech first.
TEST_F(Speech, TheStepSpeechByLevel) {
  struct Case {
    int level;
    bool tape;
    int flags;
    uint16_t speech;
    Ref text;
    int spoken_step;
  } cases[] = {
      {0, false, 0, uint16_t(nov_seg_base_ids[kLesson] + 2), nov_seg_text[kLesson] + 2, 0},
      {1, false, 0, uint16_t(stu_seg_base_ids[kLesson] + 2), stu_seg_text[kLesson] + 2, 0},
      {2, false, 0, 0, 0, 0},
      {-1, false, 0, 0, 0, 0},
      {2, true, 1, uint16_t(dem_base_ids[kLesson] + 2), demo_seg_text[kLesson] + 2, 0},
      {1, false, 1, 0, 0, -1},
      {0, false, 4, uint16_t(nov_seg_base_ids[kLesson] + 2), nov_seg_text[kLesson] + 2, 0},
  };
  for (const Case& c : cases) {
    service_log() = ServiceLog();
    service_log().tape = c.tape;
    LessonTables t = script(kLesson, {OP_SPEECH, OP_HOLD});
    t.integer[kLesson][0] = c.flags << 16 | 2;
    Instructor& i = make(t);
    i.set_lesson(kLesson);
    i.experience = static_cast<signed char>(c.level);
    feed(frame({}));
    EXPECT_EQ(i.lesson->teach(), 1);
    EXPECT_EQ(i.lesson->step, 1);
    EXPECT_EQ(i.lesson->last_spoken_step, c.spoken_step);
    EXPECT_EQ(service_log().speeches, c.speech ? std::vector<uint16_t>{c.speech} : std::vector<uint16_t>{})
        << c.level << " " << c.flags;
    EXPECT_EQ(service_log().notes, c.text ? std::vector<Ref>{c.text} : std::vector<Ref>{});
    EXPECT_EQ(service_log().speech_stops, c.flags & 4 ? 1 : 0);
    i.experience = -2;
  }
}

// The lesson panel's levels, from the first experience entry.
TEST_F(Speech, TheLevelsOfEveryLesson) {
  int level[LESSONS];
  read_instructor_experience(level);
  EXPECT_EQ(std::count(level, level + LESSONS, -1), LESSONS);
  pilot_log({{0, 50}, {4, 70}, {5, 85}, {34, 99}});
  read_instructor_experience(level);
  EXPECT_EQ(level[0], 0);
  EXPECT_EQ(level[1], -1);
  EXPECT_EQ(level[4], 1);
  EXPECT_EQ(level[5], 2);
  EXPECT_EQ(level[34], 2);
}

}  // namespace
