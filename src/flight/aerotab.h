// Aerodynamic table compiler: a vortex-lattice solution of each lifting
// surface (six horseshoe vortices), done once per aircraft build in floating
// point and stored as 16.16 tables for the force model.
//
// Entry n (0..24) of every [25] table is the surface turned by the sideslip
// (n - 11) x 2 degrees, held to -20 .. +20: entries 0 and 1 are -20, entry
// 11 is 0, entries 21 to 24 are +20. _BC tables are the inverted
// boundary-condition influence matrices (normal velocities to vortex
// strengths), _CP tables the pressure-point influence matrices (strengths
// to induced velocities), _flow tables the downwash at three coupling
// points per unit strength.
#pragma once

#include <string>

#include "fixpp.h"

constexpr int AERO_ENTRIES = 25;
constexpr int AERO_ZERO_SIDESLIP = 11;

extern Fixpoint fuselage_BC[AERO_ENTRIES][6][6], fuselage_CP[AERO_ENTRIES][6][6];
extern Fixpoint fuselage_flow[AERO_ENTRIES][3][6];
extern Fixpoint l_fuselage[6];
extern Fixpoint wing_BC[AERO_ENTRIES][6][6], wing_CP[AERO_ENTRIES][6][6];
extern Fixpoint l_wing[6], s_wing[6];
extern Fixpoint htail_BC[AERO_ENTRIES][6][6], htail_CP[AERO_ENTRIES][6][6];
extern Fixpoint htail_flow[AERO_ENTRIES][3][6];
extern Fixpoint l_htail[6], s_htail[6];
extern Fixpoint vtail_BC[AERO_ENTRIES][6][6], vtail_CP[AERO_ENTRIES][6][6];
extern Fixpoint l_vtail[6], h_vtail[6];

// Compiles all four surfaces from the geometry globals of the aircraft
// type. A table value outside 16.16, or a singular influence matrix, is
// fatal, with the surface and entry named.
void compile_airplane();
// The same, answering false with the reason in err instead.
bool compile_airplane_checked(std::string& err);

// The pieces, for the compiler's tests.
// Induced velocity at (x, y) of a horseshoe whose bound segment runs from
// (x1, y1) to (x2, y2), its legs trailing to x = +infinity.
float vortex(float x1, float y1, float x2, float y2, float x, float y);
// Vertical velocity at plan position (x, y), height h out of the plane, of
// a horseshoe bound across x1 from y1 to y2 (x2 unused); in double.
float zwash(float x1, float y1, float x2, float y2, float h, float x, float y);
// Gauss-Jordan inversion with full pivoting of rows and columns 1..6, in
// place. False, leaving the matrix partly reduced, on a zero (or non-finite)
// pivot.
bool invert(float a[7][7]);
