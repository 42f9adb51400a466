/*
 * Reads joystick 0 through the platform's position call and fits it to the reader routines the
 * joystick layer installs. win32joy_init fetches the device's capabilities into gCaps and notes in
 * gPresent whether it is there; the other routines rely on these, so it must run first. Each later
 * read goes through query, and a failed one leaves the axes as they were or reports no buttons.
 */
#include "joystick.h"
#include "pl_joystick.h"

namespace {

typedef uint32_t (*JoyGetPosExFn)(uint32_t id, PlatJoyInfoEx* info);
JoyGetPosExFn pfnJoyGetPosEx = nullptr;
PlatJoyCaps gCaps;
bool gPresent = false;

// A query of joystick 0; false when it is unplugged or answers nothing usable.
bool query(uint32_t flags, PlatJoyInfoEx* info) {
  *info = PlatJoyInfoEx{};
  info->dwSize = sizeof *info;
  info->dwFlags = flags;
  if (!pfnJoyGetPosEx) return false;
  // Any error keeps the last good reading: the record holds nothing then.
  return pfnJoyGetPosEx(0, info) == PLAT_JOYERR_NOERROR;
}

// Position 0 gives -128, 32768 gives 128 and 65535 gives 383.
int16_t pot(uint32_t pos) { return (int16_t)((int32_t)(pos / 128) - 128); }

}  // namespace

int16_t win32joy_init() {
  if (!pfnJoyGetPosEx) pfnJoyGetPosEx = plat_joy_get_pos_ex;
  PlatJoyInfoEx info{};
  info.dwSize = sizeof info;
  info.dwFlags = PLAT_JOY_RETURNALL;
  gPresent = plat_joy_get_caps(0, &gCaps) == PLAT_JOYERR_NOERROR && pfnJoyGetPosEx && plat_joy_num_devs() != 0 &&
             pfnJoyGetPosEx(0, &info) != PLAT_JOYERR_UNPLUGGED;
  if (!gPresent) return JOY_NONE;
  // Z is tested first, so a device with both extra axes reports JOY_HAS_Z.
  if (gCaps.wCaps & PLAT_JOYCAPS_HASZ) return JOY_HAS_Z;
  if (gCaps.wCaps & PLAT_JOYCAPS_HASR) return JOY_HAS_R;
  return JOY_TWO_AXES;
}

void win32joy_read_pots_raw(int16_t* out) {
  uint32_t flags = PLAT_JOY_RETURNX | PLAT_JOY_RETURNY;
  bool has_r = gCaps.wCaps & PLAT_JOYCAPS_HASR, has_z = gCaps.wCaps & PLAT_JOYCAPS_HASZ;
  if (has_r) flags |= PLAT_JOY_RETURNR;
  if (has_z) flags |= PLAT_JOY_RETURNZ;
  PlatJoyInfoEx info;
  if (!query(flags, &info)) return;
  out[0] = pot(info.dwXpos);
  out[1] = pot(info.dwYpos);
  out[2] = has_r ? pot(info.dwRpos) : 0;
  out[3] = has_z ? pot(info.dwZpos) : 0;
}

uint8_t win32joy_read_buttons() {
  PlatJoyInfoEx info;
  if (!gPresent || !query(PLAT_JOY_RETURNBUTTONS, &info)) return 0;
  return (uint8_t)info.dwButtons;
}

uint8_t fancy_win32(int16_t* raw) {
  if (raw) {
    if (!(gCaps.wCaps & PLAT_JOYCAPS_HASZ)) raw[3] = 0;
    return 0;
  }
  uint32_t c = gCaps.wCaps;
  if (!(c & (PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR | PLAT_JOYCAPS_POVCTS))) return 0;
  uint32_t flags = PLAT_JOY_RETURNBUTTONS;
  if (c & PLAT_JOYCAPS_POV4DIR)
    flags |= PLAT_JOY_RETURNPOV;
  else if (c & PLAT_JOYCAPS_POVCTS)
    flags |= PLAT_JOY_RETURNPOVCTS;
  PlatJoyInfoEx info;
  if (!gPresent || !query(flags, &info)) return 0;
  // Only four buttons are kept, leaving bits 4-6 free for the hat code.
  uint8_t b = (uint8_t)(info.dwButtons & 0x0F);
  uint32_t pov = info.dwPOV;
  if (flags & PLAT_JOY_RETURNPOV) {
    if (pov == 0) return b | JOY_HAT_FORWARD;
    if (pov == 9000) return b | JOY_HAT_RIGHT;
    if (pov == 18000) return b | JOY_HAT_BACK;
    if (pov == 27000) return b | JOY_HAT_LEFT;
    return b;
  }
  if (flags & PLAT_JOY_RETURNPOVCTS) {
    // This test must come first, since the sectors below give a direction for any other value.
    if (pov == PLAT_JOY_POVCENTERED) return b;
    // Angles are in hundredths of a degree and each direction spans 90 degrees: 4500 is right,
    // 35000 wraps round to forward.
    if (pov < 4500) return b | JOY_HAT_FORWARD;
    if (pov < 13500) return b | JOY_HAT_RIGHT;
    if (pov < 22500) return b | JOY_HAT_BACK;
    if (pov < 31500) return b | JOY_HAT_LEFT;
    return b | JOY_HAT_FORWARD;
  }
  return b;
}
