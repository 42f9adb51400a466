// The terrain height under a world object, for the hoop courses: asked of
// the loaded world's land through the same height query the physics uses
// (physworld.h), so the object system needs nothing of the land's header.
#pragma once

#include "fixpp.h"

struct _PelorObj;

// The terrain height (world units) under the object's whole-unit x, y
// position in its repeat. With no world loaded it says so on the debug
// stream and answers 0, as the physics terrain query does.
Fixpoint TerrainHgtAtObj(const _PelorObj* obj);
