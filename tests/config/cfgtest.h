// Fixture for the configuration tests: a started library and a scratch folder.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "errtype.h"

// Gives each test its own scratch folder and a started configuration library whose global settings
// are put back to fixed values, so one test's settings don't reach the next. The file helpers take
// a bare name and resolve it inside that folder, so library loads and saves and the direct reads
// and writes meet on the same file. Teardown ends the library before it removes the folder.
struct CfgTest : ::testing::Test {
  std::string dir;

  void SetUp() override {
    char tmpl[] = "/tmp/cfgtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(CfgStartup(), ERR_NONE);
    cfg_default_priority = 0;
    CfgSetSwitchTable(nullptr);
    CfgSetArgTable(nullptr);
    CfgSetSeparator("=");
  }
  void TearDown() override {
    // ERR_NOTFOUND means start-ups are still open, so a test's nested ones are unwound too;
    // ERR_NONE or ERR_NOTSTARTED ends the loop.
    while (CfgShutdown() == ERR_NOTFOUND) {
    }
    std::filesystem::remove_all(dir);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // Drops "." and ".." but keeps a hidden name such as ".x"; the order is the directory's, not
    // sorted.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  std::string get(const char* key) const {
    char buf[128];
    if (!CfgGetString(key, buf, sizeof buf)) return "<absent>";
    return buf;
  }
  int load(const std::string& name, CfgLoadFilter f = nullptr) { return CfgLoadFile(path(name).c_str(), f); }
  int save(const std::string& name, CfgSaveFilter f = nullptr) { return CfgSaveFile(path(name).c_str(), f); }
  void args(std::vector<const char*> words, CfgLetterHandler h = nullptr) {
    // Slot 0 stands for the program name, so one word is passed with a count of 2.
    words.insert(words.begin(), "");
    ASSERT_EQ(CfgParseArgs(int(words.size()), const_cast<char**>(words.data()), h), ERR_NONE);
  }
};
