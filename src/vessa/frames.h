// The engine's three frames, and the only place where one is turned into
// another:
//   land:    world units, x east, y south (the object system's stored
//            positions, the land's height and normal queries);
//   world:   world units, x east, y north: (x, -y, z) of land (eye and
//            place positions, mesh vertices, cameras);
//   physics: metres, x east, y north: (3x, -3y, 3z) of land, i.e. 3 times
//            the world frame.
// A tile is 256 world units. Products wrap; a division by 3 truncates
// toward zero, so y is negated after (or before: the same) the division.
#pragma once

#include "qvec3.h"

namespace frames_detail {
constexpr Fixpoint kThree = Fixpoint::from_int(3);
}

// Lengths and heights: world units to metres and back.
constexpr Fixpoint units_to_metres(Fixpoint d) { return d * frames_detail::kThree; }
constexpr Fixpoint metres_to_units(Fixpoint m) { return m / frames_detail::kThree; }

// Positions.
constexpr QVec3 land_to_world(const QVec3& p) { return QVec3(p.x, -p.y, p.z); }
constexpr QVec3 world_to_land(const QVec3& p) { return QVec3(p.x, -p.y, p.z); }
constexpr QVec3 world_to_physics(const QVec3& p) {
  return QVec3(units_to_metres(p.x), units_to_metres(p.y), units_to_metres(p.z));
}
constexpr QVec3 physics_to_world(const QVec3& p) {
  return QVec3(metres_to_units(p.x), metres_to_units(p.y), metres_to_units(p.z));
}
constexpr QVec3 land_to_physics(const QVec3& p) {
  return QVec3(units_to_metres(p.x), -units_to_metres(p.y), units_to_metres(p.z));
}
constexpr QVec3 physics_to_land(const QVec3& p) {
  return QVec3(metres_to_units(p.x), -metres_to_units(p.y), metres_to_units(p.z));
}

// Map positions (x, y) alone, as the terrain queries take them.
constexpr QVec2 land_to_world(const QVec2& p) { return QVec2(p.x, -p.y); }
constexpr QVec2 world_to_land(const QVec2& p) { return QVec2(p.x, -p.y); }
constexpr QVec2 land_to_physics(const QVec2& p) { return QVec2(units_to_metres(p.x), -units_to_metres(p.y)); }
constexpr QVec2 physics_to_land(const QVec2& p) { return QVec2(metres_to_units(p.x), -metres_to_units(p.y)); }

// Directions (no scale): world and physics share their axes; land has y
// flipped. The same flip takes a direction either way.
constexpr QVec3 land_to_world_direction(const QVec3& v) { return QVec3(v.x, -v.y, v.z); }
constexpr QVec3 world_to_land_direction(const QVec3& v) { return QVec3(v.x, -v.y, v.z); }

