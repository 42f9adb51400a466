// The front end until the clubhouse exists: no screen, only the answer.
#pragma once

#include "fbocode.h"

// A free flight from the runway (start place 0) in the aircraft of
// preference 18 while no flight has run yet, then leaving the game.
fbocode fbo(int location);
