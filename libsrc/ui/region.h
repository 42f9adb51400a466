// Regions: a tree of rectangles over the screen, redrawn by rectangle, and
// slabs, the bundle of root region, focus chain and cursor stack that is
// switched as a unit when the program changes screens.
#pragma once

#include <cstdint>

#include "array.h"
#include "rect.h"

struct Region;
struct Cursor;
struct uiHandlerSet;

// Rectangles handed to the callbacks are in the region's parent's space.
// The expose answer (whether it painted) is the program's; the toolkit
// ignores it.
typedef bool (*RegionExposeFunc)(Region* reg, Rect* r);
// True keeps the call from reaching the region's children.
typedef bool (*RegionNotifyFunc)(Region* reg, Rect* r);

inline constexpr uint32_t REG_EXPOSE_CB = 0x00000002;
inline constexpr uint32_t REG_APPEAR_CB = 0x00000004;
inline constexpr uint32_t REG_DISAPPEAR_CB = 0x00000008;
inline constexpr uint32_t REG_EXPOSE_ON_CREATE = 0x00000200;
inline constexpr uint32_t REG_AUTO_FREE = 0x00001000;  // record from MemAlloc, freed on destroy
inline constexpr uint32_t REG_HIDDEN = 0x80000000u;

// A cursor stack: item 0 is the bottom entry (a slab's default cursor, null
// for a region); the top is item count - 1.
struct CursorStack {
  int capacity;  // 0 once freed
  int count;
  Cursor** items;
};

// The caller owns the record; the toolkit keeps pointers to it (its rect
// field points into itself), so it is never copied or moved.
struct Region {
  int abs_x, abs_y;  // screen position of the region's own origin
  Rect* r;           // the rectangle in the parent's space: &real_rect
  int z;
  int moving;
  RegionExposeFunc expose;
  RegionNotifyFunc appear;
  RegionNotifyFunc disappear;
  uint32_t status;
  int inherited;  // -1 for a root, else the parent's
  uiHandlerSet* handlers;
  CursorStack* cstack;
  void* user_data;
  int handlers_first;
  Region* sub_region;   // first child: highest z
  Region* next_region;  // next sibling, lower or equal z
  Region* parent;
  Rect real_rect;

  Region() = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
};
// The game's name for the record.
typedef Region _Region;

// Focus chain of a slab: entries newest first through their links.
struct uiFocusEntry {
  Region* reg;
  uint32_t type_mask;
  int next;  // older entry, -1 ends
};
struct uiFocusChain {
  Array entries;
  int newest;
};

struct uiSlab {
  Region* root;
  uiFocusChain focus;
  CursorStack cstack;
};

extern uiSlab* uiCurrentSlab;

typedef bool (*RegionRectVisitor)(Region* reg, Rect* clipped, void* data);
typedef bool (*RegionPointVisitor)(Region* reg, Point pt, void* data);
typedef bool (*RegionVisitor)(Region* reg, void* data, int order);

int RegionInit();
int RegionCreate(Region* parent, Region* reg, const Rect* r, int z, int handlers_first,
                 uint32_t status, RegionExposeFunc expose, RegionNotifyFunc appear,
                 RegionNotifyFunc disappear, void* user_data);
int RegionDestroy(Region* reg, bool expose);
int RegionMove(Region* reg, int x, int y, int z);
int RegionResize(Region* reg, int w, int h);
int RegionExpose(Region* reg, const Rect* r);
int RegionRedraw(Region* reg);
int RegionBeginDefer();
int RegionEndDefer(bool draw);
int RegionSetHidden(Region* reg, bool hidden);
int RegionIsHidden(Region* reg, bool* hidden);
int RegionAbsRect(Region* reg, const Rect* r, Rect* out);
int RegionToScreen(Region* reg, Region** root, const Rect* r, Rect* out);
int RegionToLocal(Region* reg, Point pt, Point* out);
int RegionToParent(Region* reg, Point pt, Point* out);
bool RegionIsWithin(Region* a, Region* b);
// Order 1 back to front, 0 front to back; rectangle and point in the
// region's parent space. Answer: true when a visitor stopped the walk.
bool RegionTraverse(Region* reg, RegionVisitor v, int order, void* data);
bool RegionTraverseRect(Region* reg, const Rect* r, RegionRectVisitor v, int order, void* data);
bool RegionTraversePoint(Region* reg, Point pt, RegionPointVisitor v, int order, void* data);
Region* RegionFirstChild(Region* reg, int order);
Region* RegionNextSibling(Region* reg, int order);
// 0 nothing drawn after the region meets the rectangle, 1 something does,
// 2 one region covers the region whole.
int RegionObscured(Region* reg, const Rect* r);
int RegionObscuredByOthers(Region* reg, const Rect* r);
// The region's rectangle on the screen.
Rect RegionScreenRect(const Region* reg);
// Queued exposes while deferring (for inspection).
int RegionDeferredCount();

int uiMakeSlab(uiSlab* slab, Region* root, Cursor* default_cursor);
int uiDestroySlab(uiSlab* slab);
int uiSetCurrentSlab(uiSlab* slab);
int uiGetCurrentSlab(uiSlab** slab);
