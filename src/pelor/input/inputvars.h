// The input module's per-frame control state. The values the flight model
// reads (motion, the stick axes, the key deflections, brakes, buttons and
// the throttle notch) are declared in physics.h, where the flight model
// sees them; all of them are defined with the rest here.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "physics.h"

// motion axes.
enum { AXIS_AILERON = 0, AXIS_ELEVATOR, AXIS_RUDDER, AXIS_THROTTLE, AXIS_LOOK_PITCH, AXIS_LOOK_YAW, AXIS_COUNT };

// Bank 0 from the joystick, bank 1 from the keys; the frame's controls are
// their sum.
enum { BANK_JOYSTICK = 0, BANK_KEYS = 1 };
extern signed char motion_bank[2][AXIS_COUNT];
// The four calibrated joystick axes as the joystick layer delivered them.
extern signed char motion_raw[4];
extern unsigned char button_bank[2];
// Buttons (bits 0-3) and hat (bits 4-6) of the last joystick read.
extern unsigned char joy_buttons;

// all_buttons bits.
inline constexpr unsigned int BUTTON_1 = 1, BUTTON_2 = ALL_BUTTONS_HEAD, BUTTON_SMOKE = 8;

// Throttle input is live; 0 reads the throttle as 0 and sets both brakes.
extern unsigned char enable_throttle;
// Who commands the throttle.
enum { THROT_LEVER = 0, THROT_KEYS = 1, THROT_SLAM = 2 };
extern unsigned char throt_focus;
// The lever's last value (-128 full .. 0) and the slammed value.
extern signed char last_pot_throt, slam_throt;

// Devices present.
inline constexpr unsigned char INPDEV_STICK = 1, INPDEV_THROTTLE = 2, INPDEV_PEDALS = 4;
extern unsigned char inpdev;
// Axes the joystick layer reported (0: no joystick).
extern int inp_pots;
// Automatic hat calibration (nothing in this system reads it).
extern unsigned char autohatcal;

// Held flight keys.
inline constexpr uint16_t KEY_NOSE_DOWN = 0x01, KEY_NOSE_UP = 0x02, KEY_ELEVATOR = 0x03;
inline constexpr uint16_t KEY_AIL_RIGHT = 0x04, KEY_AIL_LEFT = 0x08, KEY_AILERON = 0x0C;
inline constexpr uint16_t KEY_RUD_LEFT = 0x10, KEY_RUD_RIGHT = 0x20, KEY_RUDDER = 0x30;
inline constexpr uint16_t KEY_BUTTON_1 = 0x40, KEY_BUTTON_2 = 0x80;
extern uint16_t key_directions;
// Look keys and brakes.
inline constexpr uint8_t LOOK_UP = 0x01, LOOK_DOWN = 0x02, LOOK_HOME_PITCH = 0x04, LOOK_RIGHT = 0x08,
                         LOOK_LEFT = 0x10, LOOK_HOME_YAW = 0x20, LOOK_AXES = 0x1B;
inline constexpr uint8_t BRAKE_LEFT = 0x40, BRAKE_RIGHT = 0x80;
extern uint8_t key_look;
// Key deflections go to full (2.0) at once.
extern unsigned char key_full_deflection;

// One axis of key deflection: the time of its last step, the deflection,
// the direction bits it was last stepped with, and whether a key press came
// since.
struct InputRamp {
  int64_t time;
  Fixpoint deflection;
  uint16_t direction;
  uint8_t fresh;
};
extern InputRamp last_elev, last_ail, last_rud;

// The frame's simulation time, 16.16 seconds in 64 bits. The frame loop's;
// defined here until the frame loop exists.
extern int64_t sim_C_time;

// Every value above (and those of physics.h defined here) back to its value
// at load: no key held, throttle input live on the keys, no joystick.
void input_reset_globals();
