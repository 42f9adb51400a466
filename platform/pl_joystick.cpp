/*
 * Answers joystick queries from one stick: the record last set by plat_joy_script() when headless,
 * SDL's first stick otherwise. The SDL queries go through sdl_stick(), which starts SDL's joystick
 * part once, drops an unplugged stick and opens a new one; the axis helpers need gStick open, so
 * they come after it. fill() then writes the fields the caller's flags ask for, in the same way
 * for both sources.
 */
#include "pl_joystick.h"

#include <SDL.h>

#include <cstdio>

#include "pl_env.h"

namespace {

bool gScripted = false;
PlatJoyScript gScript{};

bool gSdlTried = false, gSdlUp = false;
SDL_Joystick* gStick = nullptr;
int gAxis[4] = {0, 1, 2, 3};  // SDL axis for X, Y, Z, R

bool headless() { return plat_backend() == PLAT_BACKEND_HEADLESS; }

void read_mapping() {
  const char* v = plat_env("VELIVAR_JOY_AXES");
  int a[4];
  // All four numbers must parse, else the defaults stay; "0,1,3,-1" puts Z on axis 3 and leaves R
  // out.
  if (v && sscanf(v, "%d,%d,%d,%d", &a[0], &a[1], &a[2], &a[3]) == 4)
    for (int i = 0; i < 4; i++) gAxis[i] = a[i] < -1 ? -1 : a[i];
}

// Opens stick 0 when there is one and none is open; answers whether one is.
bool sdl_stick() {
  if (!gSdlTried) {
    gSdlTried = true;
    read_mapping();
    // Tried once: after a failure gSdlUp stays false and later calls answer as if there were no
    // stick.
    gSdlUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  if (!gSdlUp) return false;
  // Refreshes SDL's state first, for the attached test here and the axis and button reads that
  // follow.
  SDL_JoystickUpdate();
  if (gStick && !SDL_JoystickGetAttached(gStick)) {
    SDL_JoystickClose(gStick);
    gStick = nullptr;
  }
  if (!gStick && SDL_NumJoysticks() > 0) gStick = SDL_JoystickOpen(0);
  return gStick != nullptr;
}

bool has_axis(int which) { return gAxis[which] >= 0 && gAxis[which] < SDL_JoystickNumAxes(gStick); }

uint32_t axis_pos(int which) {
  if (!has_axis(which)) return 0;
  // Shifts SDL's signed range to 0..65535: -32768 gives 0, 0 gives 32768, 32767 gives 65535.
  return (uint32_t)(SDL_JoystickGetAxis(gStick, gAxis[which]) + 32768);
}

uint32_t hat_angle(Uint8 h) {
  switch (h) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return PLAT_JOY_POVCENTERED;
  }
}

void fill(PlatJoyInfoEx* info, uint32_t x, uint32_t y, uint32_t z, uint32_t r, uint32_t buttons, uint32_t pov) {
  uint32_t f = info->dwFlags;
  if (f & PLAT_JOY_RETURNX) info->dwXpos = x;
  if (f & PLAT_JOY_RETURNY) info->dwYpos = y;
  if (f & PLAT_JOY_RETURNZ) info->dwZpos = z;
  if (f & PLAT_JOY_RETURNR) info->dwRpos = r;
  if (f & PLAT_JOY_RETURNBUTTONS) {
    info->dwButtons = buttons;
    uint32_t n = 0;
    // Each step clears the lowest set bit: binary 1011 goes to 1010, 1000, 0, so three buttons are
    // held.
    for (uint32_t b = buttons; b; b &= b - 1) n++;
    info->dwButtonNumber = n;
  }
  // An angle of 4500 passes when POVCTS is asked for, but becomes centred with plain POV alone.
  if (f & (PLAT_JOY_RETURNPOV | PLAT_JOY_RETURNPOVCTS)) {
    // A four-way report knows only the four main directions.
    if ((f & PLAT_JOY_RETURNPOV) && !(f & PLAT_JOY_RETURNPOVCTS) && pov != PLAT_JOY_POVCENTERED && pov % 9000)
      pov = PLAT_JOY_POVCENTERED;
    info->dwPOV = pov;
  }
}

}  // namespace

void plat_joy_script(const PlatJoyScript* s) {
  gScripted = s != nullptr;
  if (s) gScript = *s;
}

// sdl_stick() is called first even though gSdlUp alone decides the SDL answer, since it is the
// call that sets gSdlUp.
uint32_t plat_joy_num_devs() {
  if (headless()) return gScripted ? 1 : 0;
  // The driver's slots, whether or not a stick is in one.
  return sdl_stick() || gSdlUp ? 16 : 0;
}

uint32_t plat_joy_get_caps(uint32_t id, PlatJoyCaps* caps) {
  if (id != 0 || !caps) return PLAT_JOYERR_PARMS;
  if (headless()) {
    if (!gScripted) return PLAT_JOYERR_PARMS;
    *caps = PlatJoyCaps{gScript.caps, 2u + !!(gScript.caps & PLAT_JOYCAPS_HASZ) + !!(gScript.caps & PLAT_JOYCAPS_HASR), 32};
    return PLAT_JOYERR_NOERROR;
  }
  if (!sdl_stick()) return PLAT_JOYERR_PARMS;
  uint32_t c = 0;
  if (has_axis(2)) c |= PLAT_JOYCAPS_HASZ;
  if (has_axis(3)) c |= PLAT_JOYCAPS_HASR;
  if (SDL_JoystickNumHats(gStick) > 0) c |= PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS;
  int axes = SDL_JoystickNumAxes(gStick), buttons = SDL_JoystickNumButtons(gStick);
  *caps = PlatJoyCaps{c, (uint32_t)(axes < 0 ? 0 : axes), (uint32_t)(buttons < 0 ? 0 : buttons)};
  return PLAT_JOYERR_NOERROR;
}

uint32_t plat_joy_get_pos_ex(uint32_t id, PlatJoyInfoEx* info) {
  if (id != 0 || !info || info->dwSize != sizeof(PlatJoyInfoEx)) return PLAT_JOYERR_PARMS;
  if (headless()) {
    if (!gScripted) return PLAT_JOYERR_PARMS;
    // Caps still answer for an unplugged scripted stick; only the position fails.
    if (!gScript.attached) return PLAT_JOYERR_UNPLUGGED;
    fill(info, gScript.x, gScript.y, gScript.z, gScript.r, gScript.buttons, gScript.pov);
    return PLAT_JOYERR_NOERROR;
  }
  if (!sdl_stick()) return PLAT_JOYERR_UNPLUGGED;
  uint32_t buttons = 0;
  int n = SDL_JoystickNumButtons(gStick);
  // The mask has 32 bits; further buttons are not reported.
  for (int b = 0; b < n && b < 32; b++)
    if (SDL_JoystickGetButton(gStick, b)) buttons |= 1u << b;
  uint32_t pov = SDL_JoystickNumHats(gStick) > 0 ? hat_angle(SDL_JoystickGetHat(gStick, 0)) : PLAT_JOY_POVCENTERED;
  fill(info, axis_pos(0), axis_pos(1), axis_pos(2), axis_pos(3), buttons, pov);
  return PLAT_JOYERR_NOERROR;
}
