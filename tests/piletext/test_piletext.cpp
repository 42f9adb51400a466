// The game's texts from text files: the line format, file names and a
// folder of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "piletext.h"

namespace {

namespace fs = std::filesystem;

TEST(PileText, ItemLines) {
  std::map<int, std::string> items;
  std::string error;
  ASSERT_TRUE(piletext_parse("# a comment\n\n0: Extra 300S\r\n3:no blank\n5:   kept blanks\n"
                             "7: two\\nlines \\\\ and a backslash\n9:\n",
                             &items, &error))
      << error;
  const std::map<int, std::string> want = {{0, "Extra 300S"},  {3, "no blank"}, {5, "  kept blanks"},
                                           {7, "two\nlines \\ and a backslash"}, {9, ""}};
  EXPECT_EQ(items, want);
  // The list runs from 0 to the highest item, here 9, so it has ten entries and the unlisted
  // numbers become empty strings.
  const std::vector<std::string> all = piletext_items(items);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[0], "Extra 300S");
  EXPECT_EQ(all[1], "");
  EXPECT_EQ(all[7], "two\nlines \\ and a backslash");
  EXPECT_TRUE(piletext_items({}).empty());
}

TEST(PileText, LinesThatAreNoItems) {
  // The item number must start the line and touch its colon. It stops at 65535 because a reference
  // keeps the item in its low 16 bits. A tab is refused both as a raw byte and as an escape.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"0: a\nno colon\n", "line 2: want \"item: text\""},
      {": a\n", "line 1: want \"item: text\""},
      {" 1: a\n", "line 1: want \"item: text\""},
      {"1 : a\n", "line 1: want \"item: text\""},
      {"65536: a\n", "line 1: item past 65535"},
      {"1: a\n1: b\n", "line 2: item 1 given twice"},
      {"1: caf\xc3\xa9\n", "line 1: only printable ASCII in an English text"},
      {"1: a\tb\n", "line 1: only printable ASCII in an English text"},
      {"1: a\\tb\n", "line 1: escape \\n or \\\\ only"},
      {"1: a\\\n", "line 1: escape \\n or \\\\ only"},
  };
  for (const Case& c : cases) {
    std::map<int, std::string> items;
    std::string error;
    EXPECT_FALSE(piletext_parse(c.text, &items, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(PileText, FileNamesGiveTheResource) {
  // Folders before the name are ignored, and the id must be followed by a dash or the extension.
  // Numbers too low or past 65535 are refused as well as names without a leading number.
  struct Case {
    const char* name;
    int id;
  } cases[] = {{"556-game.txt", 556}, {"text/en/7450-options.txt", 7450}, {"563.txt", 563},
               {"game-556.txt", -1},  {"556game.txt", -1},                 {"2-low.txt", -1},
               {"65536-x.txt", -1},   {"-.txt", -1}};
  for (const Case& c : cases) {
    int id = -1;
    EXPECT_EQ(piletext_id_of(c.name, &id), c.id >= 0) << c.name;
    // The id is compared only for accepted names, so nothing is asked of its value after a
    // refusal.
    if (c.id >= 0) {
      EXPECT_EQ(id, c.id) << c.name;
    }
  }
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("piletext-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  // This also runs after a failed ASSERT in the test body, so the next test in this process finds
  // no leftover files under the same name.
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens the file.
  void write(const char* name, const char* text) { std::ofstream(dir_ / name) << text; }
  fs::path dir_;
};

TEST_F(Folder, EveryStringFileInOrderOfId) {
  // The higher id is written first, and the result must still come back sorted by id.
  write("7450-options.txt", "47: calibrate\n");
  write("556-game.txt", "0: a\n2: c\n");
  // Another extension is passed over, whereas a .txt file without an id, like readme.txt below, is
  // an error.
  write("notes.md", "not a text file");
  std::vector<PiletextResource> out;
  std::string error;
  ASSERT_TRUE(piletext_read_folder(dir_.string(), &out, &error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].id, 556);
  EXPECT_EQ(out[0].items, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(out[1].id, 7450);
  EXPECT_EQ(out[1].items.size(), 48u);

  // Item 1 is free in 556-game.txt, yet the file is refused: two files for one resource are not
  // merged. Each bad file is removed before the next is written, so that one fault is present at a
  // time.
  write("556-more.txt", "1: b\n");
  EXPECT_FALSE(piletext_read_folder(dir_.string(), &out, &error));
  EXPECT_NE(error.find("a second file for resource 556"), std::string::npos) << error;
  fs::remove(dir_ / "556-more.txt");
  write("readme.txt", "0: x\n");
  EXPECT_FALSE(piletext_read_folder(dir_.string(), &out, &error));
  EXPECT_NE(error.find("readme.txt: the name does not begin with a resource id"), std::string::npos) << error;
  fs::remove(dir_ / "readme.txt");
  write("563-crash.txt", "0 crashed\n");
  EXPECT_FALSE(piletext_read_folder(dir_.string(), &out, &error));
  EXPECT_NE(error.find("563-crash.txt: line 1"), std::string::npos) << error;
}

// The instructor's formats take what their readers give, in our English
// texts; one bad text of each kind is refused with its resource and item
// named.
TEST(PileText, FormatsTakeTheirReadersArguments) {
  std::vector<PiletextResource> good;
  std::string error;
  ASSERT_TRUE(piletext_read_folder(PILE_TEXTS, &good, &error)) << error;
  EXPECT_TRUE(piletext_check_formats(good, &error)) << error;
  struct Case {
    int id, item;
    const char* text;
  } bad[] = {
      {557, 2, "%s: %d"},           // one number short
      {557, 2, "%d: %d.%d"},        // a number for the title
      {604, 0, "%s seconds"},       // a text for the seconds
      {604, 12, "Altitude %d, heading %d"},  // three numbers in the joined targets
      {605, 2, "Score %d.%d%%%n"},  // a pointer
  };
  for (const Case& c : bad) {
    // A fresh copy for each case leaves the replaced text as the one difference from the set that
    // passed.
    std::vector<PiletextResource> r = good;
    for (PiletextResource& x : r)
      if (x.id == c.id) x.items[size_t(c.item)] = c.text;
    EXPECT_FALSE(piletext_check_formats(r, &error)) << c.text;
    const int item = c.id == 604 && c.item == 12 ? 10 : c.item;  // the joined targets are named by their first
    const std::string where = "string " + std::to_string(c.id) + " item " + std::to_string(item);
    EXPECT_NE(error.find(where), std::string::npos) << error;
  }
  // A missing item is empty, which takes nothing: refused where a reader
  // formats it.
  std::vector<PiletextResource> short_605 = {{605, {"", ""}}};
  EXPECT_FALSE(piletext_check_formats(short_605, &error));
  // A resource that is absent altogether is not demanded; only one that is present has its items
  // checked.
  EXPECT_TRUE(piletext_check_formats({}, &error));
}

TEST(PileText, SpeechLinesSayTheirTextsOrStringItems) {
  const std::vector<PiletextResource> strings = {{605, {"Let me show you.", "That's the lesson."}}};
  // Id 9043 stands before 9042 to show that lines are sorted by id. A text of the form @605:1 is
  // replaced by item 1 of string resource 605.
  const std::vector<PiletextFile> files = {
      {"speech/fixed.txt", "9043: @605:1\n9042: @605:0\n9047: Whoa!\n"},
      {"speech/full-lessons.txt", "7601: Straight and level.\n"},
  };
  std::vector<PiletextSpeech> lines;
  std::string error;
  // With false, full-lessons.txt is left out, so its 7601 is missing from the three lines.
  ASSERT_TRUE(piletext_speech_lines(files, strings, false, &lines, &error)) << error;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].id, 9042);
  EXPECT_EQ(lines[0].text, "Let me show you.");
  EXPECT_EQ(lines[1].text, "That's the lesson.");
  EXPECT_EQ(lines[2].text, "Whoa!");
  ASSERT_TRUE(piletext_speech_lines(files, strings, true, &lines, &error)) << error;
  // The vector still held three lines, so a count of four shows that the call replaces its
  // contents.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].id, 7601);
  // Resource 605 has items 0 and 1 here, so item 2 is past its end. A speech may not take the id
  // 605 either, since a string resource already has it.
  struct Case {
    const char* text;
    const char* says;
  } bad[] = {
      {"9042: @605:2\n", "no string's item"},
      {"9042: @606:0\n", "no string's item"},
      {"9042: @605\n", "no string's item"},
      {"9042:\n", "says nothing"},
      {"9042: a\n9042: b\n", "given twice"},
      {"605: a\n", "id of a string resource"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(piletext_speech_lines({{"speech/x.txt", c.text}}, strings, true, &lines, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
