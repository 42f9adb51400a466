// The game's top level under test: a scratch game folder, the
// configuration started on a command line of the test's, the preferences
// kept in memory, and the game's state and hooks as at start-up.
#pragma once

#include <string>
#include <vector>

#include "gametest.h"
#include "memprefs.h"
#include "prefs.h"

class PelorGameTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // init_config over these words (after the program's own).
  void configure(std::vector<std::string> words);
  // A log's default preferences applied and kept in memory.
  void load_prefs();

  MemoryPrefs prefs;

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
  bool configured_ = false;
};
