// The dial drivers: the flight model's read-outs turned into needle angles,
// each a 16-bit fraction of a turn (0 straight up, growing clockwise). The
// drivers keep the lagged vertical speed, the g extremes since the last
// reset and every needle type's last full-frame angle, for the whole run.
#pragma once

#include <cstdint>

#include "fixpp.h"

// Needle types: what a hand shows.
enum : int {
  DIAL_ALTITUDE = 0,       // altimeter, long needle: a turn per 1,000 ft
  DIAL_ALTITUDE_HIGH = 1,  // altimeter, short needle: a turn per 10,000 ft
  DIAL_AIRSPEED = 2,
  DIAL_G = 3,              // g-meter: current g
  DIAL_G_HIGHEST = 4,
  DIAL_G_LOWEST = 5,
  DIAL_VSI = 6,            // lagged vertical speed
  DIAL_FIFTH = 7,          // engine speed; the glider's vertical speed
};
inline constexpr int DIAL_TYPES = 8;
inline constexpr int DIAL_AIRCRAFT = 5;
inline constexpr int DIAL_GLIDER = 4;
inline constexpr int DIAL_INTERP_STEPS = 14;

// An airspeed scale: the indicated airspeed times scale, held to
// minimum..maximum, read in steps of step.
struct airspeed_dial_parms {
  Fixpoint minimum, maximum, step, scale;
};

// Per aircraft type: the airspeed scale, and the needle angle (hundredths
// of a turn) at 0, 1, 2 ... steps of it.
extern const airspeed_dial_parms dial_lists[DIAL_AIRCRAFT];
extern const Fixpoint dial_interp_vals[DIAL_AIRCRAFT][DIAL_INTERP_STEPS];

// Per needle type, the angle (radians) of the last full-frame call, which a
// fast call averages with its own.
extern Fixpoint last_dial_values[DIAL_TYPES];
// g extremes (clamped to ±10) since the last reset.
extern Fixpoint gmeter_highest, gmeter_lowest;
// The vertical speed the vertical speed dial shows (knots, ±20).
extern Fixpoint VSI_position;

// The needle angle of a type for an aircraft type; 0 for a type outside
// 0..7. A fast call (the mid-frame redraw) shows the mean of the last full
// call's angle and its own and leaves the stored angle alone.
uint16_t phd_dial_value(int aircraft, int type, bool fast);
// The piecewise-linear airspeed lookup: 16.16 hundredths of a turn.
Fixpoint gen_dial_driver(Fixpoint value, const airspeed_dial_parms* parms, const Fixpoint* table);
// The g-meter needles (types 3, 4, 5) in turns; grows the extremes.
Fixpoint gmeter_do(int aircraft, int type);
// Both extremes to the current g; the g-meter's reset key.
void phd_reset_gmeter();
