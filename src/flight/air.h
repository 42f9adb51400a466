// The air the aircraft flies through: the standard atmosphere's density,
// the wind (turned along the slope near the ground) and the thermals' lift.
// Positions and velocities are physics metres and m/s, world axes.
#pragma once

#include "fixpp.h"
#include "qvec3.h"

// The free wind, x and y; zero at load.
extern Fixpoint global_wind[2];

// The thermals in use: {x, y, z of the base, size, strength}. The lift
// radius is 5 x size; strength is the lift on the axis in m/s.
constexpr int MAX_THERMALS = 12;
extern Fixpoint Thermals[MAX_THERMALS][5];
extern short therm_count;

// The preference that switches the thermals' lift (0 off).
constexpr int PREF_THERMALS = 11;

// The density ratio at a height (m); also sets prop_factor to it and
// vector_constant to vector_constant_o times it.
Fixpoint air_density(Fixpoint altitude);

// The unit terrain normal under a position; a normal of no length is left
// as the terrain gave it.
void ComputeNorm(const QVec3& pos, QVec3& normal);

// The wind at a position: the slope wind on the ground, blending into the
// free wind at 500 m above it.
void airmass(const Fixpoint pos[3], Fixpoint wind[3]);

// The thermals' lift at a position (only z is ever non-zero); none while
// the thermals preference is off. Evaluates the density at pos, with
// air_density's side effects, whenever a thermal lies below.
void add_thermals(const Fixpoint pos[3], Fixpoint lift[3]);

extern "C" {
// The free wind from miles per hour (x, y).
void set_global_wind_mph(Fixpoint mph[2]);
}
