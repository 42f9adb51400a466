// Body 0 as an aircraft in the rigid-body engine.
#pragma once

#include "fixpp.h"
#include "movra.h"

// Gyroscopic and engine-torque couplings on (non-zero) or off.
extern int MOVRA_gyro_terms;
// Throttle-equivalent idle drive added in the engine equation.
extern Fixpoint MOVRA_engine_idle;

// Builds the aircraft body from a start state of six rows {value, rate,
// acceleration} (X, Y, Z, pitch, roll, yaw) and the ten mass, inertia and
// engine parameters; compiles the aerodynamic tables first. Returns the
// body number, 0.
int make_airplane(Fixpoint state[][3], Fixpoint* params);
// The aircraft's derivative function: forces, then the accelerations of
// position, attitude and engine.
void airplane_idof(int body);
// The force model airplane_idof calls (Extra_300S_idof; tests put their
// own); it leaves its results in forces.h.
extern MOVRA_function airplane_forces;

// The attitude quaternion of pitch, roll and yaw angles (radians):
// q_z(yaw) q_y(pitch) q_x(roll), from the sine table at the half angles.
void MOVRA_quaternion_of_angles(Fixpoint pitch, Fixpoint roll, Fixpoint yaw, Fixpoint e[4]);
// Body 0's attitude from those angles, values into S and A, and its rates
// (q' = q (0, roll, pitch, yaw rates) / 2) into S.
void MOVRA_set_attitude(Fixpoint pitch, Fixpoint roll, Fixpoint yaw, Fixpoint pitch_rate, Fixpoint roll_rate,
                        Fixpoint yaw_rate);
