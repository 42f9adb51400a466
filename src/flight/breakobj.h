// The broken aircraft as the crash start leaves it: one record per piece of
// the crash model (resource 6810 + type, one item per piece), which the
// wreck's bodies and scene objects are made from. The flight loop owns
// these; they live with the flight model until it exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixpp.h"
#include "qvec3.h"

struct _PelorObj;

constexpr int MAX_BREAK_OBJS = 20;
constexpr int CRASH_MODEL_RES = 6810;

struct break_piece {
  int reference;       // crash-model resource id << 16 | item; the item is the body number
  const void* model;   // the item's model data
  Fixpoint offset[3];  // the piece's centre from the aircraft's origin, body axes
  Fixpoint half[3];    // half-extents of its box, body axes
  _PelorObj* obj;      // its scene object
  Fixpoint size;       // its scene object's size
};

extern break_piece breakObjs[MAX_BREAK_OBJS];
extern int numBreakObjs;
extern QVec3 crd_crash_off;  // piece 0's offset

// A crash-model item is a 3D model whose header carries the piece's
// values: the half-extents in the box's largest corner (bytes 8..19, the
// pieces are built about their own centre), the size at 4..7 and the
// offset at 82..93, both in bytes the model interpreter does not read.
constexpr size_t CRASH_ITEM_HALF = 8;
constexpr size_t CRASH_ITEM_SIZE = 4;
constexpr size_t CRASH_ITEM_OFFSET = 82;
constexpr size_t CRASH_ITEM_HEADER = 94;  // the model header's length

// Fills the records from the crash model of an aircraft type: -1 for a type
// above 4; otherwise up to *count pieces (fewer when the model has fewer),
// *count set to the number read and answered. An item that cannot be had,
// or is too short for its header, ends the list there and answers -2.
int break3dObj(break_piece* pieces, int* count, int type);
