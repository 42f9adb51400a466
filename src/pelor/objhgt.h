// The terrain height under a world object, for the hoop courses. The land
// answers it through the height query the world installs while it is
// loaded, so the object system needs nothing of the land's own header.
#pragma once

#include "fixpp.h"
#include "qvec3.h"

struct _PelorObj;

// Height (world units) of the terrain under a land point (world units, x
// east, y south): the current land's height query.
typedef Fixpoint (*ObjTerrainHeightFunc)(const QVec3& land_point);

// Installed by the world while it is loaded; null takes it away.
void SetObjTerrainHeight(ObjTerrainHeightFunc height);
ObjTerrainHeightFunc GetObjTerrainHeight();

// The terrain height (world units) under the object's whole-unit x, y
// position in its repeat. Without a land it is fatal, as every terrain
// query is.
Fixpoint TerrainHgtAtObj(const _PelorObj* obj);
