// The propeller: blade-element sums over its disc, every evaluation of a
// powered aircraft, from the body-axis relative wind and the engine speed.
#pragma once

#include "fixpp.h"

// Force along body x (negative is forward thrust), the yaw moment, and the
// parts that stay 0; the disc's angle offset. prop_drag (the load on the
// engine) and omega_engine are in forces.h.
extern Fixpoint F_X, F_Y, F_Z, T_A, T_B, T_G, alpha_engine;

// k scales the blade lift and drag (the force model passes 0.1).
void integrate_on_propeller(Fixpoint k);
