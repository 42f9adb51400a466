// The force model's results and the control state it reads. Between
// evaluations these hold the results of the latest one.
#pragma once

#include "fixpp.h"

// Total force, world axes; angular accelerations about body y (pitch), x
// (roll) and z (yaw), already times the inverse inertias.
extern Fixpoint T_X, T_Y, T_Z;
extern Fixpoint T_alpha_temp, T_beta_temp, T_gamma_temp;
// The air's velocity along the body axes; load along body z (m/s²).
extern Fixpoint Vl_X, Vl_Y, Vl_Z, G_load;
// Body rates: roll about x, pitch about y, yaw about z.
extern Fixpoint beta_dot, alpha_dot, gamma_dot;
// The propeller's load on the engine coordinate, and the engine speed.
extern Fixpoint prop_drag, omega_engine;
// Air density: the ratio of the last height evaluated, and the force
// model's scale with its sea-level value.
extern Fixpoint prop_factor, vector_constant, vector_constant_o;
// Controls: throttle 0..128; aileron, elevator, rudder deflections (rad).
extern Fixpoint throttle_setting, offsetx, offsety, control_angle;

// The force model of every type: all forces and moments on body b, left in
// the globals above, and the head model's accelerations.
void Extra_300S_idof(int body);
