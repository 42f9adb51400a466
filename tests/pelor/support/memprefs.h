// A pilot log's preferences entry that lives only in memory, as the store
// of the tests' preferences.
#pragma once

#include "prefs.h"

struct MemoryPrefs : PrefStore {
  PreferencesLogEntry e{};
  bool read(PreferencesLogEntry& out) override {
    out = e;
    return true;
  }
  void write(const PreferencesLogEntry& in) override { e = in; }
};
