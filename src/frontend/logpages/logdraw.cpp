/*
 * Drawing helpers for screens laid over the panel: text placed and clipped in a rectangle, the
 * loaded background painted back, and pictures decoded once and then kept. The functions that
 * write pixels hide the cursor over their rectangle first and show it again after, which keeps it
 * out of the picture. Frames handed out by LogFrames are valid only until its release.
 */
#include "logdraw.h"

#include <string>

#include "2d.h"
#include "blit.h"
#include "cursors.h"
#include "dbg.h"
#include "font.h"
#include "guidraw.h"
#include "logrects.h"
#include "panel.h"
#include "panelgfx.h"

Rect log_rect(Id id, int item) {
  Rect r;
  read_rect_item(MKREF(id, item), &r);
  return r;
}

Rect inset(const Rect& r, int d) {
  return Rect{short(r.left + d), short(r.top + d), short(r.right - d), short(r.bottom - d)};
}

bool rect_holds(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Text wider than r is cut by the clip: centred it loses both ends, right-aligned its start. With
// r from 10 to 50 and text 20 wide, x is 20 centred and 30 right-aligned.
void log_text(grs_font* f, int color, const char* text, const Rect& r, LogAlign align) {
  if (!f || !text || !*text || !grd_canvas || r.right <= r.left || r.bottom <= r.top) return;
  short w = 0, h = 0;
  gr_font_string_size(f, text, &w, &h);
  int x = r.left + (r.right - r.left - w) / 2;
  if (align == LOG_RIGHT) x = r.right - w;
  if (align == LOG_LEFT) x = r.left;
  const int y = r.top + (r.bottom - r.top - h) / 2;
  GuiClip saved;
  Rect clip;
  if (!gui_clip_to(&r, &saved, &clip)) return;
  CursorHide(&clip);
  grd_canvas->gc.fcolor = color;
  grd_canvas_table->string(f, text, short(x), short(y));
  CursorShow(&clip);
  gui_clip_restore(&saved);
}

void log_clear(const Rect& r) {
  if (!panel_bg || !grd_screen_canvas) return;
  CursorHide(&r);
  samerect_blit(grd_screen_canvas, &panel_background()->bm, &r);
  CursorShow(&r);
}

// Entries are allocated one by one so that a returned pointer survives the vector's growth. Each
// holds one lock on its resource until release. A failed item is not remembered, so asking again
// warns again.
const FrameDesc* LogFrames::get(Ref ref) {
  for (Held* h : held_)
    if (h->ref == ref) return &h->fd;
  const uint8_t* item = static_cast<const uint8_t*>(RefLockItem(ref));
  if (!item) {
    DbgWarning("Logbook picture %d:%d is missing\n", int(REFID(ref)), int(REFINDEX(ref)));
    return nullptr;
  }
  Held* h = new Held{ref, {}};
  if (!FrameDescDecode(&h->fd, item, RefItemSize(ref))) {
    ResUnlockData(REFID(ref));
    delete h;
    DbgWarning("Logbook picture %d:%d is damaged\n", int(REFID(ref)), int(REFINDEX(ref)));
    return nullptr;
  }
  held_.push_back(h);
  return &h->fd;
}

void LogFrames::release() {
  for (Held* h : held_) {
    ResUnlockData(REFID(h->ref));
    delete h;
  }
  held_.clear();
}

Rect frame_rect(const FrameDesc* fd) {
  if (!fd) return Rect{0, 0, 0, 0};
  return Rect{fd->anchor.x, fd->anchor.y, short(fd->anchor.x + fd->bm.w), short(fd->anchor.y + fd->bm.h)};
}

void draw_frame(const FrameDesc* fd) {
  if (!fd || !grd_canvas) return;
  const Rect r = frame_rect(fd);
  CursorHide(&r);
  grs_bitmap bm = fd->bm;
  gri_bitmap_slot(&bm, fd->anchor.x, fd->anchor.y, true);
  CursorShow(&r);
}
