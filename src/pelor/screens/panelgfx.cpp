/*
 * Draws picture items and wrapped text on the current canvas, and erases them by copying the same
 * rectangle back from a second canvas. A draw and its matching eraser work out their rectangle
 * from the same picture size or text layout, so equal arguments cover equal ground. The erasers
 * need other_canvas to hold a clean picture already, which copy_background takes from this_canvas.
 * Without a current canvas nothing is drawn, but the rectangle is still worked out and returned.
 */
#include "panelgfx.h"

#include <string>

#include "blit.h"
#include "cursors.h"
#include "dbg.h"
#include "font.h"
#include "gadgets.h"
#include "grio.h"
#include "pelorstr.h"
#include "pelortext.h"

grs_canvas* this_canvas = nullptr;
grs_canvas* other_canvas = nullptr;

namespace {

bool frame_bitmap(Ref ref, const void* item, grs_bitmap* bm) {
  FrameDesc fd;
  // bm is written only after a successful decode; on failure it keeps what the caller had in it.
  if (!FrameDescDecode(&fd, static_cast<const uint8_t*>(item), RefItemSize(ref))) return false;
  *bm = fd.bm;
  return true;
}

void missing(Ref ref) { DbgWarning("Bitmap %d:%d is missing\n", int(REFID(ref)), int(REFINDEX(ref))); }

// Right and bottom are exclusive: p {10, 20} with a size of 30 by 8 gives {10, 20, 40, 28}.
Rect rect_at(Point p, int w, int h) { return Rect{p.x, p.y, short(p.x + w), short(p.y + h)}; }

// The text as it is drawn: broken into lines when wrapping.
std::string laid_out(grs_font* f, const char* text, int width, bool wrap) {
  std::string s = text ? text : "";
  // The wrap marks its breaks in the characters themselves, so it works on this copy and the
  // caller's text stays as it was.
  if (wrap) gr_font_string_wrap(f, s.data(), short(width));
  return s;
}

// Where the text goes in the panel font; drawn too when draw is set.
Rect text_rect(const char* text, int width, bool wrap, Point p, bool draw) {
  grs_font* f = lock_font(PANEL_TEXT_FONT);
  // Without the font no lock was taken, so this way out skips the unlock.
  if (!f) return rect_at(p, 0, 0);
  const std::string s = laid_out(f, text, width, wrap);
  short w = 0, h = 0;
  gr_font_string_size(f, s.c_str(), &w, &h);
  const Rect r = rect_at(p, w, h);
  if (draw && grd_canvas) {
    CursorHide(&r);
    grd_canvas_table->string(f, s.c_str(), p.x, p.y);
    CursorShow(&r);
  }
  unlock_font(PANEL_TEXT_FONT);
  return r;
}

// A string resource's text.
struct ResText {
  explicit ResText(Ref ref) {
    // A failed lookup leaves an empty string, never an uninitialised buffer.
    if (!get_string(ref, buffer, sizeof buffer)) buffer[0] = 0;
  }
  char buffer[512];
};

// Answers r even when a canvas is absent and nothing was copied.
Rect erase(const Rect& r) {
  if (grd_canvas && other_canvas) {
    CursorHide(&r);
    samerect_blit(grd_canvas, &other_canvas->bm, &r);
    CursorShow(&r);
  }
  return r;
}

Rect button_rect(Ref ref, Point p) {
  grs_bitmap bm;
  return get_bitmap(ref, &bm) ? rect_at(p, bm.w, bm.h) : rect_at(p, 0, 0);
}

}  // namespace

bool lock_bitmap(Ref ref, grs_bitmap* bm) {
  const void* item = RefLockItem(ref);
  if (item && frame_bitmap(ref, item, bm)) return true;
  // The item was found but did not decode: the lock is given back here, so a caller that gets
  // false must not call unlock_bitmap.
  if (item) ResUnlockData(REFID(ref));
  missing(ref);
  return false;
}

bool get_bitmap(Ref ref, grs_bitmap* bm) {
  const void* item = RefGetItem(ref);
  if (item && frame_bitmap(ref, item, bm)) return true;
  missing(ref);
  return false;
}

bool lock_bitmap_res(Id id, grs_bitmap* bm) { return grio_get_bitmap(id, bm); }

bool get_bitmap_res(Id id, grs_bitmap* bm) {
  // A compound resource is no plain bitmap; it is handed on as null with size 0, just like absent
  // data.
  uint8_t* data = ResIsCompound(id) ? nullptr : static_cast<uint8_t*>(ResGetData(id));
  if (grio_hew_bitmap(bm, data, data ? ResSize(id) : 0)) return true;
  DbgWarning("Bitmap %d is missing\n", int(id));
  return false;
}

void unlock_bitmap(Ref ref) { ResUnlockData(REFID(ref)); }

Rect blit_button(Ref ref, Point p) {
  grs_bitmap bm;
  if (!get_bitmap(ref, &bm)) return rect_at(p, 0, 0);
  const Rect r = rect_at(p, bm.w, bm.h);
  if (grd_canvas) {
    CursorHide(&r);
    gri_bitmap_slot(&bm, p.x, p.y, true);
    CursorShow(&r);
  }
  return r;
}

Rect erase_blit_button(Ref ref, Point p) { return erase(button_rect(ref, p)); }

Rect blit_text_string_wrap_maybe(const char* text, int width, bool wrap, Point p) {
  return text_rect(text, width, wrap, p, true);
}
Rect blit_text_wrap_maybe(Ref text, int width, bool wrap, Point p) {
  // The temporary ResText lives until the whole call has returned, so its buffer stays valid
  // throughout.
  return blit_text_string_wrap_maybe(ResText(text).buffer, width, wrap, p);
}
Rect blit_text(Ref text, Point p) { return blit_text_wrap_maybe(text, 0, false, p); }
Rect blit_text_wrap(Ref text, int width, Point p) { return blit_text_wrap_maybe(text, width, true, p); }
Rect blit_text_string_wrap(const char* text, int width, Point p) {
  return blit_text_string_wrap_maybe(text, width, true, p);
}

Rect erase_blit_text_string_wrap_maybe(const char* text, int width, bool wrap, Point p) {
  return erase(text_rect(text, width, wrap, p, false));
}
Rect erase_blit_text_wrap_maybe(Ref text, int width, bool wrap, Point p) {
  return erase_blit_text_string_wrap_maybe(ResText(text).buffer, width, wrap, p);
}
Rect erase_blit_text(Ref text, Point p) { return erase_blit_text_wrap_maybe(text, 0, false, p); }
Rect erase_blit_text_wrap(Ref text, int width, Point p) { return erase_blit_text_wrap_maybe(text, width, true, p); }
Rect erase_blit_text_string_wrap(const char* text, int width, Point p) {
  return erase_blit_text_string_wrap_maybe(text, width, true, p);
}

void samerect_blit(grs_canvas* dest, const grs_bitmap* src, const Rect* r) {
  if (!dest || !src || !r) return;
  const Rect whole{0, 0, src->w, src->h};
  Rect part;
  // With a 320 by 400 source, r {300, 390, 340, 410} is cut to {300, 390, 320, 400}, and a 20 by
  // 10 piece is drawn at 300, 390.
  if (!RectSect(r, &whole, &part)) return;
  grs_bitmap sub;
  gr_init_sub_bitmap(const_cast<grs_bitmap*>(src), &sub, part.left, part.top, short(part.right - part.left),
                     short(part.bottom - part.top));
  // A push that fails draws nothing and must not be popped, but the release below still has to
  // run.
  if (gr_push_canvas(dest) == 0) {
    gri_bitmap_slot(&sub, part.left, part.top, true);
    gr_pop_canvas();
  }
  // A part of a screen page is watched by the display device: it lets go
  // of it before the stack does.
  if (sub.flags & BMF_DEV_MON) gr_release_bitmap(&sub);
}

void copy_background() {
  if (!this_canvas || !other_canvas) return;
  const Rect all{0, 0, 320, 400};
  samerect_blit(other_canvas, &this_canvas->bm, &all);
}
