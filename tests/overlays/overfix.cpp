/*
 * Prepares the state the overlay tests share: preferences in memory, zeroed mode globals, and a
 * palette with its inverse. SetUp loads no palette, so a test calls StartScreen before it draws.
 * The layout and cockpit helpers work apart from the fixture.
 */
#include "overfix.h"

#include <cstring>

#include "2d.h"
#include "pelorglob.h"
#include "window.h"

// The low five bits go to red and the top three to green, so no two of the 256 indices share a
// colour: 37 gives {40, 8, 0}.
Bytes overlay_rgb(int i) { return {uint8_t((i & 31) << 3), uint8_t(((i >> 5) & 7) << 3), 0}; }

void OverlayTest::SetUp() {
  CokpitTest::SetUp();
  prefs_forget();
  pref_set_defaults(&store_.e);
  set_pref_store(&store_);
  use_prefs(&store_.e);
  cur_vid_mode = 0;
  use_aircraft = 0;
  curPelorMode = 0;
}

void OverlayTest::StartScreen(bool two_pages) {
  CokpitTest::StartScreen(1, two_pages);
  uint8_t pal[768];
  for (int i = 0; i < 256; i++) memcpy(pal + 3 * i, overlay_rgb(i).data(), 3);
  gr_set_pal(0, 256, pal);
  // Comes after gr_set_pal because the inverse table is derived from the current palette.
  ASSERT_EQ(gr_init_ipal(), 0);
}

void OverlayTest::TearDown() {
  gr_free_ipal();
  // The store is a member of this fixture, so the global pointer must be dropped before the
  // fixture is destroyed.
  set_pref_store(nullptr);
  prefs_forget();
  cur_vid_mode = 0;
  curPelorMode = 0;
  CokpitTest::TearDown();
}

TestCokpit::TestCokpit(const Layout& l)
    : GameScreenWithWindows(grd_screen, nullptr, nullptr, nullptr, 1, Fixpoint::from_raw(0)),
      Cokpit(grd_screen, l, 0, nullptr, nullptr),
      judge(new Window(this, l.e8)) {
  AddWindow(judge);
}

std::vector<Bytes> overlay_layout(const ImageExtent& e8, const ImageExtent& e9) {
  std::vector<Bytes> items;
  for (int i = 0; i < 11; i++) items.push_back(rect_item(i, 0, i + 1, 1));
  // Takes corners, not sizes: 200, 100, 60 by 40 becomes 200, 100, 260, 140.
  items[3] = rect_item(e8.x, e8.y, e8.x + e8.width, e8.y + e8.height);
  items[4] = rect_item(e9.x, e9.y, e9.x + e9.width, e9.y + e9.height);
  return items;
}
