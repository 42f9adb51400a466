// The ground shadow of an aircraft or a wreck piece: its silhouette drawn
// once from above into a small translucent bitmap, then each frame laid
// under its owner as a square turned with it, corner by corner on the
// terrain. The shadow is a world object of its own, linked to its owner.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "grs.h"
#include "qvec3.h"

struct _PelorObj;
class g3s_model;

// Colour of the silhouette; drawn through the translucency entry of the
// same number, a row of the lighting table.
constexpr int SHADOW_COLOUR = 15;
constexpr int SHADOW_PREPARE_ROW = 10, SHADOW_DRAW_ROW = 20;
constexpr int SHADOW_MAX_SIDE = 256;
constexpr uint16_t SHADOW_OBJ_FLAGS = 0xd300;

// The shadow object's user data (owned by the object); the bitmap's
// pixels follow it in the same block.
struct ShadowRecord {
  _PelorObj* owner;
  Fixpoint extent;     // half the square's side on the ground, metres
  grs_canvas canvas;   // over the bitmap, size x size
  QVec3 corners[4];    // on the ground, physics units, in the owner's repeat
  QVec3 centre;
  uint8_t upside_down;  // the owner's up axis points down
  uint8_t* pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// The larger horizontal magnitude of a model's box corners (header bytes
// 8-31), and the bitmap's side for it: the power of two not below R x 20
// (rounded), 1 to 256.
Fixpoint shadow_extent(const g3s_model& model);
int shadow_side(Fixpoint extent);

// Makes the shadow of owner, whose model is given: the new world object,
// or null (the debug line says so, nothing is kept).
_PelorObj* SetupShadowObject(_PelorObj* owner, const g3s_model* model);
// The physics services' route for a wreck piece, whose model is the
// piece's item data as the crash start took it.
_PelorObj* SetupPieceShadowObject(_PelorObj* owner, const void* item);
// The object's callbacks.
bool UpdateShadow(_PelorObj* obj);
int RenderShadow(_PelorObj* obj, _PelorObj* other);
// Draws a model flat in the silhouette's colour, unlit.
void shad_draw(const g3s_model& model);
