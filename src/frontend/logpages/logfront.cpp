/*
 * Runs the front page as a loop mode: setup_front_page_loop fills in the callbacks, lf_enter
 * builds the whole screen, and lf_exit takes it down again. The loop callback does nothing,
 * because the key and button handlers drive the page and end it through loopmode_exit with the
 * answer. While it is up, the page replaces the shared GUI style and hotkey context, so both are
 * saved on entry and must be put back on exit.
 */
#include "logfront.h"

#include <cstring>

#include "2d.h"
#include "audio.h"
#include "cursors.h"
#include "font.h"
#include "guidraw.h"
#include "hotkey.h"
#include "logdisplay.h"
#include "logdraw.h"
#include "logrects.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pilotdata.h"
#include "pilotlog.h"
#include "prefs.h"

_lf_mode lf_mode{};

// Numbers as get_pref_string takes them, in drawing order; draw_prefs stops at the first negative
// one, so the end mark must stay last.
const int pref_display[] = {1, 0, 2, 3, 4, 5, 7, 9, 8, 10, 21, 22, 20, 23, 6, 11, 12, 13, 25, 26, 27, 30, 32, 33, 29, -1};

namespace {

const uint16_t kBackKeys[] = {0x11B, 0x111B, 0x120, 0x1120};
const uint16_t kQuitKeys[] = {0x558, 0x578};
constexpr int kPrefLine = 40;
// The pile's fonts keep no room below their letters: a line's gap.
constexpr int kLeading = 2;
LogFrames lf_frames;
ButtonDisplay lf_displays[1];
Rect lf_rects[1];
GUIstyle* lf_saved_style = nullptr;
bool lf_own_font = false;  // the style's font is this page's lock

// The page's own keys are tried before the hotkey table, so a hotkey on the same code cannot take
// them. These back keys leave the logbook altogether, while the button goes back to the flights.
// Other keys count as handled only when the dispatch returns 0.
bool lf_key_handler(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_KBD_COOKED) return false;
  const uint16_t key = ev->cooked();
  for (uint16_t k : kBackKeys)
    if (k == key) {
      loopmode_exit(LF_LEAVE_LOGBOOK);
      return true;
    }
  for (uint16_t k : kQuitKeys)
    if (k == key) {
      fbo_quit_func(key, HotkeyContext, nullptr);
      return true;
    }
  return HotkeyDispatch(key) == 0;
}

// The list has a single button, number 0. Its other actions are swallowed without effect.
bool logfront_buttonlist_handler(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_LIST) return false;
  if ((gadg_action(ev) & 0x02) && gadg_value(ev) == 0) loopmode_exit(0);
  return true;
}

}  // namespace

_loopmode* setup_front_page_loop() {
  lf_mode.flags = LOOPMODE_UI;
  lf_mode.enter = lf_enter;
  lf_mode.loop = lf_loop;
  lf_mode.exit = lf_exit;
  lf_mode.new_log = false;
  lf_mode.new_log_path = nullptr;
  lf_mode.new_log_name = nullptr;
  return &lf_mode;
}

// The line pitch is the height of a sample with tall and hanging letters plus the gap. With a
// pitch of 10 and a rectangle from 100 to 150, the title stands at 100 and four preferences at 110
// to 140; the fifth would end at 160, so it starts the second column at 100, level with the title.
void draw_prefs() {
  grs_font* f = log_gui_style.font;
  const Rect r = log_rect(LF_RECTS, 5);
  if (!f || r.right <= r.left) return;
  short w = 0, h = 0;
  gr_font_string_size(f, "Xgjpqy", &w, &h);
  if (h <= 0) return;
  h = short(h + kLeading);
  gr_push_canvas(grd_screen_canvas);
  CursorHide(&r);
  grd_canvas->gc.fcolor = log_gui_style.text_color;
  GuiClip saved;
  Rect clip;
  if (gui_clip_to(&r, &saved, &clip)) {
    int x = r.left, y = r.top;
    grd_canvas_table->string(f, get_temp_string(MKREF(599, 5)), short(x), short(y));
    y += h;
    for (const int* p = pref_display; *p >= 0; p++) {
      if (y + h > r.bottom) {
        x = r.left + (r.right - r.left) / 2;
        y = r.top;
      }
      char line[kPrefLine + 1];
      get_pref_string(*p, line, sizeof line);
      grd_canvas_table->string(f, line, short(x), short(y));
      y += h;
    }
    gui_clip_restore(&saved);
  }
  CursorShow(&r);
  gr_pop_canvas();
}

int16_t lf_enter(_loopmode* m) {
  auto* lm = static_cast<_lf_mode*>(m);
  audio_suspend();
  lm->frame = PanelFrame{};
  lm->frame.mode = 20;
  lm->frame.w = 640;
  lm->frame.h = 480;
  panel_setup_mode(&lm->frame);
  CursorHide(nullptr);
  panel_setup_gui(&lm->frame);
  lf_saved_style = TheGUIstyle;
  TheGUIstyle = &log_gui_style;
  grs_font* font = lock_font(LOG_FONT);
  // The font is locked here and unlocked in lf_exit in either case. Only the style's pointer
  // depends on this flag: if it was null it is filled now and cleared on exit, so that it does not
  // outlive the lock; a font already set there is left alone.
  lf_own_font = !log_gui_style.font;
  if (lf_own_font) log_gui_style.font = font;
  lm->saved_context = HotkeyContext;
  HotkeyContext = 0;
  if (panel_load_background(MKREF(LF_BACKGROUND, 0))) panel_draw_background();
  panel2_setup_cursor(MKREF(PANEL_CURSOR_ID, 0), &panel_cursor);
  panel_setup_slab(&lm->frame, &panel_cursor);

  // View mode: the log in use as it stands.
  read_pilot_data(lm->data);
  // Cleared first, so that without a log in use the name field is simply empty.
  lm->header = PilotLogHeader{};
  if (PilotLogHeader* h = pilotlog_get_name()) lm->header = *h;
  lm->header.name[LOG_NAME_SIZE - 1] = 0;

  lm->buttons_made = false;
  const FrameDesc* up = lf_frames.get(MKREF(LF_BUTTON_PICTURES, 0));
  if (up) {
    lf_rects[0] = frame_rect(up);
    lf_displays[0] = ButtonDisplay{};
    lf_displays[0].kind = BD_FRAME;
    lf_displays[0].first.frame = up;
    lf_displays[0].second.frame = lf_frames.get(MKREF(LF_BUTTON_PRESSED, 0));
    lf_displays[0].flags = BD_LEFT | BD_TOP;
    if (ButtonListInit(&panel_root, &lm->buttons, 1, 1, lf_rects, lf_displays) == 0) {
      uiInstallHandler(&lm->buttons, UI_EVENT_GADGET, logfront_buttonlist_handler, nullptr, nullptr);
      lm->buttons_made = true;
    } else {
      // A list that failed to initialise is destroyed at once, and buttons_made stays false so
      // that lf_exit does not destroy it a second time.
      ButtonListDestroy(&lm->buttons);
    }
  }

  const char* texts[4] = {lm->header.name, lm->data.line[0], lm->data.line[1], lm->data.line[2]};
  for (int k = 0; k < 4; k++) {
    // Clearing the buffer and copying one byte less than its size keeps the text terminated even
    // when the source fills it. The field works on this buffer in the mode, not on the header or
    // pilot data.
    memset(lm->texts[k], 0, LF_FIELD_SIZE);
    strncpy(lm->texts[k], texts[k], LF_FIELD_SIZE - 1);
    lm->field_made[k] = false;
    const Rect r = log_rect(LF_RECTS, k + 1);
    if (r.right <= r.left) continue;
    lm->field_made[k] = TextGadgInit(&panel_root, &lm->fields[k], &r, 1, lm->texts[k], LF_FIELD_SIZE, 0x1000) == 0;
    if (!lm->field_made[k]) TextGadgDestroy(&lm->fields[k]);
  }
  lm->edited = 0;
  lm->changed = lm->data_changed = false;

  uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, lf_key_handler, nullptr, nullptr);
  // The preferences are no gadget, so they are drawn directly, after the expose has painted the
  // rest.
  RegionExpose(&panel_root, panel_root.r);
  draw_prefs();
  CursorShow(nullptr);
  return 0;
}

int16_t lf_loop(_loopmode*) { return 0; }

// Gadgets go before the frames and the font, because the button's display points into lf_frames.
// The panel is then taken down in the reverse order of lf_enter: slab, GUI, mode.
int16_t lf_exit(_loopmode* m) {
  auto* lm = static_cast<_lf_mode*>(m);
  CursorHide(nullptr);
  for (int k = 0; k < 4; k++)
    if (lm->field_made[k]) TextGadgDestroy(&lm->fields[k]);
  if (lm->buttons_made) ButtonListDestroy(&lm->buttons);
  lm->buttons_made = false;
  lf_frames.release();
  unlock_font(LOG_FONT);
  if (lf_own_font) log_gui_style.font = nullptr;
  TheGUIstyle = lf_saved_style;
  panel_cleanup_slab(&lm->frame);
  panel_cleanup_gui(&lm->frame);
  panel_cleanup_mode(&lm->frame);
  HotkeyContext = lm->saved_context;
  CursorShow(nullptr);
  audio_resume();
  return 0;
}
