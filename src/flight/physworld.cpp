/*
 * Answers the flight model's terrain queries from the loaded land: a physics point is turned into
 * land coordinates, the land is asked, and the result is turned back into metres or physics axes.
 * physics_set_land has to run first. Until then the answers are flat ground at height 0, with a
 * debug message for each query.
 */
#include "physworld.h"

#include "dbg.h"
#include "frames.h"
#include "land.h"

LandHeightQuery world_land_height = nullptr;
LandNormalQuery world_land_normal = nullptr;

namespace {

Land* loaded_land = nullptr;

Fixpoint land_height(const QVec3& p) {
  Fixpoint h;
  return loaded_land->height_at(h, p);
}
Fixpoint land_normal(const QVec3& p, QVec3& n) { return loaded_land->normal_at(p, n); }

void no_world() { DbgReport(DSEV_MESSAGE, "[Fatal error: Queried terrain on NULL world]"); }

QVec3 land_point(Fixpoint x, Fixpoint y) {
  const QVec2 p = physics_to_land(QVec2(x, y));
  return QVec3(p.x, p.y, Fixpoint::from_raw(0));
}

}  // namespace

void physics_set_land(Land* land) {
  loaded_land = land;
  // The two wrappers use loaded_land without a null check, so the queries may point at them only
  // while a land is set.
  world_land_height = land ? land_height : nullptr;
  world_land_normal = land ? land_normal : nullptr;
}

Fixpoint terrain_function_for_physics(Fixpoint x, Fixpoint y) {
  if (!world_land_height) {
    no_world();
    return Fixpoint::from_raw(0);
  }
  return units_to_metres(world_land_height(land_point(x, y)));
}

Fixpoint WorldPhysics::terrain_normal(const QVec3& p, QVec3& normal) {
  if (!world_land_normal) {
    no_world();
    normal = QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_int(1));
    return Fixpoint::from_int(1);
  }
  QVec3 n;
  const Fixpoint grid = world_land_normal(land_point(p.x, p.y), n);
  normal = land_to_world_direction(n);  // world and physics share their axes
  return grid;
}
