/*
 * Puts the panel system's globals into a known state before a test, brings up a display with a UI
 * slab on request, and makes pictures and palettes in memory. SetUp opens no display; a test calls
 * StartDisplay, and TearDown goes through StopDisplay, which also copes with nothing having been
 * started. While a display lives, a palette change is logged with a copy of page 0, which lets
 * tests check the order of drawing and colour changes.
 */
#include "panel_fixture.h"

#include "2d.h"
#include "loadscr.h"
#include "panel.h"
#include "pelorglob.h"
#include "qzbytes.h"
#include "test_ui_env.h"
#include "vessabuf.h"

namespace {
uint32_t no_time() { return 0; }
}  // namespace

PanelDisplay::PanelDisplay(int mode) : screen(mode), device(screen.device) {
  device->on_set_palette = [this](int start, int count, const uint8_t* rgb) {
    palette_log.push_back({start, count, Bytes(rgb, rgb + 3 * count), device->page0});
  };
}

PanelDisplay::~PanelDisplay() { device->on_set_palette = nullptr; }

void PanelTest::SetUp() {
  GameTest::SetUp();
  // The hotkey registry is set up once per process, so this flag outlives the single fixture.
  static bool hotkeys = false;
  if (!hotkeys) {
    ASSERT_EQ(HotkeyInit(50), 0);
    hotkeys = true;
  }
  saved_context = HotkeyContext;
  still_playing_game = 1;
  just_fly_mode = 0;
  vessabuf_signature = 0;
  panel_unload_background();
  panel_cursor_ref = 0;
  std::fill(std::begin(panel_cursor_pal), std::end(panel_cursor_pal), uint8_t(0));
  set_loading_screen(0, 0);
  load_message[0] = 0;
}

void PanelTest::StartDisplay(int mode) {
  display = new PanelDisplay(mode);
  const Bytes pal = palette(1, 2, 3);
  gr_set_pal(0, 256, pal.data());
  // Forgets the change just made by gr_set_pal, so that tests find only their own.
  display->palette_log.clear();
  const Rect all{0, 0, short(display->w()), short(display->h())};
  ASSERT_EQ(ui_test_start(&main_slab, &main_root, all, 0x10F, nullptr, no_time), 0);
  ui_started_ = true;
}

void PanelTest::StopDisplay() {
  if (ui_started_) ui_test_stop(&main_slab, &main_root);
  ui_started_ = false;
  delete display;
  display = nullptr;
}

void PanelTest::TearDown() {
  StopDisplay();
  HotkeyContext = saved_context;
  panel_unload_background();
  GameTest::TearDown();
}

Bytes PanelTest::picture(int w, int h, int seed, int first, const Bytes& rgb) {
  Bytes px(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[size_t(y) * size_t(w) + size_t(x)] = pattern(x, y, seed);
  if (rgb.empty()) return frame_item(w, h, px);
  // The palette offset counts from the start of the resource, hence the table size in front of the
  // 28 header bytes.
  const uint32_t at = first_item_offset(1) + 28 + uint32_t(px.size());
  return frame_item(w, h, px, 0, 0, at, palette_record(first, rgb));
}

Bytes PanelTest::palette(int a, int b, int c) {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = uint8_t(i * a);
    p[3 * i + 1] = uint8_t(i * b);
    p[3 * i + 2] = uint8_t(i * c);
  }
  return p;
}
