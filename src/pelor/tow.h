// The glider's tow rope: its pull toward the tow plane of the tape, and its
// release.
#pragma once

#include "fixpp.h"

extern Fixpoint tow_radius;    // 7.0: the rope force's lever arm for the torques
extern unsigned char rope_there;  // 1 while the rope's objects exist
extern int RopeSegs[8];           // the rope's segment objects, 0 at the glider

// The rope's pull on body b, world axes; the torque stays 0. Nothing is
// written once the rope is released.
void toe_plane_mechanicals(int body, Fixpoint* force, Fixpoint* torque);
// Removes the rope and ends the tow (nothing without a rope).
void DeleteRope();
