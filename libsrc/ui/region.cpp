// Region tree, exposes and deferred exposes, slabs.
#include "region.h"

#include "cursors.h"
#include "errtype.h"
#include "event.h"
#include "memall.h"

// Regions form a tree with siblings listed highest z first, and drawing walks it back to front
// through the expose callbacks. A region's rectangle is in its parent's space, while abs_x and
// abs_y cache its screen position and have to follow every move. RegionExpose translates a
// rectangle up to the root and draws from there, or queues it while a deferral is open, until the
// last RegionEndDefer. Moving and destroying first tell the region it is leaving, then repaint
// what lay beneath. The slab functions set up, switch and tear down a root's focus chain and
// cursor stack.
uiSlab* uiCurrentSlab = nullptr;

namespace {

constexpr int DEFER_POOL = 40;

struct DeferRecord {
  int next;     // -1 ends
  Region* reg;  // null: free
  Rect r;
};

DeferRecord defer_pool[DEFER_POOL];
int defer_head = -1;
int defer_count = 0;  // open deferrals
bool defer_ready = false;

Point corner(const Region* reg) { return reg->r->ul(); }

Point neg(Point p) { return Point{short(-p.x), short(-p.y)}; }

Rect moved(const Rect& r, Point d) {
  Rect m;
  RectOffsettedRect(&r, d, &m);
  return m;
}

// Passes strictly higher z, so the newcomer lands in front of its equals: z 3 put among 5, 3, 1
// goes right after 5 and is drawn over the older 3.
void link_by_z(Region* parent, Region* reg) {
  Region** at = &parent->sub_region;
  while (*at && (*at)->z > reg->z) at = &(*at)->next_region;
  reg->next_region = *at;
  *at = reg;
}

// Keeps reg->parent, which RegionMove uses to link the region again.
void unlink(Region* reg) {
  if (!reg->parent) return;
  for (Region** at = &reg->parent->sub_region; *at; at = &(*at)->next_region)
    if (*at == reg) {
      *at = reg->next_region;
      break;
    }
  reg->next_region = nullptr;
}

// Marks the whole subtree, because notify and expose_visitor test the flag on the single region
// they are given.
void set_moving(Region* reg, int flag) {
  reg->moving = flag;
  for (Region* c = reg->sub_region; c; c = c->next_region) set_moving(c, flag);
}

// Only the top rectangle moves, as the children's are relative to it, but the cached screen
// positions change all the way down. Shifted by 10, a child at left 5 stays at 5 while its abs_x
// goes from 105 to 115.
void shift(Region* reg, int dx, int dy, bool move_rect) {
  if (move_rect) RectMove(reg->r, Point{short(dx), short(dy)});
  reg->abs_x += dx;
  reg->abs_y += dy;
  for (Region* c = reg->sub_region; c; c = c->next_region) shift(c, dx, dy, false);
}

// r is in the region's parent's space. A region without the status bit or the function, or one
// marked moving, ends the notice there, for its children too.
void notify(Region* reg, uint32_t code, const Rect* r) {
  RegionNotifyFunc f = code == REG_APPEAR_CB ? reg->appear : reg->disappear;
  if (!(reg->status & code) || !f || reg->moving) return;
  Rect screen = RegionScreenRect(reg);
  CursorHide(&screen);
  Rect arg = *r;
  if (!f(reg, &arg)) {
    // Built from r, not from arg, so what the callback does to its copy does not reach the
    // children. For a region at (10, 20), the point (15, 25) becomes (5, 5).
    Rect sub = moved(*r, neg(corner(reg)));
    for (Region* c = reg->sub_region; c; c = c->next_region) notify(c, code, &sub);
  }
  CursorShow(&screen);
}

struct ExposeWalk {
  Region* exposing;
  bool start_at_region;
  bool reached;
};

// When the exposed region covers the whole rectangle, what is drawn before it would be painted
// over, so drawing starts at it and goes on with its children and whatever lies above. A moving
// region is skipped itself, so the walk then has to paint everything beneath. Returning false
// keeps the walk going.
bool expose_visitor(Region* reg, Rect* clipped, void* data) {
  ExposeWalk* w = static_cast<ExposeWalk*>(data);
  if (w->start_at_region && !w->exposing->moving && !w->reached) {
    if (reg != w->exposing) return false;
    w->reached = true;
  }
  if ((reg->status & REG_EXPOSE_CB) && reg->expose && !reg->moving) reg->expose(reg, clipped);
  return false;
}

void expose_now(Region* reg, const Rect* r) {
  Region* root;
  Rect screen;
  RegionToScreen(reg, &root, r, &screen);
  Rect own = RegionScreenRect(reg);
  // A region spanning 100 to 200 encloses a request for 120 to 150, so drawing can start at it; a
  // request for 80 to 150 sticks out and is drawn from the root up.
  ExposeWalk w{reg, RectEncloses(&own, &screen), false};
  CursorHide(&own);
  RegionTraverseRect(root, &screen, expose_visitor, 1, &w);
  CursorShow(&own);
}

void defer_init() {
  for (DeferRecord& d : defer_pool) d = DeferRecord{-1, nullptr, {}};
  defer_head = -1;
  defer_ready = true;
}

// Queued exposes of a region about to vanish go to its parent, moved into
// the parent's parent space, so what lay beneath is still drawn and nothing
// is drawn through the dead record; a root's are dropped.
void hand_defers_to_parent(Region* reg) {
  int* at = &defer_head;
  while (*at >= 0) {
    DeferRecord& d = defer_pool[*at];
    if (d.reg != reg) {
      at = &d.next;
      continue;
    }
    if (reg->parent) {
      d.reg = reg->parent;
      // The queued rectangle is in the parent's own space, and one stored for the parent must be a
      // level higher: (5, 5) under a parent at (10, 20) becomes (15, 25).
      d.r = moved(d.r, corner(reg->parent));
      at = &d.next;
    } else {
      int next = d.next;
      d = DeferRecord{-1, nullptr, {}};
      *at = next;
    }
  }
}

bool visit_rect(Region* reg, const Rect* r, RegionRectVisitor v, int order, void* data);

// Children from the last (lowest z) to the first.
bool visit_rect_back(Region* child, const Rect* r, RegionRectVisitor v, void* data) {
  // Siblings link forward only, so the recursion runs to the end of the list and visits on the way
  // back; its depth grows with the number of siblings.
  if (!child) return false;
  if (visit_rect_back(child->next_region, r, v, data)) return true;
  return visit_rect(child, r, v, 1, data);
}

// Order 1 visits a region before its children, order 0 after them. Children are given the whole
// rectangle, not the clipped one, so a child reaching outside its parent is still found. A hidden
// region takes its subtree out of the walk.
bool visit_rect(Region* reg, const Rect* r, RegionRectVisitor v, int order, void* data) {
  if (reg->status & REG_HIDDEN) return false;
  Rect clipped;
  bool met = RectSect(reg->r, r, &clipped) != 0;
  Rect sub = moved(*r, neg(corner(reg)));
  if (order == 1) {
    if (met && v(reg, &clipped, data)) return true;
    return visit_rect_back(reg->sub_region, &sub, v, data);
  }
  for (Region* c = reg->sub_region; c; c = c->next_region)
    if (visit_rect(c, &sub, v, 0, data)) return true;
  return met && v(reg, &clipped, data);
}

bool visit_point(Region* reg, Point pt, RegionPointVisitor v, int order, void* data);

bool visit_point_back(Region* child, Point pt, RegionPointVisitor v, void* data) {
  if (!child) return false;
  if (visit_point_back(child->next_region, pt, v, data)) return true;
  return visit_point(child, pt, v, 1, data);
}

// As in visit_rect, children are tested even where the point misses their parent.
bool visit_point(Region* reg, Point pt, RegionPointVisitor v, int order, void* data) {
  if (reg->status & REG_HIDDEN) return false;
  bool met = RectTestPt(reg->r, pt);
  Point ul = corner(reg);
  Point sub{short(pt.x - ul.x), short(pt.y - ul.y)};
  if (order == 1) {
    if (met && v(reg, pt, data)) return true;
    return visit_point_back(reg->sub_region, sub, v, data);
  }
  for (Region* c = reg->sub_region; c; c = c->next_region)
    if (visit_point(c, sub, v, 0, data)) return true;
  return met && v(reg, pt, data);
}

bool visit_all(Region* reg, RegionVisitor v, int order, void* data);

bool visit_all_back(Region* child, RegionVisitor v, void* data) {
  if (!child) return false;
  if (visit_all_back(child->next_region, v, data)) return true;
  return visit_all(child, v, 1, data);
}

// Unlike the rectangle and point walks, this one visits hidden regions too. A sibling's link is
// read after the visit in order 0, so a visitor must not unlink or free the region it is given.
bool visit_all(Region* reg, RegionVisitor v, int order, void* data) {
  if (order == 1) {
    if (v(reg, data, order)) return true;
    return visit_all_back(reg->sub_region, v, data);
  }
  for (Region* c = reg->sub_region; c; c = c->next_region)
    if (visit_all(c, v, 0, data)) return true;
  return v(reg, data, order);
}

struct ObscureWalk {
  Region* reg;
  Rect own;  // the region's screen rectangle
  bool passed;
  bool others_only;
  int answer;
};

// The walk runs back to front, so whatever comes after the region itself is drawn over it, its own
// children included unless others_only is set.
bool obscure_visitor(Region* reg, Rect* clipped, void* data) {
  ObscureWalk* w = static_cast<ObscureWalk*>(data);
  if (!w->passed) {
    if (reg == w->reg) w->passed = true;
    return false;
  }
  if (reg->moving || (w->others_only && RegionIsWithin(w->reg, reg))) return false;
  Rect screen = *clipped;
  if (reg->parent) screen = moved(screen, Point{short(reg->parent->abs_x), short(reg->parent->abs_y)});
  // The screen piece is already clipped to the asked rectangle, so 2 needs a rectangle that covers
  // the whole region. Two regions that cover it only between them leave the answer at 1.
  if (RectEncloses(&screen, &w->own))
    w->answer = 2;
  else if (w->answer < 2)
    w->answer = 1;
  return false;
}

int obscured(Region* reg, const Rect* r, bool others_only) {
  if (!reg || !r) return 0;
  Region* root;
  Rect screen;
  RegionToScreen(reg, &root, r, &screen);
  ObscureWalk w{reg, RegionScreenRect(reg), false, others_only, 0};
  RegionTraverseRect(root, &screen, obscure_visitor, 1, &w);
  return w.answer;
}

// Vacating: tell the region it leaves, then draw what lay beneath it.
void vacate(Region* reg, bool expose) {
  // The notice must go out before the moving flag is set, as notify ignores moving regions. The
  // flag then keeps the region out of the repaint of its old place. A root has no parent to
  // uncover, so it gets neither.
  if (reg->parent) notify(reg, REG_DISAPPEAR_CB, reg->r);
  set_moving(reg, 1);
  if (expose && reg->parent) RegionExpose(reg, reg->r);
  set_moving(reg, 0);
}

}  // namespace

Rect RegionScreenRect(const Region* reg) {
  int w = reg->r->right - reg->r->left;
  int h = reg->r->bottom - reg->r->top;
  return Rect{short(reg->abs_x), short(reg->abs_y), short(reg->abs_x + w), short(reg->abs_y + h)};
}

// Empties the queue without drawing and closes open deferrals.
int RegionInit() {
  defer_init();
  defer_count = 0;
  return ERR_NONE;
}

int RegionCreate(Region* parent, Region* reg, const Rect* r, int z, int handlers_first,
                 uint32_t status, RegionExposeFunc expose, RegionNotifyFunc appear,
                 RegionNotifyFunc disappear, void* user_data) {
  if (!reg || !r) return ERR_NOTSTARTED;
  if (!defer_ready) defer_init();
  reg->real_rect = *r;
  reg->r = &reg->real_rect;
  reg->z = z;
  reg->moving = 0;
  reg->expose = expose;
  reg->appear = appear;
  reg->disappear = disappear;
  reg->status = status;
  reg->inherited = parent ? parent->inherited : -1;
  reg->handlers = nullptr;
  reg->cstack = nullptr;
  reg->user_data = user_data;
  reg->handlers_first = handlers_first;
  reg->sub_region = nullptr;
  reg->next_region = nullptr;
  reg->parent = parent;
  reg->abs_x = r->left + (parent ? parent->abs_x : 0);
  reg->abs_y = r->top + (parent ? parent->abs_y : 0);
  // Linked before the notice and the expose below, because the expose walks down from the root and
  // has to find the region there.
  if (parent) link_by_z(parent, reg);
  if (status & REG_EXPOSE_ON_CREATE) {
    if (parent) notify(reg, REG_APPEAR_CB, reg->r);
    RegionExpose(reg, reg->r);
  }
  return ERR_NONE;
}

int RegionDestroy(Region* reg, bool expose) {
  if (!reg) return ERR_NOTSTARTED;
  vacate(reg, expose);
  // While its children go, the region itself is already gone from the
  // screen: their exposes must not paint it back.
  reg->moving = 1;
  while (reg->sub_region) RegionDestroy(reg->sub_region, expose);
  // Has to follow the children, whose queued exposes were just handed to this region, and precede
  // unlink and the freeing of the record.
  hand_defers_to_parent(reg);
  unlink(reg);
  uiFocusForgetRegion(reg);
  CursorForgetRegion(reg);
  if (reg->cstack) CursorFreeRegionStack(reg);
  uiFreeHandlers(reg);
  if (reg->status & REG_AUTO_FREE) MemFree(reg);
  return ERR_NONE;
}

// x and y are the new upper left corner in the parent's space; from left 10 to x 25 the shift is
// 15. The old place is vacated before the rectangle changes. With z unchanged the region keeps its
// place among equals.
int RegionMove(Region* reg, int x, int y, int z) {
  if (!reg) return ERR_NOTSTARTED;
  vacate(reg, true);
  shift(reg, x - reg->r->left, y - reg->r->top, true);
  if (z != reg->z) {
    reg->z = z;
    if (reg->parent) {
      unlink(reg);
      link_by_z(reg->parent, reg);
    }
  }
  notify(reg, REG_APPEAR_CB, reg->r);
  RegionExpose(reg, reg->r);
  return ERR_NONE;
}

// The upper left corner stays, so neither the cached positions nor the children need adjusting.
int RegionResize(Region* reg, int w, int h) {
  if (!reg) return ERR_NOTSTARTED;
  reg->r->right = short(reg->r->left + w);
  reg->r->bottom = short(reg->r->top + h);
  notify(reg, REG_APPEAR_CB, reg->r);
  RegionExpose(reg, reg->r);
  return ERR_NONE;
}

int RegionExpose(Region* reg, const Rect* r) {
  if (!reg || !r) return ERR_NOTSTARTED;
  if (defer_count == 0) {
    expose_now(reg, r);
    return ERR_NONE;
  }
  int slot = -1;
  for (int i = 0; i < DEFER_POOL; i++)
    if (!defer_pool[i].reg) {
      slot = i;
      break;
    }
  if (slot < 0) return ERR_NOMEM;
  // A rectangle inside one already queued for the same region adds nothing: 10 to 20 is dropped
  // after 0 to 50. The other way round, both stay queued.
  for (int i = defer_head; i >= 0; i = defer_pool[i].next)
    if (defer_pool[i].reg == reg && RectEncloses(&defer_pool[i].r, r)) return ERR_NONE;
  // Pushed at the head, so the newest request is drawn first.
  defer_pool[slot] = DeferRecord{defer_head, reg, *r};
  defer_head = slot;
  return ERR_NONE;
}

int RegionRedraw(Region* reg) {
  if (!reg) return ERR_NOTSTARTED;
  notify(reg, REG_APPEAR_CB, reg->r);
  return RegionExpose(reg, reg->r);
}

int RegionBeginDefer() {
  if (!defer_ready) defer_init();
  defer_count++;
  return ERR_NONE;
}

// Deferrals nest: at depth 2 the first call just lowers the count. The draw flag of the last call
// decides for the whole queue, and false throws it away.
int RegionEndDefer(bool draw) {
  if (defer_count == 0) return ERR_NOTFOUND;
  if (--defer_count > 0) return ERR_NONE;
  // Taken off the queue first: what the exposes queue again is new work.
  int i = defer_head;
  defer_head = -1;
  while (i >= 0) {
    // Copied and freed before drawing, since a callback may open a deferral of its own and be
    // given this slot.
    DeferRecord d = defer_pool[i];
    defer_pool[i] = DeferRecord{-1, nullptr, {}};
    if (draw) expose_now(d.reg, &d.r);
    i = d.next;
  }
  return ERR_NONE;
}

int RegionDeferredCount() {
  int n = 0;
  for (int i = defer_head; i >= 0; i = defer_pool[i].next) n++;
  return n;
}

// Flips the bit without drawing; the caller has to expose the area for the change to show.
int RegionSetHidden(Region* reg, bool hidden) {
  if (!reg) return ERR_NOTSTARTED;
  if (hidden)
    reg->status |= REG_HIDDEN;
  else
    reg->status &= ~REG_HIDDEN;
  return ERR_NONE;
}

int RegionIsHidden(Region* reg, bool* hidden) {
  if (!reg || !hidden) return ERR_NOTSTARTED;
  *hidden = (reg->status & REG_HIDDEN) != 0;
  return ERR_NONE;
}

int RegionAbsRect(Region* reg, const Rect* r, Rect* out) {
  if (!reg || !r || !out) return ERR_NOTSTARTED;
  *out = reg->parent ? moved(*r, Point{short(reg->parent->abs_x), short(reg->parent->abs_y)}) : *r;
  return ERR_NONE;
}

// Adds the corners of the ancestors but not the region's own, as r is in its parent's space: left
// 5, under a parent at 10 and a root at 100, gives 115. A root is its own root and r comes back
// unchanged.
int RegionToScreen(Region* reg, Region** root, const Rect* r, Rect* out) {
  if (!reg || !r || !out) return ERR_NOTSTARTED;
  Rect m = *r;
  Region* top = reg;
  for (Region* p = reg->parent; p; p = p->parent) {
    m = moved(m, corner(p));
    top = p;
  }
  *out = m;
  if (root) *root = top;
  return ERR_NONE;
}

int RegionToLocal(Region* reg, Point pt, Point* out) {
  if (!reg || !out) return ERR_NOTSTARTED;
  Point ul = corner(reg);
  *out = Point{short(pt.x - ul.x), short(pt.y - ul.y)};
  return ERR_NONE;
}

// Adds the parent's corner, not the region's own, so it does not undo RegionToLocal on the same
// region; it lifts a point from the parent's space one level up.
int RegionToParent(Region* reg, Point pt, Point* out) {
  if (!reg || !out) return ERR_NOTSTARTED;
  Point ul = reg->parent ? corner(reg->parent) : Point{0, 0};
  *out = Point{short(pt.x + ul.x), short(pt.y + ul.y)};
  return ERR_NONE;
}

// Asks whether b is a or lies below it, so a region is within itself.
bool RegionIsWithin(Region* a, Region* b) {
  for (Region* p = b; p; p = p->parent)
    if (p == a) return true;
  return false;
}

bool RegionTraverse(Region* reg, RegionVisitor v, int order, void* data) {
  if (!reg || !v) return false;
  return visit_all(reg, v, order, data);
}

bool RegionTraverseRect(Region* reg, const Rect* r, RegionRectVisitor v, int order, void* data) {
  if (!reg || !r || !v) return false;
  return visit_rect(reg, r, v, order, data);
}

bool RegionTraversePoint(Region* reg, Point pt, RegionPointVisitor v, int order, void* data) {
  if (!reg || !v) return false;
  return visit_point(reg, pt, v, order, data);
}

Region* RegionFirstChild(Region* reg, int order) {
  if (!reg) return nullptr;
  Region* c = reg->sub_region;
  if (order == 1)
    while (c && c->next_region) c = c->next_region;
  return c;
}

// Order 1 goes from low z to high, against the links, so it searches from the parent's first
// child; the topmost sibling answers null.
Region* RegionNextSibling(Region* reg, int order) {
  if (!reg) return nullptr;
  if (order == 0) return reg->next_region;
  if (!reg->parent) return nullptr;
  Region* prev = nullptr;
  for (Region* c = reg->parent->sub_region; c && c != reg; c = c->next_region) prev = c;
  return prev;
}

int RegionObscured(Region* reg, const Rect* r) { return obscured(reg, r, false); }

int RegionObscuredByOthers(Region* reg, const Rect* r) { return obscured(reg, r, true); }

int uiMakeSlab(uiSlab* slab, Region* root, Cursor* default_cursor) {
  if (!slab) return ERR_NOTSTARTED;
  slab->root = root;
  slab->focus.newest = -1;
  int err = array_init(&slab->focus.entries, sizeof(uiFocusEntry), 5);
  if (err) return err;
  err = CursorStackInit(&slab->cstack);
  if (err) {
    array_destroy(&slab->focus.entries);
    return err;
  }
  CursorStackSetBottom(&slab->cstack, default_cursor);
  return ERR_NONE;
}

// The root is forgotten, not destroyed, so its regions remain the caller's. Capacity is 0 once the
// stack is freed, which guards against freeing it twice.
int uiDestroySlab(uiSlab* slab) {
  if (!slab) return ERR_NOTSTARTED;
  slab->root = nullptr;
  if (slab->cstack.capacity) CursorStackFree(&slab->cstack);
  array_destroy(&slab->focus.entries);
  slab->focus.newest = -1;
  if (uiCurrentSlab == slab) uiCurrentSlab = nullptr;
  return ERR_NONE;
}

int uiSetCurrentSlab(uiSlab* slab) {
  uiCurrentSlab = slab;
  return ERR_NONE;
}

int uiGetCurrentSlab(uiSlab** slab) {
  if (!slab) return ERR_NOTSTARTED;
  *slab = uiCurrentSlab;
  return ERR_NONE;
}
