// The credits: three full-screen pictures at 640 x 480, each for 20 s of
// game time or until a key, a mouse button or a joystick button, pushed
// over the front end by the game machine; leaving them enters the front
// end again.
#pragma once

#include "loopmode.h"
#include "pelortimer.h"
#include "res.h"

constexpr int CREDITS_PAGES = 3;
constexpr GameTime CREDITS_PAGE_TIME = 0x140000;  // 20 s

struct CreditsLoopmode : _loopmode {
  Ref pictures[CREDITS_PAGES];  // in showing order
};
extern CreditsLoopmode gCreditsLoopmode;
extern int credits_page;
extern GameTime credits_shown;

int16_t credits_loopmode_enter(_loopmode* m);
int16_t credits_loopmode_loop(_loopmode* m);
int16_t credits_loopmode_exit(_loopmode* m);
// The front end's game machine: the credits pushed over it.
void credits_go();
