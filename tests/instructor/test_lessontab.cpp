// The per-lesson tables the scripts are checked against: the step speech
// of each level lies between the next column's first id, item for item
// with its texts, and the worst-segment groups follow the segment texts.
#include <gtest/gtest.h>

#include "lessontab.h"

namespace {

TEST(LessonTables, EachStepSpeechRunsUpToTheNextWithItsTexts) {
  const uint16_t* ids[3] = {nov_seg_base_ids, stu_seg_base_ids, dem_base_ids};
  const Ref* texts[3] = {nov_seg_text, stu_seg_text, demo_seg_text};
  // The lessons with a whole chain, in the order their ids run.
  int previous = -1;
  for (int l = 0; l < LESSONS; l++) {
    if (nov_seg_base_ids[l] == 0) continue;
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(REFID(texts[c][l]), REFID(nov_seg_text[l])) << l;  // one text resource per lesson
      if (c < 2) {
        EXPECT_EQ(ids[c][l] + seg_speech_count[l][c], ids[c + 1][l]) << l << " " << c;
        EXPECT_EQ(REFINDEX(texts[c][l]) + unsigned(seg_speech_count[l][c]), REFINDEX(texts[c + 1][l])) << l;
      }
    }
    if (previous >= 0) {
      EXPECT_EQ(dem_base_ids[previous] + seg_speech_count[previous][2], nov_seg_base_ids[l]) << l;
    }
    previous = l;
  }
  // The last runs up to the first lesson wrap-up; lessons 3 and 34 speak
  // only over their tapes, up to the next lesson's demonstration offer and
  // the first demonstration wrap-up.
  EXPECT_EQ(dem_base_ids[previous] + seg_speech_count[previous][2], 8663);
  EXPECT_EQ(dem_base_ids[3] + seg_speech_count[3][2], 7753);
  EXPECT_EQ(dem_base_ids[34] + seg_speech_count[34][2], 7806);
  for (int l : {2, 32}) EXPECT_EQ(seg_speech_count[l][0] + seg_speech_count[l][1] + seg_speech_count[l][2], 0);
  for (int l : {3, 34}) EXPECT_EQ(seg_speech_count[l][0] + seg_speech_count[l][1], 0);
}

TEST(LessonTables, WorstSegmentGroups) {
  struct Case {
    int lesson, groups;
  } cases[] = {{0, 0}, {1, 6}, {2, 0}, {3, 1}, {4, 6}, {18, 12}, {20, 12}, {32, 1}, {33, 1}, {34, 0}, {35, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(lesson_segment_groups(c.lesson), c.groups) << c.lesson;
  // Lesson 33's one group is the last segment text, item 190.
  EXPECT_EQ(badseg_base[33], 190);
}

}  // namespace
