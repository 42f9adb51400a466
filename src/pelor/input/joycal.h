// The joystick calibration page of the options panel: up to eight phases
// (the stick's corners and centre, the pedals', the throttle's ends, the
// hat) feeding the joystick layer's calibration, then a live test of every
// axis and button until a key, then the calibration kept in the
// configuration. The panel calls joycal_init, joycal_reading each frame
// until it answers true, then joycal_cleanup.
#pragma once

#include <cstdint>

#include "2d.h"
#include "rect.h"

// Phases: 0 and 1 the stick's extremes, 2 its centre, 3 and 4 the
// pedals', 5 and 6 the throttle's, 7 the hat, 8 done.
enum { JOYCAL_STICK_A = 0, JOYCAL_STICK_B, JOYCAL_CENTRE, JOYCAL_RUDDER_A, JOYCAL_RUDDER_B, JOYCAL_THROTTLE_A,
       JOYCAL_THROTTLE_B, JOYCAL_HAT, JOYCAL_DONE };
inline constexpr uint8_t JOYCAL_NO_TEXT = 255;

struct JoycalState {
  uint8_t phase;
  uint8_t current_text;  // the phase whose text is shown
  uint8_t last_phase;
  uint8_t current;  // the buttons of the last frame
  // What the joystick type offers: pedals and throttle as the joystick
  // layer finds the axes, the hat and four buttons for types 1 and 2.
  bool rudder, throttle, hat;
  int buttons;
  int type;
};
extern JoycalState joycal;

// The page's layout (screen pixels) and colours.
extern const Rect xyrect, rudrect, throtrect;
extern uint8_t joycal_white, joycal_light, joycal_dark;

// The picture the page lies on, which debevel restores from (the screen's
// size, drawn at 0, 0); null: a plain light grey.
extern const grs_bitmap* joycal_background;

// The texts: string resource 7450, item 47 + phase (54 the live test);
// the hat's text is the language's own.
inline constexpr uint16_t JOYCAL_STRINGS = 7450;
inline constexpr unsigned JOYCAL_FIRST_ITEM = 47, JOYCAL_TEST_ITEM = 54;
extern const char* const joycal_hat_texts[5];
// The text of a phase (null when its string is missing).
const char* joycal_phase_text(int phase);

void joycal_init();
bool joycal_reading();
void joycal_cleanup();
void joycal_setup_for_type(int type);

// The buttons (and hat) once they have held still for more than 1/16 s.
void filtered_joy_read_buttons_init();
uint8_t filtered_joy_read_buttons();

// Boxes: top and left edges white, bottom and right dark grey when raised,
// the other way round when sunken; beveleveb fills the inside light grey.
void bevel_outline(const Rect* r, bool sunken);
void beveleveb(const Rect* r, bool sunken);
void bevel(const Rect* r);
void leveb(const Rect* r);
// The box and its border light grey, or back as the page's picture has it.
void unbevel(const Rect* r);
void debevel(const Rect* r);
// An axis value -128..127 as a pixel from low to high.
int interp_char(int v, int low, int high);

// The live test: every axis's marker and every button's box until a key.
void joystick_flutz();
// Its parts: the boxes and the text, then frames that draw anew what
// changed since the last one.
void joystick_flutz_draw();
void joystick_flutz_frame();
