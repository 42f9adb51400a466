// The lessons' own texts and speech: the pile's sheets give every text the
// instructor reads, at the item it reads it from, with the speech that says
// it; sheets that lack a text, give one nobody reads or break the item
// layout are refused with the lesson named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "instrtab.h"
#include "lessons.h"
#include "lessontab.h"
#include "lessontexts.h"

namespace {

const std::string kSheets = std::string(PILE_TEXTS) + "/lessons";

struct Pile {
  std::vector<PiletextFile> sheets;
  std::vector<LessonScript> lessons;
  std::vector<PiletextResource> strings;  // the folder's string files
};

const Pile& pile() {
  static const Pile p = [] {
    Pile q;
    std::string error;
    EXPECT_TRUE(piletext_folder_files(kSheets, &q.sheets, &error)) << error;
    EXPECT_TRUE(lesson_read_folder(PILE_LESSONS, &q.lessons, &error)) << error;
    EXPECT_TRUE(piletext_read_folder(PILE_TEXTS, &q.strings, &error)) << error;
    return q;
  }();
  return p;
}

// The text of a reference among resources, "" when it is not there.
std::string text_of(const std::vector<PiletextResource>& rs, Ref ref) {
  for (const PiletextResource& r : rs)
    if (r.id == int(ref >> 16)) return (ref & 0xFFFF) < r.items.size() ? r.items[ref & 0xFFFF] : "";
  return "";
}

// The speech the instructor can play in a lesson, each with the text it
// writes beside it (0 for a speech said without one).
std::map<int, Ref> spoken_with(int l, const std::vector<LessonScript>& lessons) {
  std::map<int, Ref> m;
  const auto add = [&](uint16_t id, Ref text, int n) {
    for (int r = 0; id && r < n; r++) m[id + r] = text ? text + Ref(r) : 0;
  };
  add(intro_ids[l], intro_text[l], 4);
  add(demo_ids[l], demo_text[l], 1);
  add(finish_dem_ids[l], finish_text[l], std::max<int>(1, finish_demo_nums[l]));
  add(nov_tips_base_ids[l], nov_tips_text[l], tip_variants(l, 0));
  add(stu_tips_base_ids[l], stu_tips_text[l], tip_variants(l, 1));
  add(mas_tips_base_ids[l], mas_tips_text[l], tip_variants(l, 2));
  add(wrap_ids[l], wrap_text[l], 9);
  const bool first = prereqs[l][0] >= 0 || prereqs[l][1] >= 0 || prereqs[l][2] >= 0;
  if (first && easier_base_ids[l]) {
    add(easier_base_ids[l], easier_text[l], 1);
    m[easier_base_ids[l] + 1] = 0;
  }
  if (promo_text[l] && l != 33) add(uint16_t(PROMOTION_SPEECH + 2 * l), promo_text[l], 2);
  const uint16_t bases[3] = {nov_seg_base_ids[l], stu_seg_base_ids[l], dem_base_ids[l]};
  const Ref texts[3] = {nov_seg_text[l], stu_seg_text[l], demo_seg_text[l]};
  for (const LessonStep& st : lessons[size_t(l)].steps) {
    if (st.opcode != lesson_opcode("speech")) continue;
    for (int c = (st.integer >> 16 & 1) ? SEG_DEMO : SEG_NOVICE; c <= SEG_DEMO; c++)
      add(uint16_t(bases[c] ? bases[c] + (st.integer & 0xFF) : 0), texts[c] + Ref(st.integer & 0xFF), 1);
  }
  return m;
}

// The pile's sheets with one file's text replaced (or the file added, or
// with a null text dropped); "" when taken, else the message.
std::string make_with(const std::string& name, const char* text) {
  std::vector<PiletextFile> files;
  bool found = false;
  for (const PiletextFile& f : pile().sheets) {
    if (std::filesystem::path(f.path).filename() != name) {
      files.push_back(f);
      continue;
    }
    found = true;
    if (text) files.push_back({f.path, text});
  }
  if (!found && text) files.push_back({kSheets + "/" + name, text});
  LessonTexts out;
  std::string error;
  return lesson_texts_make(files, pile().lessons, &out, &error) ? "" : error;
}

std::string sheet_text(const std::string& name) {
  for (const PiletextFile& f : pile().sheets)
    if (std::filesystem::path(f.path).filename() == name) return f.text;
  return "";
}

// A sheet's text with the first line that begins with key taken out.
std::string without(const std::string& text, const std::string& key) {
  const size_t at = text.find("\n" + key);
  if (at == std::string::npos) return text;
  return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
}

}  // namespace

// Everything the instructor reads in a lesson is there: each speech it can
// play in the lesson's talking states and steps, and the text it writes
// beside it, which is what the speech says.
TEST(LessonTexts, EveryTextTheInstructorReadsIsThereAndSaidAsWritten) {
  LessonTexts t;
  std::string error;
  ASSERT_TRUE(lesson_texts_make(pile().sheets, pile().lessons, &t, &error)) << error;
  std::map<int, const LessonSpeech*> said;
  for (const LessonSpeech& s : t.speech) said[s.id] = &s;
  int lessons = 0;
  for (int l = 0; l < LESSONS; l++) {
    const std::map<int, Ref> want = spoken_with(l, pile().lessons);
    lessons += !want.empty();
    for (const auto& [id, text] : want) {
      SCOPED_TRACE("lesson " + std::to_string(l) + " speech " + std::to_string(id));
      ASSERT_TRUE(said.count(id));
      EXPECT_EQ(said[id]->lesson, l);
      EXPECT_FALSE(said[id]->text.empty());
      if (text) {
        EXPECT_EQ(text_of(t.resources, text), said[id]->text);
      }
    }
    // Nothing else of the lesson is said.
    for (const LessonSpeech& s : t.speech) {
      if (s.lesson == l) {
        EXPECT_TRUE(want.count(s.id)) << "lesson " << l << " speech " << s.id;
      }
    }
  }
  EXPECT_EQ(lessons, 33);  // all but the level-flight game and the free practice
  // Each lesson's texts are in its own resource; lesson 3's and 34's hold
  // their demonstrations' step texts.
  std::set<int> ids;
  for (const PiletextResource& r : t.resources) ids.insert(r.id);
  for (int l = 0; l < LESSONS; l++) {
    if (lesson_texts[l]) {
      EXPECT_TRUE(ids.count(int(lesson_texts[l]))) << l;
    }
  }
  EXPECT_TRUE(ids.count(568) && ids.count(598));
  EXPECT_EQ(ids.size(), 33u);
}

// The new texts pass the formats check with the folder's, and no speech of
// a lesson takes an id the fixed speeches have.
TEST(LessonTexts, FormatsHoldAndSpeechIdsAreTheirOwn) {
  LessonTexts t;
  std::string error;
  ASSERT_TRUE(lesson_texts_make(pile().sheets, pile().lessons, &t, &error)) << error;
  std::vector<PiletextResource> all = pile().strings;
  for (const PiletextResource& r : t.resources) {
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [&](const PiletextResource& x) { return x.id == r.id; }))
        << r.id;
    all.push_back(r);
  }
  EXPECT_TRUE(piletext_check_formats(all, &error)) << error;
  std::vector<PiletextFile> speech_files;
  ASSERT_TRUE(piletext_folder_files(PILE_SPEECH, &speech_files, &error)) << error;
  std::vector<PiletextSpeech> fixed;
  ASSERT_TRUE(piletext_speech_lines(speech_files, all, true, &fixed, &error)) << error;
  for (const PiletextSpeech& f : fixed)
    for (const LessonSpeech& s : t.speech) EXPECT_NE(f.id, s.id) << "lesson " << s.lesson;
  // The build's usual set speaks lessons 34, 0 and 4; the full set all.
  const std::vector<PiletextSpeech> subset = lesson_speech_lines(t, false), full = lesson_speech_lines(t, true);
  EXPECT_EQ(full.size(), t.speech.size());
  std::set<int> subset_lessons;
  size_t in_subset = 0;
  for (const LessonSpeech& s : t.speech)
    if (s.lesson == 0 || s.lesson == 4 || s.lesson == 34) {
      subset_lessons.insert(s.lesson);
      in_subset++;
    }
  EXPECT_EQ(subset.size(), in_subset);
  EXPECT_EQ(subset_lessons, (std::set<int>{0, 4, 34}));
  EXPECT_LT(subset.size(), full.size());
}

// Every segment group a script scores has its worst-segment name.
TEST(LessonTexts, EverySegmentGroupOfAScriptIsNamed) {
  const auto worst = std::find_if(pile().strings.begin(), pile().strings.end(),
                                  [](const PiletextResource& r) { return r.id == int(itext::worst); });
  ASSERT_NE(worst, pile().strings.end());
  for (const LessonScript& s : pile().lessons) {
    if (s.lesson == 0 || s.lesson == 2 || s.lesson == 34) continue;  // they never name one
    for (const LessonStep& st : s.steps) {
      if (st.group < 0) continue;
      const size_t item = size_t(badseg_base[s.lesson] + st.group);
      ASSERT_LT(item, worst->items.size()) << "lesson " << s.lesson << " group " << st.group;
      EXPECT_FALSE(worst->items[item].empty()) << "lesson " << s.lesson << " group " << st.group;
    }
  }
  EXPECT_FALSE(worst->items[0].empty());
  EXPECT_FALSE(worst->items[1].empty());
}

// The templates fill in the sheet's figure, faults and titles.
TEST(LessonTexts, TemplatesTakeTheSheetsWords) {
  LessonTexts t;
  std::string error;
  ASSERT_TRUE(lesson_texts_make(pile().sheets, pile().lessons, &t, &error)) << error;
  const std::string offer = text_of(t.resources, demo_text[4]);
  EXPECT_NE(offer.find("the loop"), std::string::npos) << offer;
  EXPECT_EQ(offer.find('{'), std::string::npos) << offer;
  // Lesson 0's advice names its prerequisite, Orientation.
  const std::string easier = text_of(t.resources, easier_text[0]);
  EXPECT_NE(easier.find("Orientation"), std::string::npos) << easier;
  for (const LessonSpeech& s : t.speech) EXPECT_EQ(s.text.find('{'), std::string::npos) << s.id;
}

TEST(LessonTexts, SheetsThatBreakTheLayoutAreRefused) {
  ASSERT_EQ(make_with("04-loop.txt", sheet_text("04-loop.txt").c_str()), "");
  const std::string loop = sheet_text("04-loop.txt"), level = sheet_text("00-level.txt");
  const std::string takeoff = sheet_text("03-takeoff.txt");
  struct Case {
    std::string name;
    std::string text;
    bool drop;
    const char* says;
  } cases[] = {
      {"05-aileronroll.txt", "", true, "lesson 5 has no sheet"},
      {"02-levelgame.txt", "intro: Hello.\n", false, "lesson 2 says nothing"},
      {"04-loop.txt", without(loop, "intro:"), false, "lesson 4: intro: 4 wanted, 3 given"},
      {"04-loop.txt", loop + "novice tip: One more.\n", false, "lesson 4: novice tip: 3 wanted, 4 given"},
      {"04-loop.txt", without(loop, "student step 1:"), false, "lesson 4: student step 1: 1 wanted, 0 given"},
      {"04-loop.txt", loop + "novice step 6: Past the count.\n", false, "\"novice step 6\" is nothing"},
      {"04-loop.txt", loop + "outro: Bye.\n", false, "\"outro\" is nothing the instructor reads"},
      {"04-loop.txt", loop + "wrap: {colour}\nwrap: a\nwrap: b\nwrap: c\nwrap: d\nwrap: e\nwrap: f\nwrap: g\nwrap: h\n",
       false, "names no such {colour}"},
      {"04-loop.txt", without(without(loop, "fault:"), "fault:"), false, "names {fault}, which the sheet does not give"},
      {"04-loop.txt", loop + "just words\n", false, "04-loop.txt: line"},
      {"04-loop.txt", loop + "intro2: \xe9t\xe9\n", false, "only printable ASCII"},
      {"00-level.txt", level + "demo done: Only one.\n", false, ""},  // one variant is all lesson 0 reads
      {"03-takeoff.txt", takeoff + "intro: Hello.\n", false, "\"intro\" is nothing the instructor reads"},
      {"03-takeoff.txt", "", false, "lesson 3: demo step 0: 1 wanted, 0 given"},
      {"templates.txt", "", true, "no templates.txt"},
      {"99-more.txt", "intro: x\n", false, "neither a lesson's sheet nor the templates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.says);
    const std::string said = make_with(c.name, c.drop ? nullptr : c.text.c_str());
    if (*c.says == 0) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}
