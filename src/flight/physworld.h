// The physics services over the loaded world: the terrain queries of the
// flight loop. Everything else the flight loop supplies as it is built.
#pragma once

#include "physserv.h"

// The loaded world's land, in land coordinates (world units, y south):
// the height under a point and an upward normal (the answer is the query's
// grid size). Null while no world is loaded; world loading sets them.
typedef Fixpoint (*LandHeightQuery)(const QVec3& land_point);
typedef Fixpoint (*LandNormalQuery)(const QVec3& land_point, QVec3& land_normal);
extern LandHeightQuery world_land_height;
extern LandNormalQuery world_land_normal;

class Land;
// Points both queries at the loaded world's land (null: no world loaded).
void physics_set_land(Land* land);

// The terrain height in metres under the physics point (x, y): 3 x the
// land's height there. With no world it says so on the debug stream and
// answers 0.
Fixpoint terrain_function_for_physics(Fixpoint x, Fixpoint y);

class WorldPhysics : public PhysicsServices {
 public:
  Fixpoint terrain_height(Fixpoint x, Fixpoint y) override { return terrain_function_for_physics(x, y); }
  // The land's normal turned into physics axes; straight up with no world.
  Fixpoint terrain_normal(const QVec3& p, QVec3& normal) override;
};
