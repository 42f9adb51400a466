// The shell's frame and message pump as the screens use them; without a
// shell (a screen run from a test) there are no frames to begin or end.
#pragma once

#include "pelorglob.h"
#include "wsshell.h"

inline void shell_begin_frame() {
  if (gpGameShell) gpGameShell->BeginFrame();
}
inline void shell_end_frame() {
  if (gpGameShell) gpGameShell->EndFrame();
}
// False when the shell says the game is to end (its window closed).
inline bool shell_pump_messages() { return gpGameShell ? gpGameShell->PumpMessages() != 0 : true; }
