// A crash piece in the world: a world object that follows its piece's body
// and draws that piece of the aircraft model, and the repair applied to
// every orientation taken from the physics.
#pragma once

#include "fixpp.h"
#include "matrix33.h"

struct _PelorObj;

// The scene object's user data, owned by the object.
struct dirac_piece {
  int reference;       // crash-model resource << 16 | item; the item is also the body
  const void* model;   // the piece's model data
  _PelorObj* shadow;   // its ground shadow, or null
};

// Creates the piece's object in the given map repeat (fatal when the object
// table is full), with a ground shadow when shadow is non-zero.
_PelorObj* SetupDirac(Fixpoint size, const void* model, int reference, int repeat_x, int repeat_y,
                      unsigned char shadow);
// Moves the object to its body and keeps the body inside the object's
// repeat of the map; always true.
bool UpdateDirac(_PelorObj* obj);
// Draws the piece lit by the sun; 0.
int RenderDirac(_PelorObj* obj, _PelorObj* viewer);
// Puts right a matrix whose columns are off unit length or (positively)
// off orthogonal by more than the tolerance: each column divided by the
// root of its length, or the identity when that cannot help. 1 only when m
// became the identity.
unsigned char normalise_matrix(Matrix33& m, Fixpoint tolerance);
