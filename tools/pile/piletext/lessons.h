// Lesson scripts from text: one file per lesson, named by its number and a
// word ("04-loop.txt"), holding
//   title: the lesson's title (string 554, item = the lesson)
//   altitude: the minimum altitude, whole metres above the reference height
// and one line per step, in order from step 0:
//   opcode  I  F  byte  weight  group
// the opcode by name or number, I an integer (decimal or 0x hex), F and the
// weight decimals (stored 16.16), byte -128..127 and the worst-segment group
// (-1 none). '#' starts a comment. The compiler refuses a script that the
// interpreter or the scoring could not run, naming the lesson and the step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LessonStep {
  int opcode = 0;
  int32_t integer = 0;
  int32_t fixed = 0;  // 16.16
  int byte = 0;
  int32_t weight = 0;  // 16.16
  int group = -1;
};

struct LessonScript {
  int lesson = -1;
  std::string title;
  int min_altitude = 0;
  bool has_title = false, has_altitude = false;
  std::vector<LessonStep> steps;
};

// The opcode called name, or -1.
int lesson_opcode(const std::string& name);
// The text of one script; false with a message naming the line.
bool lesson_parse(const std::string& text, int lesson, LessonScript* out, std::string* error);
// The script's invariants; false with a message naming the lesson (and the
// step).
bool lesson_check(const LessonScript& s, std::string* error);
// The lesson number a file name begins with (two digits, then '-' or '.').
bool lesson_number_of(const std::string& file_name, int* lesson);
// Every "*.txt" of the folder: the 35 lessons, each once, parsed and
// checked, in order of lesson.
bool lesson_read_folder(const std::string& folder, std::vector<LessonScript>* out, std::string* error);

// The values of one resource of "lessres.res" (650..655, 657, 658) for
// the lessons given by number; steps past a lesson's last are 0.
std::vector<int32_t> lesson_table(const std::vector<LessonScript>& lessons, int id);
// The ids written, in order.
extern const int lesson_table_ids[8];
// Makes and writes the tables into the resource file f, open for writing;
// false when one cannot be made or written.
bool lesson_write(int f, const std::vector<LessonScript>& lessons);
