// The software cursor: drawn by the toolkit into the screen canvas, chosen
// by the pointer's place among the regions of the current slab.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grs.h"
#include "rect.h"
#include "region.h"
#include "res.h"

inline constexpr int CURSOR_DRAW = 0;
inline constexpr int CURSOR_ERASE = 1;
inline constexpr int CURSOR_DRAW_KEEP_TYPE = 3;  // the save-under keeps its own type

// The region is the one whose stack gave the cursor (the slab's root for a
// slab push, null for the slab's default).
typedef int (*CursorDrawFunc)(int cmd, Region* reg, Cursor* c, Point pos);

struct Cursor {
  CursorDrawFunc func;  // null: the cursor draws nothing
  void* data;           // bitmap cursor: its grs_bitmap
  Point hotspot;
  int16_t w, h;
};

// Scratch area the resource loaders use instead of allocating when it is
// large enough; empty in this program.
struct uiTempBuffer {
  uint8_t* address;
  size_t size;
};
extern uiTempBuffer uiResTempBuffer;

// Pixels a drawn cursor may move before the mouse handler redraws it.
extern int cursor_move_threshold;

int CursorInit();
int CursorShutdown();
int CursorSetScreen(Point size);

// Null for "everywhere".
int CursorHide(const Rect* r);
int CursorShow(const Rect* r);
int CursorUpdate();
int CursorMoveTo(Point pos);

int CursorSetRegionDefault(Region* reg, Cursor* c);
int CursorPushRegion(Region* reg, Cursor* c);
int CursorPopRegion(Region* reg);
int CursorGetRegion(Region* reg, Cursor** c);
int CursorFreeRegionStack(Region* reg);
int CursorSetSlabDefault(uiSlab* slab, Cursor* c);
int CursorSetDefault(Cursor* c);
int CursorPushSlab(uiSlab* slab, Cursor* c);
int CursorPush(Cursor* c);
int CursorPopSlab(uiSlab* slab);
int CursorPop();
int CursorGetSlab(uiSlab* slab, Cursor** c);
int CursorGet(Cursor** c);

// The stack building blocks.
int CursorStackInit(CursorStack* s);
int CursorStackFree(CursorStack* s);
int CursorStackPush(CursorStack* s, Cursor* c);
int CursorStackPop(CursorStack* s, Cursor** c);
int CursorStackTop(CursorStack* s, Cursor** c);
int CursorStackPushUnique(CursorStack* s, Cursor* c);
int CursorStackRemove(CursorStack* s, Cursor* c);
Cursor* CursorStackBottom(const CursorStack* s);
void CursorStackSetBottom(CursorStack* s, Cursor* c);

// The latest search, for the pump and for inspection.
bool CursorFind(Point pos);
Region* CursorFoundRegion();
Cursor* CursorFound();
Cursor* CursorDrawn();
Point CursorDrawnPos();
int CursorHideNesting();
// Entries of the hide-rectangle stack above its sentinel, and the top.
int CursorHideDepth();
Rect CursorHideTop();
size_t CursorSaveUnderSize();
// Forget a region about to vanish (the search and drawn state).
void CursorForgetRegion(Region* reg);

// Bitmap cursors.
int bitmap_cursor_drawfunc(int cmd, Region* reg, Cursor* c, Point pos);
int uiMakeBitmapCursor(Cursor* c, grs_bitmap* bm, Point hotspot);
// Pixels go into new memory (MemAlloc; the caller owns it) when the flag is
// set or the bitmap has none, else into the bitmap's own pixels: capacity
// bytes there, or with capacity 0 the w * h bytes of the bitmap as it
// stands. A cursor that failed to load draws nothing (answer 10).
int uiLoadRefBitmapCursor(Cursor* c, grs_bitmap* bm, Ref ref, bool new_pixels,
                          size_t capacity = 0);
// pixels: destination of capacity bytes, or null for a new block (MemAlloc).
// 10 when the item is short, the index is out of range, the pixels don't
// fit or memory cannot be had.
int master_load_bitmap_from_res(grs_bitmap* bm, Id id, int index, const RefTable* table,
                                bool in_place, Point* anchor, uint8_t* pixels,
                                size_t capacity);
void CursorDrawOverBitmap(grs_bitmap* bm, Point pos);
void _cursor_get_bitmap(grs_bitmap* bm, short x, short y);
