/*
 * Expands the lessons' text sheets into the string resources and the numbered speech lines of the
 * instructor. lesson_texts_make parses each sheet into keys with lists of texts, fills in the
 * shared templates, and has expand_lesson run an Expander for each lesson that speaks. The
 * Expander replaces {names}, places each text at its item and speech id, and remembers which keys
 * were read, so that leftovers can be refused. The ids and counts come from the instructor's
 * tables, and the lesson scripts decide which step speeches must exist. lesson_speech_lines
 * afterwards picks the lines to be spoken.
 */
#include "lessontexts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "instrtab.h"
#include "lessontab.h"

namespace {

using Keys = std::map<std::string, std::vector<std::string>>;

// Must stay equal to the place of "speech" in the opcode names of lessons.cpp, or script_speech
// finds no lines or the wrong ones.
constexpr int kSpeech = 47;  // the script's step speech
constexpr int kOnTapeOnly = 1;  // flag bit 0 of the step

// Unlike its namesake in lessons.cpp, this one writes without a test, so error must not be null
// anywhere in this file.
bool fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// "key: text" lines; false with a message naming the line.
bool parse_keys(const std::string& text, Keys* out, std::string* error) {
  // A repeated key adds to its list in file order, so a second "point:" line becomes {point2}. '#'
  // starts a comment only in the first column; further on it is part of the text.
  out->clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    // Only the first colon separates, so the text itself may contain more.
    const size_t colon = line.find(':');
    std::string key = colon == std::string::npos ? "" : line.substr(0, colon);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A line without a colon has an empty key and fails here too, which keeps npos out of the
    // arithmetic on colon below.
    const bool named = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
    });
    if (!named) return fail(error, "line " + std::to_string(number) + ": want \"key: text\"");
    size_t i = colon + 1;
    // One space after the colon belongs to the form; further ones stay in the text.
    if (i < line.size() && line[i] == ' ') i++;
    std::string said, why;
    if (!piletext_unescape(line.substr(i), &said, &why)) return fail(error, "line " + std::to_string(number) + ": " + why);
    if (said.empty()) return fail(error, "line " + std::to_string(number) + ": " + key + " says nothing");
    (*out)[key].push_back(said);
  }
  return true;
}

// The titles of the lessons to fly first, "A", "A and B", "A, B and C".
std::string prereq_titles(int l, const std::vector<LessonScript>& lessons) {
  std::vector<std::string> titles;
  for (int k = 0; k < 3; k++) {
    const int p = prereqs[l][k];
    if (p < 0 || p >= int(lessons.size())) continue;
    // Two entries with the same title are named once, so the sentence does not repeat itself.
    if (std::find(titles.begin(), titles.end(), lessons[size_t(p)].title) == titles.end())
      titles.push_back(lessons[size_t(p)].title);
  }
  std::string s;
  for (size_t i = 0; i < titles.size(); i++)
    s += (i == 0 ? "" : i + 1 == titles.size() ? " and " : ", ") + titles[i];
  return s;
}

bool has_prereq(int l) { return prereqs[l][0] >= 0 || prereqs[l][1] >= 0 || prereqs[l][2] >= 0; }

// One lesson's expansion into its resource and its speech.
class Expander {
 public:
  // Only a reference to keys is kept, so they must outlive the Expander. A key the sheet lacks
  // gives an empty variable, which is no error until a text names it.
  Expander(int lesson, const Keys& keys, const std::vector<LessonScript>& lessons, std::string* error)
      : l_(lesson), keys_(keys), error_(error) {
    const auto one = [&](const char* key, size_t i) {
      const auto k = keys_.find(key);
      return k != keys_.end() && i < k->second.size() ? k->second[i] : std::string();
    };
    vars_["figure"] = one("figure", 0);
    vars_["Figure"] = vars_["figure"];
    if (!vars_["Figure"].empty()) vars_["Figure"][0] = char(toupper(static_cast<unsigned char>(vars_["Figure"][0])));
    vars_["title"] = lessons[size_t(l_)].title;
    vars_["point"] = one("point", 0);
    vars_["point2"] = one("point", 1);
    vars_["point3"] = one("point", 2);
    vars_["fault"] = one("fault", 0);
    vars_["fault2"] = one("fault", 1);
    vars_["prereq"] = prereq_titles(l_, lessons);
    vars_["speed"] = one("speed", 0);
    vars_["altitude"] = std::to_string(lessons[size_t(l_)].min_altitude);
  }

  std::map<int, std::string> items;  // of the lesson's resource
  std::map<int, std::string> kinds;  // what each item is, for the messages
  std::vector<LessonSpeech> speech;
  std::set<std::string> used;        // keys read

  // Texts first..first + n - 1 of a key, written from item ref on and said
  // from speech id on (id 0: not said; write false: said only). The key
  // must give exactly want texts, or at least first + n with want -1.
  bool put(const std::string& key, Ref ref, uint16_t id, int n, int want, int first = 0, bool write = true) {
    // Marked before the counts are tested, so a key counts as read wherever the instructor has a
    // place for it.
    used.insert(key);
    const auto k = keys_.find(key);
    const int given = k == keys_.end() ? 0 : int(k->second.size());
    // With want at 0 or more only the total is compared, so the caller must keep first + n within
    // want. "easier" wants 2 texts and is put twice, one text each time, with first 0 and then 1.
    if (want >= 0 ? given != want : given < first + n)
      return bad(key + ": " + std::to_string(want >= 0 ? want : first + n) + " wanted, " + std::to_string(given) +
                 " given");
    for (int r = 0; r < n; r++) {
      std::string text;
      if (!expand(k->second[size_t(first + r)], key, &text)) return false;
      if (write) {
        // The low 16 bits of a reference are the item number and the bits above them the resource
        // id, so texts of one call fill neighbouring items.
        const int item = int(ref & 0xFFFF) + r;
        // Two keys that land on the same item would silently replace one another; kinds remembers
        // the first owner, so that the message can name both.
        if (!kinds.emplace(item, key).second)
          return bad("item " + std::to_string(item) + " is both " + kinds[item] + " and " + key);
        items[item] = text;
      }
      if (id) speech.push_back({l_, id + r, text});
    }
    return true;
  }

  bool bad(const std::string& what) {
    *error_ = "lesson " + std::to_string(l_) + ": " + what;
    return false;
  }

 private:
  // One pass from left to right: with the figure "inside loop", "{Figure} again" becomes "Inside
  // loop again". Inserted values are not searched for further names. A brace that is not closed
  // gives an empty name, which is no variable, and so is refused.
  bool expand(const std::string& in, const std::string& key, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); i++) {
      if (in[i] != '{') {
        *out += in[i];
        continue;
      }
      const size_t end = in.find('}', i);
      const std::string name = end == std::string::npos ? "" : in.substr(i + 1, end - i - 1);
      const auto v = vars_.find(name);
      if (v == vars_.end()) return bad(key + ": \"" + in + "\" names no such {" + name + "}");
      if (v->second.empty()) return bad(key + ": \"" + in + "\" names {" + name + "}, which the sheet does not give");
      *out += v->second;
      i = end;
    }
    return true;
  }

  int l_;
  const Keys& keys_;
  std::string* error_;
  std::map<std::string, std::string> vars_;
};

// The step speech n the script plays at each column (novice, student,
// demonstration).
std::set<int> script_speech(const LessonScript& s, int column) {
  // The demonstration column takes every speech step, the others only those without bit 16. A step
  // with I 0x10002 thus means speech 2, in the demonstration alone.
  std::set<int> n;
  for (const LessonStep& st : s.steps)
    if (st.opcode == kSpeech && (column == SEG_DEMO || !(st.integer >> 16 & kOnTapeOnly))) n.insert(st.integer & 0xFF);
  return n;
}

bool expand_lesson(int l, const Keys& keys, const std::vector<LessonScript>& lessons, LessonTexts* out,
                   std::string* error) {
  Expander e(l, keys, lessons, error);
  // A zero here means the lesson has none of the talking states, and only its step speech is
  // expanded.
  if (intro_ids[l]) {
    const bool ok =
        e.put("demo offer", demo_text[l], demo_ids[l], 1, 1) &&
        e.put("demo done", finish_text[l], finish_dem_ids[l], std::max<int>(1, finish_demo_nums[l]), -1) &&
        e.put("intro", intro_text[l], intro_ids[l], 4, 4) &&
        e.put("novice tip", nov_tips_text[l], nov_tips_base_ids[l], tip_variants(l, 0), tip_variants(l, 0)) &&
        e.put("student tip", stu_tips_text[l], stu_tips_base_ids[l], tip_variants(l, 1), tip_variants(l, 1)) &&
        e.put("master tip", mas_tips_text[l], mas_tips_base_ids[l], tip_variants(l, 2), tip_variants(l, 2)) &&
        e.put("wrap", wrap_text[l], wrap_ids[l], 9, 9);
    if (!ok) return false;
    // The easier-lesson advice is heard only where there is a lesson to
    // fly first; its second line is said without being written.
    if (has_prereq(l) && !(e.put("easier", easier_text[l], easier_base_ids[l], 1, 2) &&
                           e.put("easier", 0, uint16_t(easier_base_ids[l] + 1), 1, 2, 1, false)))
      return false;
    // The key may have come from the templates, so it is marked as read; otherwise the check for
    // leftovers would refuse a lesson that merely has no use for it.
    if (!has_prereq(l)) e.used.insert("easier");
    // Lesson 33's promotion ids are two fixed speeches: it is written only.
    const uint16_t promotion = l == 33 ? 0 : uint16_t(PROMOTION_SPEECH + 2 * l);
    if (!e.put("promotion", promo_text[l], promotion, 2, 2)) return false;
  }
  // These three arrays run in step with the columns of seg_speech_count and with the column
  // numbers script_speech compares, so their order must not change.
  const char* const columns[3] = {"novice step ", "student step ", "demo step "};
  const uint16_t bases[3] = {nov_seg_base_ids[l], stu_seg_base_ids[l], dem_base_ids[l]};
  const Ref texts[3] = {nov_seg_text[l], stu_seg_text[l], demo_seg_text[l]};
  for (int c = 0; c < 3; c++) {
    if (!bases[c]) continue;
    const std::set<int> played = script_speech(lessons[size_t(l)], c);
    for (int n = 0; n < seg_speech_count[l][c]; n++) {
      const std::string key = columns[c] + std::to_string(n);
      // A number that is neither given nor played is a gap and is passed over. One that is played
      // but not given goes on to put, which refuses it; one that is given but not played is still
      // written.
      if (!keys.count(key) && !played.count(n)) continue;
      if (!e.put(key, texts[c] + Ref(n), uint16_t(bases[c] + n), 1, 1)) return false;
    }
  }
  // These only feed variables, so they count as read even when no text names them. "title",
  // "altitude" and "prereq" are worked out from the scripts, and a sheet that gives them is
  // refused.
  for (const char* k : {"figure", "point", "fault", "speed"}) e.used.insert(k);
  // Catches misspelled keys, and step texts numbered at or above the lesson's count.
  for (const auto& [key, lines] : keys)
    if (!e.used.count(key)) return e.bad("\"" + key + "\" is nothing the instructor reads here");

  // Without a text resource of its own, the lesson takes the id from the upper half of its
  // demonstration text reference.
  Id id = lesson_texts[l] ? lesson_texts[l] : Id(demo_seg_text[l] >> 16);
  PiletextResource r{int(id), {}};
  for (const auto& [item, text] : e.items) {
    // Items come in rising order, and numbers without a text are left as empty strings: items 0, 1
    // and 5 make six entries.
    if (r.items.size() <= size_t(item)) r.items.resize(size_t(item) + 1);
    r.items[size_t(item)] = text;
  }
  out->resources.push_back(r);
  out->speech.insert(out->speech.end(), e.speech.begin(), e.speech.end());
  return true;
}

}  // namespace

// Lessons whose speech is kept when the full set is not asked for. Only membership counts, not the
// order.
const int lesson_speech_subset[3] = {34, 0, 4};

bool lesson_texts_make(const std::vector<PiletextFile>& files, const std::vector<LessonScript>& lessons,
                       LessonTexts* out, std::string* error) {
  out->resources.clear();
  out->speech.clear();
  // lessons is indexed by lesson number throughout, so it must be the complete set in order, as
  // lesson_read_folder returns it.
  if (lessons.size() != size_t(LESSONS)) return fail(error, "the lesson texts want the 35 lesson scripts");
  Keys templates;
  bool have_templates = false;
  std::map<int, Keys> sheets;
  std::map<int, std::string> paths;
  for (const PiletextFile& f : files) {
    const std::string name = file_name(f.path);
    Keys keys;
    std::string why;
    if (!parse_keys(f.text, &keys, &why)) return fail(error, f.path + ": " + why);
    if (name == "templates.txt") {
      templates = keys;
      have_templates = true;
      continue;
    }
    int l = -1;
    if (!lesson_number_of(name, &l) || l < 0 || l >= LESSONS)
      return fail(error, f.path + ": neither a lesson's sheet nor the templates");
    if (!paths.emplace(l, f.path).second) return fail(error, f.path + ": a second sheet of lesson " + std::to_string(l));
    sheets[l] = keys;
  }
  if (!have_templates) return fail(error, "no templates.txt among the lesson texts");
  for (int l = 0; l < LESSONS; l++) {
    // A sheet is required exactly where there is something to say: one missing here, or one given
    // for a silent lesson, is an error.
    const bool speaks = lesson_texts[l] || dem_base_ids[l];
    const auto s = sheets.find(l);
    if (!speaks) {
      if (s != sheets.end()) return fail(error, paths[l] + ": lesson " + std::to_string(l) + " says nothing");
      continue;
    }
    if (s == sheets.end()) return fail(error, "lesson " + std::to_string(l) + " has no sheet");
    // A copy, because the templates are merged into it. emplace leaves existing keys alone, so a
    // sheet's own "wrap" replaces the template's whole list and must give all nine texts itself.
    Keys keys = s->second;
    // The templates serve the lessons that have the talking states.
    if (intro_ids[l])
      for (const auto& [key, lines] : templates) keys.emplace(key, lines);
    if (!expand_lesson(l, keys, lessons, out, error)) {
      *error = paths[l] + ": " + *error;
      return false;
    }
  }
  std::sort(out->resources.begin(), out->resources.end(),
            [](const PiletextResource& a, const PiletextResource& b) { return a.id < b.id; });
  std::sort(out->speech.begin(), out->speech.end(),
            [](const LessonSpeech& a, const LessonSpeech& b) { return a.id < b.id; });
  // Sorting has brought equal ids together, so comparing neighbours finds any id used twice,
  // within a lesson or between two.
  for (size_t i = 1; i < out->speech.size(); i++)
    if (out->speech[i].id == out->speech[i - 1].id)
      return fail(error, "speech " + std::to_string(out->speech[i].id) + " of lessons " +
                             std::to_string(out->speech[i - 1].lesson) + " and " + std::to_string(out->speech[i].lesson));
  return true;
}

// Keeps the order of texts.speech, which lesson_texts_make leaves sorted by id.
std::vector<PiletextSpeech> lesson_speech_lines(const LessonTexts& texts, bool full) {
  std::vector<PiletextSpeech> v;
  for (const LessonSpeech& s : texts.speech)
    if (full || std::count(std::begin(lesson_speech_subset), std::end(lesson_speech_subset), s.lesson))
      v.push_back({s.id, s.text});
  return v;
}
