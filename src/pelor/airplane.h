// Body 0 as an aircraft in the rigid-body engine.
#pragma once

#include "fixpp.h"

// Builds the aircraft body from a start state of six rows {value, rate,
// acceleration} (X, Y, Z, pitch, roll, yaw) and the ten mass, inertia and
// engine parameters; compiles the aerodynamic tables first. Returns 0.
int make_airplane(Fixpoint state[][3], Fixpoint* params);
