// The five sample aircraft as models: the exterior with its moving
// surfaces, propeller hub and glider hook; the two 3D-cockpit interiors;
// the wreck's pieces; and the one-colour ghost.
#pragma once

#include <cstdint>
#include <vector>

namespace pilemodels {

typedef std::vector<uint8_t> Bytes;

// The parameter words the moving parts take (parameter count 10).
enum : int {
  PARM_LEFT_AILERON = 0,
  PARM_RIGHT_AILERON = 1,
  PARM_ELEVATOR = 2,
  PARM_RUDDER = 3,
  PARM_UPPER_LEFT_AILERON = 4,  // the Pitts' upper wing
  PARM_UPPER_RIGHT_AILERON = 5,
  PARM_LEFT_FLEX = 4,  // the glider's outer wing panels and tips
  PARM_RIGHT_FLEX = 5,
  PARM_LEFT_TIP_FLEX = 6,
  PARM_RIGHT_TIP_FLEX = 7,
  PARM_LEFT_AIRBRAKE = 8,
  PARM_RIGHT_AIRBRAKE = 9,
  PARM_COUNT = 10,
};
// Call-outs: 0 the propeller hub, 1 the glider's hook.
enum : int { CALL_PROP = 0, CALL_HOOK = 1 };

struct AircraftModels {
  Bytes exterior;        // 6800 + a
  Bytes interior;        // 6805 + a
  Bytes interior_plain;  // 6825 + a: without the side frames
  std::vector<Bytes> pieces;  // 6810 + a, one item each
  Bytes ghost;           // 6815 + a
};

// Aircraft type a: 0 Extra300S, 1 Decathlon, 2 Pitts, 3 SU31, 4 glider.
AircraftModels build_aircraft(int a);

}  // namespace pilemodels
