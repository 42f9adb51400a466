/*
 * Draws text, bitmaps and rectangles given in base-mode coordinates by scaling them to the current
 * mode and calling through the canvas table. text_init must run before text is drawn and again
 * after a mode change, because it alone chooses and locks the font; without a font the text
 * functions draw nothing. Scaling reads in_fbo and cur_vid_mode on each call, so it follows a mode
 * change at once.
 */
#include "pelortext.h"

#include <cstdio>

#include "dbg.h"
#include "font.h"
#include "grio.h"
#include "onscreen.h"
#include "pelorglob.h"

const int font_ids[4] = {919, 919, 919, 920};
grs_font* textfont = nullptr;
int textfont_id = -1;

const ModeSize mode_sizes[4] = {{320, 200}, {320, 400}, {640, 480}, {1024, 768}};

namespace {
// The quotient is cut to 16.16: 480 / 200 is stored as 157286, just under 2.4.
constexpr fix factor(int size, int base) { return fix_div(fix_from_int(size), fix_from_int(base)); }
}  // namespace

// init_message computes them again; until then they already hold the same.
fix convert_x[4] = {factor(320, 320), factor(320, 320), factor(640, 320), factor(1024, 320)};
fix convert_y[4] = {factor(200, 200), factor(400, 200), factor(480, 200), factor(768, 200)};

namespace {

// The video-mode index the coordinates follow.
int mode_index() { return cur_vid_mode >= 0 && cur_vid_mode < 4 ? cur_vid_mode : 0; }

// v * factor, 16.16, to the nearest whole: 50 at 480 / 200 is 120, not the
// 119 the truncated factor would give.
int scaled(int v, fix by) { return int((int64_t(v) * by + 0x8000) >> 16); }

void blit(grs_bitmap* bm, int x, int y) {
  // The table has two slots for each bitmap type, and the second of the pair is used.
  grd_canvas_table->bitmap[2 * bm->type + 1](bm, short(base_to_mode_x(x)), short(base_to_mode_y(y)));
}

void clut_blit(grs_bitmap* bm, int x, int y) {
  // The screen's own colour table (none: the colours as they are).
  show_bitmap_through(bm, x, y, grd_screen ? grd_screen->clut : nullptr);
}

}  // namespace

grs_font* lock_font(int id) {
  void* data = ResLockData(Id(id));
  // The data is checked against its resource size before it is used as a font, and a lock taken on
  // bad data is given back here.
  if (!data || !gr_font_valid(data, ResSize(Id(id)))) {
    if (data) ResUnlockData(Id(id));
    DbgWarning("Text font %d is missing\n", id);
    return nullptr;
  }
  return static_cast<grs_font*>(data);
}

void unlock_font(int id) { ResUnlockData(Id(id)); }

void text_init() {
  const int id = font_ids[in_fbo ? 1 : mode_index()];
  // Modes 0 to 2 and the front end share font 919, so moving among them keeps the lock; only mode
  // 3 changes to 920.
  if (id == textfont_id) return;
  if (textfont_id >= 0) unlock_font(textfont_id);
  // The fields are cleared before the new lock is tried, so a failure leaves no stale font, and
  // the next call tries again.
  textfont = nullptr;
  textfont_id = -1;
  if (grs_font* f = lock_font(id)) {
    textfont = f;
    textfont_id = id;
  }
}

void text_term() {
  if (textfont_id >= 0) {
    ResUnlockData(Id(textfont_id));
    ResDropData(Id(textfont_id));
  }
  textfont = nullptr;
  textfont_id = -1;
}

void text_string(const char* s, int x, int y) {
  if (!textfont || !grd_canvas || !s) return;
  // With x = -1, a canvas 320 wide and a text 100 wide, the text starts at 219 and leaves one free
  // column at the right.
  if (x < 0) x += grd_canvas->bm.w - gr_font_string_width(textfont, s);
  if (y < 0) y += grd_canvas->bm.h - gr_font_string_height(textfont, s);
  grd_canvas_table->string(textfont, s, short(x), short(y));
}

int text_nwidth(const char* s, int n) { return textfont && s ? gr_font_string_nwidth(textfont, s, n) : 0; }

void init_message() {
  for (int i = 0; i < 4; i++) {
    convert_x[i] = factor(mode_sizes[i].w, 320);
    convert_y[i] = factor(mode_sizes[i].h, 200);
  }
}

int base_to_mode_x(int x) {
  if (in_fbo || mode_index() == 0) return x;
  return scaled(x, convert_x[mode_index()]);
}

// A y of 50 becomes 100 in the front end, 50 in mode 0 and 192 in mode 3.
int base_to_mode_y(int y) {
  if (in_fbo) return 2 * y;
  if (mode_index() == 0) return y;
  return scaled(y, convert_y[mode_index()]);
}

void show_message_line(const char* s) {
  if (s)
    start_onscreen_text_str(s, Fixpoint::from_int(8));
  else
    onscreen_finish_time = 1;
}

void show_font_message(const char* s, int x, int y) { text_string(s, base_to_mode_x(x), base_to_mode_y(y)); }

void show_font_message_wrap(const char* s, int x, int y, int width) {
  if (!textfont || !s) return;
  // Wrapping works on this copy, so the caller's text, which may lie in a string resource, stays
  // as it is.
  char copy[512];
  snprintf(copy, sizeof copy, "%s", s);
  gr_font_string_wrap(textfont, copy, short(base_to_mode_x(width)));
  show_font_message(copy, x, y);
}

void show_bitmap_clut(grs_bitmap* bm, int x, int y) { clut_blit(bm, x, y); }

void show_bitmap_through(grs_bitmap* bm, int x, int y, uint8_t* table) {
  grd_canvas_table->clut_bitmap[2 * bm->type + 1](bm, short(base_to_mode_x(x)), short(base_to_mode_y(y)), table);
}

void show_bitmap_ref_clut(Ref ref, int x, int y) {
  GrioFrame f;
  // A frame that cannot be read draws nothing; the warning comes from grio_get_frame.
  if (grio_get_frame(ref, &f)) clut_blit(&f.bm, x, y);
}

void show_bitmap(grs_bitmap* bm, int x, int y) { blit(bm, x, y); }

void show_bitmap_ref(Ref ref, int x, int y) {
  GrioFrame f;
  if (grio_get_frame(ref, &f)) blit(&f.bm, x, y);
}

void show_message(const char* s, int x, int y) { text_string(s, x, y); }

void show_message_string(const char* s, int x, int y) { text_string(s, x, 2 * y); }

int message_w() { return base_to_mode_x(150); }

// The corners are scaled, not the size, so rectangles that meet in base mode still meet: in mode
// 2, y from 12 to 24 becomes 29 to 58.
void pelor_rect(int x1, int y1, int x2, int y2) {
  grd_canvas_table->rect(short(base_to_mode_x(x1)), short(base_to_mode_y(y1)), short(base_to_mode_x(x2)),
                         short(base_to_mode_y(y2)));
}
