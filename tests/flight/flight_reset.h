// The flight model's globals and the game input's control values it reads
// back at their load values: a clean slate for a flight test.
#pragma once

#include "flightvars.h"
#include "inputvars.h"

inline void reset_flight_globals() {
  MOVRA_reset_globals();
  input_reset_globals();
}
