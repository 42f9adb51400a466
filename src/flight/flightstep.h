// The flight model's front door: start-up, one frame of live flight (the
// controls from stick, keys and throttle, the crash tests, the creaks and
// the integration in sub-steps), and the small state operations the rest
// of the game uses on the aircraft.
#pragma once

#include "fixpp.h"

class PhysicsServices;

// Key-driven deflections (rad), their rates per second, and the trims:
// copies of the key deflections taken on request, which the flight model
// never applies.
extern Fixpoint ke, ka, kr, dke, dka, dkr;
extern Fixpoint t_elevator, t_aileron, t_rudder;
// Structural strength: 1 the strong airframe, anything else normal.
extern int MOVRA_crash_mode;
// 260 normal, 300 strong; nothing reads it.
extern Fixpoint MOVRA_speed_limit;

// Sub-steps of the integration: frame steps are cut into steps of STEP;
// a remainder up to REMAINDER_DROPPED is dropped, a longer one is a step.
constexpr Fixpoint MOVRA_SUB_STEP = Fixpoint::from_raw(1966);           // 0.03 s
constexpr Fixpoint MOVRA_REMAINDER_DROPPED = Fixpoint::from_raw(655);   // 0.01 s

// Once at start-up: empties the body tables, installs the services (whose
// terrain the whole flight model flies over; null keeps those in use) and
// builds aircraft type 0.
void MOVRA_init(PhysicsServices* services);
// One frame of live flight, dt seconds.
void MOVRA_update(Fixpoint dt);

// Body b's attitude as pitch, roll and yaw (radians).
void MOVRA_get_Euler_angles(Fixpoint& pitch, Fixpoint& roll, Fixpoint& yaw, int body);
// Body 0's roll rate from the state table.
Fixpoint MOVRA_roll_rate();
// Places body 0 (or any body): position only, rates and attitude kept.
void MOVRA_reset_state(Fixpoint x, Fixpoint y, Fixpoint z);
void MOVRA_reset_state_object(Fixpoint x, Fixpoint y, Fixpoint z, int body);

// The flight-start reset: full throttle, the engine at 242.36 rad/s, keys,
// trims, blood and the force model's read-outs at rest.
void reset_airplane_internals();
// The engine-off reset of a start on the ground.
void idle_airplane();

extern "C" {
void set_airplane_trim(Fixpoint elevator, Fixpoint aileron, Fixpoint rudder);
void get_airplane_trim(Fixpoint* elevator, Fixpoint* aileron, Fixpoint* rudder);
}

// One key deflection and its rate back to 0 (the input layer's resets).
void reset_key_elevator();
void reset_key_aileron();
void reset_key_rudder();
