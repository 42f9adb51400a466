/*
 * Holds a single timed line of text and redraws it on every call of check_onscreen_text. The start
 * functions store a text and its limits in clock ticks in the shared variables; the check draws
 * the text and clears it once the finish tick is reached. Drawing comes before that expiry test,
 * so a line whose time ran out between two calls is still drawn once.
 */
#include "onscreen.h"

#include <cstdio>
#include <cstring>

#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pelortimer.h"

uint32_t onscreen_start_time = 0, onscreen_finish_time = 0;
Ref onscreen_ref = 0;
char onscreen_buf[ONSCREEN_TEXT];
char last_s[ONSCREEN_TEXT];
int onscreen_draw_count = 0;

namespace {

// The line's text in the palette's white, over an erase in black.
constexpr int text_colour = 3, erase_colour = 0;
constexpr int box_height = 12;

// Eight seconds give 8 x 280 = 2240 ticks after the start tick.
void start(Fixpoint t) {
  onscreen_start_time = sys_timer();
  // The 16.16 product with 280.0, in whole ticks.
  onscreen_finish_time = t.raw() == 0 ? 0 : onscreen_start_time + uint32_t((t * Fixpoint::from_int(280)).raw() >> 16);
}

// Where the line goes, in base-mode coordinates.
void place(int& x, int& y, int& width) {
  x = 50;
  y = 12;
  width = 220;
  if (in_fbo) {
    x = 55;
    y = 32;
  } else if (curPelorMode == 0) {
    x = game_paused ? 75 : 8;
    if (game_paused) width = 170;
  }
}

}  // namespace

void start_onscreen_text_ref(Ref ref, Fixpoint t) {
  onscreen_ref = ref;
  start(t);
}

void start_onscreen_text_str(const char* s, Fixpoint t) {
  snprintf(onscreen_buf, sizeof onscreen_buf, "%s", s ? s : "");
  start(t);
}

void onscreen_clear() {
  onscreen_start_time = onscreen_finish_time = 0;
  onscreen_ref = 0;
  onscreen_buf[0] = 0;
}

bool check_onscreen_text(grs_canvas* canvas) {
  if ((!onscreen_ref && !onscreen_buf[0]) || !onscreen_start_time) return false;
  const uint32_t now = sys_timer();
  // A clock that now stands before the start tick draws nothing and leaves the line pending.
  if (now < onscreen_start_time) return false;
  int x, y, width;
  place(x, y, width);
  const char* text = onscreen_ref ? get_temp_string(onscreen_ref) : onscreen_buf;
  if (!canvas || gr_push_canvas(canvas) != 0) return false;
  if (game_paused) {
    // Each new text allows two erasures, so its first two paused draws black out the box
    // beforehand; later draws of the same text go over what is there.
    if (strcmp(text, last_s) != 0) {
      snprintf(last_s, sizeof last_s, "%s", text);
      onscreen_draw_count = 2;
    }
    if (onscreen_draw_count > 0) {
      grd_canvas->gc.fcolor = erase_colour;
      pelor_rect(x, y, x + width, y + box_height);
      onscreen_draw_count--;
    }
  }
  grd_canvas->gc.fcolor = text_colour;
  show_font_message_wrap(text, x, y, width);
  gr_pop_canvas();
  if (onscreen_finish_time && now >= onscreen_finish_time) onscreen_clear();
  return true;
}
