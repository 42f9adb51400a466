// Three buttons under the card's text: a click steps a button's colour, a
// double click puts it back, C cycles all three. The pointer is the
// toolkit's arrow, a cross over the middle button.
#include "testcard_ui.h"

#include <cstring>

#include "2d.h"
#include "kb.h"
#include "mouse.h"
#include "pelor.h"
#include "ui.h"
#include "wsdisp.h"

namespace {

constexpr int kButtons = 3;
constexpr uint8_t kFirstColour[kButtons] = {64 + 40, 128 + 40, 192 + 40};
constexpr uint16_t kCycleKey = KB_FLAG_DOWN | 'c';

Region root;
Region buttons[kButtons];
uint8_t colour[kButtons];
uiSlab slab;
bool started = false;

// 9 x 13 arrow and 9 x 9 cross: 0 clear, 1 outline, 2 fill; the tip or the
// centre is the hotspot, in colour 255: the only pointer on the card.
const char* const kArrow[] = {
    "1........", "11.......", "121......", "1221.....", "12221....", "122221...", "1222221..",
    "12222221.", "122222221", "1222111..", "121.1221.", "11...121.", "1.....11.",
};
const char* const kCross[] = {
    "....1....", "....1....", "....1....", "....1....", "111121111",
    "....1....", "....1....", "....1....", "....1....",
};
uint8_t arrow_bits[13 * 9], cross_bits[9 * 9];
grs_bitmap arrow_bm, cross_bm;
Cursor arrow, cross;

void make_cursor(Cursor* c, grs_bitmap* bm, uint8_t* bits, const char* const* rows, int h, Point hot) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < 9; x++) {
      char p = rows[y][x];
      bits[y * 9 + x] = p == '1' ? 255 : p == '2' ? 63 : 0;
    }
  gr_init_bitmap(bm, bits, BMT_FLAT8, BMF_TRANS, 9, short(h));
  uiMakeBitmapCursor(c, bm, hot);
}

// Straight into the screen's pixels, which are there while the frame is
// locked; the card draws the same way.
bool expose_button(Region* reg, Rect* r) {
  grs_canvas* c = grd_screen_canvas;
  if (!c || !gpGameShell || gpGameShell->GetDisplayDevice()->LockCount() <= 0) return false;
  int i = int(reg - buttons);
  Point at{short(r->left + reg->parent->abs_x), short(r->top + reg->parent->abs_y)};
  for (int y = at.y; y < at.y + (r->bottom - r->top); y++)
    for (int x = at.x; x < at.x + (r->right - r->left); x++)
      if (x >= 0 && y >= 0 && x < c->bm.w && y < c->bm.h) {
        // A frame of the ramp's brightest colour around the button.
        bool edge = x == reg->abs_x || y == reg->abs_y || x == reg->abs_x + reg->r->right - reg->r->left - 1 ||
                    y == reg->abs_y + reg->r->bottom - reg->r->top - 1;
        c->bm.bits[y * c->bm.row + x] = edge ? uint8_t(colour[i] | 63) : colour[i];
      }
  return true;
}

bool button_mouse(uiEvent* ev, Region* reg, void*) {
  int i = int(reg - buttons);
  if (ev->action() & (UI_MOUSE_DOUBLE << 0))
    colour[i] = kFirstColour[i];
  else if (ev->action() & MOUSE_LDOWN)
    colour[i] = uint8_t((colour[i] & 0xC0) | ((colour[i] + 8) & 63));
  else
    return false;
  RegionExpose(reg, reg->r);
  return true;
}

bool cycle(uint16_t, uint32_t, void*) {
  for (int i = 0; i < kButtons; i++) colour[i] = uint8_t((colour[i] + 64) | 32);
  for (Region& b : buttons) RegionExpose(&b, b.r);
  return true;
}

}  // namespace

void TestcardUiStart() {
  if (!grd_cap) return;
  grs_screen* s = gr_alloc_screen(grd_cap->w, grd_cap->h);
  if (!s) return;
  gr_set_screen(s);
  make_cursor(&arrow, &arrow_bm, arrow_bits, kArrow, 13, Point{0, 0});
  make_cursor(&cross, &cross_bm, cross_bits, kCross, 9, Point{4, 4});
  const Rect all{0, 0, grd_cap->w, grd_cap->h};
  RegionCreate(nullptr, &root, &all, 0, 0, 0x000F, nullptr, nullptr, nullptr, nullptr);
  if (uiMakeSlab(&slab, &root, &arrow) != 0 || uiInit(&slab) != 0) return;
  // The game's click settings, in the shell's ticks.
  uiClickButtons = 1;
  uiClickHoldTime = 5;
  uiDoubleClickTime = 175;
  for (int i = 0; i < kButtons; i++) {
    colour[i] = kFirstColour[i];
    const Rect r{short(300 + 80 * i), 340, short(370 + 80 * i), 400};
    RegionCreate(&root, &buttons[i], &r, 1, 0, 0x10F, expose_button, nullptr, nullptr, nullptr);
    int id;
    uiInstallHandler(&buttons[i], UI_EVENT_MOUSE, button_mouse, nullptr, &id);
  }
  CursorPushRegion(&buttons[1], &cross);
  uiFocusAdd(&root, UI_EVENT_MOUSE);
  HotkeyInit(50);
  HotkeyAdd(kCycleKey, 1, cycle, nullptr);
  started = true;
}

void TestcardUiKey(uint16_t cooked) {
  if (started) HotkeyDispatch(cooked);
}

void TestcardUiPump() {
  if (started) {
    uiPumpEvents();
    return;
  }
  _qzMouseEvent ev;
  while (MouseNextEvent(&ev) == MOUSE_OK) {
  }
}

void TestcardUiBeginDraw() {
  if (started) CursorHide(nullptr);
}

void TestcardUiEndDraw() {
  if (!started) return;
  RegionExpose(&root, root.r);
  CursorShow(nullptr);
}
