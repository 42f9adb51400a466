// The thermals in the world: placed at the world's thermal places (and
// their mirrored copies) when a flight starts, each drawn as a column of
// rising particles at the copy of the map nearest the eye.
#pragma once

#include "air.h"
#include "fixpp.h"
#include "qvec3.h"

// One column of particles per thermal.
struct thermalData {
  int system;              // the particle system, 0 none
  Fixpoint pos[3];         // the thermal's base
  int tile_x, tile_y;      // the copy of the map it is drawn in: -1, 0 or 1 maps away
  unsigned char drawn;     // drawn in the last frame: only then it moves on
};

extern thermalData tDatArr[MAX_THERMALS];
extern int thermal_tluc_tab;           // the columns' translucency entry
extern Fixpoint lsimulation_time_step;  // 0.125: the columns' particle step
extern QVec3 tm_vel;                    // their source's velocity

// Places up to three thermal places' four copies each (the first two
// places inside the data tiles and one more at random); none without a
// world.
void thermals_read();
// One thermal's column: its base from the record {x, y, z, size, strength}
// and a particle system.
void BuildThermalObjNew(const Fixpoint* record, int index);
// Each frame: moves the columns drawn in the last frame and draws them all
// at the copy of the map nearest the eye.
void DoThermals();
// Frees the columns' particle systems.
void thermals_punt();
