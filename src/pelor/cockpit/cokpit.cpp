/*
 * Supplies what the cockpit kinds share: their screen layout, a window over the whole screen and
 * helpers for placing dials. which_layout turns a graphics mode and an aircraft type into a
 * resource id, finds the item for each of the ten extents and reads it with read_rect. The cockpit
 * kinds size their dials by such rectangles and lay canvases over them with
 * init_sub_canvas_extent, which refuses one that leaves its parent.
 */
#include "cokpit.h"

#include <cstdint>

#include "2d.h"
#include "dbg.h"
#include "qzbytes.h"
#include "res.h"
#include "window.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr uint32_t kRectBytes = 8;

// Items giving e0..e9, powered aircraft and the glider.
constexpr int kPoweredItems[10] = {0, 1, 2, 7, 9, 6, 8, 10, 3, 4};
constexpr int kGliderItems[10] = {0, 1, 2, 8, 9, 7, 6, 10, 3, 4};
// The extents in the order their items are read.
constexpr int kReadOrder[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

grs_canvas* drawing_canvas(Window* w) { return w ? w->canvas() : nullptr; }
grs_canvas* showing_canvas(Window* w) { return w ? w->visible_canvas() : nullptr; }

}  // namespace

int cokpit_resolution_index(int graphics_mode) {
  switch (graphics_mode) {
    case 0:
    case 1:
    case 12:
      return 0;
    case 20:
      return 2;
    case 22:
      return 3;
    default:
      return 1;
  }
}

// The tables differ only at extents 3, 5 and 6: extent 5 is item 6 for a powered aircraft and item
// 7 for the glider. Item 5 belongs to no extent, and an extent outside 0 to 9 gives -1.
int cokpit_layout_item(int extent, int aircraft) {
  if (extent < 0 || extent >= 10) return -1;
  return aircraft == COKPIT_GLIDER ? kGliderItems[extent] : kPoweredItems[extent];
}

Cokpit::Cokpit(grs_screen* screen, const Layout& l, int a, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, nullptr, overlay, callback, 1, kZero),
      cokpit_window(nullptr),
      layout(l),
      aircraft(a) {
  // The shared screen is a virtual base and is built before this body runs, so its width and
  // height are already set.
  cokpit_window = new Window(this, ImageExtent(0, 0, GameScreen::width, GameScreen::height));
  AddWindow(cokpit_window);
}

grs_canvas* Cokpit::get_judge_draw_canvas() { return drawing_canvas(get_judge_window()); }
grs_canvas* Cokpit::get_judge_show_canvas() { return showing_canvas(get_judge_window()); }
grs_canvas* Cokpit::get_sequence_draw_canvas() { return drawing_canvas(get_sequence_window()); }
grs_canvas* Cokpit::get_sequence_show_canvas() { return showing_canvas(get_sequence_window()); }
grs_canvas* Cokpit::get_judge_comment_draw_canvas() { return drawing_canvas(get_judge_comment_window()); }
grs_canvas* Cokpit::get_judge_comment_show_canvas() { return showing_canvas(get_judge_comment_window()); }

ImageExtent Cokpit::read_rect(int id, int item) {
  const Ref ref = MKREF(Id(id), item);
  const uint8_t* p = static_cast<const uint8_t*>(RefLockItem(ref));
  if (!p || RefItemSize(ref) < kRectBytes) {
    if (p) ResUnlockData(Id(id));
    DbgError(1, "Cockpit layout %d has no item %d!\n", id, item);
    return ImageExtent(0, 0, 0, 0);
  }
  // The casts keep the sign of the stored values. Everything is copied out before the unlock,
  // after which the pointer must not be used. As right is exclusive, left 10 and right 74 give a
  // width of 64.
  const int left = int16_t(GetLE16(p)), top = int16_t(GetLE16(p + 2));
  const int right = int16_t(GetLE16(p + 4)), bottom = int16_t(GetLE16(p + 6));
  ResUnlockData(Id(id));
  return ImageExtent(left, top, right - left, bottom - top);
}

uint8_t* Cokpit::_make_bitmap(int width, int height) {
  // A negative side counts as zero, as otherwise its conversion to size_t would ask for a huge
  // block.
  uint8_t* p = static_cast<uint8_t*>(gr_malloc(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0)));
  if (!p) DbgError(1, "Can't make dial backdrops....");
  return p;
}

void Cokpit::init_sub_canvas_extent(grs_canvas* sub, grs_canvas* parent, const ImageExtent& e) {
  // An extent may touch the far edge: on a canvas 320 wide, x 256 with width 64 passes and x 257
  // does not.
  if (e.x < 0 || e.y < 0 || e.width < 0 || e.height < 0 || e.x + e.width > parent->bm.w ||
      e.y + e.height > parent->bm.h) {
    DbgError(1, "Cockpit rectangle %d, %d, %d x %d lies off its %d x %d canvas!\n", e.x, e.y, e.width, e.height,
             parent->bm.w, parent->bm.h);
    gr_init_sub_canvas(parent, sub, 0, 0, 0, 0);
    return;
  }
  gr_init_sub_canvas(parent, sub, short(e.x), short(e.y), short(e.width), short(e.height));
}

void (*cokpit_over_windows)(grs_canvas* page) = nullptr;

void Cokpit::frame_end_hook() {
  if (cokpit_over_windows) cokpit_over_windows(page_canvas[drawing_page]);
}

Layout Cokpit::which_layout(int graphics_mode, int aircraft) {
  // For aircraft 2 in mode 22 this is 10151 + 8 + 3 = 10162.
  const Id id = Id(COKPIT_LAYOUT_BASE + 4 * aircraft + cokpit_resolution_index(graphics_mode));
  ImageExtent e[10];
  for (int k : kReadOrder) e[k] = read_rect(id, cokpit_layout_item(k, aircraft));
  return Layout(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9]);
}
