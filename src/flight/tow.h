// The glider's tow rope: its pull toward the tow plane of the tape, its
// release, and the rope drawn as eight world objects along the line from
// the glider's hook to the tow plane (the ends from fbd_info).
#pragma once

#include "fixpp.h"

struct _PelorObj;

extern Fixpoint tow_radius;    // 7.0: the rope force's lever arm for the torques
extern unsigned char rope_there;  // 1 while the rope's objects exist
extern _PelorObj* RopeSegs[8];    // the rope's segment objects, 0 at the glider

// The rope's pull on body b, world axes; the torque stays 0. No pull while
// no tow-plane tape plays; nothing is written once the rope is released.
void toe_plane_mechanicals(int body, Fixpoint* force, Fixpoint* torque);
// Makes the rope's eight segments unless it exists; a full object table is
// fatal.
void CreateRope();
// Removes the rope and ends the tow (nothing without a rope).
void DeleteRope();
// A segment at the middle of its eighth of the rope, in the aircraft's
// repeat of the map; always true.
bool UpdateRope(_PelorObj* segment);
// Draws the segment's eighth as a line in palette colour 4; 0.
int RenderRope(_PelorObj* segment, _PelorObj* viewer);
