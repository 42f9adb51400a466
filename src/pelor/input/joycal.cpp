/*
 * Walks the user through joystick calibration and then shows a live test of axes, buttons and hat.
 * joycal_init opens the calibration and resets the phase; each joycal_reading samples the buttons
 * once and may move the phase on, until it answers true. joycal_cleanup then closes the
 * calibration, runs the test in its own frame loop and saves the values. The joycal record carries
 * the phase and what the joystick has, and the drawing goes straight to the screen canvas through
 * OnScreen.
 */
#include "joycal.h"

#include <cstdio>

#include "blit.h"
#include "font.h"
#include "joystick.h"
#include "palette.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pelortimer.h"
#include "res.h"
#include "ui.h"
#include "wsshell.h"

JoycalState joycal{0, JOYCAL_NO_TEXT, JOYCAL_NO_TEXT, 0, false, false, false, 2, 0};

// These three are the ranges of the marker's centre, not the drawn boxes: the rudder moves only
// across, so its top equals its bottom, and the throttle only up and down.
const Rect xyrect{118, 158, 198, 258};
const Rect rudrect{118, 278, 198, 278};
const Rect throtrect{218, 158, 218, 258};
uint8_t joycal_white, joycal_light, joycal_dark;
const grs_bitmap* joycal_background = nullptr;

// Only phase 7's text is not a resource text; the texts are plain ASCII,
// so the font's bytes are these bytes.
const char* const joycal_hat_texts[5] = {
    "Move joystick hat to all extremes.",           "Move le joystick hat to all extremes.",
    "Move der joystick hat to all extremes.",       "Muovi il joystick hat in tutte le direzioni.",
    "Mueve el HAT del joystick por todos los extremos.",
};

namespace {

constexpr short TEXT_X = 75, TEXT_Y = 300, TEXT_WIDTH = 165;
// Boxes stand this far round the ranges their markers move in; markers are
// squares of twice their reach plus one.
constexpr short BOX_MARGIN = 4, MARKER_REACH = 2;
constexpr short BUTTON_X = 118, BUTTON_Y = 138, BUTTON_STEP = 20, BUTTON_SIZE = 12;
constexpr short HAT_X = 218, HAT_Y = 133, HAT_REACH = 8, HAT_BOX = 12;
// A button state is steady after 4096/65536 s.
constexpr int64_t STEADY = 4096;

Rect text_rect{0, 0, 0, 0};
bool text_shown = false;

uint8_t stable_buttons = 0;
// When the raw buttons last agreed with stable_buttons, so now minus this is how long they have
// differed.
GameTime stable_time = 0;
bool first_read = true;

// What the live test shows now (the boxes start raised, no button held);
// -1000 and -1 force a marker's draw.
struct Shown {
  int axis[4];
  uint8_t buttons;
  int hat;
};
// Axis readings lie in -128..127 and the masked hat in 0..0x70, so the forcing values never equal
// a real reading; they also tell the frame that there is no old marker to erase.
Shown shown;


// The screen canvas for the time of the page's drawing; outside a frame
// also the display's lock.
struct OnScreen {
  bool ok;
  cWinDispDevice* device = nullptr;
  // When ok is false nothing was pushed and the caller must not draw. The lock does not depend on
  // ok, so the destructor releases each by its own test.
  explicit OnScreen(bool lock = false) : ok(grd_screen_canvas && gr_push_canvas(grd_screen_canvas) == 0) {
    device = lock && gpGameShell ? gpGameShell->GetDisplayDevice() : nullptr;
    if (device) device->Lock();
  }
  ~OnScreen() {
    if (device) device->Unlock();
    if (ok) gr_pop_canvas();
  }
};

// Right and bottom are exclusive, here and in the page's boxes; an empty rectangle draws nothing.
void fill(uint8_t colour, short l, short t, short r, short b) {
  if (r <= l || b <= t) return;
  grd_canvas->gc.fcolor = colour;
  grd_canvas_table->rect(l, t, r, b);
}

// The extra one makes the far edges exclusive. rudrect grown by 4 is 114..203 by 274..283: round a
// marker covering rows 276 to 280 that leaves one clear row and one bevel row on each side.
Rect grown(const Rect& r, short by) {
  return Rect{short(r.left - by), short(r.top - by), short(r.right + by + 1), short(r.bottom + by + 1)};
}
const Rect stick_box = grown(xyrect, BOX_MARGIN);
const Rect rudder_box = grown(rudrect, BOX_MARGIN);
const Rect throttle_box = grown(throtrect, BOX_MARGIN);
const Rect hat_box{short(HAT_X - HAT_BOX), short(HAT_Y - HAT_BOX), short(HAT_X + HAT_BOX + 1),
                   short(HAT_Y + HAT_BOX + 1)};

Rect button_box(int i) {
  const short x = short(BUTTON_X + BUTTON_STEP * i);
  return Rect{x, BUTTON_Y, short(x + BUTTON_SIZE), short(BUTTON_Y + BUTTON_SIZE)};
}
Rect buttons_area() {
  const Rect last = button_box(joycal.buttons - 1);
  return Rect{BUTTON_X, BUTTON_Y, last.right, last.bottom};
}

void marker(short x, short y, uint8_t colour) {
  fill(colour, short(x - MARKER_REACH), short(y - MARKER_REACH), short(x + MARKER_REACH + 1),
       short(y + MARKER_REACH + 1));
}

// The hat's marker: 8 pixels from its centre the way it points.
void hat_place(int hat, short* x, short* y) {
  *x = HAT_X;
  *y = HAT_Y;
  switch (hat) {
    case JOY_HAT_FORWARD: *y -= HAT_REACH; break;
    case JOY_HAT_RIGHT: *x += HAT_REACH; break;
    case JOY_HAT_BACK: *y += HAT_REACH; break;
    case JOY_HAT_LEFT: *x -= HAT_REACH; break;
    // A centred hat, and the -1 of a fresh test, leave the marker in the middle.
    default: break;
  }
}

// Wrapped to the page's width in the text font, at screen pixels.
void show_text(const char* s) {
  if (!textfont || !s || !*s) return;
  // Wrapping changes the text in place, so it works on a copy, cut at 511 characters. The size is
  // taken after wrapping, because erase_text restores exactly that rectangle.
  char buf[512];
  snprintf(buf, sizeof buf, "%s", s);
  gr_font_string_wrap(textfont, buf, TEXT_WIDTH);
  short w, h;
  gr_font_string_size(textfont, buf, &w, &h);
  grd_canvas->gc.fcolor = joycal_dark;
  text_string(buf, TEXT_X, TEXT_Y);
  text_rect = Rect{TEXT_X, TEXT_Y, short(TEXT_X + w), short(TEXT_Y + h)};
  text_shown = true;
}

void erase_text() {
  if (text_shown) debevel(&text_rect);
  text_shown = false;
}

// The skips of what the joystick lacks.
void skip_absent() {
  // The order lets one call fall through several phases: with no rudder, no throttle and a type
  // whose low four bits are not 2, JOYCAL_RUDDER_A ends at JOYCAL_DONE.
  if (joycal.phase == JOYCAL_RUDDER_A && !joycal.rudder) joycal.phase = JOYCAL_THROTTLE_A;
  if (joycal.phase == JOYCAL_THROTTLE_A && !joycal.throttle) joycal.phase = JOYCAL_HAT;
  if (joycal.phase == JOYCAL_HAT && (joycal.type & 15) != 2) joycal.phase = JOYCAL_DONE;
}

}  // namespace

const char* joycal_phase_text(int p) {
  if (p == JOYCAL_HAT) return joycal_hat_texts[which_lang >= 0 && which_lang < PELOR_LANGUAGES ? which_lang : 0];
  return get_temp_string(MKREF(JOYCAL_STRINGS, JOYCAL_FIRST_ITEM + p));
}

void joycal_init() {
  uint8_t rgb[768];
  gr_get_pal(0, 256, rgb);
  const Palette pal(rgb);
  const auto grey = [&pal](int v) { return pal.nearest_index(Fixpoint::from_int(v), Fixpoint::from_int(v), Fixpoint::from_int(v)); };
  joycal_white = grey(255);
  joycal_light = grey(180);
  joycal_dark = grey(100);
  // joycal_cleanup sets this to 1 whatever it was before.
  uiJoystickMouseOn = 0;
  JoyCalibrateBegin();
  joycal_setup_for_type(input_get_joy_type());
  joycal.phase = JOYCAL_STICK_A;
  // JOYCAL_NO_TEXT differs from the starting phase, so the first joycal_reading draws its text.
  joycal.current_text = joycal.last_phase = JOYCAL_NO_TEXT;
  joycal.current = 0;
  filtered_joy_read_buttons_init();
  CursorHide(nullptr);
}

void joycal_setup_for_type(int type) {
  joycal.type = type;
  joycal.rudder = !joy_axis_missing[2];
  joycal.throttle = !joy_axis_missing[3];
  const int basic = type & 15;
  joycal.hat = basic == 1 || basic == 2;
  joycal.buttons = joycal.hat ? 4 : 2;
}

bool joycal_reading() {
  // Taken before the phase can move: the call that reaches JOYCAL_DONE still answers false, and
  // the next one shows that phase's text and answers true.
  const bool done = joycal.phase == JOYCAL_DONE;
  OnScreen on;
  if (joycal.phase != joycal.current_text) {
    if (on.ok) erase_text();
    if (on.ok) show_text(joycal_phase_text(joycal.phase));
    joycal.current_text = joycal.phase;
  }
  const uint8_t b = filtered_joy_read_buttons() & 0x0F;
  // A phase ends when the last held button is let go. Buttons read as 1, 3, 2, 0 over four calls
  // advance it once, at the 0.
  const bool released = b == 0 && joycal.current != 0;
  if (b) {
    switch (joycal.phase) {
      case JOYCAL_STICK_A:
      case JOYCAL_STICK_B:
        JoyCalibrateAxis(0);
        JoyCalibrateAxis(1);
        break;
      case JOYCAL_CENTRE: JoySetCentre(); break;
      case JOYCAL_RUDDER_A:
      case JOYCAL_RUDDER_B: JoyCalibrateAxis(2); break;
      case JOYCAL_THROTTLE_A:
      case JOYCAL_THROTTLE_B: JoyCalibrateAxis(3); break;
      default: break;
    }
  }
  if (joycal.phase == JOYCAL_HAT) hatcal_calib();
  joycal.current = b;
  if (released && joycal.phase < JOYCAL_DONE) joycal.phase++;
  skip_absent();
  // Entry to the hat phase is noticed at the end of a call, so hatcal_init runs before the first
  // hatcal_calib, which comes with the next call and needs no button.
  if (joycal.phase == JOYCAL_HAT && joycal.last_phase != JOYCAL_HAT) hatcal_init();
  joycal.last_phase = joycal.phase;
  return done;
}

void joycal_cleanup() {
  JoyCalibrateEnd();
  {
    // The block pops this canvas before joystick_flutz, which pushes its own for each drawing.
    OnScreen on;
    if (on.ok) erase_text();
  }
  joycal.current_text = JOYCAL_NO_TEXT;
  joystick_flutz();
  input_save_calibration_values();
  uiJoystickMouseOn = 1;
  CursorShow(nullptr);
}

void filtered_joy_read_buttons_init() {
  first_read = true;
  stable_buttons = 0;
  stable_time = 0;
}

// A change is accepted once the raw state has differed from the steady one for more than 1/16 s;
// one agreeing read restarts the wait. The first read after the init is taken at once, so a button
// already held counts immediately.
uint8_t filtered_joy_read_buttons() {
  const uint8_t raw = JoyReadButtons();
  const GameTime now = sys_timer_seconds();
  if (first_read) {
    first_read = false;
    stable_buttons = raw;
    stable_time = now;
  } else if (raw == stable_buttons) {
    stable_time = now;
  } else if (now - stable_time > STEADY) {
    stable_buttons = raw;
    stable_time = now;
  }
  return stable_buttons;
}

// The four strips never overlap: the top right and bottom left corners both belong to the dark
// edge.
void bevel_outline(const Rect* r, bool sunken) {
  const uint8_t light_edge = sunken ? joycal_dark : joycal_white;
  const uint8_t dark_edge = sunken ? joycal_white : joycal_dark;
  const short l = r->left, t = r->top, rt = r->right, b = r->bottom;
  fill(light_edge, l, t, short(rt - 1), short(t + 1));
  fill(light_edge, l, short(t + 1), short(l + 1), short(b - 1));
  fill(dark_edge, l, short(b - 1), rt, b);
  fill(dark_edge, short(rt - 1), t, rt, short(b - 1));
}

void beveleveb(const Rect* r, bool sunken) {
  bevel_outline(r, sunken);
  fill(joycal_light, short(r->left + 1), short(r->top + 1), short(r->right - 1), short(r->bottom - 1));
}

void bevel(const Rect* r) { beveleveb(r, false); }
void leveb(const Rect* r) { beveleveb(r, true); }

void unbevel(const Rect* r) { fill(joycal_light, r->left, r->top, r->right, r->bottom); }

void debevel(const Rect* r) {
  const grs_bitmap* bg = joycal_background;
  if (!bg) {
    unbevel(r);
    return;
  }
  const short l = r->left < 0 ? 0 : r->left, t = r->top < 0 ? 0 : r->top;
  const short rt = r->right > bg->w ? bg->w : r->right, b = r->bottom > bg->h ? bg->h : r->bottom;
  if (rt <= l || b <= t) return;
  grs_bitmap part;
  gr_init_sub_bitmap(const_cast<grs_bitmap*>(bg), &part, l, t, short(rt - l), short(b - t));
  // Without this, pixels in the transparent colour would be skipped and the old drawing would show
  // through. The source and the target share l and t, so the background must line up with the
  // screen's origin.
  part.flags = static_cast<uint16_t>(part.flags & ~BMF_TRANS);
  gri_bitmap_slot(&part, l, t, true);
}

// Maps -128 to low and 127 to high; for 118..198 a centred 0 gives 118 + 80 * 128 / 255 = 158.
int interp_char(int v, int low, int high) { return low + (high - low) * (v + 128) / 255; }

void joystick_flutz_draw() {
  shown = Shown{{-1000, -1000, -1000, -1000}, 0, -1};
  OnScreen on(true);
  if (!on.ok) return;
  leveb(&stick_box);
  if (joycal.rudder) leveb(&rudder_box);
  if (joycal.throttle) leveb(&throttle_box);
  if (joycal.hat) leveb(&hat_box);
  for (int i = 0; i < joycal.buttons; i++) {
    const Rect box = button_box(i);
    bevel(&box);
  }
  show_text(get_temp_string(MKREF(JOYCAL_STRINGS, JOYCAL_TEST_ITEM)));
}

void joystick_flutz() {
  joystick_flutz_draw();
  while (!input_kbhit()) {
    // Tested before a frame is begun, so leaving here never skips an EndFrame.
    if (!gpGameShell || gShellQuitSeen) break;
    gpGameShell->BeginFrame();
    gpGameShell->PumpMessages();
    joystick_flutz_frame();
    gpGameShell->EndFrame();
  }
  // Takes the key that ended the test, so that it is not read again later; after a quit there may
  // be none, and input_getch is not called.
  if (input_kbhit()) input_getch();
  OnScreen on(true);
  if (!on.ok) return;
  // All the boxes are restored, drawn or not, since this only puts the background back.
  debevel(&stick_box);
  debevel(&rudder_box);
  debevel(&throttle_box);
  debevel(&hat_box);
  const Rect buttons = buttons_area();
  debevel(&buttons);
  erase_text();
}

void joystick_flutz_frame() {
  OnScreen on;
  if (!on.ok) return;
  const uint8_t buttons = JoyReadButtons();
  int8_t axes[4];
  JoyRead(axes);
  for (int i = 0; i < joycal.buttons; i++) {
    const uint8_t bit = uint8_t(1 << i);
    // Only a box whose button changed is redrawn; joystick_flutz_draw left them all raised,
    // matching the 0 in shown.
    if ((buttons & bit) == (shown.buttons & bit)) continue;
    const Rect box = button_box(i);
    beveleveb(&box, buttons & bit);
  }
  shown.buttons = buttons;

  const auto move = [](int& was, int now, short x0, short y0, short x1, short y1) {
    // The old marker goes first, since after a small move the two overlap and erasing later would
    // cut into the new one.
    if (was != -1000) marker(x0, y0, joycal_light);
    marker(x1, y1, joycal_white);
    was = now;
  };
  const int x = interp_char(axes[0], xyrect.left, xyrect.right), y = interp_char(axes[1], xyrect.top, xyrect.bottom);
  if (axes[0] != shown.axis[0] || axes[1] != shown.axis[1]) {
    const int ox = interp_char(shown.axis[0], xyrect.left, xyrect.right);
    const int oy = interp_char(shown.axis[1], xyrect.top, xyrect.bottom);
    // Stored only after oy has used the old value; move updates axis 0 alone, and a stale axis 1
    // would leave the old marker behind.
    shown.axis[1] = axes[1];
    move(shown.axis[0], axes[0], short(ox), short(oy), short(x), short(y));
  }
  if (joycal.rudder && axes[2] != shown.axis[2]) {
    const int ox = interp_char(shown.axis[2], rudrect.left, rudrect.right);
    move(shown.axis[2], axes[2], short(ox), rudrect.top, short(interp_char(axes[2], rudrect.left, rudrect.right)),
         rudrect.top);
  }
  if (joycal.throttle && axes[3] != shown.axis[3]) {
    const int oy = interp_char(shown.axis[3], throtrect.top, throtrect.bottom);
    move(shown.axis[3], axes[3], throtrect.left, short(oy), throtrect.left,
         short(interp_char(axes[3], throtrect.top, throtrect.bottom)));
  }
  const int hat = buttons & 0x70;
  if (joycal.hat && hat != shown.hat) {
    short ox, oy, nx, ny;
    hat_place(shown.hat, &ox, &oy);
    hat_place(hat, &nx, &ny);
    if (shown.hat != -1) marker(ox, oy, joycal_light);
    marker(nx, ny, joycal_white);
    shown.hat = hat;
  }
}
