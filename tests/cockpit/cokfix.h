// Fixtures of the cockpit tests: a game test with the 2D library on a test
// display of two pages (or one) in a chosen mode, and layout resources made
// in code.
#pragma once

#include <cstdint>
#include <vector>

#include "2d.h"
#include "gametest.h"
#include "palette.h"
#include "qzbytes.h"
#include "screenfix.h"
#include "worldview.h"

// What the view asks of the world, written down.
class SceneSpy : public WorldScene {
 public:
  Palette palette;
  int frames = 0;
  Palette* screen_palette() const override { return const_cast<Palette*>(&palette); }
  void set_view_scale(int, int) override {}
  void render(GameScreen*, const QVec3&, const Matrix33&, const Transform&, int, Window**, Renderer**) override {
    frames++;
  }
};

class CokpitTest : public GameTest {
 protected:
  PagedDevice* dev = nullptr;
  grs_screen* scr = nullptr;
  Saved2dState saved_2d_;

  // The page's pixel.
  uint8_t& pixel(int page, int x, int y) {
    return (page ? dev->page1 : dev->page0)[size_t(y) * size_t(grd_cap->w) + size_t(x)];
  }
  Bytes page_bytes(int page) const { return page ? dev->page1 : dev->page0; }

  // Mode 20 is 640 x 480, 1 is 320 x 200; a screen started before goes.
  void StartScreen(int mode, bool two_pages = true) {
    StopScreen();
    gr_close();
    dev = new PagedDevice;
    dev->two_pages = two_pages;
    ASSERT_EQ(gr_com_device_init(dev, 16), 0);
    ASSERT_EQ(gr_set_mode(mode, 0), 0);
    scr = gr_alloc_screen(grd_cap->w, short(two_pages ? 2 * grd_cap->h : grd_cap->h));
    ASSERT_NE(scr, nullptr);
    gr_set_screen(scr);
    dev->Lock();
  }
  void StopScreen() {
    if (dev) dev->Unlock();
    if (scr) gr_free_screen(scr);
    gr_close();
    delete dev;
    dev = nullptr;
    scr = nullptr;
  }
  void TearDown() override {
    StopScreen();
    gIComDevice = nullptr;
    grd_device_table = nullptr;
    grd_screen = nullptr;
    saved_2d_.restore();
    GameTest::TearDown();
  }
};

// A layout item: left, top, right, bottom as four signed 16-bit values.
inline Bytes rect_item(int l, int t, int r, int b) {
  Bytes out(8);
  PutLE16(&out[0], uint16_t(int16_t(l)));
  PutLE16(&out[2], uint16_t(int16_t(t)));
  PutLE16(&out[4], uint16_t(int16_t(r)));
  PutLE16(&out[6], uint16_t(int16_t(b)));
  return out;
}

// Eleven items, item i at (10 i + tag, i, 10 i + tag + 5 + i, 2 i + 3),
// so each is told apart by its corner and size.
inline std::vector<Bytes> tagged_layout(int tag) {
  std::vector<Bytes> items;
  for (int i = 0; i < 11; i++) items.push_back(rect_item(10 * i + tag, i, 10 * i + tag + 5 + i, 2 * i + 3));
  return items;
}
