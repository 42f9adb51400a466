// Joystick 0: four calibrated axes as signed bytes and a button byte that may
// carry a point-of-view hat. Axis order everywhere: 0 stick x, 1 stick y,
// 2 rudder, 3 throttle.
#pragma once
#include <cstdint>

// Device types.
enum : int16_t { JOY_NONE = 0, JOY_TWO_AXES = 2, JOY_HAS_R = 3, JOY_HAS_Z = 4 };
// Hat codes in bits 4-6 of the button byte.
inline constexpr uint8_t JOY_HAT_NONE = 0x00, JOY_HAT_FORWARD = 0x10, JOY_HAT_RIGHT = 0x20, JOY_HAT_BACK = 0x30,
                         JOY_HAT_LEFT = 0x40;

struct JoyRange {
  int16_t min, max;
};

typedef void (*JoyReadPotsRtn)(int16_t* raw);
typedef uint8_t (*JoyReadButtonsRtn)();
typedef uint8_t (*JoyHatRtn)(int16_t* raw);  // raw null: read the buttons instead

extern int32_t joy_kind;  // low four bits: 3 off, 1 and 2 read a hat
extern JoyReadPotsRtn joy_read_pots;
extern JoyReadButtonsRtn joy_read_buttons;
extern JoyHatRtn joy_hat_hook;
extern int16_t joy_raw[4], joy_raw_prev[4];
extern int16_t joy_centre[4];
extern JoyRange joy_range[4];
extern uint8_t joy_axis_enabled[4];
extern const uint8_t joy_axis_centred[4];
extern uint8_t joy_axis_missing[4];
extern uint8_t joy_axis_calibrated[4];
extern int32_t joy_dead_zone;  // percent of each half-range

int16_t JoyInit(int32_t kind);
void JoyRead(int8_t* out);
void JoyReadRaw(int16_t* out);  // out may be null
uint8_t JoyReadButtons();
void JoySetCentre();
void JoyCalibrateBegin();
void JoyCalibrateAxis(int axis);
void JoyCalibrateEnd();
void JoyDefaultRange(int axis);

// Hat calibration on axis 3.
extern const int32_t standard[5];
extern int32_t vals[5];
extern int16_t thrustmaster_middles[4];
void hatcal_init();
void hatcal_calib();

// Over the platform's joystick.
int16_t win32joy_init();
void win32joy_read_pots_raw(int16_t* out);
uint8_t win32joy_read_buttons();
uint8_t fancy_win32(int16_t* raw);
// Hat decoders nothing installs.
uint8_t fancy_thrust(int16_t* raw);
uint8_t fancy_flpro(int16_t* raw);

// Back to the state at load (tests).
void joy_reset();
