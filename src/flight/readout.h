// The aircraft's instrument read-outs, and Euler angles of a rotation.
#pragma once

#include "fixpp.h"
#include "matrix33.h"

// Height of the current field (feet), taken off the altitude read-out.
extern Fixpoint field_elevation;

Fixpoint indicated_airspeed_kts();  // Vl_X × 2.232
Fixpoint G_meter();                 // G_load × 0.10204: load in g
Fixpoint vertical_speed_kts();      // climb rate × 1.917
Fixpoint altitude_feet();           // 3.28 × height − field_elevation
Fixpoint side_slip_none();          // 0.2 × Vl_Y + 10
Fixpoint engine_RPM();              // 9.49 × omega_engine

// Angles (radians) with Z(az) Y(ay) X(ax) = m; true when the recomposed
// matrix matches m. The angles are set either way.
bool get_euler_angles(Matrix33 m, Fixpoint& ax, Fixpoint& ay, Fixpoint& az);
// The angle whose sine and cosine are (-b, a) / |(a, b)|; for a vector too
// short to give one, s = 0, c = 1 and 0.
Fixpoint find_sine(Fixpoint a, Fixpoint b, Fixpoint& s, Fixpoint& c);
Fixpoint find_theta(Fixpoint a, Fixpoint b);
bool damn_close_to_zero(Fixpoint x);
