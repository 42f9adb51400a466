#include "objhgt.h"

#include "dbg.h"
#include "pelorobjs.h"
#include "physworld.h"

Fixpoint TerrainHgtAtObj(const _PelorObj* obj) {
  if (!world_land_height) {
    DbgReport(DSEV_MESSAGE, "[Fatal error: Queried terrain on NULL world]");
    return Fixpoint::from_raw(0);
  }
  // The whole-unit position: the fraction is dropped (toward minus infinity).
  const QVec3 p(Fixpoint::from_int(obj->x.raw() >> 16), Fixpoint::from_int(obj->y.raw() >> 16), Fixpoint::from_raw(0));
  return world_land_height(p);
}
