// What the recorder takes from the flight loop and its presentation that
// they do not offer yet: the smoke switch, the instructor's lesson, the
// view mode, the head's snap views, the particle effects and the end of a
// crash. Each entry defaults to what a flight without those parts does;
// as the flight loop grows it fills them (or the recorder calls its
// functions itself, this table then going away).
#pragma once

struct TapeLoop {
  // smoke_onoff: the player's smoke switch.
  unsigned char (*smoke)();
  void (*set_smoke)(unsigned char on);
  // The instructor's lesson; -1 with no instructor or no lesson.
  int (*lesson)();
  // SetPelorMode(&gModeData, mode).
  void (*set_view_mode)(int mode);
  // head_turn_func(0, 0, look).
  void (*head_turn)(int look);
  // global_particlesys_disable(!on).
  void (*particles)(bool on);
  // Empties the smoke particle system.
  void (*clear_smoke)();
  // finishCrash(rebuild).
  void (*finish_crash)(bool rebuild);
};
extern TapeLoop tape_loop;
// The defaults, for tests that change entries.
TapeLoop tape_loop_defaults();
