/*
 * Turns lesson scripts, one text file per lesson, into the number tables of a resource file, and
 * refuses scripts that break the step rules. lesson_read_folder is the way in: it takes the lesson
 * number from the file name, parses the text, checks the result, and hands over the set only when
 * no lesson is missing or given twice. lesson_write then builds each table with lesson_table and
 * writes it. lesson_table reports no errors, so scripts should have passed lesson_check before
 * they get there. A failure travels up as false, with a message that gains the file path on its
 * way.
 */
#include "lessons.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "lesson.h"
#include "lessontab.h"
#include "piletext.h"
#include "qzbytes.h"
#include "res.h"

namespace {

// The names of the opcodes, by number.
const char* const kNames[OP_COUNT] = {
    "next",          "back",          "new_path",       "next_too",       "climb",        "level_game",
    "level_game_end", "roll_level",   "loop_level",     "loop_start",     "loop",         "roll_start",
    "roll_continue", "roll",          "knife_edge",     "inverted",       "up_line",      "down_line",
    "up_line_2",     "down_line_2",   "tail_slide_flip", "hammerhead",    "tail_slide",   "plummet",
    "cuban_line",    "cuban_roll_start", "cuban_roll",  "turn_bank",      "turn_start",   "turn",
    "snap_start",    "snap",          "spin_stall",     "hold",           "spin_start",   "spin",
    "spin_recover",  "vroll_start",   "vroll",          "rolling_turn_start", "rolling_turn", "dive",
    "loop_end",      "loop_end_2",    "loop_end_3",     "heading_end",    "wait",         "speech",
    "feedback",      "hold_2",        "hold_3",         "not_done",       "demo",         "end_flight",
};

// Opcodes that follow a figure in eighths, one step per eighth.
bool by_eighths(int op) {
  switch (op) {
    // These are positions in kNames: loop, roll, cuban_roll, turn, snap, spin, vroll and
    // rolling_turn. Moving a name in that list means changing its number here too, or lesson_check
    // applies the eighths rule to the wrong steps.
    case 10: case 13: case 26: case 29: case 31: case 35: case 38: case 40: return true;
    default: return false;
  }
}

// Opcodes that always hand on to another step in the frame they run.
bool passes_at_once(int op) {
  // lesson_check walks an attempt's first frame by this list. An opcode that hands on at once but
  // is absent here would end that walk early, and a script that never holds would pass.
  switch (op) {
    case OP_NEXT: case OP_BACK: case OP_NEW_PATH: case OP_NEXT_TOO: case OP_SPEECH: case OP_FEEDBACK: case OP_DEMO:
      return true;
    default:
      return false;
  }
}

bool scoring(int op) { return op == OP_LEVEL_GAME_FINISHED || (op >= OP_LOOP_FINISHED && op <= OP_ANGLE_ONLY_FINISHED); }

// Returns false so that a caller can report and leave in one statement. error may be null, and the
// message is then dropped.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

std::string where(const LessonScript& s) { return "lesson " + std::to_string(s.lesson); }
std::string where(const LessonScript& s, size_t step) { return where(s) + " step " + std::to_string(step); }

bool read_int(const std::string& t, long long* v) {
  // strtoll would turn an empty string into 0 with end on the terminator, which looks like success
  // below, so it is refused first.
  if (t.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would be
  // taken for a failure.
  errno = 0;
  char* end = nullptr;
  *v = std::strtoll(t.c_str(), &end, 0);
  // The whole word must be used up: "12x" stops at the x and is refused.
  return errno == 0 && *end == 0;
}

bool read_fix(const std::string& t, int32_t* v) {
  if (t.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // The limit keeps the scaled value inside 32 bits: 32767 * 65536 is 2147418112, just under the
  // largest int32_t. Infinity and NaN, which strtod accepts as words, are refused too. Within the
  // limit, 1.5 becomes 98304.
  if (*end != 0 || !std::isfinite(d) || std::fabs(d) >= 32767.0) return false;
  *v = int32_t(std::lround(d * 65536.0));
  return true;
}

// Takes 64 bits because lesson_check passes it a sum of weights, which can be larger than one
// 16.16 value holds.
std::string fix_text(int64_t raw) {
  std::ostringstream o;
  o << double(raw) / 65536.0;
  return o.str();
}

}  // namespace

// An id added here also needs its case in lesson_table, which otherwise returns nothing but zeros
// for it.
const int lesson_table_ids[8] = {650, 651, 652, 653, 654, 655, 657, 658};

int lesson_opcode(const std::string& name) {
  for (int i = 0; i < OP_COUNT; i++)
    if (name == kNames[i]) return i;
  return -1;
}

// Checks only the form of the lines and that numbers fit their fields; what the values mean
// together is left to lesson_check. Title and altitude lines may stand anywhere, and a later one
// replaces an earlier one. On failure out keeps what was read so far.
bool lesson_parse(const std::string& text, int lesson, LessonScript* out, std::string* error) {
  *out = LessonScript();
  out->lesson = lesson;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    const std::string at = "line " + std::to_string(number) + ": ";
    // The comment goes first, so that blanks left in front of it are trimmed with the line's end.
    // A title therefore cannot contain '#'.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line.rfind("title:", 0) == 0) {
      std::string t = line.substr(6);
      // When only spaces follow the colon, the search gives npos and the erase empties the string,
      // which the check for an empty title then catches.
      t.erase(0, t.find_first_not_of(' '));
      // Read as unsigned, bytes from 0x80 up compare as 128..255; as a signed char they would be
      // negative.
      for (unsigned char c : t)
        if (c < 0x20 || c >= 0x80) return fail(error, at + "only printable ASCII in a title");
      if (t.empty()) return fail(error, at + "an empty title");
      out->title = t;
      out->has_title = true;
      continue;
    }
    if (line.rfind("altitude:", 0) == 0) {
      long long v = 0;
      std::string t = line.substr(9);
      t.erase(0, t.find_first_not_of(' '));
      if (!read_int(t, &v) || v < 0 || v > 100000) return fail(error, at + "want \"altitude: metres\"");
      out->min_altitude = int(v);
      out->has_altitude = true;
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    // A line that is neither title nor altitude must be a step, so a misspelled heading ends up
    // here as well.
    if (w.size() != 6) return fail(error, at + "want \"opcode I F byte weight group\"");
    LessonStep step;
    long long v = 0;
    // The name is tried first, then a number. A number outside the opcode range still gets
    // through, for lesson_check to refuse with the step named.
    step.opcode = lesson_opcode(w[0]);
    if (step.opcode < 0) {
      if (!read_int(w[0], &v) || v < INT32_MIN || v > INT32_MAX) return fail(error, at + "no opcode \"" + w[0] + "\"");
      step.opcode = int(v);
    }
    if (!read_int(w[1], &v) || v < INT32_MIN || v > INT32_MAX) return fail(error, at + "I is no integer");
    step.integer = int32_t(v);
    if (!read_fix(w[2], &step.fixed)) return fail(error, at + "F is no number below 32767");
    if (!read_int(w[3], &v) || v < INT32_MIN || v > INT32_MAX) return fail(error, at + "the byte is no integer");
    step.byte = int(v);
    if (!read_fix(w[4], &step.weight)) return fail(error, at + "the weight is no number below 32767");
    if (!read_int(w[5], &v) || v < INT32_MIN || v > INT32_MAX) return fail(error, at + "the group is no integer");
    step.group = int(v);
    out->steps.push_back(step);
  }
  if (!out->has_title) return fail(error, "no \"title:\" line");
  if (!out->has_altitude) return fail(error, "no \"altitude:\" line");
  return true;
}

// Rules of one script that the parser cannot see line by line. The order matters: the lesson
// number is tested before it indexes seg_speech_count, and an empty script is refused before
// size() - 1 could wrap round to a huge index.
bool lesson_check(const LessonScript& s, std::string* error) {
  if (s.lesson < 0 || s.lesson >= LESSONS) return fail(error, where(s) + ": no such lesson");
  if (s.steps.empty()) return fail(error, where(s) + ": no steps");
  const size_t last = s.steps.size() - 1;
  if (last >= size_t(LESSON_STEPS))
    return fail(error, where(s) + ": last step " + std::to_string(last) + " above " + std::to_string(LESSON_STEPS - 1));
  const int groups = lesson_segment_groups(s.lesson);
  const int8_t* speech = seg_speech_count[s.lesson];
  int64_t weights = 0;
  for (size_t i = 0; i <= last; i++) {
    const LessonStep& st = s.steps[i];
    if (st.opcode < 0 || st.opcode >= OP_COUNT)
      return fail(error, where(s, i) + ": opcode " + std::to_string(st.opcode) + " outside 0.." +
                             std::to_string(OP_COUNT - 1));
    if (st.byte < -128 || st.byte > 127)
      return fail(error, where(s, i) + ": byte " + std::to_string(st.byte) + " outside -128..127");
    if (st.group < -1 || st.group >= groups)
      return fail(error, where(s, i) + ": segment group " + std::to_string(st.group) + " not below the lesson's " +
                             std::to_string(groups));
    // The last step's weight is left out of the sum. With weights 1, 0.5 and 3 the total is 1.5. A
    // script of one step therefore sums to 0 and is refused below.
    if (i < last) weights += st.weight;
    if (by_eighths(st.opcode)) {
      if (st.integer < 0 || st.integer > 7)
        return fail(error, where(s, i) + ": eighth " + std::to_string(st.integer) + " outside 0..7");
      // Neighbouring steps of the same opcode must count on, wrapping after 7: 7 then 0 passes, 3
      // then 5 does not. After a different opcode the count may start at any eighth.
      if (i > 0 && s.steps[i - 1].opcode == st.opcode && st.integer != (s.steps[i - 1].integer + 1) % 8)
        return fail(error, where(s, i) + ": eighth " + std::to_string(st.integer) + " after " +
                               std::to_string(s.steps[i - 1].integer) + ", not the next");
    }
    if (st.opcode == OP_SPEECH) {
      // The columns that can play it: the demonstration's alone when the
      // step asks for a tape, else every level's that has step speech.
      const int n = st.integer & 0xFF;
      // Finds the smallest count among the columns that have speech, since the same step must work
      // in each of them. If novice had 5, student 3 and the demonstration 4, an ordinary step
      // could use 0..2, and one with bit 16 set 0..3.
      int count = -1;
      for (int c = (st.integer >> 16 & 1) ? SEG_DEMO : SEG_NOVICE; c <= SEG_DEMO; c++)
        if (speech[c] > 0 && (count < 0 || speech[c] < count)) count = speech[c];
      if (count < 0) return fail(error, where(s, i) + ": speech in a lesson without step speech");
      if (n >= count)
        return fail(error, where(s, i) + ": speech " + std::to_string(n) + " not below the level's " +
                               std::to_string(count));
    }
  }
  if (weights <= 0)
    return fail(error, where(s) + ": the weights of steps 0.." + std::to_string(last > 0 ? last - 1 : 0) + " sum to " +
                           fix_text(weights) + ", not above 0");
  if (!scoring(s.steps[last].opcode))
    return fail(error, where(s) + ": the last step, " + std::to_string(last) + ", is no scoring step (42..45, or 6)");
  // The first frame of an attempt runs from step 0 through every step that
  // hands on at once; it must come to one that can hold.
  std::set<int> seen;
  // Where the walk goes depends on the opcodes alone, so coming to a step twice means it would go
  // round for ever. A next at step 0 followed by a back at step 1 visits 0, 1 and 0 again, and is
  // refused. A back at step 0 leads to -1 and counts as running off.
  for (int i = 0;;) {
    if (i < 0 || i > int(last))
      return fail(error, where(s) + ": an attempt runs off its steps in its first frame, at step " + std::to_string(i));
    if (!seen.insert(i).second)
      return fail(error, where(s) + ": an attempt never holds in its first frame, passing step " + std::to_string(i) +
                             " again");
    const int op = s.steps[size_t(i)].opcode;
    if (!passes_at_once(op)) break;
    i += op == OP_BACK ? -1 : 1;
  }
  return true;
}

// Looks at the last part of the path only: "04-loop.txt" gives 4. Numbers up to 99 are accepted,
// so callers test against LESSONS themselves. lesson is left alone on failure.
bool lesson_number_of(const std::string& file_name, int* lesson) {
  const std::string base = std::filesystem::path(file_name).filename().string();
  if (base.size() < 3 || !isdigit(uint8_t(base[0])) || !isdigit(uint8_t(base[1])) || (base[2] != '-' && base[2] != '.'))
    return false;
  *lesson = (base[0] - '0') * 10 + (base[1] - '0');
  return true;
}

bool lesson_read_folder(const std::string& folder, std::vector<LessonScript>* out, std::string* error) {
  out->clear();
  std::vector<PiletextFile> files;
  if (!piletext_folder_files(folder, &files, error)) return false;
  // A default script has lesson -1, which marks its place as still free. lesson_parse sets the
  // number, and the tests for a second and for a missing script both rely on that.
  std::vector<LessonScript> found(LESSONS);
  for (const PiletextFile& f : files) {
    int l = 0;
    if (!lesson_number_of(f.path, &l) || l >= LESSONS)
      return fail(error, f.path + ": the name does not begin with a lesson number 00..34");
    if (found[size_t(l)].lesson >= 0) return fail(error, f.path + ": a second script for lesson " + std::to_string(l));
    std::string why;
    if (!lesson_parse(f.text, l, &found[size_t(l)], &why) || !lesson_check(found[size_t(l)], &why))
      return fail(error, f.path + ": " + why);
  }
  for (int l = 0; l < LESSONS; l++)
    if (found[size_t(l)].lesson < 0) return fail(error, folder + ": no script for lesson " + std::to_string(l));
  *out = std::move(found);
  return true;
}

// Tables 654 and 655 hold one value per lesson, the others LESSON_STEPS values per lesson, with
// step i of lesson l at l * LESSON_STEPS + i. Lessons that are not given keep the fill value.
std::vector<int32_t> lesson_table(const std::vector<LessonScript>& lessons, int id) {
  const bool per_lesson = id == 654 || id == 655;
  // Steps no lesson uses name no segment.
  std::vector<int32_t> v(per_lesson ? LESSONS : LESSONS * LESSON_STEPS, id == 658 ? -1 : 0);
  for (const LessonScript& s : lessons) {
    if (s.lesson < 0 || s.lesson >= LESSONS) continue;
    if (id == 654) v[size_t(s.lesson)] = s.min_altitude;
    // This is the index of the last step, not the number of steps: a script of 12 steps stores 11.
    if (id == 655) v[size_t(s.lesson)] = int32_t(s.steps.size()) - 1;
    if (per_lesson) continue;
    // The second bound keeps a script that is too long from spilling into the next lesson's row.
    for (size_t i = 0; i < s.steps.size() && i < size_t(LESSON_STEPS); i++) {
      const LessonStep& st = s.steps[i];
      int32_t& out = v[size_t(s.lesson) * LESSON_STEPS + i];
      switch (id) {
        case 650: out = st.opcode; break;
        case 651: out = st.integer; break;
        case 652: out = st.fixed; break;
        case 653: out = st.byte; break;
        case 657: out = st.weight; break;
        case 658: out = st.group; break;
        default: break;
      }
    }
  }
  return v;
}

// Stops at the first failure, so tables earlier in the list may already be in the file by then.
bool lesson_write(int f, const std::vector<LessonScript>& lessons) {
  for (int id : lesson_table_ids) {
    const std::vector<int32_t> v = lesson_table(lessons, id);
    uint8_t* data = static_cast<uint8_t*>(ResMalloc(4 * v.size()));
    if (!data) return false;
    // Values are stored little-endian whatever the machine; a group of -1 becomes four bytes of
    // 0xFF.
    for (size_t i = 0; i < v.size(); i++) PutLE32(data + 4 * i, uint32_t(v[i]));
    if (!ResMake(Id(id), data, uint32_t(4 * v.size()), 0, f, 0)) {
      // The buffer is freed here only when ResMake fails; after a success this function leaves it
      // alone.
      ResFree(data);
      return false;
    }
    if (ResWrite(Id(id)) < 0) return false;
  }
  return true;
}
