// The game's configuration: pelor.cfg under the command line, and what is
// written back into it at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config.h"
#include "configfl.h"
#include "gametest.h"

namespace {

struct ConfigTest : GameTest {
  void start(std::vector<std::string> words) {
    words.insert(words.begin(), "");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    init_config(int(words.size()), argv.data());
  }
  static std::string value(const char* key) {
    char buf[80] = "";
    return CfgGetString(key, buf, sizeof buf) ? buf : "<absent>";
  }
};

TEST_F(ConfigTest, TheCommandLineBeatsTheFile) {
  write_file("pelor.cfg", "where 5\nplane 2 ; the Pitts\n");
  start({"where=9"});
  EXPECT_EQ(std::string(pelor_cfg_file), "pelor.cfg");
  EXPECT_EQ(value("where"), "9");
  CfgValue plane = CfgInt(0);
  ASSERT_TRUE(CfgGetValue("plane", CFG_INT, &plane));
  EXPECT_EQ(plane.num, 2);
  EXPECT_EQ(CfgGetPriority("plane"), 6u);
  shutdown_config();
}

TEST_F(ConfigTest, EveryKeyOfTheFileReadsAtSix) {
  EXPECT_EQ(pelors_read_priority("where"), 6u);
  EXPECT_EQ(pelors_read_priority("anything"), 6u);
}

// Write-back: keys from the file go back into it, keys the program set
// are appended (the command line's only count for the run), "fly" and
// "@SWITCH:" values never, and a key from another file only into that one.
TEST_F(ConfigTest, WriteBackKeepsEachKeyWhereItBelongs) {
  write_file("pelor.cfg", "; the player's settings\nlogfile 5\nwhere 5\n");
  write_file("other.cfg", "joystick 2\n");
  start({"fly", "plane=3", "sw=@SWITCH:", "+superfly"});
  ASSERT_EQ(CfgLoadFile("other.cfg", pelors_read_priority), 0);
  CfgSetValue("fbo_movie_played", CFG_INT, CfgInt(0));
  CfgSetValue("where", CFG_INT, CfgInt(7));
  const std::string cfg = pelor_cfg_file;
  EXPECT_EQ(should_pelor_write_you(cfg.c_str(), "fly"), 0);
  EXPECT_EQ(should_pelor_write_you(cfg.c_str(), "sw"), 0);
  EXPECT_EQ(should_pelor_write_you(cfg.c_str(), "plane"), 1);
  EXPECT_EQ(should_pelor_write_you(cfg.c_str(), "logfile"), 1);
  EXPECT_EQ(should_pelor_write_you(cfg.c_str(), "joystick"), 0);
  EXPECT_EQ(should_pelor_write_you("other.cfg", "joystick"), 1);
  EXPECT_EQ(should_pelor_write_you("other.cfg", "logfile"), 0);
  shutdown_config();

  const std::string after = read_file("pelor.cfg");
  EXPECT_NE(after.find("; the player's settings"), std::string::npos) << after;
  EXPECT_NE(after.find("logfile 5"), std::string::npos) << after;
  EXPECT_NE(after.find("where 7"), std::string::npos) << after;
  EXPECT_NE(after.find("fbo_movie_played 0"), std::string::npos) << after;
  EXPECT_EQ(after.find("plane"), std::string::npos) << after;
  EXPECT_EQ(after.find("superfly"), std::string::npos) << after;
  EXPECT_EQ(after.find("fly\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("fly "), std::string::npos) << after;
  EXPECT_EQ(after.find("sw"), std::string::npos) << after;
  EXPECT_EQ(after.find("joystick"), std::string::npos) << after;
  EXPECT_EQ(read_file("other.cfg"), "joystick 2\n");
}

TEST_F(ConfigTest, WithoutTheFileNothingIsWritten) {
  start({"where=3", "plane=1"});
  EXPECT_EQ(std::string(pelor_cfg_file), "");
  EXPECT_EQ(value("where"), "3");
  CfgSetValue("fbo_movie_played", CFG_INT, CfgInt(0));
  shutdown_config();
  EXPECT_FALSE(std::filesystem::exists("pelor.cfg"));
  EXPECT_FALSE(std::filesystem::exists("PELOR.CFG"));
}

// The file is found whatever the case of its name, and written back under
// the name it was found by.
TEST_F(ConfigTest, AFileNamedInCapitalsIsFoundAndRewritten) {
  write_file("PELOR.CFG", "where 4\n");
  start({});
  EXPECT_EQ(value("where"), "4");
  CfgSetValue("plane", CFG_INT, CfgInt(2));
  shutdown_config();
  EXPECT_FALSE(std::filesystem::exists("pelor.cfg"));
  EXPECT_NE(read_file("PELOR.CFG").find("plane 2"), std::string::npos) << read_file("PELOR.CFG");
}

}  // namespace
