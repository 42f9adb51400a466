// The force model: the aerodynamics of the five lifting surfaces
// (fuselage, horizontal tail, fin, two wing halves), the propeller, gear,
// tow rope and pilot's head, for every aircraft type. Its results and the
// control state it reads are globals; between evaluations they hold the
// results of the latest one.
#pragma once

#include "fixpp.h"

// Total force, world axes (body axes while summing); angular accelerations
// about body y (pitch), x (roll) and z (yaw), times the inverse inertias
// at the end.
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
// Controls: throttle 0..128; aileron, elevator, rudder deflections (rad)
// with the sines and cosines the surfaces turn by (of offsetx, -offsety and
// -control_angle).
extern Fixpoint throttle_setting, offsetx, offsety, control_angle;
extern Fixpoint sin_aileron, cos_aileron, sin_elevator, cos_elevator, sin_rudder, cos_rudder;
// The circulation beyond which a surface element stalls (2000.5).
extern Fixpoint viscosity;

// Each surface's flow angles of the latest evaluation (rad).
extern Fixpoint fuselage_alpha, fuselage_beta, htail_alpha, htail_beta;
extern Fixpoint vtail_alpha, vtail_beta, wing_alpha, wing_beta;
// Per-element air velocities of the tail surfaces and of the wing half
// evaluated last (the -y half), and the element circulations of the
// surface evaluated last.
extern Fixpoint Vht_X[6], Vht_Z[6], Vt_X[6], Vt_Y[6], Vt_Z[6], Vw_X[6], Vw_Z[6];
extern Fixpoint fuselage_coupling[6], tail_coupling[6];

// The force model of every type: all forces and moments on body b, left in
// the globals above, and the head model's accelerations.
void Extra_300S_idof(int body);
