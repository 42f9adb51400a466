// World objects: everything in the world that is not terrain (aircraft,
// ghosts, tow plane and rope, crash pieces, hoops). A table of 400 slots, a
// hashed grid over the land's tile map with 8 x 8 sub-cells per tile, the
// per-frame update, and the render pass that the terrain renderer drives
// facet by facet.
//
// Positions are kept in the land frame (world units, y south) inside the
// object's repeat of the map; the calls that create, move and read objects
// speak physics units (frames.h).
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

struct _PelorObj;

// Answers true when the object moved and its grid references must be
// renewed.
typedef bool (*PelorObjUpdateFunc)(_PelorObj* obj);
// Draws the object; the second object is always null here and the answer is
// not used.
typedef int (*PelorObjRenderFunc)(_PelorObj* obj, _PelorObj* other);

// Object flags.
enum : uint16_t {
  OBJ_DRAWABLE = 0x8000,      // the render callback is called
  OBJ_UPDATABLE = 0x4000,     // the update callback is called each frame
  OBJ_MULTI_CELL = 0x2000,    // its square spans more than one sub-cell (grid code's own)
  OBJ_OWNS_DATA = 0x1000,     // user data is freed (MemFree) with the object
  OBJ_ABOVE_EYE = 0x0800,     // wholly above the eye (SetObjViewer's own)
  OBJ_EVERY_REPEAT = 0x0400,  // shown in every repeat of the map
  OBJ_UPDATE_LAST = 0x0200,   // updated after all other objects
  OBJ_SORT_FIRST = 0x0100,    // first in a facet's list
};

struct _PelorObj {
  uint16_t flags;
  uint16_t slot;    // index in the object table
  _PelorObj* link;  // update and facet-list chains
  Fixpoint x, y, z; // land frame, world units, inside the repeat
  Matrix33 orientation;
  int16_t repeat_x, repeat_y;  // which repeat of the map holds the position
  Fixpoint size;               // radius, world units
  void* user_data;
  int16_t list_index;  // facet-list entry in the current pass, -1 in none
  PelorObjUpdateFunc update;
  PelorObjRenderFunc render;
};

constexpr int OBJ_TABLE_SLOTS = 400;
constexpr int OBJ_PASS_BITS = 416;  // bits per render-pass bitset
constexpr int OBJ_MAX_WINDOWS = 4;  // windows of one world render
constexpr int OBJ_SUBCELL_SHIFT = 5;  // sub-cells of 32 world units, 8 x 8 per tile

// ---------------------------------------------------------------- set-up
// Land's constructor starts the grid with the whole map's size in tiles
// unless it is ready; its destructor frees it. A grid row that cannot be
// allocated is fatal, and so is a map of more than 127 tiles a side (its
// positions would not fit 16.16 world units).
void InitObjSystem(int map_width_tiles, int map_height_tiles);
// Objects still alive are deleted first (their owned data freed), so no
// grid reference or table slot outlives the system; a warning names how
// many. Their owners must not use their pointers afterwards.
void FreeObjSystem();
bool ObjSystemReady();

// --------------------------------------------- objects (physics units)
// Null position: the origin; null orientation: the identity. Answers null
// when the table is full, the system is not up, or the first grid
// reference cannot be had. The repeat is the origin's.
_PelorObj* CreateObj(const QVec3* pos, const Matrix33* orientation, Fixpoint size, void* user_data,
                     unsigned short flags, PelorObjUpdateFunc update, PelorObjRenderFunc render);
void DeleteObj(_PelorObj* obj);
// Deletes the object in table slot index: 0, or -1 when index is not below
// the object count or the slot is empty.
int DeleteObjIndex(int index);
// Stores the position only; the grid follows when the update callback
// answers true, or through RefreshObjRefs.
void MoveObj(_PelorObj* obj, const QVec3& pos);
// Position relative to the origin repeat.
void GetObjPos(const _PelorObj* obj, QVec3& out);
// to's position relative to from's; null (out untouched) when they are too
// far apart for 16.16 metres.
QVec3* GetObjOffset(const _PelorObj* from, const _PelorObj* to, QVec3& out);
// Moves the origin to the repeat that holds obj's position plus offset;
// out = that point relative to the new origin.
void SetObjOrigin(QVec3& out, const QVec3& offset, const _PelorObj* obj);
// Moves the origin by whole repeats.
void ShiftObjOrigin(int repeats_x, int repeats_y);
void GetObjOrigin(int& repeat_x, int& repeat_y);
// Copies the repeat coordinates, then wraps to's position.
void CopyObjTile(const _PelorObj* from, _PelorObj* to);
// Copies the repeat coordinates only.
void CopyObjTileNoWrap(const _PelorObj* from, _PelorObj* to);
// Brings the position into the map, stepping the repeat.
void WrapObjPos(_PelorObj* obj);
void RefreshObjRefs(_PelorObj* obj);
// Runs the update callbacks in slot order, OBJ_UPDATE_LAST objects after
// all others (the last one met first). The argument is not used.
void UpdateAllObjs(int unused);
// Objects whose band [z - size, z + size] holds the height (physics
// units): up to max of them into out; answers how many were written.
int ObjsAtHeight(Fixpoint height, _PelorObj** out, int max);

int ObjCount();
// The object in a table slot, null when empty or out of range.
_PelorObj* ObjInSlot(int slot);

// ------------------------------------------------------- render pass
// Once per frame, land frame (world units) relative to the origin repeat.
void SetObjViewer(const QVec3& eye, const Matrix33& orientation);
// The eye given to SetObjViewer: the facets order their halves by it.
const QVec3& GetObjViewer();
// Around the drawing of one window (0 .. OBJ_MAX_WINDOWS - 1) at one mesh
// level: starts a 3D frame and sets the 3D view for the window.
void BeginObjPass(int window, int level);
void EndObjPass();
// One entry for the facet at land position (x, y) of the current level
// (whole set), or two, one per triangle half, nearer half last.
void CollectFacetObjs(int x, int y, int whole);
// One entry for the triangle that piece 0..7 names at vertex (x, y):
// 0..3 the half facet with its right angle at (x, y) and legs east+south,
// west+north, east+north, west+south; 4..7 the triangle with its apex at
// (x, y) over the facet-pair edge one facet to the north, south, west, east.
void CollectFacetObjsRange(int x, int y, int piece);
// At level 8 or below, marks every object as placed in this window's pass.
void MarkAllObjsListed(int level);
void RewindFacetObjs();
// Drops from the list the objects over the square (x, y, size) that a finer
// level draws; those that stay are marked as placed.
void CullFacetObjs(int x, int y, int size);
// The next entry's chain (null for an empty facet), in collection order.
_PelorObj* NextFacetObjs();
// Draws a chain far to near (OBJ_SORT_FIRST first).
void RenderObjList(_PelorObj* chain);
// Draws every entry's objects as one list.
void RenderAllFacetObjs();

// ------------------------------------------------ grid (inspection)
struct ObjGridCell {
  uint32_t list_mask;    // bit k: list k not empty
  uint8_t row_mask[8];   // row sy, bit sx: sub-cell (sx, sy) referenced
  struct ObjRef* lists[8];  // list k: sub-cells with sx ^ sy = k
};
struct ObjRef {
  uint8_t sx, sy;  // sub-cell inside the tile
  uint16_t slot;
  ObjRef* next;
};
// The cell record of map tile (column, row); null outside the map or when
// the system is down.
const ObjGridCell* ObjGridCellAt(int column, int row);
// References of table slot `slot` in global sub-cell (sx, sy), wrapped.
int ObjRefsInSubcell(int sx, int sy, int slot);
