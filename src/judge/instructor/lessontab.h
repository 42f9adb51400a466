// What the lesson scripts may call on, per lesson: the worst-segment
// groups the scoring can name, and the step speech (opcode 47) each level
// hears, with its texts. The lesson compiler of the sample pile checks the
// scripts against these, and the instructor plays from them.
#pragma once

#include <cstdint>

#include "res.h"

constexpr int LESSONS = 35;
constexpr int LESSON_STEPS = 64;

// Reference (item of string resource 600) of the first worst-segment text
// of lessons 0..33; the text of group g is that item + g. Lesson 34 has
// none.
extern const int badseg_base[LESSONS - 1];
// Worst-segment groups lesson l may name: the items up to the next lesson's
// first (lesson 33 has the last item, 190, alone); none in lessons 0 and 2,
// whose worst segment is never named, and none in 34.
int lesson_segment_groups(int l);

// Step speech by level: the first speech id and its text reference of the
// novice, the student and the demonstration tape (masters hear none); 0
// where a lesson has none. Speech n of a step is the base + n.
extern const uint16_t nov_seg_base_ids[LESSONS];
extern const uint16_t stu_seg_base_ids[LESSONS];
extern const uint16_t dem_base_ids[LESSONS];
extern const Ref nov_seg_text[LESSONS];
extern const Ref stu_seg_text[LESSONS];
extern const Ref demo_seg_text[LESSONS];
enum { SEG_NOVICE = 0, SEG_STUDENT = 1, SEG_DEMO = 2 };
// How many step speeches each of those holds, by lesson and column.
extern const int8_t seg_speech_count[LESSONS][3];
