// The game's top level under test: a scratch game folder, the
// configuration started on a command line of the test's, the preferences
// kept in memory, and the game's state and hooks as at start-up.
#pragma once

#include <string>
#include <vector>

#include "gametest.h"
#include "prefs.h"

// The preferences entry of a log that lives only in memory.
struct MemoryPrefs : PrefStore {
  PreferencesLogEntry e{};
  bool read(PreferencesLogEntry& out) override {
    out = e;
    return true;
  }
  void write(const PreferencesLogEntry& in) override { e = in; }
};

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
