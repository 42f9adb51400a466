// Landing gear and airframe contacts: the ground's force on the aircraft
// at its eight contact points, and the contact records the flight loop
// raises dust from and the crash test reads.
#pragma once

#include "fixpp.h"

// Per contact point {x, y, z, marker}: world x and y, the ground there plus
// 0.2, and 0 (none), -1000 (moving faster than 1 m/s) or -2000 (deeper
// than the load limit).
extern Fixpoint powder_puff[8][4];
// 1 once a contact went deeper than MOVRA_load_limit wheel radii; the
// flight-model step clears it.
extern int do_me_do_me;
extern int counter;  // the contact point being worked on
// How many wheel radii a contact may sink before it counts as a crash
// landing: 10, 20 with the strong airframe.
extern Fixpoint MOVRA_load_limit;

// Force and torque of the ground on body b, body axes (torque about x, y,
// z), from the working state.
void airplane_mechanicals(int body, Fixpoint force[3], Fixpoint torque[3]);
// Body to world axes with the attitude of the last call, and back.
void mech_globalize(Fixpoint& x, Fixpoint& y, Fixpoint& z);
void mech_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z);
