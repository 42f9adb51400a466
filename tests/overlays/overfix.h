// Fixtures of the overlays' tests: the cockpit tests' display (320 x 200,
// one or two pages) with a palette of 256 colours far apart in 5:5:5 and
// its inverse, the preferences loaded from a store in memory, and a
// cockpit of a chosen layout whose judge window covers e8.
#pragma once

#include <cstdint>
#include <vector>

#include "cokfix.h"
#include "cokpit.h"
#include "prefs.h"

// Colour i of the test palette.
Bytes overlay_rgb(int i);

class OverlayTest : public CokpitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // 320 x 200 in one or two pages, the test palette set.
  void StartScreen(bool two_pages);
  void set_pref(int n, uint16_t v) { set_pref_func(n, v, false); }

 private:
  struct MemStore : PrefStore {
    PreferencesLogEntry e{};
    bool read(PreferencesLogEntry& v) override {
      v = e;
      return true;
    }
    void write(const PreferencesLogEntry& v) override { e = v; }
  } store_;
};

// A cockpit of the given layout over the current screen, its judge window
// over e8.
class TestCokpit : public Cokpit {
 public:
  explicit TestCokpit(const Layout& l);
  Window* get_judge_window() override { return judge; }
  Window* judge;
};

// Eleven layout items with item 3 (e8) and item 4 (e9) as given, the
// others small rectangles in the corner.
std::vector<Bytes> overlay_layout(const ImageExtent& e8, const ImageExtent& e9);
