// The panel system's tests: a game folder with resources made in code, the
// 2D library on a test display in a mode of its own (the panels switch
// modes, so the screen is whatever the library has at the end), the UI
// toolkit on a main slab, the hotkey registry, and the palette changes
// written down with the screen as it stood at each.
#pragma once

#include <cstdint>
#include <vector>

#include "gametest.h"
#include "ui.h"

// The nearest index 1..255 of pal to rgb by the plain sum of squares,
// lowest on a tie: the tests' own reckoning.
inline int plain_nearest(const uint8_t* rgb, const uint8_t* pal) {
  int best = 1, best_d = 1 << 30;
  for (int i = 1; i < 256; i++) {
    int d = 0;
    for (int k = 0; k < 3; k++) d += (rgb[k] - pal[3 * i + k]) * (rgb[k] - pal[3 * i + k]);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

class PanelDisplay {
 public:
  explicit PanelDisplay(int mode);
  ~PanelDisplay();
  PanelDisplay(const PanelDisplay&) = delete;
  PanelDisplay& operator=(const PanelDisplay&) = delete;

  TestScreen screen;
  TestDisplayDevice* device;
  // Of the mode in force now.
  int w() const { return grd_cap->w; }
  int h() const { return grd_cap->h; }
  uint8_t& pixel(int x, int y) { return device->page0[size_t(y) * size_t(w()) + size_t(x)]; }

  struct PaletteSet {
    int start, count;
    Bytes rgb;
    Bytes screen;  // page 0 when it was made
  };
  std::vector<PaletteSet> palette_log;
};

class PanelTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The display in mode 2 (320 x 400) with a palette of its own set.
  void StartDisplay(int mode = 2);
  void StopDisplay();

  // A compound picture item: w x h pixels of the pattern (x * 3 + y * 5 +
  // seed) % 200 + 20, and a palette record {first, rgb} after the pixels
  // (none when rgb is empty), for a resource of one item.
  static Bytes picture(int w, int h, int seed, int first = 0, const Bytes& rgb = {});
  static uint8_t pattern(int x, int y, int seed) { return uint8_t((x * 3 + y * 5 + seed) % 200 + 20); }
  // 256 colours, entry i = (i * a, i * b, i * c) mod 256.
  static Bytes palette(int a, int b, int c);

  PanelDisplay* display = nullptr;
  uiSlab main_slab;
  Region main_root;
  uint32_t saved_context = 0;

 private:
  bool ui_started_ = false;
};
