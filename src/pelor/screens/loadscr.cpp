/*
 * Shows a full-screen picture, or black when it cannot be loaded, with an outlined message that is
 * redrawn one dot longer at each update. Drawing comes first: it picks a picture unless one is
 * preset, loads it as the panel background and fits the two text colours, which later updates
 * reuse. Clearing waits for input if asked, blanks the screen and forgets the picture, so the next
 * draw chooses afresh. Text is composed off screen in the scratch block behind the background
 * picture, and only then laid over the screen.
 */
#include "loadscr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2d.h"
#include "audio.h"
#include "blit.h"
#include "dbg.h"
#include "event.h"
#include "font.h"
#include "panel.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "qzrand.h"
#include "shellframe.h"
#include "wsdisp.h"

char load_message[LOAD_MESSAGE_SIZE];

namespace {

// 0 means none. It also tells the update and clear steps whether there is a loading screen to act
// on.
Ref picture = 0;
uint8_t wait_flag = 0;
uint8_t text_color = 0, outline_color = 0;

// A mode outside the table has width 0 and so counts as narrow when the picture and font are
// chosen.
int mode_width(int mode) { return mode >= 0 && mode < GRD_MODES ? grd_mode_info[mode].w : 0; }

// The message font of the current mode, locked while it lives.
struct ModeFont {
  // id must stay declared before font: members are initialised in the order of declaration, and
  // the lock needs id.
  ModeFont() : id(choose_font(grd_mode)), font(lock_font(id)) {}
  ~ModeFont() {
    if (font) unlock_font(id);
  }
  // A copy would unlock the same font a second time when it is destroyed.
  ModeFont(const ModeFont&) = delete;
  ModeFont& operator=(const ModeFont&) = delete;
  Point size(const char* s) const {
    short w = 0, h = 0;
    if (font) gr_font_string_size(font, s, &w, &h);
    return Point{w, h};
  }
  int id;
  grs_font* font;
};

// A string resource's text.
struct Text {
  explicit Text(Ref ref) {
    // A string that cannot be read becomes an empty one, so callers need no test of their own. The
    // text lives inside the object, so s must not outlive it.
    if (!get_string(ref, s, sizeof s)) s[0] = 0;
  }
  char s[512];
};

void clear_screen() {
  if (gIComDevice) gIComDevice->Lock();
  gr_push_canvas(grd_screen_canvas);
  grd_canvas_table->clear(0);
  gr_pop_canvas();
  if (gIComDevice) gIComDevice->Unlock();
}

}  // namespace

void set_loading_screen(Ref p, uint8_t wait) {
  picture = p;
  wait_flag = wait;
}

Ref loading_screen_picture() { return picture; }

void draw_loading_screen() {
  audio_call_me_often();
  // A preset picture keeps its wait flag; one chosen here never waits.
  if (!picture) {
    picture = choose_screen(grd_mode);
    wait_flag = 0;
  }
  // The picture is already set at this point, so updates still add dots to load_message although
  // nothing is shown.
  if (just_fly_mode) return;
  // Without its picture the screen is black, and the message stands on it.
  if (panel_load_background(picture))
    panel_draw_background();
  else
    clear_screen();

  shell_begin_frame();
  gr_push_canvas(grd_screen_canvas);
  {
    const Text message(LOADING_MESSAGE);
    const ModeFont font;
    const Point size = font.size(message.s);
    // Must come before the text is drawn: the colours are fitted to the bare picture, and
    // afterwards the message's own pixels would be counted.
    choose_loading_colors(size.x, size.y, &text_color, &outline_color);
    draw_loading_string(message.s, 1, 1);
    std::snprintf(load_message, sizeof load_message, "%s", message.s);
  }
  gr_pop_canvas();
  shell_end_frame();
  shell_pump_messages();
}

void update_loading_screen() {
  audio_call_me_often();
  if (!picture) return;
  const size_t n = std::strlen(load_message);
  // Room is needed for the dot and the closing zero. At 48 characters a last dot fits; at 49 the
  // text stays as it is and is only redrawn.
  if (n + 1 < LOAD_MESSAGE_SIZE) {
    load_message[n] = '.';
    load_message[n + 1] = 0;
  }
  if (just_fly_mode) return;
  shell_begin_frame();
  gr_push_canvas(grd_screen_canvas);
  // Over the last one: the longer message's outline covers its letters.
  draw_loading_string(load_message, 1, 1);
  gr_pop_canvas();
  shell_end_frame();
  shell_pump_messages();
}

void clear_loading_screen() {
  audio_call_me_often();
  if (!picture || just_fly_mode) return;
  // Has to run while the background is still loaded, since the prompt restores the message line
  // from it.
  if (wait_flag) loading_screen_wait();
  clear_screen();
  // The copy in the scratch block is what was shown; the resource's own
  // bytes are not needed again, unless someone holds them.
  const Id id = REFID(picture);
  if (ResIdValid(id) && RESDESC(id)->lock == 0) ResDropData(id);
  picture = 0;
  wait_flag = 0;
  panel_unload_background();
}

void loading_screen_wait() {
  gr_push_canvas(grd_screen_canvas);
  {
    const ModeFont font;
    shell_begin_frame();
    // The message line back from the picture, then the prompt on it.
    const short line = font.size(Text(LOADING_MESSAGE).s).y;
    // The clip is one text line high, so drawing the whole picture at 0, 0 brings back only the
    // strip under the message.
    gr_set_cliprect(0, 0, grd_canvas->bm.w, line);
    if (panel_bg) {
      grs_bitmap bm = panel_background()->bm;
      gri_bitmap_slot(&bm, 0, 0, true);
    } else {
      grd_canvas->gc.fcolor = 0;
      grd_canvas_table->rect(0, 0, grd_canvas->bm.w, line);
    }
    draw_loading_string(Text(LOADING_PROMPT).s, 1, 1);
  }
  shell_end_frame();
  // A closed window ends the wait too.
  while (!uiCheckInput())
    if (!shell_pump_messages()) break;
  gr_pop_canvas();
}

void draw_loading_string(const char* text, short x, short y) {
  if (!grd_canvas || !text) return;
  const ModeFont font;
  if (!font.font) return;
  const Point size = font.size(text);
  // One pixel more on each side for the outline: text of 100x12 needs 102x14, or 1428 bytes.
  const short w = short(size.x + 2), h = short(size.y + 2);
  size_t room = 0;
  uint8_t* bits = panel_temp_buf(&room);
  if (size_t(w) * size_t(h) > room) {
    DbgWarning("Loading message of %dx%d does not fit the scratch block\n", int(w), int(h));
    return;
  }
  grs_canvas off;
  gr_init_canvas(&off, bits, BMT_FLAT8, w, h);
  gr_push_canvas(&off);
  grd_canvas_table->clear(0);
  grd_canvas->gc.fcolor = outline_color;
  // i % 3 and i / 3 walk the eight neighbours of the text's place; 4 is the centre, left for the
  // letters, which go on last so the outline cannot cover them.
  for (int i = 0; i < 9; i++)
    if (i != 4) grd_canvas_table->string(font.font, text, short(x - 1 + i % 3), short(y - 1 + i / 3));
  grd_canvas->gc.fcolor = text_color;
  grd_canvas_table->string(font.font, text, x, y);
  gr_pop_canvas();
  gr_set_cliprect(short(x - 1), short(y - 1), short(x + size.x + 1), short(y + size.y + 1));
  grs_bitmap bm = off.bm;
  // Pixels of index 0 let the picture through. The fitted colours are 1 to 255, so letters and
  // outline never vanish this way.
  bm.flags |= BMF_TRANS;
  gri_bitmap_slot(&bm, 0, 0, true);
  gr_close_canvas(&off);
}

void choose_loading_colors(short w, short h, uint8_t* text, uint8_t* outline) {
  if (!grd_canvas || !grd_pal) return;
  // Cut to the canvas so that text wider than the screen does not read pixels outside it.
  const int cw = std::min<int>(w, grd_canvas->bm.w), ch = std::min<int>(h, grd_canvas->bm.h);
  if (cw <= 0 || ch <= 0) return;
  // Each component bright where the area is dark and dark where it is bright.
  uint32_t sum[3] = {0, 0, 0};
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) {
      const uint8_t* c = grd_pal + 3 * (grd_canvas_table->get_upixel(short(x), short(y)) & 0xFF);
      for (int k = 0; k < 3; k++) sum[k] += c[k] <= 127 ? 255 : 0;
    }
  const uint32_t count = uint32_t(cw) * uint32_t(ch);
  uint8_t contrast[3], complement[3];
  for (int k = 0; k < 3; k++) {
    // Of 4 pixels with 3 dark in red, the sum is 765 and the contrast 765 / 4 = 191; the
    // complement is 64. The text takes the first and the outline the second, so they differ even
    // where the area is mixed.
    contrast[k] = uint8_t(sum[k] / count);
    complement[k] = uint8_t(255 - contrast[k]);
  }
  *text = uint8_t(find_fitting_color_pal(contrast, grd_pal));
  *outline = uint8_t(find_fitting_color_pal(complement, grd_pal));
}

int find_fitting_color_pal(const uint8_t* rgb, const uint8_t* palette) {
  int best = 1;
  int best_d = -1;
  for (int i = 1; i < 256; i++) {
    const uint8_t* p = palette + 3 * i;
    const int dr = rgb[0] - p[0], dg = rgb[1] - p[1], db = rgb[2] - p[2];
    const int d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

int find_fitting_color(const uint8_t* rgb) {
  static const uint8_t black[768] = {};
  // With no palette set all entries are equally far away, and the answer is 1.
  return find_fitting_color_pal(rgb, grd_pal ? grd_pal : black);
}

Ref choose_screen(int mode) {
  if (mode_width(mode) >= 600) return MKREF(LOADING_WIDE, 0);
  // A draw of 12 gives 12 % 5 = 2 and so resource 1587.
  return MKREF(Id(LOADING_NARROW + qz_rand() % LOADING_NARROW_COUNT), 0);
}

int choose_font(int mode) { return 919 + (mode_width(mode) >= 600 ? 1 : 0); }
