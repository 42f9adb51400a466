// Joystick 0 as the game's input layer expects it: absolute axis positions
// 0..65535, a button mask and a point-of-view angle in hundredths of a
// degree.
//
// SDL back end: SDL joystick 0. Default axis mapping, by SDL axis number:
// X = 0, Y = 1, Z (throttle) = 2, R (rudder or twist) = 3; the environment
// variable VELIVAR_JOY_AXES="x,y,z,r" (four SDL axis numbers, -1 for none)
// changes it. The first hat is the point of view, reported continuous in
// eight directions. An unplugged stick answers PLAT_JOYERR_UNPLUGGED and is
// opened again when it comes back.
//
// Headless: whatever plat_joy_script() last set.
#pragma once
#include <cstdint>

enum : uint32_t {
  PLAT_JOYCAPS_HASZ = 0x01,
  PLAT_JOYCAPS_HASR = 0x02,
  PLAT_JOYCAPS_HASPOV = 0x10,
  PLAT_JOYCAPS_POV4DIR = 0x20,
  PLAT_JOYCAPS_POVCTS = 0x40,
};

enum : uint32_t {
  PLAT_JOY_RETURNX = 0x01,
  PLAT_JOY_RETURNY = 0x02,
  PLAT_JOY_RETURNZ = 0x04,
  PLAT_JOY_RETURNR = 0x08,
  PLAT_JOY_RETURNU = 0x10,
  PLAT_JOY_RETURNV = 0x20,
  PLAT_JOY_RETURNPOV = 0x40,
  PLAT_JOY_RETURNBUTTONS = 0x80,
  PLAT_JOY_RETURNALL = 0xFF,
  PLAT_JOY_RETURNPOVCTS = 0x200,
};

inline constexpr uint32_t PLAT_JOY_POVCENTERED = 0xFFFF;
// Results.
inline constexpr uint32_t PLAT_JOYERR_NOERROR = 0, PLAT_JOYERR_PARMS = 165, PLAT_JOYERR_UNPLUGGED = 167;

struct PlatJoyCaps {
  uint32_t wCaps;
  uint32_t wNumAxes;
  uint32_t wNumButtons;
};

// 52 bytes, as the query's size field says.
struct PlatJoyInfoEx {
  uint32_t dwSize, dwFlags;
  uint32_t dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  uint32_t dwButtons, dwButtonNumber, dwPOV;
  uint32_t dwReserved1, dwReserved2;
};
static_assert(sizeof(PlatJoyInfoEx) == 52, "the position record is 52 bytes");

uint32_t plat_joy_num_devs();
uint32_t plat_joy_get_caps(uint32_t id, PlatJoyCaps* caps);
// Fills the fields dwFlags asks for; the others keep their values.
uint32_t plat_joy_get_pos_ex(uint32_t id, PlatJoyInfoEx* info);

struct PlatJoyScript {
  bool attached;  // false: present at start-up but unplugged now
  uint32_t caps;
  uint32_t x, y, z, r;
  uint32_t buttons;
  uint32_t pov;
};
// Headless: the stick from now on; null takes it away.
void plat_joy_script(const PlatJoyScript* s);
