// The needle test of the dial faces: every value a face labels, shown by
// the flight model, must put the needle on that value's tick. A face is a
// dial's backdrop, whoever drew it: a test's own, or the pile's art once
// the cockpits build their dials from it (build the dial with its
// backdrop, then check_face).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dials.h"

// The values a face labels for a needle type and aircraft type, in the
// dial's units: feet (the long needle every 100, the short every 1,000),
// the airspeed scale's units (knots; the SU31's km/h, knots x 1.85), g,
// knots of vertical speed (the glider's fifth dial too), rpm.
std::vector<double> dial_marks(int type, int aircraft);

// The flight model and the drivers' state put where the type reads the
// value for the aircraft (the g extremes reset to it).
void show_reading(int type, int aircraft, double value);

// How a face draws its ticks: their colour and the band of radii they
// cover, as fractions of the dial's half width and half height.
struct TickLook {
  uint8_t colour;
  double inner, outer;
};

struct NeedleLanding {
  bool drawn = false;             // the needle changed the face
  double axis_x = 0, axis_y = 0;  // the needle's direction on the screen (unit)
  double miss = 1e9;              // pixels from the needle's line to the nearest tick pixel in the band
  bool on_tick() const { return drawn && miss <= 1.0; }
};

// Draws that needle alone, at the angle the drivers give for the state now
// and at the scale, over the dial's backdrop, and looks along it for a
// tick in the band.
NeedleLanding land_needle(Dial& dial, Hand& hand, int type, const TickLook& look, Fixpoint scale);

// The dial's needles with their types.
struct NeedleOf {
  Hand* hand;
  int type;
};
std::vector<NeedleOf> needles_of(Dial& dial);

// Every mark of every needle of the dial, shown in turn: the ones whose
// needle misses its tick, as "type T at V"; empty when all land.
std::vector<std::string> check_face(Dial& dial, const TickLook& look, Fixpoint scale);
