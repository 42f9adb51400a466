/*
 * Defines the shared aircraft state, initialised top to bottom, so aircraft_position must stay
 * above the vectors copied from it.
 */
#include "aircraftstate.h"

QVec3 aircraft_position{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
QVec3 aircraft_velocity = aircraft_position;
Matrix33 aircraft_orientation = IdentityMatrix33();
QVec3 render_position = aircraft_position;
Matrix33 render_orientation = IdentityMatrix33();
int crashFocus = -2;
