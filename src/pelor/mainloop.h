// The sortie at one location, and what it needs once at start-up (the
// flight loop, flightloop.h).
#pragma once

#include "flightloop.h"
