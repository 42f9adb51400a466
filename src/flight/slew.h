// Slew mode: the aircraft moved and turned directly by keys, without
// physics, so that the player can place it anywhere. The keys change the
// rates whether slew mode is on or not; the flight loop calls
// slew_update_motion once a frame while it is on.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

// Turn per frame (rad) about body z, y and x; movement per frame (m) along
// the nose.
extern Fixpoint yaw_rate, pitch_rate, roll_rate, velocity;

// Repeated speed-ups stop here either way (m per frame), well inside 16.16.
constexpr Fixpoint SLEW_MAX_VELOCITY = Fixpoint::from_int(1000);

// One frame of slew movement, physics units.
void slew_update_motion(QVec3& position, Matrix33& orientation);
// Binds slew_func to number-pad minus, 0 and 5 (key down).
void slew_install_callbacks();
// All four values 0.
void slew_reset();

extern "C" {
// The slew keys, by cooked key code, down or up. Answers false for every
// key, so that each goes on to its other bindings.
bool slew_func(uint16_t key, uint32_t context, void* data);
}
