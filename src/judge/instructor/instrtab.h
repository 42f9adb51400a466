// What the instructor says by lesson and level, and what it scores by: the
// speech and text numbers of the talking states (a speech id with the
// reference of its text; variant r of either is the base + r), the general
// wrap-ups, the score thresholds of the levels, the prerequisites, the
// certificate groups, the groups of lesson remarks, and the texts that are
// formats with the arguments their readers give them (the sample pile's
// text compiler checks those).
#pragma once

#include <cstdint>

#include "lessontab.h"
#include "res.h"

// The lesson's own text resource (0 none).
extern const Id lesson_texts[LESSONS];
extern const uint16_t intro_ids[LESSONS];
extern const Ref intro_text[LESSONS];
extern const uint16_t demo_ids[LESSONS];  // the demonstration offer
extern const Ref demo_text[LESSONS];
extern const uint16_t easier_base_ids[LESSONS];
extern const Ref easier_text[LESSONS];
extern const uint16_t nov_tips_base_ids[LESSONS], stu_tips_base_ids[LESSONS], mas_tips_base_ids[LESSONS];
extern const Ref nov_tips_text[LESSONS], stu_tips_text[LESSONS], mas_tips_text[LESSONS];
// Tips by lesson and level 0..2.
extern const int8_t num_tips[LESSONS][3];
extern const uint16_t wrap_ids[LESSONS];  // nine: 3 x level + the score band
extern const Ref wrap_text[LESSONS];
extern const uint16_t finish_dem_ids[LESSONS];  // the demonstration's wrap-up
extern const Ref finish_text[LESSONS];
extern const int8_t finish_demo_nums[LESSONS];
// Promotion to master, then to student; the speech is 8976 + 2 x lesson.
extern const Ref promo_text[LESSONS];
constexpr uint16_t PROMOTION_SPEECH = 8976;

// By level row 0..2 and the wrap-up's score band; five variants each.
extern const uint16_t genwrap_ids[3][3];
extern const Ref genwrap_text[3][3];
// The first and second score thresholds of levels -1..2 (index level + 1).
extern const int m_scores[4], h_scores[4];

// Lessons to fly first (-1 none).
extern const int8_t prereqs[LESSONS][3];
// Certificate group of each lesson (-1: lessons 32 and 34 belong to none)
// and the lessons a group has.
constexpr int AWARD_GROUPS = 7;
extern const int8_t gnums[LESSONS];
extern const int nummans[AWARD_GROUPS];
// Lesson remarks of string 557 in groups: group k runs from entry k up to
// entry k + 1. 0 no level change, 1 a new novice, 2 a new student, 3 a new
// master, 4 no attempt scored, 5 the attempt-count sentence.
extern const Ref logstring_bases[7];
// The worst segment's text wrapped narrower by these, by video mode.
extern const int icomm_indent[4];
extern const signed char d_indent[8];

// Whether the talking states say anything in the lesson: it has an
// introduction, or it is lesson 3 or 34.
bool lesson_speaks(int lesson);
// The tips a level hears, no more than the ids up to the next base (in
// lessons 16 to 18 the counts run past them).
int tip_variants(int lesson, int level);

// Fixed speech, each with its text where it has one.
namespace speech {
constexpr uint16_t suggest_demo = 9042, end_offer = 9043, abort = 9046, crash = 9047;
constexpr uint16_t special_date = 9111;  // + remark 0..2
constexpr uint16_t level_reminder = 9114, climb_reminder = 9118, dive_reminder = 9122;  // three each
}  // namespace speech
namespace itext {
constexpr Id fixed = 605;
constexpr Ref suggest_demo = 0x25d0000, end_offer = 0x25d0001, score = 0x25d0002;
constexpr Ref boredom = 0x25d0007;  // eleven
constexpr Ref special_date = 0x25d0013;
constexpr Ref dive_reminder = 0x25d0016, level_reminder = 0x25d001a, climb_reminder = 0x25d001e;
constexpr Id level_game = 604;
constexpr Ref perfect_heading = 0x25c0001, perfect_altitude = 0x25c0002;
constexpr Ref seconds_left = 0x25c0000, good_reading = 0x25c000e, finished = 0x25c000f;
constexpr Ref heading_left = 0x25c0004, heading_right = 0x25c0005;
constexpr Ref altitude_low = 0x25c0006, altitude_high = 0x25c0007;
constexpr Ref airspeed_low = 0x25c0008, airspeed_high = 0x25c0009;
constexpr Ref targets = 0x25c000a;  // three lines, joined by line breaks
constexpr Ref altitude_over = 0x25c0010, altitude_under = 0x25c0011;
constexpr Ref angle_over = 0x25c0012, angle_under = 0x25c0013;
constexpr Id remarks = 557;
constexpr Ref attempts = 0x22d0000, attempt = 0x22d0001;
constexpr Ref demo_remark = 0x22d001f, award = 0x22d0020, certificate = 0x22d0021;
constexpr Id worst = 600;
constexpr Ref worst_angle = 0x2580000, worst_altitude = 0x2580001;
}  // namespace itext

// A format among the texts: items first..last of a string resource each
// take the arguments kinds names (qz_format_kinds); joined, the items
// together form one format, joined by line breaks.
struct InstructorFormat {
  Id id;
  int first, last;
  const char* kinds;
  bool joined = false;
};
extern const InstructorFormat instructor_formats[];
extern const int instructor_format_count;
