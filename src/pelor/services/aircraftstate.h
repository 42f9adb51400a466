// The player aircraft's state as the flight loop, the cameras, the
// recorder and the judge share it, and what the crash cameras follow.
#pragma once

#include "matrix33.h"
#include "qvec3.h"

// Flight-model units (metres, y as the flight model has it).
extern QVec3 aircraft_position, aircraft_velocity;
extern Matrix33 aircraft_orientation;
// The eye of the last frame, flight-model units, as the frame loop placed
// it; the aircraft's drawing sets its particles' camera from it.
extern QVec3 render_position;
extern Matrix33 render_orientation;
// -2 the crash zero offset, -1 the crash offset, n >= 0 crash piece n.
extern int crashFocus;
