// Stands in for the game's audio until it exists: no engine start or stop
// ever holds the throttle back.
#include "pelorinput.h"

bool audio_throttle_okay() { return true; }
