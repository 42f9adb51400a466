// The automatic controls: the rudder that coordinates turns, and the
// height-holding, wings-levelling autopilot (engaged while a target height
// is set; nothing in the game sets one).
#pragma once

#include "fixpp.h"

// Height to hold in feet, as altitude_feet reads it; 0 disengaged.
extern Fixpoint autopilot_target_height;
// What the last autopilot call answered; 999.0 after kill_autopilot.
extern Fixpoint autopilot_return_value;
// The attitude quaternion of body 0 as the last autopilot call took it.
extern Fixpoint autopilot_quat[4];

// One update toward the target height: elevator, ailerons, rudder 0, full
// throttle. Answers the climb command plus 10 x the sideways part of up.
Fixpoint autopilot(Fixpoint target);
// The rudder from the sideways air: 0.05 x Vl_Y, past the rudder's limit.
void rudder_autopilot();
void kill_autopilot();
// A world vector into body axes in place, by the copied attitude.
void autopilot_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z);

// Nudge one control by an amount: direction 1 adds to the elevator and 2
// takes away; 3 adds to the ailerons (or rudder) and 4 takes away. Other
// directions do nothing.
void auto_elevator(Fixpoint amount, int direction);
void auto_aileron(Fixpoint amount, int direction);
void auto_rudder(Fixpoint amount, int direction);
void auto_stick(Fixpoint amount, int direction);  // 1, 2 elevator; 3, 4 ailerons
