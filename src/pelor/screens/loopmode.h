// Loop modes: every screen between flights, and the options panel in
// flight, is a record of three handlers that one machine runs pass after
// pass.  Modes left for a pushed one wait on a 32-deep stack and come back
// when it ends; the exit value goes back to whoever started the machine.
#pragma once

#include <cstdint>

#include "fbocode.h"
#include "pelorglob.h"  // gpGameShell: every handler runs inside its frames

struct _loopmode;

// Answers 0 to go on; anything else ends loopmode_go at once with it.
typedef int16_t (*loopmode_func)(_loopmode* mode);

inline constexpr uint8_t LOOPMODE_UI = 0x01;  // the mode takes UI events

// Screens derive their records from this one and reach their own data
// through the record the handlers are given.  Records are static; the
// machine keeps only pointers.
struct _loopmode {
  uint8_t flags;
  loopmode_func enter;  // each handler may be null
  loopmode_func loop;
  loopmode_func exit;
};

inline constexpr int LOOPMODE_STACK = 32;
inline constexpr int16_t LOOPMODE_NOTHING = 5;  // the last mode left; also "nothing chosen"
inline constexpr int LOOPMODE_FULL = 3;         // push: the stack is full
inline constexpr int LOOPMODE_NOT_RUNNING = 6;  // exit: no mode runs
inline constexpr int LOOPMODE_NOT_FOUND = 2;    // unwind_to: not on this run's stack

int loopmode_push(_loopmode* mode);
int loopmode_switch(_loopmode* mode);
void loopmode_pop();
int loopmode_exit(int32_t value);
int loopmode_unwind(int32_t value);
int loopmode_unwind_to(_loopmode* mode, int32_t value);
_loopmode* loopmode_current();
// Runs modes until they leave; *out receives the exit value.
int16_t loopmode_go(int32_t* out);
// One idle pass by hand: the UI pump for a UI mode, then the shell's pump.
void standard_loop_stuff(_loopmode* mode);

// Entries on the stack (for inspection).
int loopmode_depth();
