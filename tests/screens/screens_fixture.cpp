/*
 * Puts a 96 by 64 canvas in memory under the toolkit, so that a test can read back every pixel
 * drawn. SetUp fills it with the background pattern, makes it the current canvas and starts the
 * toolkit with the root region over it; TearDown puts back the globals that SetUp replaced. The
 * drawing callbacks get no fixture pointer, so they reach the canvas through test_screen or
 * grd_canvas.
 */
#include "screens_fixture.h"

#include "shape.h"
#include "test_font.h"
#include "test_ui_env.h"

uint32_t ScreensTest::now = 0;

namespace {

grs_canvas* test_screen = nullptr;

void context_setup(const Rect*) { gr_set_canvas(test_screen); }
void context_clear(const Rect* r) {
  grd_canvas->gc.fcolor = kClearColour;
  gen_rect(r->left, r->top, r->right, r->bottom);
}
void context_done(_GUIcontext*) {}

bool root_expose(Region*, Rect* r) {
  grd_canvas->gc.fcolor = kRootColour;
  gen_rect(r->left, r->top, r->right, r->bottom);
  return true;
}

}  // namespace

// Background gives 150 to 199, clear of kRootColour (50) and kClearColour (60), so an untouched
// pixel can be told from a painted one.
void ScreensTest::FillBackground() {
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++) Pixel(x, y) = Background(x, y);
}

void ScreensTest::SetUp() {
  saved_canvas = grd_canvas;
  saved_screen_canvas = grd_screen_canvas;
  ASSERT_EQ(gri_init(), 0);
  FillBackground();
  gr_init_canvas(&screen, pixels, BMT_FLAT8, kScreenW, kScreenH);
  grd_screen_canvas = &screen;
  test_screen = &screen;
  gr_set_canvas(&screen);
  now = 0;
  const Rect all{0, 0, kScreenW, kScreenH};
  ASSERT_EQ(ui_test_start(&slab, &root, all, 0x10F, root_expose, Clock), 0);
  // The panel slab's way: the root takes every event first.
  ASSERT_EQ(uiFocusAdd(&root, 0xFFFFFFFFu), 0);

  font = make_test_font(false);
  style = lesson_gui_style;
  style.font = as_font(font);
  saved_style = TheGUIstyle;
  TheGUIstyle = &style;
  context = _GUIcontext{context_setup, context_clear, context_done};
  saved_context = TheGUIcontext;
  TheGUIcontext = &context;
}

void ScreensTest::TearDown() {
  TheGUIstyle = saved_style;
  TheGUIcontext = saved_context;
  ui_test_stop(&slab, &root);
  grd_screen_canvas = saved_screen_canvas;
  // None before: none after, rather than this test's canvas, which goes.
  if (saved_canvas)
    gr_set_canvas(saved_canvas);
  else
    grd_canvas = nullptr;
  test_screen = nullptr;
}
