/*
 * Decodes joystick hat switches: fancy_thrust from the fourth pot, fancy_flpro from button
 * combinations.
 */
#include "joystick.h"

uint8_t fancy_thrust(int16_t* raw) {
  if (raw) {
    raw[3] = 0;
    return 0;
  }
  uint8_t b = (uint8_t)(win32joy_read_buttons() & 0x0F);
  int16_t now[4] = {0, 0, 0, 0};
  win32joy_read_pots_raw(now);
  int16_t v = now[3];
  // Tested in order, so the limits must rise; a reading at or above the last adds no hat
  // direction.
  if (v < thrustmaster_middles[0]) return b | JOY_HAT_FORWARD;
  if (v < thrustmaster_middles[1]) return b | JOY_HAT_RIGHT;
  if (v < thrustmaster_middles[2]) return b | JOY_HAT_BACK;
  if (v < thrustmaster_middles[3]) return b | JOY_HAT_LEFT;
  return b;
}

uint8_t fancy_flpro(int16_t* raw) {
  if (raw) return 0;
  uint8_t b = win32joy_read_buttons();
  // A hat direction shows as both low buttons together and replaces the button bits.
  switch (b & 0x0F) {
    case 15: return JOY_HAT_FORWARD;
    case 11: return JOY_HAT_RIGHT;
    case 7: return JOY_HAT_BACK;
    case 3: return JOY_HAT_LEFT;
    default: return b;
  }
}
