/*
 * Holds one pointer to the loaded land's height query and asks it for the ground below an object,
 * reporting a fatal error and answering 0 when no query is installed.
 */
#include "objhgt.h"

#include "dbg.h"
#include "pelorobjs.h"

namespace {
ObjTerrainHeightFunc terrain_height = nullptr;
}

void SetObjTerrainHeight(ObjTerrainHeightFunc height) { terrain_height = height; }
ObjTerrainHeightFunc GetObjTerrainHeight() { return terrain_height; }

Fixpoint TerrainHgtAtObj(const _PelorObj* obj) {
  if (!terrain_height) {
    DbgError(1, "[Fatal error: Queried terrain on NULL world]\n");
    return Fixpoint::from_raw(0);
  }
  // The whole-unit position: the fraction is dropped (toward minus infinity).
  const Fixpoint zero = Fixpoint::from_raw(0);
  // An x of -0.5 is queried at -1, not 0.
  const QVec3 p(Fixpoint::from_int(obj->x.raw() >> 16), Fixpoint::from_int(obj->y.raw() >> 16), zero);
  return terrain_height(p);
}
