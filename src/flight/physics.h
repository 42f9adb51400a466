// What the flight model reads of the flight loop's state.
#pragma once

#include "fixpp.h"

// 1 while a crash sequence runs: the integrator skips its attitude checks.
// The flight loop's flag; defined with the flight model's globals until the
// flight loop exists.
extern unsigned char crd_incrash;

// The game input's control values that the flight model reads and writes;
// the input module defines them. set_trim is the flight hotkeys', defined
// with the flight model's globals until those exist.
// Six control axes; 3 the throttle (-128 full), 4 and 5 head pitch and yaw.
extern signed char motion[6];
extern unsigned char PELOR_current_throttle;  // the input's throttle notch
extern int key_lbrake, key_rbrake;             // non-zero while held
// The frame's stick axes, -127..127; the flight model holds them to a
// signed byte.
extern int joy_aileron, joy_elevator, joy_rudder;
// Key-driven inputs: 0 without a key, else the sign the direction and the
// magnitude 1.0 at the press, rising toward 2.0 while held. The flight-model
// step consumes them.
extern Fixpoint key_aileron, key_elevator, key_rudder;
// Hotkey flags the flight-model step acts on and clears.
extern unsigned char set_trim, set_autocoord;
// The frame's button bits; ALL_BUTTONS_HEAD: the stick moves the pilot's
// head, not the controls.
extern unsigned int all_buttons;
constexpr unsigned int ALL_BUTTONS_HEAD = 2;
