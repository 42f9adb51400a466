// Putting the aircraft (body 0) into a start state without rebuilding it.
#pragma once

#include <cstdint>

#include "fixpp.h"

// The hoop course's restart record, as it lives in memory: attitude values
// and rates interleaved (e0, e0', e1, e1', ...), position, speed along the
// nose, and the aircraft object's map repeat.
struct MOVRA_hoop_record {
  Fixpoint quat[8];
  Fixpoint pos[3];
  Fixpoint speed;
  int16_t repeat[2];
};

// Start record rows {value, rate}: X, Y, Z, pitch, roll, yaw. Position,
// velocity, attitude and its rates; the head at rest; the engine untouched.
void MOVRA_reset_airplane_state(Fixpoint start[6][2]);

extern "C" {
// Copies the attitude values and rates of body 0 into the record.
void MOVRA_save_initial_hoop_orientation(MOVRA_hoop_record* r);
// Puts the aircraft back at the record's place, attitude and speed: the
// attitude brought to unit length, the velocity the record's speed along
// its nose. An attitude that cannot be brought to unit length (all zero,
// say) becomes level flight along the world's -x.
void MOVRA_reset_airplane_state_for_first_hoop(MOVRA_hoop_record* r);
// A body-axis vector into world axes, by the attitude last given to the
// first-hoop restart.
void globalize(Fixpoint* x, Fixpoint* y, Fixpoint* z);
}

// The attitude handed to the last first-hoop restart, before it was
// renormalised; globalize turns by it.
extern Fixpoint MOVRA_hoop_quat[4];

// Passes the first-hoop renormalisation makes at most before it gives up.
constexpr int MOVRA_HOOP_PASSES = 101;
