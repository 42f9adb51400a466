// Each lesson's figure flown cleanly by the path builder: the flight a
// lesson's demonstration shows, and the flight the tests hold its script
// to. Every flight begins level on the start's heading, holds that while
// the script climbs and settles, flies the figure, and ends level for as
// long as the script's closing steps watch it.
#pragma once

#include "pathbuild.h"

namespace pathbuild {

constexpr int kLessons = 35;

// A fault planted in a figure.
enum class LessonFault {
  none,
  exit_heading,  // the figure ends 25 degrees off its heading
  figure,        // a fault inside the figure (lesson_fault_group names where)
};

// Where lesson l's flight begins: level on heading 0 at the figure's entry
// speed, `above` metres over the ground at the origin.
Start lesson_start(int lesson, double above);
// Lesson l's flight from start (which lesson_start gave, moved and turned
// at will).
Flight lesson_path(int lesson, const Start& start, LessonFault fault = LessonFault::none);
// The worst-segment group that the figure fault of lesson l shows, -1
// where the lesson has none of its own (its figure fault is then the exit
// heading's).
int lesson_fault_group(int lesson);

}  // namespace pathbuild
