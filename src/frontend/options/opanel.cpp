/*
 * Runs the full-screen settings page as a loop mode. Entering takes over the screen, hotkeys and
 * mouse, reads the settings into buttonvals and draws a tab; leaving undoes this and applies what
 * changed. A click first goes to the buttons of the shown tab, then to the tab strip. Every change
 * of value passes through set_button, which redraws at once. Drawing goes to this_canvas, and
 * markers are erased by copying from other_canvas, so both must exist while anything is drawn or
 * erased. Calibration runs through the pair opanel_cb and opanel_cb_done, polled each frame.
 */
#include "opanel.h"

#include <vector>

#include "audio.h"
#include "blit.h"
#include "dbg.h"
#include "graphics.h"
#include "grio.h"
#include "hotkey.h"
#include "joycal.h"
#include "memall.h"
#include "mouse.h"
#include "palfx.h"
#include "panelgfx.h"
#include "pelor.h"
#include "pelorinput.h"
#include "pelorglob.h"
#include "prefs.h"
#include "vcr.h"
#include "wsdisp.h"

namespace {

Ref S(unsigned item) { return MKREF(OPANEL_STRINGS, item); }

}  // namespace

// The index is a button's identity: option_prefs, buttonvals, the case numbers in
// opanel_button_click and the bare numbers 25 to 28 below all rely on it, so an entry can't be
// moved or inserted alone.
const OptionButton buttons[OPANEL_BUTTONS] = {
    {BUTTON_VALUE, 0, 4, 4, S(1), MKREF(485, 10), 5, nullptr, 0},   // haze
    {BUTTON_VALUE, 0, 3, 4, S(3), MKREF(485, 0), 5, nullptr, 0},    // terrain detail
    {BUTTON_VALUE, 0, 5, 4, S(2), MKREF(485, 15), 2, nullptr, 0},   // clouds
    {BUTTON_VALUE, 0, 0, 4, S(0), MKREF(485, 5), 5, nullptr, 0},    // quality preset
    {BUTTON_VALUE, 0, 6, 4, S(4), MKREF(485, 17), 2, nullptr, 0},   // blending
    {BUTTON_VALUE, 0, 7, 4, S(5), MKREF(485, 19), 3, nullptr, 0},   // model detail
    {BUTTON_VALUE, 0, 8, 4, S(6), MKREF(485, 22), 2, nullptr, 0},   // g-force grey-out
    {BUTTON_VALUE, 0, 2, 4, S(7), MKREF(485, 24), 2, nullptr, 0},   // sun effects
    {BUTTON_VALUE, 0, 0, 5, S(8), MKREF(486, 0), 4, nullptr, 0},    // flight video mode
    {BUTTON_VALUE, 0, 6, 5, S(9), MKREF(486, 4), 5, nullptr, 0},    // cockpit
    {BUTTON_VALUE, 0, 3, 5, S(10), MKREF(486, 9), 7, nullptr, 0},   // chase camera
    {BUTTON_VALUE, 0, 8, 5, S(11), MKREF(486, 16), 4, nullptr, 0},  // full-screen options
    {BUTTON_VALUE, BUTTON_LABEL_VALUE, 2, 0, S(55), MKREF(486, 20), 3, nullptr, 0},  // headset: no tab
    {BUTTON_TWO_PART, 0, 3, 6, S(29), MKREF(487, 2), 6, nullptr, MKREF(487, 3)},     // engine volume
    {BUTTON_TWO_PART, 0, 6, 6, S(30), MKREF(487, 1), 6, nullptr, MKREF(487, 3)},     // voice volume
    {BUTTON_TWO_PART, 0, 0, 6, S(31), MKREF(487, 0), 6, nullptr, MKREF(487, 3)},     // master volume
    {BUTTON_VALUE, 0, 3, 7, S(32), MKREF(488, 0), 2, nullptr, 0},   // thermals
    {BUTTON_VALUE, 0, 7, 7, S(33), MKREF(488, 2), 8, nullptr, 0},   // wind direction
    {BUTTON_VALUE, 0, 8, 7, S(34), MKREF(488, 10), 5, nullptr, 0},  // wind strength
    {BUTTON_VALUE, 0, 4, 7, S(36), MKREF(488, 19), 2, nullptr, 0},  // flight recording
    {BUTTON_VALUE, 0, 5, 7, S(37), MKREF(488, 34), 2, nullptr, 0},  // instructor arrows
    {BUTTON_VALUE, 0, 2, 7, S(38), MKREF(488, 25), 2, nullptr, 0},  // aircraft strength
    {BUTTON_VALUE, 0, 6, 7, S(39), MKREF(488, 28), 2, nullptr, 0},  // crash camera
    {BUTTON_VALUE, BUTTON_LABEL_VALUE, 0, 7, S(66), MKREF(488, 30), 2, nullptr, 0},  // flight model
    {BUTTON_CALLBACK, 0, 1, 7, S(41), MKREF(488, 32), 2, highres_fbo_callback_func, 0},
    {BUTTON_VALUE, BUTTON_LABEL_VALUE, 0, 8, S(62), MKREF(490, 0), 2, nullptr, 0},  // joystick off
    {BUTTON_CALLBACK, BUTTON_LABEL_VALUE, 3, 8, S(59), MKREF(490, 2), 3, joysel_callback_func, 0},
    {BUTTON_CALLBACK, 0, 6, 8, S(43), MKREF(490, 5), 2, joycal_callback_func, 0},
    {BUTTON_CALLBACK, 0, 1, 8, S(45), MKREF(490, 7), 3, deadzone_callback_func, 0},
    {BUTTON_VALUE, 0, 4, 3, S(65), MKREF(489, 0), 1, nullptr, 0},  // quit
};

// Parallel to buttons. Entries of -1 (19, 25, 26, 27 and 29) have no preference, and
// get_button_settings fills their values separately.
const int16_t option_prefs[OPANEL_BUTTONS] = {20, 5,  6,  22, 21, 7,  8,  23, 3,  4,  9,  10, 29, 0,  2,
                                              1,  11, 12, 13, -1, 25, 26, 27, 30, 33, -1, -1, -1, 36, -1};
// Left edges of the columns and top edges of the rows. Position 5 is column 2, row 1, so its
// picture starts at (144, 144).
const short panel_grid_x[3] = {4, 74, 144};
const short panel_grid_y[3] = {4, 144, 280};

int32_t buttonvals[OPANEL_BUTTONS];
int32_t last_buttonvals[OPANEL_BUTTONS];

// Indexed by tab. Tabs 1 and 2 act as soon as they are clicked; tab 3 is an ordinary page whose
// one button, 29, does the quitting.
const ButtonGroup buttongroups[OPANEL_GROUPS] = {
    {0, nullptr}, {BUTTONGROUP_ACTION, panel_return_func}, {BUTTONGROUP_ACTION, panel_log_func},
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
};

int buttongroup = 0;
int last_selected_buttongroup = 1;
// One-shot requests: do_panel uses up the group and panel_lm_enter the button, each putting back
// -1.
signed char hack_warp_group = -1, hack_warp_button = -1;
// Kept outside buttonvals so that stepping through the fixed presets and back to custom brings the
// player's own choice back.
int32_t custom_detail = 2, custom_clouds = 1;
bool (*opanel_cb)() = nullptr;
void (*opanel_cb_done)() = nullptr;
bool (*event_handler)(uiEvent* ev) = nullptr;
bool do_cursor = false;
Cursor global_cursor;
grs_bitmap cursor_bitmap;
uint8_t cursor_bitmap_bits[2048];
grs_bitmap dart_bitmap;

PanelLoopmode panel_loopmode = [] {
  PanelLoopmode m{};
  m.flags = LOOPMODE_UI;
  m.enter = panel_lm_enter;
  m.loop = panel_lm_loop;
  m.exit = panel_lm_exit;
  m.frame.mode = 2;
  m.frame.w = 320;
  m.frame.h = 400;
  return m;
}();

namespace {

constexpr int kCalibrationButton = 27;
// Tab labels and markers share the top and the step: tab 3 sits at y = 153 + 32 * 2 = 217.
constexpr short kTabX = 241, kMarkerX = 214, kTabTop = 153, kTabStep = 32;
constexpr Point kTitleAt{248, 10};
constexpr Point kTextAt{10, 10};
constexpr int kTextWidth = 200;

void lock_display() {
  if (gIComDevice) gIComDevice->Lock();
}
void unlock_display() {
  if (gIComDevice) gIComDevice->Unlock();
}

// The panel's canvas for a drawing step while the panel has one (frames
// between may leave another current).
struct OnPanel {
  // The push is skipped without a panel canvas and may also fail; pushed records the outcome so
  // that the destructor pops only what was really pushed. Nested use is fine, as each object
  // undoes its own push.
  OnPanel() : pushed(this_canvas && gr_push_canvas(this_canvas) == 0) {}
  ~OnPanel() {
    if (pushed) gr_pop_canvas();
  }
  // A copy would pop the same canvas a second time.
  OnPanel(const OnPanel&) = delete;
  OnPanel& operator=(const OnPanel&) = delete;
  bool pushed;
};

bool action_tab(int t) { return t >= 0 && t < OPANEL_GROUPS && (buttongroups[t].flags & BUTTONGROUP_ACTION); }

// Button 12 has group 0, and pages are drawn for tabs from 1 up, so it appears on none of them.
bool on_tab(int i, int t) { return buttons[i].group == t && buttons[i].label != 0; }

Point button_point(int i) {
  const OptionButton& b = buttons[i];
  return Point{panel_grid_x[b.position % 3], panel_grid_y[b.position / 3]};
}

// Adding to a Ref moves its item number: MKREF(485, 10) with value 3 becomes item 13 of the same
// resource.
Ref plus(Ref ref, int32_t v) { return Ref(ref + uint32_t(v)); }

// For a label that moves with the value the answer depends on buttonvals, so the old text can only
// be found before the value is changed.
Ref label_ref(int i) {
  const OptionButton& b = buttons[i];
  return (b.flags & BUTTON_LABEL_VALUE) ? plus(b.label, buttonvals[i]) : b.label;
}

Point label_point(int i) {
  const Point p = button_point(i);
  return Point{p.x, short(p.y + 100)};
}

Point marker_point(int t) { return Point{kMarkerX, short(kTabTop + kTabStep * (t - 1))}; }

Rect marker_rect(int t) {
  const Point p = marker_point(t);
  return Rect{p.x, p.y, short(p.x + dart_bitmap.w), short(p.y + dart_bitmap.h)};
}

// The pointer is hidden over the rectangle first, so that drawing doesn't collide with it. The
// call gets a local copy of the bitmap header, leaving the shared one alone.
void draw_marker(int t) {
  if (!dart_bitmap.bits || !grd_canvas) return;
  const Rect r = marker_rect(t);
  CursorHide(&r);
  grs_bitmap bm = dart_bitmap;
  gri_bitmap_slot(&bm, r.left, r.top, true);
  CursorShow(&r);
}

// Puts back the plain background by copying the same rectangle from the clean canvas.
void erase_marker(int t) {
  if (!other_canvas || !grd_canvas) return;
  const Rect r = marker_rect(t);
  CursorHide(&r);
  samerect_blit(grd_canvas, &other_canvas->bm, &r);
  CursorShow(&r);
}

// Pictures go first and labels second, so no picture can cover a label. The flag counts buttons
// that belong to the tab, even hidden ones; the text appears only on a tab that has none, such as
// 1 or 2.
void draw_page(int t) {
  bool any = false;
  for (int i = 0; i < OPANEL_BUTTONS; i++)
    if (on_tab(i, t)) {
      draw_button(i);
      any = true;
    }
  for (int i = 0; i < OPANEL_BUTTONS; i++)
    if (on_tab(i, t)) draw_button_label(i);
  if (!any) blit_text_wrap(S(OPANEL_NO_BUTTONS_TEXT), kTextWidth, kTextAt);
}

void erase_page(int t) {
  bool any = false;
  for (int i = 0; i < OPANEL_BUTTONS; i++)
    if (on_tab(i, t)) {
      erase_button(i);
      erase_button_label(i);
      any = true;
    }
  if (!any) erase_blit_text_wrap(S(OPANEL_NO_BUTTONS_TEXT), kTextWidth, kTextAt);
}

// The tab after (or before) t, round the eight.
int next_tab(int t, bool forward) {
  // Tab 0 counts as outside the ring: 8 forward gives 9 and wraps to 1, 1 backward gives 0 and
  // wraps to 8.
  t += forward ? 1 : -1;
  if (t <= 0) return OPANEL_TABS;
  if (t > OPANEL_TABS) return 1;
  return t;
}

bool joycal_loop_func() { return joycal_reading(); }

// Also run when calibration is broken off early, so the button returns to its resting picture
// either way.
void joycal_loop_done() {
  joycal_cleanup();
  set_button(kCalibrationButton, 0);
}

// Both actions leave the panel or open another display, so a running calibration is ended first.
void run_tab_action(int t) {
  break_off_sub_activity();
  buttongroups[t].action();
}

uint16_t event_action(const uiEvent* ev) { return ev->action(); }

bool contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The current canvas is moved to the screen before its own is freed, so grd_canvas doesn't dangle.
// The memory flag must match the way the canvas was allocated.
void free_canvas(grs_canvas*& c, bool memory) {
  if (!c) return;
  if (grd_canvas == c) gr_set_canvas(grd_screen_canvas);
  if (memory)
    gr_free_canvas(c);
  else
    gr_free_sub_canvas(c);
  c = nullptr;
}

void* data_of(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Callback buttons

bool highres_fbo_callback_func(int pressed) { return pressed || start_mem >= 9200000; }
// Button 25 at 1 means no joystick, which hides this button; a press is always accepted.
bool joysel_callback_func(int pressed) { return pressed || buttonvals[25] == 0; }
bool deadzone_callback_func(int pressed) { return pressed || buttonvals[25] == 0; }

// A press only starts the calibration and returns; panel_lm_loop then polls it. The click handler
// steps the value to 1 afterwards, and joycal_loop_done sets it back to 0.
bool joycal_callback_func(int pressed) {
  if (!pressed) return buttonvals[25] == 0;
  opanel_cb = joycal_loop_func;
  opanel_cb_done = joycal_loop_done;
  joycal_init();
  return true;
}

// ---------------------------------------------------------------------------
// One button

bool button_shown(int i) {
  const OptionButton& b = buttons[i];
  return b.kind != BUTTON_CALLBACK || !b.callback || b.callback(0);
}

// A two-part button is two pictures of 70 side by side, hence 140. The label below the picture
// isn't part of the area.
Rect button_area(int i) {
  const Point p = button_point(i);
  const short w = buttons[i].kind == BUTTON_TWO_PART ? 140 : 70;
  return Rect{p.x, p.y, short(p.x + w), short(p.y + 100)};
}

// For a two-part button only the right half follows the value: button 13 at value 3 shows item 3 +
// 3 = 6 of resource 487 there.
void draw_button(int i) {
  if (!button_shown(i)) return;
  OnPanel on;
  const OptionButton& b = buttons[i];
  const Point p = button_point(i);
  if (b.kind == BUTTON_TWO_PART) {
    blit_button(b.picture, p);
    blit_button(plus(b.second, buttonvals[i]), Point{short(p.x + 70), p.y});
  } else {
    blit_button(plus(b.picture, buttonvals[i]), p);
  }
}

// There is no button_shown test, unlike in drawing: a button that a new value has just hidden must
// still be wiped from the screen.
void erase_button(int i) {
  OnPanel on;
  const OptionButton& b = buttons[i];
  const Point p = button_point(i);
  if (b.kind == BUTTON_TWO_PART) {
    erase_blit_button(b.picture, p);
    erase_blit_button(plus(b.second, buttonvals[i]), Point{short(p.x + 70), p.y});
  } else {
    erase_blit_button(plus(b.picture, buttonvals[i]), p);
  }
}

void draw_button_label(int i) {
  if (!button_shown(i)) return;
  OnPanel on;
  blit_text(label_ref(i), label_point(i));
}

void erase_button_label(int i) {
  OnPanel on;
  erase_blit_text(label_ref(i), label_point(i));
}

// A label that moves with the value is erased before the value is stored, because label_ref would
// otherwise name the new text and leave the old one standing. The button is drawn whichever tab is
// shown, so callers must be on its tab. No preference is written here.
void set_button(int i, int32_t v) {
  const bool moves = (buttons[i].flags & BUTTON_LABEL_VALUE) != 0;
  if (moves) erase_button_label(i);
  buttonvals[i] = v;
  draw_button(i);
  if (moves) draw_button_label(i);
}

// Wraps at the top: with 5 values, 4 steps to 0.
void advance_button(int i) {
  const int32_t v = buttonvals[i] + 1;
  set_button(i, v >= buttons[i].values ? 0 : v);
}

// Wraps at the bottom: with 5 values, 0 steps to 4.
void retreat_button(int i) {
  const int32_t v = buttonvals[i] - 1;
  set_button(i, v < 0 ? buttons[i].values - 1 : v);
}

// ---------------------------------------------------------------------------
// Tabs

void show_buttongroup(int t) {
  if (t == buttongroup) return;
  OnPanel on;
  if (buttongroup) {
    // Two action tabs show the same text, so going from one to the other leaves it in place.
    if (!(action_tab(buttongroup) && action_tab(t))) erase_page(buttongroup);
    erase_marker(buttongroup);
  }
  buttongroup = t;
  if (t) {
    draw_page(t);
    draw_marker(t);
  }
  // Tab 0 isn't remembered, so closing the panel keeps the last real tab here.
  if (buttongroup) last_selected_buttongroup = buttongroup;
  if (t) blit_button(MKREF(OPANEL_TITLES, unsigned(t - 1)), kTitleAt);
}

// Both pointers are cleared before the ending function is called, so it can't be entered twice and
// sees no activity running.
void break_off_sub_activity() {
  opanel_cb = nullptr;
  if (void (*done)() = opanel_cb_done) {
    opanel_cb_done = nullptr;
    done();
  }
}

// ---------------------------------------------------------------------------
// Clicks

void opanel_button_click(int i, bool forward) {
  const OptionButton& b = buttons[i];
  if (b.kind == BUTTON_CALLBACK) {
    if (opanel_cb) {
      break_off_sub_activity();
    } else {
      // A hidden button still has its area on the grid, so the click is refused here before
      // anything is stepped.
      if (!b.callback(0)) return;
      b.callback(1);
    }
  }
  if (forward)
    advance_button(i);
  else
    retreat_button(i);

  const int32_t v = buttonvals[i];
  // Effects on other buttons and immediate actions follow; values without a case just wait in
  // buttonvals until the panel closes.
  switch (i) {
    case 1:
    case 2:
      // Changing detail or clouds by hand switches the preset to custom (4) and brings back the
      // custom value of the other one. From preset 3 (clouds 1, detail 2), a forward click on
      // detail gives detail 3 and clouds custom_clouds.
      if (buttonvals[3] != 4) {
        set_button(3, 4);
        if (i == 1)
          set_button(2, custom_clouds);
        else
          set_button(1, custom_detail);
      }
      if (i == 1)
        custom_detail = buttonvals[1];
      else
        custom_clouds = buttonvals[2];
      break;
    case 3:
      if (v == 4) {
        set_button(2, custom_clouds);
        set_button(1, custom_detail);
      } else {
        // Fixed presets 0 to 3 give clouds 0, 0, 1, 1 and detail 0, 1, 1, 2.
        set_button(2, v > 1 ? 1 : 0);
        set_button(1, v > 1 ? v - 1 : v);
      }
      break;
    case 8:
      // With too little memory, value 3 is passed over in the direction of the click: forward from
      // 2 ends at 0, backward from 0 ends at 2.
      if (v == 3 && start_mem < 7200000) {
        if (forward)
          advance_button(i);
        else
          retreat_button(i);
      }
      break;
    case 13:
    case 14:
    case 15: {
      static const uint16_t kTestSounds[3] = {1202, 1235, 1238};
      // Plays a sample at the new level, with the sound chosen by i - 13; the volume preference
      // itself is written when the panel closes.
      audio_set_knob(AUDIO_KNOB_TEST, pvolumes[v]);
      audio_play_exclusive(kTestSounds[i - 13], nullptr, AUDIO_CLASS_TEST);
      break;
    }
    case 25:
      input_set_basic_joy_type(v == 1 ? 3 : buttonvals[26]);
      // These three appear or vanish with button 25. Each is wiped unconditionally, then set to
      // its own value, which draws it only if it is now shown.
      for (int k : {27, 26, 28}) {
        erase_button(k);
        erase_button_label(k);
        set_button(k, buttonvals[k]);
        // A button whose label keeps its item draws it only here.
        if (!(buttons[k].flags & BUTTON_LABEL_VALUE)) draw_button_label(k);
      }
      break;
    case 26:
      input_set_basic_joy_type(v);
      break;
    case 28:
      // Written at once instead of waiting for the panel to close.
      set_pref_func(Pref::dead_zone, uint16_t(v), true);
      break;
    case 29:
      // This button has a single value, so the step above wrapped it straight back to 0.
      panel_quit_func();
      break;
    default:
      break;
  }
}

// True means the click landed on a button's area and goes no further, even if that button is
// hidden. The left button steps forward, the right one back.
bool group_selection_handle(uiEvent* ev) {
  if (!buttongroup) return false;
  for (int i = 0; i < OPANEL_BUTTONS; i++) {
    if (!on_tab(i, buttongroup) || !contains(button_area(i), ev->x, ev->y)) continue;
    opanel_button_click(i, (event_action(ev) & MOUSE_LUP) != 0);
    return true;
  }
  return false;
}

void main_selection_handle(uiEvent* ev) {
  const int x = ev->x, y = ev->y;
  for (int t = 1; t <= OPANEL_TABS; t++) {
    // Click strips start two pixels above the labels and touch each other: tab 1 covers y 151 to
    // 182, tab 2 y 183 to 214.
    const int top = 151 + kTabStep * (t - 1);
    if (x < 228 || x > 318 || y < top || y >= top + kTabStep) continue;
    if (action_tab(t)) run_tab_action(t);
    // While calibration runs, clicks on ordinary tabs are ignored. An action tab gets past this,
    // since run_tab_action has already ended the calibration.
    if (opanel_cb) return;
    show_buttongroup(t);
  }
  // The area around the tab's title picture turns the pages: left click for the next tab, right
  // click for the previous one.
  if (!opanel_cb && x >= 238 && x < 323 && y >= 0 && y < 113)
    show_buttongroup(next_tab(buttongroup, (event_action(ev) & MOUSE_LUP) != 0));
}

bool panel_maus_callback(uiEvent* ev, Region*, void*) {
  // Only button releases count, so a press and its release make one click.
  if (!(event_action(ev) & (MOUSE_LUP | MOUSE_RUP))) return false;
  if (!event_handler || !event_handler(ev)) main_selection_handle(ev);
  return false;
}

// ---------------------------------------------------------------------------
// Keys

bool panel_dun_func(uint16_t, uint32_t, void*) {
  // panel_lm_exit doesn't end a calibration itself, so a key that leaves must do so first.
  break_off_sub_activity();
  loopmode_exit(0);
  return true;
}

bool panel_select_func(uint16_t, uint32_t, void*) {
  if (action_tab(buttongroup)) run_tab_action(buttongroup);
  return true;
}

bool nextprev_buttongroup_fun(uint16_t, uint32_t, void* data) {
  // Calibration needs its tab to stay up, because its end redraws the button there.
  if (opanel_cb) return false;
  show_buttongroup(next_tab(buttongroup, data != nullptr));
  return false;
}

bool panel_hkey_quit_func(uint16_t, uint32_t, void*) {
  break_off_sub_activity();
  panel_quit_func();
  return true;
}

bool panel_joycal_func(uint16_t, uint32_t, void*) {
  // The tab comes first, since the click draws the button whichever tab is shown.
  show_buttongroup(8);
  if (button_shown(kCalibrationButton)) opanel_button_click(kCalibrationButton, true);
  return true;
}

// ---------------------------------------------------------------------------
// Start-up and opening

int panel_startup() {
  if (!input_active() || !ResLockData(OPANEL_MARKS)) return 1;
  static const struct {
    uint16_t key;
    hotkey_callback f;
    intptr_t data;
  } keys[] = {
      {0x11B, panel_dun_func, 0},           {0x10D, panel_select_func, 0},
      {0x210D, panel_select_func, 0},       {0x948, nextprev_buttongroup_fun, 0},
      {0x94B, nextprev_buttongroup_fun, 0}, {0x2948, nextprev_buttongroup_fun, 0},
      {0x294B, nextprev_buttongroup_fun, 0}, {0x950, nextprev_buttongroup_fun, 1},
      {0x94D, nextprev_buttongroup_fun, 1}, {0x2950, nextprev_buttongroup_fun, 1},
      {0x294D, nextprev_buttongroup_fun, 1}, {0x578, panel_hkey_quit_func, 0},
      {0x56A, panel_joycal_func, 0},
  };
  // The 0 or 1 of the table travels as a null or non-null pointer, which nextprev_buttongroup_fun
  // reads as its direction.
  for (const auto& k : keys) HotkeyAdd(k.key, OPANEL_CONTEXT, k.f, data_of(k.data));
  do_cursor = true;
  if (!get_bitmap(MKREF(OPANEL_MARKS, 1), &dart_bitmap)) DbgError(1, "Can't get dart bitmap\n");
  cursor_bitmap = grs_bitmap{};
  // The cursor picture is loaded into this fixed buffer, so its size is passed along as the limit.
  cursor_bitmap.bits = cursor_bitmap_bits;
  if (uiLoadRefBitmapCursor(&global_cursor, &cursor_bitmap, MKREF(OPANEL_MARKS, 0), false,
                            sizeof cursor_bitmap_bits) != 0)
    DbgError(1, "Can't get cursor bitmap\n");
  for (int i = 0; i < OPANEL_BUTTONS; i++) buttonvals[i] = 0;
  return 0;
}

void do_panel(World* world) {
  // The request is cleared as it is used, so the next ordinary opening starts on tab 1 again.
  if (hack_warp_group != -1) {
    last_selected_buttongroup = hack_warp_group;
    hack_warp_group = -1;
  } else {
    last_selected_buttongroup = 1;
  }
  panel_loopmode.world = world;
  loopmode_push(&panel_loopmode);
  if (!loopmode_current()) {
    int32_t out = 0;
    loopmode_go(&out);
  }
}

int16_t panel_lm_enter(_loopmode* m) {
  PanelLoopmode* p = static_cast<PanelLoopmode*>(m);
  audio_suspend();
  get_button_settings();
  // This copy is what the values are compared with on closing, so it must be taken before the
  // first click, including the warp click below.
  save_button_settings();

  p->saved_palette = static_cast<uint8_t*>(mem_current.alloc(768));
  // Saved before the palette is blacked out. If the allocation failed, the panel still opens and
  // leaving skips the restore.
  if (p->saved_palette) gr_get_pal(0, 256, p->saved_palette);

  static const uint8_t black[768] = {};
  set_graphics_mode_wh(2, -1, -1);
  // The screen stays black while the page is drawn; the panel's palette is set once everything is
  // in place.
  gr_set_pal(0, 256, black);

  const short w = grd_cap->w, h = grd_cap->h;
  // With a second display page the clean background lives there, otherwise in memory of its own.
  // The flag is kept because the two are freed differently.
  p->clean_is_memory = grd_pages < 2;
  p->panel_canvas = gr_alloc_sub_canvas(grd_screen_canvas, 0, 0, w, h);
  p->clean_canvas = p->clean_is_memory ? gr_alloc_canvas(BMT_FLAT8, w, h)
                                       : gr_alloc_sub_canvas(grd_visible_canvas, 0, 0, w, h);
  // Gives up before the hotkey context and the mouse handlers are touched, so only the canvases
  // and palette need releasing.
  if (!p->panel_canvas || !p->clean_canvas) {
    free_canvas(p->panel_canvas, false);
    free_canvas(p->clean_canvas, p->clean_is_memory);
    mem_current.free(p->saved_palette);
    p->saved_palette = nullptr;
    return 6;
  }
  if (grd_device_table && grd_device_table->set_focus) grd_device_table->set_focus(0, 0);

  event_handler = nullptr;
  p->saved_context = HotkeyContext;
  HotkeyContext = OPANEL_CONTEXT;

  panel_setup_slab(&p->frame, &global_cursor);
  uiInstallHandler(&panel_root, UI_EVENT_MOUSE, panel_maus_callback, nullptr, nullptr);
  uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, main_kb_callback, nullptr, nullptr);

  this_canvas = p->panel_canvas;
  other_canvas = p->clean_canvas;
  if (do_cursor) CursorSetScreen(Point{-1, -1});

  gr_set_canvas(p->panel_canvas);
  lock_display();
  CursorHide(nullptr);
  grio_draw_background(OPANEL_BACKGROUND);
  // The copy is taken before any text or button is drawn, so that erasing brings back background
  // alone.
  copy_background();
  grd_canvas->gc.fcolor = OPANEL_TEXT_COLOUR;

  // The two sets differ by the place of opening: tab 2 takes item 14 from the clubhouse and item
  // 22 in flight.
  const unsigned labels = in_fbo ? OPANEL_FBO_TAB_LABELS : OPANEL_FLIGHT_TAB_LABELS;
  for (int t = 1; t <= OPANEL_TABS; t++)
    blit_text(S(labels + unsigned(t - 1)), Point{kTabX, short(kTabTop + kTabStep * (t - 1))});
  // panel_lm_exit left buttongroup at 0, so this isn't mistaken for a tab already shown.
  show_buttongroup(last_selected_buttongroup);

  CursorShow(nullptr);
  // The palette whole, or none: a shorter block would leave the panel black.
  if (ResInUse(OPANEL_PALETTE) && ResSize(OPANEL_PALETTE) >= 768) {
    // The buffer has the resource's full size, since the whole resource is extracted; only the
    // first 768 bytes are used.
    std::vector<uint8_t> pal(ResSize(OPANEL_PALETTE));
    if (ResExtractData(OPANEL_PALETTE, pal.data())) gr_set_pal(0, 256, pal.data());
  }
  event_handler = group_selection_handle;
  // Puts the pointer on the strip of tab 1 (x 228 to 318, y 151 to 182).
  MousePutXY(253, 157);
  unlock_display();

  if (hack_warp_button != -1) {
    const int i = hack_warp_button;
    // Acts as a left click once the page is up. An index out of range or a hidden button is
    // dropped, and the request is cleared in either case.
    if (i >= 0 && i < OPANEL_BUTTONS && button_shown(i)) opanel_button_click(i, true);
    hack_warp_button = -1;
  }
  return 0;
}

int16_t panel_lm_loop(_loopmode*) {
  audio_call_me_often();
  // A true answer means the activity has finished by itself; its ending function then runs once,
  // just as when it is broken off.
  if (opanel_cb && opanel_cb()) {
    opanel_cb = nullptr;
    if (void (*done)() = opanel_cb_done) {
      opanel_cb_done = nullptr;
      done();
    }
  }
  return 0;
}

int16_t panel_lm_exit(_loopmode* m) {
  PanelLoopmode* p = static_cast<PanelLoopmode*>(m);
  event_handler = nullptr;
  lock_display();
  // Must come while both canvases still exist, as erasing needs them. It also leaves buttongroup
  // at 0 for the next opening.
  show_buttongroup(0);
  panel_cleanup_slab(&p->frame);
  HotkeyContext = p->saved_context;
  unlock_display();

  // The panel's canvases lie on the screen being left: they go before it
  // does, while the display still knows their pixels for its own.
  this_canvas = other_canvas = nullptr;
  free_canvas(p->panel_canvas, false);
  free_canvas(p->clean_canvas, p->clean_is_memory);

  static const uint8_t black[768] = {};
  // Blacks out the colours before the mode changes, so the switch isn't seen.
  gr_set_pal(0, 256, black);
  set_graphics_mode_wh(terrain_graphics_mode, -1, -1);

  lock_display();
  // The screen is cleared before the old palette returns, so leftover pixels don't show in its
  // colours.
  if (grd_canvas) grd_canvas_table->clear(0);
  if (p->saved_palette) {
    gr_set_pal(0, 256, p->saved_palette);
    mem_current.free(p->saved_palette);
    p->saved_palette = nullptr;
  }
  palfx_reset();
  force_vcr_draw();
  unlock_display();

  audio_end_class(AUDIO_CLASS_TEST);
  // Runs before the sound resumes, so changed volumes are already set by then.
  act_on_button_setting_changes();
  audio_resume();
  return 0;
}
