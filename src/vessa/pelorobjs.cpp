/*
 * Keeps movable objects on a wrapping map, finds them through a grid of sub-cells and hands them
 * out facet by facet for drawing. Creation enters an object in a slot table and references it from
 * the sub-cells at its corners; a move changes the position alone, so RefreshObjRefs must follow.
 * Drawing runs SetObjViewer, BeginObjPass, the Collect calls, NextFacetObjs in the same facet
 * order with RenderObjList on each chain, then EndObjPass. A position counts within one repeat of
 * the map, and repeats are measured from a movable origin repeat. Two globals, sys and pass, hold
 * all of this state.
 */
#include "pelorobjs.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "3d.h"
#include "dbg.h"
#include "frames.h"
#include "hheap.h"
#include "memall.h"

namespace {

// A radius of about 2121 units, kept squared so that no root is needed.
constexpr int64_t kDrawRadiusSquared = 4500000;  // whole world units squared
constexpr int kRecordsPerChunk = 16;
constexpr int kNodesPerChunk = 32;
constexpr int kLocalSortObjects = 10;
// Growth adds half the capacity, so the starting size must be at least 2 for the list to grow at
// all.
constexpr int kMinFacetEntries = 200;
constexpr int kBitsetWords = OBJ_PASS_BITS / 32;
constexpr fix kObjZoom = 43690;  // 0.6667
constexpr int kTileShift = 8;    // 256 world units
// 127 tiles are 32,512 units, which fits signed 16.16; 128 tiles would be 32,768 and would not.
constexpr int kMaxMapTiles = 127;
constexpr int kRawSubcellShift = 16 + OBJ_SUBCELL_SHIFT;

using wide = __int128;

// A location node of an object spanning several sub-cells.
struct LocNode {
  // Sub-cell indices already wrapped into the map, as add_ref and remove_ref expect them.
  int16_t sx, sy;
  LocNode* next;
};

// Indexed by the object's slot. It records where the references were put, so they can be taken out
// again after the object has moved.
struct Slot {
  int16_t sx, sy;   // the one sub-cell (flag OBJ_MULTI_CELL clear)
  LocNode* nodes;   // the corner sub-cells (flag set)
  bool has_refs;
  _PelorObj* obj;
};

// Facet list entry: a run of run empty facets, or (run 0) one facet's chain.
struct Entry {
  // The list has to keep step with the facets, so an empty facet is counted rather than dropped.
  int32_t run;
  _PelorObj* head;
};

struct ObjSystem {
  int w_tiles = 0, h_tiles = 0;
  int sub_w = 0, sub_h = 0;
  int64_t W = 0, H = 0;  // map extent, raw 16.16
  ObjGridCell** rows = nullptr;
  Hheap obj_heap{}, ref_heap{};
  Slot table[OBJ_TABLE_SLOTS]{};
  int count = 0;
  // The slot the next object takes, or -1 when the table is full.
  int next_free = 0;
  int16_t origin_x = 0, origin_y = 0;
};

struct ObjPass {
  QVec3 eye{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  Matrix33 orientation{IdentityMatrix33()};
  int64_t eye_x = 0, eye_y = 0;  // whole units, nearest
  // One bit per slot and window; a set bit keeps the object from being listed again in that
  // window. The bits outlast a pass and are cleared by SetObjViewer.
  uint32_t bits[OBJ_MAX_WINDOWS][kBitsetWords]{};
  uint32_t* cur_bits = nullptr;
  int level = 0;
  int64_t cell = 1;  // whole units
  Entry* list = nullptr;
  int n = 0, cap = 0;
  int cursor = 0, run_used = 0;
};

ObjSystem sys;
ObjPass pass;

int wrap_index(int64_t v, int n) {
  // The remainder keeps the sign of v, so -1 with n = 8 gives -1 and is lifted to 7.
  int64_t r = v % n;
  return static_cast<int>(r < 0 ? r + n : r);
}

int64_t floor_div(int64_t a, int64_t b) {
  // Division truncates toward zero; -1 / 256 gives 0 and has to be stepped down to -1.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

// The offset of a number of repeats, 32-bit like the positions it is added to.
Fixpoint repeats(int d, int64_t extent) {
  // Multiplied unsigned because a signed product could overflow, which is undefined; unsigned
  // arithmetic wraps, and d = -1 still yields minus one extent.
  return Fixpoint::from_raw(static_cast<fix>(static_cast<uint32_t>(extent) * static_cast<uint32_t>(d)));
}

// The shift rounds down, so a position just left of the map gives -1, which wrap_index then turns
// into the last sub-cell.
int sub_index(Fixpoint v) { return v.raw() >> kRawSubcellShift; }

// Both indices must already be wrapped. The upper bits pick the tile, the low three the sub-cell
// inside it.
ObjGridCell& cell_of(int gsx, int gsy) { return sys.rows[gsy >> 3][gsx >> 3]; }

// ------------------------------------------------------------ grid

bool add_ref(int gsx, int gsy, uint16_t slot) {
  auto* ref = static_cast<ObjRef*>(HheapAlloc(&sys.ref_heap));
  if (!ref) return false;
  ObjGridCell& c = cell_of(gsx, gsy);
  // The 64 sub-cells of a tile share eight lists keyed by sx ^ sy, so (3, 5) goes to list 6.
  // Within one row each column has a different list, so a list mixes at most eight sub-cells.
  const int sx = gsx & 7, sy = gsy & 7, k = sx ^ sy;
  ref->sx = static_cast<uint8_t>(sx);
  ref->sy = static_cast<uint8_t>(sy);
  ref->slot = slot;
  ref->next = c.lists[k];
  c.lists[k] = ref;
  // Both masks must follow the lists: scan_subcell trusts row_mask and scan_tile trusts list_mask,
  // so a missing bit would hide the object.
  c.row_mask[sy] = static_cast<uint8_t>(c.row_mask[sy] | (1u << sx));
  c.list_mask |= 1u << k;
  return true;
}

void remove_ref(int gsx, int gsy, uint16_t slot) {
  ObjGridCell& c = cell_of(gsx, gsy);
  const int sx = gsx & 7, sy = gsy & 7, k = sx ^ sy;
  ObjRef** at = &c.lists[k];
  while (*at && !((*at)->slot == slot && (*at)->sx == sx && (*at)->sy == sy)) at = &(*at)->next;
  if (!*at) return;
  ObjRef* gone = *at;
  *at = gone->next;
  HheapFree(&sys.ref_heap, gone);
  // Another object may still stand in this sub-cell, and the list may hold other sub-cells. The
  // row bit therefore goes only when no reference to this sub-cell is left, the list bit only when
  // the list is empty.
  bool same = false;
  for (ObjRef* r = c.lists[k]; r; r = r->next)
    if (r->sx == sx && r->sy == sy) same = true;
  if (!same) c.row_mask[sy] = static_cast<uint8_t>(c.row_mask[sy] & ~(1u << sx));
  if (!c.lists[k]) c.list_mask &= ~(1u << k);
}

// Works from the recorded sub-cells, not from the current position. OBJ_MULTI_CELL must still be
// as make_obj_refs left it, because it decides which record is read.
void remove_obj_refs(_PelorObj* obj) {
  Slot& t = sys.table[obj->slot];
  if (!t.has_refs) return;
  if (obj->flags & OBJ_MULTI_CELL) {
    for (LocNode* n = t.nodes; n;) {
      // Read before the node is freed.
      LocNode* next = n->next;
      remove_ref(n->sx, n->sy, obj->slot);
      HheapFree(&sys.ref_heap, n);
      n = next;
    }
    t.nodes = nullptr;
  } else {
    remove_ref(t.sx, t.sy, obj->slot);
  }
  t.has_refs = false;
}

// The sub-cells of the corners of the object's square; false when the first
// reference cannot be had (nothing is left behind).
bool make_obj_refs(_PelorObj* obj) {
  Slot& t = sys.table[obj->slot];
  const Fixpoint s = obj->size;
  // With sub-cells of 32 units, an object at x = 30 with size 4 reaches from 26 to 34, so c0 is 0
  // and c1 is 1. Wrapping comes last, so an object over the map's edge is referenced on both
  // sides.
  const int c0 = wrap_index(sub_index(obj->x - s), sys.sub_w), c1 = wrap_index(sub_index(obj->x + s), sys.sub_w);
  const int r0 = wrap_index(sub_index(obj->y - s), sys.sub_h), r1 = wrap_index(sub_index(obj->y + s), sys.sub_h);
  if (c0 == c1 && r0 == r1) {
    obj->flags &= static_cast<uint16_t>(~OBJ_MULTI_CELL);
    t.sx = static_cast<int16_t>(c0);
    t.sy = static_cast<int16_t>(r0);
    t.nodes = nullptr;
    t.has_refs = add_ref(c0, r0, obj->slot);
    return t.has_refs;
  }
  obj->flags |= OBJ_MULTI_CELL;
  const int corners[4][2] = {{c0, r0}, {c1, r0}, {c1, r1}, {c0, r1}};
  LocNode* head = nullptr;
  LocNode** tail = &head;
  for (const auto& cr : corners) {
    // An object crossing just one border has corners in pairs, and the four give two nodes.
    // Listing a sub-cell once keeps the references made and removed in balance.
    bool listed = false;
    for (LocNode* n = head; n; n = n->next)
      if (n->sx == cr[0] && n->sy == cr[1]) listed = true;
    if (listed) continue;
    auto* node = static_cast<LocNode*>(HheapAlloc(&sys.ref_heap));
    if (!node) {
      if (!head) return false;
      DbgError(1, "MakeObjRefs: Could not allocate another location reference!\n");
      return false;
    }
    node->sx = static_cast<int16_t>(cr[0]);
    node->sy = static_cast<int16_t>(cr[1]);
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  t.nodes = head;
  t.has_refs = true;
  for (LocNode* n = head; n; n = n->next) {
    if (!add_ref(n->sx, n->sy, obj->slot)) {
      // Take back the references made so far and the nodes.
      for (LocNode* m = head; m != n; m = m->next) remove_ref(m->sx, m->sy, obj->slot);
      for (LocNode* m = head; m;) {
        LocNode* next = m->next;
        HheapFree(&sys.ref_heap, m);
        m = next;
      }
      t.nodes = nullptr;
      t.has_refs = false;
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------ render pass

bool marked(const _PelorObj* o) {
  // Slot 37 is bit 5 of word 1. Outside a pass there is no bit set, and nothing counts as marked.
  return pass.cur_bits && (pass.cur_bits[o->slot >> 5] >> (o->slot & 31)) & 1u;
}
void mark(const _PelorObj* o) {
  if (pass.cur_bits) pass.cur_bits[o->slot >> 5] |= 1u << (o->slot & 31);
}
void unmark(const _PelorObj* o) {
  if (pass.cur_bits) pass.cur_bits[o->slot >> 5] &= ~(1u << (o->slot & 31));
}

// Position relative to the origin repeat, raw 16.16 in 64 bits.
int64_t abs_x(const _PelorObj* o) { return int64_t(o->x.raw()) + sys.W * (o->repeat_x - sys.origin_x); }
// Needs 64 bits: one repeat can be 32,512 units, so an object a single repeat away may already be
// beyond 16.16.
int64_t abs_y(const _PelorObj* o) { return int64_t(o->y.raw()) + sys.H * (o->repeat_y - sys.origin_y); }

// A region in raw 16.16 land coordinates relative to the origin repeat: a
// square (or rectangle), optionally narrowed by the slanted edges of one of
// the triangle pieces.
struct Region {
  int64_t x0, y0, x1, y1;
  int piece;       // -1: the rectangle alone
  int64_t px, py;  // piece vertex
  int64_t s;       // piece size
};

// The first two tests catch a centre beside or inside the rectangle; what remains is decided by
// the nearest corner. The comparisons are strict, so a disc that just touches does not overlap,
// and an empty rectangle overlaps nothing.
bool disc_overlaps_rect(int64_t cx, int64_t cy, int64_t r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 == x1 || y0 == y1) return false;
  if (x0 < cx && cx < x1 && y0 - r < cy && cy < y1 + r) return true;
  if (y0 < cy && cy < y1 && x0 - r < cx && cx < x1 + r) return true;
  const int64_t nx = (std::llabs(cx - x0) < std::llabs(cx - x1)) ? x0 : x1;
  const int64_t ny = (std::llabs(cy - y0) < std::llabs(cy - y1)) ? y0 : y1;
  // Raw differences can reach 2^31, and two such squares no longer fit a signed 64-bit sum.
  const wide dx = cx - nx, dy = cy - ny;
  return dx * dx + dy * dy < wide(r) * r;
}

// d >= 0 inside; a disc of radius r reaches the inside across a diagonal
// edge (normal of length sqrt 2) while d^2 < 2 r^2.
bool within_diagonal(int64_t d, int64_t r) { return d >= 0 || wide(d) * d < 2 * wide(r) * r; }

bool disc_in_region(int64_t cx, int64_t cy, int64_t r, const Region& g) {
  // The bounding rectangle settles most of the shape; the slanted edges below narrow it further.
  if (!disc_overlaps_rect(cx, cy, r, g.x0, g.y0, g.x1, g.y1)) return false;
  if (g.piece < 0) return true;
  const int64_t ex = cx - g.px, ey = cy - g.py;
  if (g.piece < 4) {
    // Legs: 0 east+south, 1 west+north, 2 east+north, 3 west+south.
    static const int sgn[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    // Inside, the distances along both legs add up to at most s. For piece 0 with s = 256, a
    // centre at (100, 100) leaves 56 and is inside; (200, 200) leaves -144 and needs a radius
    // above 101.8 to reach in.
    return within_diagonal(g.s - sgn[g.piece][0] * ex - sgn[g.piece][1] * ey, r);
  }
  // Apex at the vertex, opening 4 north, 5 south, 6 west, 7 east.
  static const int dir[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const int fx = dir[g.piece - 4][0], fy = dir[g.piece - 4][1];
  // The wedge holds the points whose sideways offset is no greater than their distance from the
  // apex along the opening. Its far side is cut by the rectangle.
  const int64_t along = fx * ex + fy * ey;
  const int64_t across = fy * ex - fx * ey;
  return within_diagonal(along - across, r) && within_diagonal(along + across, r);
}

// Takes whole units and returns raw ones. Pieces 0 to 3 are bounded by a square of side s; pieces
// 4 to 7 open both ways from the apex and need 2s across.
Region piece_region(int x, int y, int piece, int64_t s) {
  const int64_t px = int64_t(x) << 16, py = int64_t(y) << 16, S = s << 16;
  Region g{px, py, px, py, piece, px, py, S};
  switch (piece) {
    case 0: g.x1 = px + S; g.y1 = py + S; break;
    case 1: g.x0 = px - S; g.y0 = py - S; break;
    case 2: g.x1 = px + S; g.y0 = py - S; break;
    case 3: g.x0 = px - S; g.y1 = py + S; break;
    case 4: g.x0 = px - S; g.x1 = px + S; g.y0 = py - S; break;
    case 5: g.x0 = px - S; g.x1 = px + S; g.y1 = py + S; break;
    case 6: g.x0 = px - S; g.y0 = py - S; g.y1 = py + S; break;
    default: g.x1 = px + S; g.y0 = py - S; g.y1 = py + S; break;
  }
  return g;
}

// Makes room for entry pass.n before it is written, for example from 200 to 300 entries. The
// reallocation may move the list, so entries are reached by index and no pointer into it may be
// kept across this call.
void grow_list() {
  if (pass.n + 1 <= pass.cap) return;
  const int cap = pass.cap + pass.cap / 2;
  auto* grown = static_cast<Entry*>(MemRealloc(pass.list, size_t(cap) * sizeof(Entry)));
  if (!grown) {
    DbgError(1, "ProcessObjsInFacet: Can't increment array!\n");
    return;
  }
  pass.list = grown;
  pass.cap = cap;
}

// Opens entry pass.n without counting it yet. list_object adds to it, and end_entry decides
// whether it stays.
bool begin_entry() {
  if (!pass.list) return false;
  grow_list();
  pass.list[pass.n] = Entry{0, nullptr};
  return true;
}

// Facets that come out empty, empty, A, empty are stored as a run of 2, the chain A and a run of
// 1. When the previous run is lengthened, the open entry stays uncounted and is reused.
void end_entry() {
  if (pass.list[pass.n].head) {
    pass.n++;
  } else if (pass.n > 0 && pass.list[pass.n - 1].run > 0) {
    pass.list[pass.n - 1].run++;
  } else {
    pass.list[pass.n].run = 1;
    pass.n++;
  }
}

void unlink_from_entry(_PelorObj* o) {
  _PelorObj** at = &pass.list[o->list_index].head;
  while (*at && *at != o) at = &(*at)->link;
  // An entry emptied this way keeps run 0 and still answers for one facet, so the later ones stay
  // in step.
  if (*at) *at = o->link;
}

void list_object(_PelorObj* o) {
  // Several references can lead to the same object within one facet; it is already in the open
  // chain then.
  if (o->list_index == pass.n) return;
  // An object reaching into several facets moves on to the latest one, so it is drawn once, with
  // the last collected facet it touches.
  if (o->list_index >= 0 && o->list_index < pass.n)
    unlink_from_entry(o);
  else if (o->flags & OBJ_ABOVE_EYE)
    mark(o);  // drawn once, over everything: one facet is enough
  o->link = pass.list[pass.n].head;
  pass.list[pass.n].head = o;
  o->list_index = static_cast<int16_t>(pass.n);
}

// Whether the object found in the grid belongs to the region.
void consider(_PelorObj* o, const Region& g) {
  if (!o || marked(o)) return;
  // The middle of the region is what repeats are measured against, both for choosing one and for
  // rejecting a wrong one.
  const int64_t mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
  int16_t rx = o->repeat_x, ry = o->repeat_y;
  if (o->flags & OBJ_EVERY_REPEAT) {
    // The repeat nearest the region; taken only when the object is listed.
    rx = static_cast<int16_t>(sys.origin_x + floor_div(mx - o->x.raw() + sys.W / 2, sys.W));
    // Adding half an extent before rounding down picks the nearest repeat. On a side of 16384
    // units, an object at 100 and a region at 16000 give 24092 / 16384, so repeat 1: the object
    // counts as 16484, only 484 away.
    ry = static_cast<int16_t>(sys.origin_y + floor_div(my - o->y.raw() + sys.H / 2, sys.H));
  }
  const int64_t cx = o->x.raw() + sys.W * (rx - sys.origin_x), cy = o->y.raw() + sys.H * (ry - sys.origin_y);
  // Grid indices wrap, so a lookup can return an object that really stands in another repeat; one
  // over half a map away is not the one meant.
  if (std::llabs(cx - mx) > sys.W / 2 || std::llabs(cy - my) > sys.H / 2) return;
  if (!disc_in_region(cx, cy, o->size.raw(), g)) return;
  o->repeat_x = rx;
  o->repeat_y = ry;
  list_object(o);
}

void scan_tile(int tx, int ty, const Region& g) {
  // Wrapping lets a region hanging over the map's edge read the tiles on the opposite side.
  ObjGridCell& c = sys.rows[wrap_index(ty, sys.h_tiles)][wrap_index(tx, sys.w_tiles)];
  for (int k = 0; k < 8; k++)
    if (c.list_mask & (1u << k))
      for (ObjRef* r = c.lists[k]; r; r = r->next) consider(sys.table[r->slot].obj, g);
}

void scan_subcell(int64_t gx, int64_t gy, const Region& g) {
  const int wx = wrap_index(gx, sys.sub_w), wy = wrap_index(gy, sys.sub_h);
  ObjGridCell& c = cell_of(wx, wy);
  const int sx = wx & 7, sy = wy & 7;
  if (!(c.row_mask[sy] & (1u << sx))) return;
  // The list also holds sub-cells with the same sx ^ sy, so both coordinates are compared.
  for (ObjRef* r = c.lists[sx ^ sy]; r; r = r->next)
    if (r->sx == sx && r->sy == sy) consider(sys.table[r->slot].obj, g);
}

// Scans the grid under the region's rectangle: whole tiles at level 8 and
// above, the referenced sub-cells (row masks) below.
void scan_region(const Region& g) {
  const int64_t x0 = g.x0 >> 16, y0 = g.y0 >> 16;
  // The far edge is exclusive: a region from 0 to 256 ends at unit 255 and touches tile 0 alone,
  // not tile 1.
  const int64_t x1 = (g.x1 >> 16) - 1, y1 = (g.y1 >> 16) - 1;  // last whole unit
  if (x1 < x0 || y1 < y0) return;
  // From level 8 a facet is at least one tile of 256 units wide, so going through whole lists
  // saves the sub-cell tests.
  if (pass.level >= kTileShift) {
    for (int64_t ty = y0 >> kTileShift; ty <= y1 >> kTileShift; ty++)
      for (int64_t tx = x0 >> kTileShift; tx <= x1 >> kTileShift; tx++) scan_tile(int(tx), int(ty), g);
    return;
  }
  for (int64_t gy = y0 >> OBJ_SUBCELL_SHIFT; gy <= y1 >> OBJ_SUBCELL_SHIFT; gy++)
    for (int64_t gx = x0 >> OBJ_SUBCELL_SHIFT; gx <= x1 >> OBJ_SUBCELL_SHIFT; gx++) scan_subcell(gx, gy, g);
}

bool beyond_cutoff(int x, int y) {
  if (pass.level <= 8) return false;
  // Measured from the point half a cell beyond (x, y) on both axes, in whole units.
  const int64_t dx = x + pass.cell / 2 - pass.eye_x, dy = y + pass.cell / 2 - pass.eye_y;
  return dx * dx + dy * dy > kDrawRadiusSquared;
}

// A skipped facet still gets its entry, recorded as empty; without it NextFacetObjs would answer
// for the wrong facets.
void collect(const Region& g, bool skip) {
  if (!begin_entry()) return;
  if (!skip && sys.rows) scan_region(g);
  end_entry();
}

// Squared distance from the eye, exact in wide arithmetic.
wide eye_distance_squared(const _PelorObj* o) {
  // Differences of raw 32-bit values, squared and summed over three axes, can exceed 64 bits.
  const wide dx = int64_t(o->x.raw()) - pass.eye.x.raw();
  const wide dy = int64_t(o->y.raw()) - pass.eye.y.raw();
  const wide dz = int64_t(o->z.raw()) - pass.eye.z.raw();
  return dx * dx + dy * dy + dz * dz;
}

// What RenderObjList puts back after drawing, together with the sort key.
struct SavedPos {
  _PelorObj* obj;
  Fixpoint x, y;
  int16_t rx, ry;
  wide key;
};

}  // namespace

// ---------------------------------------------------------------- set-up

void InitObjSystem(int w, int h) {
  if (ObjSystemReady()) FreeObjSystem();
  // Positions inside the map are 16.16 world units: at most 127 tiles a side.
  if (w < 1 || h < 1 || w > kMaxMapTiles || h > kMaxMapTiles) {
    DbgError(1, "[InitObjSystem: a map of %d x %d tiles]\n", w, h);
    return;
  }
  sys.rows = static_cast<ObjGridCell**>(MemAllocZeroed(size_t(h) * sizeof(ObjGridCell*)));
  if (!sys.rows) {
    DbgError(1, "InitObjSystem: Could not allocate the hash table!\n");
    return;
  }
  for (int j = 0; j < h; j++) {
    sys.rows[j] = static_cast<ObjGridCell*>(MemAllocZeroed(size_t(w) * sizeof(ObjGridCell)));
    if (!sys.rows[j]) {
      DbgError(1, "InitObjSystem: Could not allocate the hash table!\n");
      return;
    }
  }
  // Set after all rows exist, because ObjSystemReady tests these sizes and CreateObj relies on it.
  sys.w_tiles = w;
  sys.h_tiles = h;
  sys.sub_w = 8 * w;
  sys.sub_h = 8 * h;
  // Raw units: 64 tiles give 64 << 24, which is 16,384 world units.
  sys.W = int64_t(w) << (kTileShift + 16);
  sys.H = int64_t(h) << (kTileShift + 16);
  HheapInit(&sys.obj_heap, sizeof(_PelorObj), kRecordsPerChunk, false);
  // This heap serves both references and location nodes, so its blocks must fit the larger type.
  HheapInit(&sys.ref_heap, std::max(sizeof(ObjRef), sizeof(LocNode)), kNodesPerChunk, false);
  for (Slot& t : sys.table) t = Slot{};
  sys.count = 0;
  sys.next_free = 0;
  sys.origin_x = sys.origin_y = 0;
}

void FreeObjSystem() {
  if (!sys.rows) return;
  int live = 0;
  for (Slot& t : sys.table)
    if (t.obj) {
      // Objects go first, while the grid and heaps that DeleteObj works on still exist.
      DeleteObj(t.obj);
      live++;
    }
  if (live) DbgWarning("FreeObjSystem: deleted %d live objects\n", live);
  if (pass.list) EndObjPass();
  for (int j = 0; j < sys.h_tiles; j++) MemFree(sys.rows[j]);
  MemFree(sys.rows);
  sys.rows = nullptr;
  HheapFreeAll(&sys.obj_heap);
  HheapFreeAll(&sys.ref_heap);
  sys.w_tiles = sys.h_tiles = 0;
  sys.sub_w = sys.sub_h = 0;
  sys.W = sys.H = 0;
  sys.count = 0;
  sys.next_free = 0;
}

bool ObjSystemReady() { return sys.w_tiles != 0 && sys.h_tiles != 0; }

// --------------------------------------------------------------- objects

_PelorObj* CreateObj(const QVec3* pos, const Matrix33* orientation, Fixpoint size, void* user_data,
                     unsigned short flags, PelorObjUpdateFunc update, PelorObjRenderFunc render) {
  if (!ObjSystemReady() || sys.next_free == -1) return nullptr;
  void* mem = HheapAlloc(&sys.obj_heap);
  if (!mem) return nullptr;
  auto* obj = new (mem) _PelorObj{};
  const Fixpoint zero = Fixpoint::from_raw(0);
  // Without a position the object starts at the zero corner of the origin repeat.
  const QVec3 p = pos ? physics_to_land(*pos) : QVec3(zero, zero, zero);
  obj->x = p.x;
  obj->y = p.y;
  obj->z = p.z;
  if (orientation)
    obj->orientation = *orientation;
  else
    obj->orientation = IdentityMatrix33();
  obj->size = metres_to_units(size);
  obj->user_data = user_data;
  obj->flags = flags;
  obj->update = update;
  obj->render = render;
  obj->link = nullptr;
  obj->repeat_x = sys.origin_x;
  obj->repeat_y = sys.origin_y;
  obj->list_index = -1;
  obj->slot = static_cast<uint16_t>(sys.next_free);
  // Entered before the references are made, since make_obj_refs records them in this slot.
  sys.table[obj->slot].obj = obj;
  if (!make_obj_refs(obj)) {
    // Undone without DeleteObj: the caller keeps its data and the count stands.
    sys.table[obj->slot] = Slot{};
    obj->~_PelorObj();
    HheapFree(&sys.obj_heap, obj);
    return nullptr;
  }
  sys.count++;
  // The following slot is tried first; the table is searched from the start only when that one is
  // taken or past the end. On a failed creation this is not reached, so the same slot is offered
  // again.
  int next = obj->slot + 1;
  if (next >= OBJ_TABLE_SLOTS || sys.table[next].obj) {
    next = -1;
    for (int k = 0; k < OBJ_TABLE_SLOTS; k++)
      if (!sys.table[k].obj) {
        next = k;
        break;
      }
  }
  sys.next_free = next;
  return obj;
}

void DeleteObj(_PelorObj* obj) {
  if (!obj || !sys.rows) return;
  // Comes first, because the references are found through the slot record that is cleared below.
  remove_obj_refs(obj);
  // The freed slot is used next, which also ends the full state of -1.
  sys.next_free = obj->slot;
  // With OBJ_OWNS_DATA set, user_data must be a block that MemFree accepts.
  if ((obj->flags & OBJ_OWNS_DATA) && obj->user_data) MemFree(obj->user_data);
  sys.table[obj->slot] = Slot{};
  obj->~_PelorObj();
  HheapFree(&sys.obj_heap, obj);
  sys.count--;
}

int DeleteObjIndex(int index) {
  if (index < 0 || index >= sys.count || !sys.table[index].obj) return -1;
  DeleteObj(sys.table[index].obj);
  return 0;
}

void MoveObj(_PelorObj* obj, const QVec3& pos) {
  // The repeat is left alone, so pos is taken as lying in the repeat the object already has.
  const QVec3 p = physics_to_land(pos);
  obj->x = p.x;
  obj->y = p.y;
  obj->z = p.z;
}

void GetObjPos(const _PelorObj* obj, QVec3& out) {
  // The result is relative to the origin repeat: x = 100 in repeat 1, with origin 0 and a side of
  // 4096 units, is reported from 4196.
  const Fixpoint x = obj->x - repeats(sys.origin_x - obj->repeat_x, sys.W);
  const Fixpoint y = obj->y - repeats(sys.origin_y - obj->repeat_y, sys.H);
  out = land_to_physics(QVec3(x, y, obj->z));
}

QVec3* GetObjOffset(const _PelorObj* from, const _PelorObj* to, QVec3& out) {
  // Repeat difference in metres; the sums in 64 bits, so nothing relies on
  // a wrap to notice the overflow.
  const int64_t dx = int64_t(to->repeat_x - from->repeat_x) * sys.w_tiles * 768;
  // A tile is 256 units of 3 metres, so 768 metres; y runs the opposite way in the two systems,
  // hence the minus.
  const int64_t dy = int64_t(to->repeat_y - from->repeat_y) * sys.h_tiles * -768;
  // On 16 tiles two repeats are 24,576 metres and pass; three are 36,864 and give null, with out
  // left untouched.
  if (std::llabs(dx) >= 32767 || std::llabs(dy) >= 32767) return nullptr;
  const int64_t sx = (int64_t(to->x.raw()) - from->x.raw()) * 3 + dx * 65536;
  const int64_t sy = -(int64_t(to->y.raw()) - from->y.raw()) * 3 + dy * 65536;
  // The cast back and forth changes any sum that does not fit 32 bits.
  if (sx != int64_t(int32_t(sx)) || sy != int64_t(int32_t(sy))) return nullptr;
  out = QVec3(Fixpoint::from_raw(fix(sx)), Fixpoint::from_raw(fix(sy)), units_to_metres(to->z - from->z));
  return &out;
}

// One axis: into 0 .. extent, stepping the repeat once per extent.
static void wrap_axis(Fixpoint& v, int16_t& repeat, Fixpoint extent) {
  const Fixpoint zero = Fixpoint::from_raw(0);
  // Position plus repeat times extent stays the same. With an extent of 4096, -10 in repeat 0
  // becomes 4086 in repeat -1, and 4096 becomes 0 in the next repeat.
  while (v >= extent) {
    v -= extent;
    repeat = static_cast<int16_t>(repeat + 1);
  }
  while (v < zero) {
    v += extent;
    repeat = static_cast<int16_t>(repeat - 1);
  }
}

void WrapObjPos(_PelorObj* obj) {
  if (!ObjSystemReady()) return;
  // The extent fits 32 bits because InitObjSystem limits the side to 127 tiles.
  wrap_axis(obj->x, obj->repeat_x, Fixpoint::from_raw(fix(sys.W)));
  wrap_axis(obj->y, obj->repeat_y, Fixpoint::from_raw(fix(sys.H)));
}

void SetObjOrigin(QVec3& out, const QVec3& offset, const _PelorObj* obj) {
  const QVec3 d = physics_to_land(offset);
  // A temporary object carries the offset point through WrapObjPos, so obj itself is not moved.
  // The repeat the point lands in becomes the origin, and out is the point within that repeat.
  _PelorObj p{};
  p.x = obj->x + d.x;
  p.y = obj->y + d.y;
  p.repeat_x = obj->repeat_x;
  p.repeat_y = obj->repeat_y;
  WrapObjPos(&p);
  sys.origin_x = p.repeat_x;
  sys.origin_y = p.repeat_y;
  out = land_to_physics(QVec3(p.x, p.y, obj->z + d.z));
}

// Objects keep their own repeats, so their positions relative to the origin all shift by whole map
// extents.
void ShiftObjOrigin(int dx, int dy) {
  sys.origin_x = static_cast<int16_t>(sys.origin_x + dx);
  sys.origin_y = static_cast<int16_t>(sys.origin_y + dy);
}

void GetObjOrigin(int& rx, int& ry) {
  rx = sys.origin_x;
  ry = sys.origin_y;
}

void CopyObjTileNoWrap(const _PelorObj* from, _PelorObj* to) {
  to->repeat_x = from->repeat_x;
  to->repeat_y = from->repeat_y;
}

void CopyObjTile(const _PelorObj* from, _PelorObj* to) {
  // The position of to stays, but if it lies outside the map the wrap steps the copied repeat
  // accordingly.
  CopyObjTileNoWrap(from, to);
  WrapObjPos(to);
}

void RefreshObjRefs(_PelorObj* obj) {
  if (!obj || !sys.rows) return;
  // Removal must come first: make_obj_refs overwrites the recorded sub-cells and the flag that
  // removal reads.
  remove_obj_refs(obj);
  if (!make_obj_refs(obj)) DbgError(1, "MakeObjRefs: Could not allocate another location reference!\n");
}

static void update_one(_PelorObj* obj) {
  // The grid is refreshed only when the callback returns non-zero, so a callback that moves its
  // object has to report it.
  if (obj->update && (obj->flags & OBJ_UPDATABLE) && obj->update(obj)) RefreshObjRefs(obj);
}

void UpdateAllObjs(int) {
  _PelorObj* aside = nullptr;
  for (Slot& t : sys.table) {
    _PelorObj* obj = t.obj;
    if (!obj) continue;
    // Deferred objects are pushed on the front of a chain and so run in reverse slot order, after
    // the others. The chain uses link, the same field as the facet chains, so this must not run
    // while those are in use.
    if (obj->flags & OBJ_UPDATE_LAST) {
      obj->link = aside;
      aside = obj;
      continue;
    }
    update_one(obj);
  }
  while (aside) {
    // Read before the callback, which may change the link or delete the object.
    _PelorObj* next = aside->link;
    update_one(aside);
    aside = next;
  }
}

int ObjsAtHeight(Fixpoint height, _PelorObj** out, int max) {
  const Fixpoint h = metres_to_units(height);
  int n = 0;
  for (Slot& t : sys.table) {
    const _PelorObj* o = t.obj;
    // Both ends of the object's height span count as hits; once max entries are stored, further
    // ones are passed over.
    if (o && n < max && o->z - o->size <= h && h <= o->z + o->size) out[n++] = t.obj;
  }
  return n;
}

int ObjCount() { return sys.count; }

_PelorObj* ObjInSlot(int slot) {
  return (slot >= 0 && slot < OBJ_TABLE_SLOTS) ? sys.table[slot].obj : nullptr;
}

// ------------------------------------------------------------ render pass

void SetObjViewer(const QVec3& eye, const Matrix33& orientation) {
  pass.eye = eye;
  pass.orientation = orientation;
  // Half a unit is added before the shift, so 10.5 becomes 11.
  pass.eye_x = (int64_t(eye.x.raw()) + 0x8000) >> 16;
  pass.eye_y = (int64_t(eye.y.raw()) + 0x8000) >> 16;
  for (Slot& t : sys.table) {
    _PelorObj* o = t.obj;
    if (!o) continue;
    o->list_index = -1;
    // Above means that even the lowest point of the object is higher than the eye.
    if (eye.z < o->z - o->size)
      o->flags |= OBJ_ABOVE_EYE;
    else
      o->flags &= static_cast<uint16_t>(~OBJ_ABOVE_EYE);
  }
  // Clears the marks of all windows, so this belongs before the first pass of a frame, not between
  // its passes.
  for (auto& b : pass.bits) std::fill(std::begin(b), std::end(b), 0u);
}

const QVec3& GetObjViewer() { return pass.eye; }

void BeginObjPass(int window, int level) {
  if (window < 0 || window >= OBJ_MAX_WINDOWS) {
    DbgError(1, "[BeginObjPass: window %d of %d]\n", window, OBJ_MAX_WINDOWS);
    return;
  }
  // A pass left open is closed first, which frees its list and ends its 3D frame.
  if (pass.list) EndObjPass();
  g3_start_frame();
  pass.cur_bits = pass.bits[window];
  pass.level = level;
  pass.cell = int64_t(1) << level;
  pass.cap = std::max(kMinFacetEntries, 2 * sys.count);
  pass.list = static_cast<Entry*>(MemAlloc(size_t(pass.cap) * sizeof(Entry)));
  if (!pass.list) DbgError(1, "ProcessObjsInFacet: Can't increment array!\n");
  pass.n = 0;
  pass.cursor = pass.run_used = 0;

  // The side windows look left (0) and back (1); the others ahead.
  g3s_matrix m;
  fix* rows[3] = {&m.m0, &m.m3, &m.m6};
  for (int i = 0; i < 3; i++) {
    // The first two columns are exchanged or negated, which turns the view by exactly a quarter or
    // a half turn without trigonometry.
    const fix a = pass.orientation.m[i][0].raw(), b = pass.orientation.m[i][1].raw();
    const fix c = pass.orientation.m[i][2].raw();
    fix* r = rows[i];
    if (window == 0) {
      r[0] = b, r[1] = fix_sub_wrap(0, a), r[2] = c;
    } else if (window == 1) {
      r[0] = fix_sub_wrap(0, a), r[1] = fix_sub_wrap(0, b), r[2] = c;
    } else {
      r[0] = a, r[1] = b, r[2] = c;
    }
  }
  // The eye is held in land coordinates and converted for the 3D library.
  const QVec3 eye = land_to_physics(pass.eye);
  const g3s_vector pos = {eye.x.raw(), eye.y.raw(), eye.z.raw()};
  g3_set_view_matrix(kObjZoom, &pos, &m);
}

void EndObjPass() {
  // Objects left in unconsumed entries must not point into the next list.
  for (Slot& t : sys.table)
    if (t.obj) t.obj->list_index = -1;
  MemFree(pass.list);
  pass.list = nullptr;
  pass.n = pass.cap = 0;
  pass.cursor = pass.run_used = 0;
  // Without a bit set, mark and unmark do nothing; the window's bits themselves stay for a later
  // pass.
  pass.cur_bits = nullptr;
  g3_end_frame();
}

void CollectFacetObjs(int x, int y, int whole) {
  const int64_t s = pass.cell;
  const bool skip = beyond_cutoff(x, y);
  if (whole) {
    const int64_t px = int64_t(x) << 16, py = int64_t(y) << 16;
    collect(Region{px, py, px + (s << 16), py + (s << 16), -1, px, py, s << 16}, skip);
    return;
  }
  const Region near = piece_region(x, y, 0, s);
  // The square is split along one diagonal, and this triangle grows back from the opposite corner.
  const Region far = piece_region(int(x + s), int(y + s), 1, s);
  const int64_t dx = int64_t(pass.eye.x.raw()) - (int64_t(x) << 16);
  const int64_t dy = int64_t(pass.eye.y.raw()) - (int64_t(y) << 16);
  // The triangle holding the eye is collected last. With s = 256 at (0, 0), an eye at (200, 100)
  // sums to 300 and lies in the far one, so near goes first. The caller must draw the two in this
  // same order.
  if (dx + dy >= (s << 16)) {
    collect(near, skip);
    collect(far, skip);
  } else {
    collect(far, skip);
    collect(near, skip);
  }
}

void CollectFacetObjsRange(int x, int y, int piece) {
  // An invalid piece number is recorded as an empty facet; masking it below just keeps the region
  // well formed.
  const bool skip = pass.level >= 10 || piece < 0 || piece > 7 || beyond_cutoff(x, y);
  collect(piece_region(x, y, piece & 7, pass.cell), skip);
}

void MarkAllObjsListed(int level) {
  // With all bits set, consider turns down each object, so later facets of this window come out
  // empty.
  if (level <= 8 && pass.cur_bits) std::fill(pass.cur_bits, pass.cur_bits + kBitsetWords, ~0u);
}

void RewindFacetObjs() {
  pass.cursor = 0;
  pass.run_used = 0;
}

// Hands the objects touching this square over to a finer level: they leave the list unmarked and
// can be found again. The rest stay and are marked, so that level does not list them twice.
// Objects shown in every repeat always stay.
void CullFacetObjs(int x, int y, int size) {
  const int64_t x0 = int64_t(x) << 16, y0 = int64_t(y) << 16;
  const int64_t x1 = x0 + (int64_t(size) << 16), y1 = y0 + (int64_t(size) << 16);
  for (int e = 0; e < pass.n; e++) {
    _PelorObj** at = &pass.list[e].head;
    while (*at) {
      _PelorObj* o = *at;
      if (!(o->flags & OBJ_EVERY_REPEAT) && !marked(o) &&
          disc_overlaps_rect(abs_x(o), abs_y(o), o->size.raw(), x0, y0, x1, y1)) {
        *at = o->link;  // the finer level draws it
        o->list_index = -1;
        continue;
      }
      mark(o);
      at = &o->link;
    }
  }
}

_PelorObj* NextFacetObjs() {
  if (pass.cursor >= pass.n) return nullptr;
  Entry& e = pass.list[pass.cursor];
  if (e.run > 0) {
    // A run of 3 answers three calls with null before the cursor moves on. Null also means the end
    // of the list, so the caller has to count facets itself.
    if (++pass.run_used >= e.run) {
      pass.cursor++;
      pass.run_used = 0;
    }
    return nullptr;
  }
  pass.cursor++;
  return e.head;
}

void RenderObjList(_PelorObj* chain) {
  SavedPos local[kLocalSortObjects];
  std::vector<SavedPos> heap;
  int n = 0;
  // Counted first, to choose between the stack array and the heap.
  for (_PelorObj* o = chain; o; o = o->link) n++;
  if (n == 0) return;
  SavedPos* v = local;
  if (n > kLocalSortObjects) {
    heap.resize(size_t(n));
    v = heap.data();
  }
  int k = 0;
  for (_PelorObj* o = chain; o; o = o->link, k++) {
    v[k] = SavedPos{o, o->x, o->y, o->repeat_x, o->repeat_y, 0};
    // Relative to the origin repeat while it is drawn.
    o->x = Fixpoint::from_raw(fix(abs_x(o)));
    o->y = Fixpoint::from_raw(fix(abs_y(o)));
    o->repeat_x = sys.origin_x;
    o->repeat_y = sys.origin_y;
    // Taken after the shift to the origin repeat, so that it measures the distance at which the
    // object is actually drawn.
    v[k].key = eye_distance_squared(o);
  }
  if (n > 1)
    std::stable_sort(v, v + n, [](const SavedPos& a, const SavedPos& b) {
      const bool fa = a.obj->flags & OBJ_SORT_FIRST, fb = b.obj->flags & OBJ_SORT_FIRST;
      // Objects flagged to sort first precede all others and keep their chain order, which the
      // stable sort preserves; the rest go from far to near.
      if (fa != fb) return fa;
      if (fa) return false;
      return a.key > b.key;
    });
  for (int i = 0; i < n; i++) {
    _PelorObj* o = v[i].obj;
    if (!o->render || !(o->flags & OBJ_DRAWABLE)) continue;
    const int64_t dx = ((int64_t(o->x.raw()) + 0x8000) >> 16) - pass.eye_x;
    const int64_t dy = ((int64_t(o->y.raw()) + 0x8000) >> 16) - pass.eye_y;
    // The callback must not delete objects of this chain, because the loop below still writes to
    // each of them.
    if (dx * dx + dy * dy < kDrawRadiusSquared) o->render(o, nullptr);
  }
  for (int i = 0; i < n; i++) {
    _PelorObj* o = v[i].obj;
    o->x = v[i].x;
    o->y = v[i].y;
    o->repeat_x = v[i].rx;
    o->repeat_y = v[i].ry;
    // Being in no list again, the object can be collected afresh.
    o->list_index = -1;
    // Lets the object be listed again in this window, at another repeat.
    if (o->flags & OBJ_EVERY_REPEAT) unmark(o);
  }
}

// Joins the chains into one and sorts them together, so distance decides across facets as well.
// The heads are cleared because the objects now hang in the joined chain.
void RenderAllFacetObjs() {
  _PelorObj* all = nullptr;
  _PelorObj** tail = &all;
  for (int e = 0; e < pass.n; e++) {
    if (pass.list[e].run > 0) continue;
    for (_PelorObj* o = pass.list[e].head; o; o = o->link) {
      *tail = o;
      tail = &o->link;
    }
    *tail = nullptr;
    pass.list[e].head = nullptr;
  }
  RenderObjList(all);
}

// ------------------------------------------------------------ inspection

const ObjGridCell* ObjGridCellAt(int column, int row) {
  // Unlike ObjRefsInSubcell this does not wrap: a tile outside the map gives null.
  if (!sys.rows || column < 0 || row < 0 || column >= sys.w_tiles || row >= sys.h_tiles) return nullptr;
  return &sys.rows[row][column];
}

int ObjRefsInSubcell(int gsx, int gsy, int slot) {
  if (!sys.rows) return 0;
  const int wx = wrap_index(gsx, sys.sub_w), wy = wrap_index(gsy, sys.sub_h);
  const ObjGridCell& c = cell_of(wx, wy);
  const int sx = wx & 7, sy = wy & 7;
  int n = 0;
  // A negative slot counts the references of all objects in the sub-cell.
  for (const ObjRef* r = c.lists[sx ^ sy]; r; r = r->next)
    if (r->sx == sx && r->sy == sy && (slot < 0 || r->slot == slot)) n++;
  return n;
}
