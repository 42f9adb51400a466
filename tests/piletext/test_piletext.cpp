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
  const std::vector<std::string> all = piletext_items(items);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[0], "Extra 300S");
  EXPECT_EQ(all[1], "");
  EXPECT_EQ(all[7], "two\nlines \\ and a backslash");
  EXPECT_TRUE(piletext_items({}).empty());
}

TEST(PileText, LinesThatAreNoItems) {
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
  struct Case {
    const char* name;
    int id;
  } cases[] = {{"556-game.txt", 556}, {"text/en/7450-options.txt", 7450}, {"563.txt", 563},
               {"game-556.txt", -1},  {"556game.txt", -1},                 {"2-low.txt", -1},
               {"65536-x.txt", -1},   {"-.txt", -1}};
  for (const Case& c : cases) {
    int id = -1;
    EXPECT_EQ(piletext_id_of(c.name, &id), c.id >= 0) << c.name;
    if (c.id >= 0) {
      EXPECT_EQ(id, c.id) << c.name;
    }
  }
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("piletext-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const char* name, const char* text) { std::ofstream(dir_ / name) << text; }
  fs::path dir_;
};

TEST_F(Folder, EveryStringFileInOrderOfId) {
  write("7450-options.txt", "47: calibrate\n");
  write("556-game.txt", "0: a\n2: c\n");
  write("notes.md", "not a text file");
  std::vector<PiletextResource> out;
  std::string error;
  ASSERT_TRUE(piletext_read_folder(dir_.string(), &out, &error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].id, 556);
  EXPECT_EQ(out[0].items, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(out[1].id, 7450);
  EXPECT_EQ(out[1].items.size(), 48u);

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

}  // namespace
