/*
 * Sets up and tears down a small in-memory flat8 screen with the toolkit running on it, afresh for
 * each test.
 */
#include "ui_fixture.h"

#include <cstring>

#include "test_ui_env.h"

uint32_t UiTest::now = 0;

int TestClippedFlat8Blit(grs_bitmap* bm, short x, short y) {
  grs_canvas* c = grd_canvas;
  const int l = c->gc.clip.ileft(), t = c->gc.clip.itop();
  const int r = c->gc.clip.iright(), b = c->gc.clip.ibot();
  for (int j = 0; j < bm->h; j++)
    for (int i = 0; i < bm->w; i++) {
      const int dx = x + i, dy = y + j;
      if (dx < l || dx >= r || dy < t || dy >= b) continue;
      const uint8_t s = bm->bits[j * bm->row + i];
      if ((bm->flags & BMF_TRANS) && s == 0) continue;
      c->bm.bits[dy * c->bm.row + dx] = s;
    }
  return 0;
}

void UiTest::SetUp() {
  ASSERT_EQ(gri_init(), 0);
  grt_bitmap& slot = flat8_canvas_table.bitmap[2 * BMT_FLAT8 + 1];
  // Fills the slot only while it holds the null entry, so a real blit already there stays in use.
  if (slot == gr_null_for<grt_bitmap>()) slot = TestClippedFlat8Blit;
  for (int i = 0; i < kScreenW * kScreenH; i++) pixels[i] = uint8_t(100 + i % 50);
  gr_init_canvas(&screen, pixels, BMT_FLAT8, kScreenW, kScreenH);
  grd_screen_canvas = &screen;
  gr_set_canvas(&screen);
  // now is static, so a value set by an earlier test would otherwise carry over.
  now = 0;
  const Rect all{0, 0, kScreenW, kScreenH};
  ASSERT_EQ(ui_test_start(&slab, &root, all, 0x000F, nullptr, Clock), 0);
}

void UiTest::TearDown() {
  ui_test_stop(&slab, &root);
  // screen is a member and dies with the fixture, so the global must not keep pointing at it.
  grd_screen_canvas = nullptr;
}

void UiTest::PointerTo(short x, short y) {
  uint8_t f = MouseGetFlags();
  // Motion queueing is off only for the move; the saved flags then go back whole.
  MouseSetFlags(uint8_t(f & ~MOUSE_FLAG_QUEUE_MOTION));
  MousePutXY(x, y);
  MouseSetFlags(f);
}
