// The sortie at one location, and what it needs once at start-up.
//
// Until the flight loop exists a sortie is the world show: the location's
// world from start place 0, the eye a little above the runway and turning
// slowly, the flight's aircraft standing on the runway ahead. Esc ends it
// with the answer "back to the front end"; a closed window ends it and the
// game; T shows the test card until the window closes.
#pragma once

#include "fbocode.h"

void mainloop(int location, int small, int plane, fbocode& code);
void mainloop_startup();
