// World objects: the table, the grid references, the repeats and origin,
// the update order and the render pass's collection and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d.h"
#include "frames.h"
#include "memall.h"
#include "pelorobjs.h"
#include "vessafix.h"

namespace {

Fixpoint U(double v) { return Fixpoint::from_double(v); }
QVec3 V(double x, double y, double z) { return QVec3(U(x), U(y), U(z)); }

constexpr int kMapTiles = 4;  // 1024 world units a side, 32 sub-cells
constexpr double kW = 1024.0;

// Each test runs on a fresh, empty map of 4 x 4 tiles. A tile is 256 units wide and holds 8 x 8
// sub-cells of 32 units, so sub-cell indices run from 0 to 31 on both axes.
class ObjTest : public ::testing::Test {
 protected:
  void SetUp() override { InitObjSystem(kMapTiles, kMapTiles); }
  void TearDown() override { FreeObjSystem(); }

  // An object at a land position (world units), size in world units.
  static _PelorObj* at(double lx, double ly, double size = 0, unsigned short flags = 0,
                       PelorObjRenderFunc render = nullptr, double lz = 0) {
    // CreateObj takes physics coordinates, in metres with y negated, at three metres to the unit:
    // land (10, 20) becomes (30, -60). The size has to be converted too, or it would be a third of
    // what the test asked for.
    const QVec3 p = land_to_physics(V(lx, ly, lz));
    return CreateObj(&p, nullptr, units_to_metres(U(size)), nullptr, flags, nullptr, render);
  }

  // Visits all 32 x 32 sub-cells instead of the expected ones, so a stray reference elsewhere on
  // the map also shows up in the count.
  static int refs_of(const _PelorObj* o) {
    int n = 0;
    for (int sy = 0; sy < 8 * kMapTiles; sy++)
      for (int sx = 0; sx < 8 * kMapTiles; sx++) n += ObjRefsInSubcell(sx, sy, o->slot);
    return n;
  }

  // Checks all three layers of each tile: the mask of lists in use, the row masks and the list
  // heads. A removal that unlinks a reference but leaves a mask bit set fails here.
  static bool grid_empty() {
    for (int r = 0; r < kMapTiles; r++)
      for (int c = 0; c < kMapTiles; c++) {
        const ObjGridCell* g = ObjGridCellAt(c, r);
        if (g->list_mask) return false;
        for (int k = 0; k < 8; k++)
          if (g->row_mask[k] || g->lists[k]) return false;
      }
    return true;
  }
};

TEST_F(ObjTest, TableHoldsFourHundredAndReusesAFreedSlot) {
  std::vector<_PelorObj*> objs;
  for (int i = 0; i < OBJ_TABLE_SLOTS; i++) {
    // Thirty objects to a row, 32 units apart, give each one a sub-cell of its own. The last, i =
    // 399, lands at (298, 426), well inside the map.
    _PelorObj* o = at(10 + (i % 30) * 32, 10 + (i / 30) * 32);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_EQ(o->slot, i);
    // -1 means the object is on no facet's list; the render tests below rely on the same value.
    EXPECT_EQ(o->list_index, -1);
    objs.push_back(o);
  }
  EXPECT_EQ(ObjCount(), 400);
  EXPECT_EQ(at(5, 5), nullptr);
  EXPECT_EQ(ObjCount(), 400);

  // A slot in the middle is freed, so the next creation has to find the gap. With 137 taken again
  // the table is full, and one more creation returns null.
  DeleteObj(objs[137]);
  _PelorObj* again = at(7, 7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->slot, 137);
  EXPECT_EQ(at(5, 5), nullptr);

  // Deletion by index is refused past the count or on an empty slot.
  EXPECT_EQ(DeleteObjIndex(400), -1);
  EXPECT_EQ(DeleteObjIndex(3), 0);
  EXPECT_EQ(DeleteObjIndex(3), -1);
  EXPECT_EQ(ObjCount(), 399);
}

TEST_F(ObjTest, ReferencesSitInTheCornerSubcells) {
  struct Case {
    const char* what;
    double x, y, size;
    int refs;
    bool multi;
    std::vector<std::pair<int, int>> subcells;
  };
  // The size reaches out to both sides of the position, and the references go to the sub-cells of
  // the four corners, with duplicates merged. For the last case 100 - 48 = 52 is in sub-cell 1 and
  // 100 + 48 = 148 in sub-cell 4. On the map's corner, -4 wraps round to sub-cell 31.
  const Case cases[] = {
      {"on a boundary, size 0", 32, 32, 0, 1, false, {{1, 1}}},
      {"inside one sub-cell", 40, 40, 4, 1, false, {{1, 1}}},
      {"across one boundary", 64, 40, 4, 2, true, {{1, 1}, {2, 1}}},
      {"on a corner", 64, 64, 4, 4, true, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"on the map's corner", 0, 0, 4, 4, true, {{31, 31}, {0, 31}, {0, 0}, {31, 0}}},
      {"wider than a sub-cell", 100, 100, 48, 4, true, {{1, 1}, {4, 1}, {1, 4}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _PelorObj* o = at(c.x, c.y, c.size);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(refs_of(o), c.refs);
    EXPECT_EQ(bool(o->flags & OBJ_MULTI_CELL), c.multi);
    for (auto [sx, sy] : c.subcells) EXPECT_EQ(ObjRefsInSubcell(sx, sy, o->slot), 1) << sx << "," << sy;
    if (c.size == 48) {
      EXPECT_EQ(ObjRefsInSubcell(2, 2, -1), 0);  // only the corners
    }
    // Deleting inside the loop keeps the cases apart, and shows that references which wrapped
    // round the map edge are taken out as well.
    DeleteObj(o);
    EXPECT_TRUE(grid_empty());
  }
}

TEST_F(ObjTest, RemovalKeepsTheMasksOfReferencesThatStay) {
  // (0, 1) and (1, 0) share list 1 of tile (0, 0); two objects share (0, 1).
  _PelorObj* a = at(16, 48);
  _PelorObj* b = at(20, 50);
  _PelorObj* c = at(48, 16);
  // The row mask is indexed by the sub-cell's y within the tile and its bits by x. So a and b at
  // (0, 1) set bit 0 of row 1, and c at (1, 0) sets bit 1 of row 0.
  const ObjGridCell* g = ObjGridCellAt(0, 0);
  EXPECT_EQ(g->list_mask, 1u << 1);
  EXPECT_EQ(g->row_mask[1], 0x01);
  EXPECT_EQ(g->row_mask[0], 0x02);

  DeleteObj(a);
  EXPECT_EQ(g->row_mask[1], 0x01);  // b still there
  // c was the last object in its sub-cell, so its row bit goes. List 1 still holds b's reference,
  // so the list's own bit must stay, or b could no longer be found through the mask.
  DeleteObj(c);
  EXPECT_EQ(g->row_mask[0], 0x00);
  EXPECT_EQ(g->row_mask[1], 0x01);
  EXPECT_EQ(g->list_mask, 1u << 1);
  DeleteObj(b);
  EXPECT_TRUE(grid_empty());
}

TEST_F(ObjTest, CrossingTheMapEdgeKeepsThePositionContinuous) {
  _PelorObj* o = at(kW - 1, 500, 2);
  QVec3 before;
  GetObjPos(o, before);
  // Six metres (two units) east and south across both edges of the map.
  QVec3 p = before;
  p.x += U(6);
  p.y -= U(6);
  // MoveObj stores the position as it comes, without wrapping: x is 1025 here, one unit past the
  // edge. WrapObjPos then turns that into x = 1 in repeat 1, while y = 502 stays within the map.
  MoveObj(o, p);
  EXPECT_EQ(o->x, U(kW + 1));
  WrapObjPos(o);
  EXPECT_EQ(o->x, U(1));
  EXPECT_EQ(o->repeat_x, 1);
  EXPECT_EQ(o->repeat_y, 0);
  // The references are renewed from the wrapped position. With size 2, x covers -1 to 3 and so
  // columns 31 and 0, while y covers 500 to 504, which is all in row 15.
  RefreshObjRefs(o);
  EXPECT_EQ(ObjRefsInSubcell(0, 15, o->slot), 1);
  EXPECT_EQ(ObjRefsInSubcell(31, 15, o->slot), 1);

  QVec3 after;
  GetObjPos(o, after);
  // Position and repeat together give 1 + 1024 = 1025 units, or 3075 m, exactly 6 m on from 3069.
  // Wrapping must not show up as a jump to callers that work in metres.
  EXPECT_EQ(after.x, before.x + U(6));
  EXPECT_EQ(after.y, before.y - U(6));

  // South over the bottom edge.
  _PelorObj* s = at(200, kW - 0.5);
  GetObjPos(s, before);
  p = before;
  p.y -= U(3);
  MoveObj(s, p);
  WrapObjPos(s);
  EXPECT_EQ(s->repeat_y, 1);
  GetObjPos(s, after);
  EXPECT_EQ(after.y, before.y - U(3));
}

TEST_F(ObjTest, OriginFollowsTheAircraftAcrossTheEdge) {
  _PelorObj* plane = at(kW - 1, 300);
  _PelorObj* other = at(500, 300);
  QVec3 other_before;
  GetObjPos(other, other_before);

  QVec3 out;
  // The vector is a displacement in metres from the object's position: 1023 + 2 = 1025 units,
  // which is x = 1 in repeat 1. That repeat becomes the origin, and the result is given relative
  // to it.
  SetObjOrigin(out, V(6, 0, 0), plane);  // two units east: into repeat 1
  int ox, oy;
  GetObjOrigin(ox, oy);
  EXPECT_EQ(ox, 1);
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(out.x, U(3));  // x = 1 in the new origin's repeat
  EXPECT_EQ(out.y, U(-900));

  QVec3 other_after;
  GetObjPos(other, other_after);
  // An object that has not moved reads one map width, 3072 m, further west once the origin is a
  // repeat further east. Positions read before and after a change of origin can't be compared
  // directly.
  EXPECT_EQ(other_after.x, other_before.x - U(3 * kW));
  EXPECT_EQ(other_after.y, other_before.y);

  // The offset between them does not depend on the origin.
  QVec3 off;
  ASSERT_NE(GetObjOffset(plane, other, off), nullptr);
  // 500 - 1023 units: the plane still counts as being at 1023, so SetObjOrigin used the
  // displacement for the origin without moving the object itself.
  EXPECT_EQ(off.x, U(-3 * (kW - 1 - 500)));
}

TEST_F(ObjTest, OffsetAnswersNoneWhenTooFarForMetres) {
  _PelorObj* a = at(0, 0);
  _PelorObj* b = at(0, 0);
  QVec3 out(U(1), U(2), U(3));
  // 3072 m per repeat on this map.
  struct Case {
    int repeats;
    double bx;
    bool fits;
  };
  // The limit is the whole-number range of a 16.16 value. In the fourth case the sum, 33,792 -
  // 3,000 = 30,792 m, would fit, but the repeats on their own already don't, so the answer is
  // still null.
  const Case cases[] = {
      {10, 0, true},     // 30,720 m
      {10, 700, false},  // 30,720 + 2,100 passes 32,767 only in the sum
      {10, -700, true},
      {11, -1000, false},  // 33,792 m of repeats, refused before the sum
      {-10, 0, true},
      {-10, -700, false},
  };
  for (const Case& c : cases) {
    // The fields are set directly and left unwrapped, so that repeat and position can be varied
    // separately; x = -700 would not survive WrapObjPos.
    b->repeat_x = static_cast<int16_t>(c.repeats);
    b->x = U(c.bx);
    QVec3* r = GetObjOffset(a, b, out);
    EXPECT_EQ(r != nullptr, c.fits) << c.repeats << " " << c.bx;
    if (r) {
      EXPECT_EQ(r, &out);
      EXPECT_EQ(out.x, U(c.repeats * 3072.0 + 3 * c.bx));
    }
  }
  // Vertical: y is negated, and the repeats count down in metres.
  b->repeat_x = 0;
  b->x = U(0);
  b->repeat_y = 1;
  b->y = U(10);
  ASSERT_NE(GetObjOffset(a, b, out), nullptr);
  EXPECT_EQ(out.y, U(-3072 - 30));
}

std::vector<int> update_log;
// The return value tells UpdateAllObjs whether the object moved. False leaves its grid references
// as they are.
bool log_update(_PelorObj* o) {
  update_log.push_back(o->slot);
  return false;
}
// Changes x directly and returns true, which leaves it to UpdateAllObjs to bring the references up
// to date.
bool move_east(_PelorObj* o) {
  update_log.push_back(o->slot);
  o->x += U(32);
  return true;
}

TEST_F(ObjTest, UpdatedLastObjectsComeAfterAllOthersLastMetFirst) {
  update_log.clear();
  // Bit 0x4000 makes an object updatable and 0x200 puts it off to the end. Slots 1, 3 and 5 run at
  // once in slot order; 0 and 2 are put off and then run in reverse, 2 before 0.
  const unsigned short flags[] = {0x4200, 0x4000, 0xd200, 0x4000, 0x8000, 0x4000};
  for (unsigned short f : flags) {
    const QVec3 p = V(30, -30, 0);
    CreateObj(&p, nullptr, U(0), nullptr, f, log_update, nullptr);
  }
  UpdateAllObjs(0);
  EXPECT_EQ(update_log, (std::vector<int>{1, 3, 5, 2, 0}));  // 4 is not updatable
}

TEST_F(ObjTest, AnUpdateThatMovesRenewsTheReferences) {
  update_log.clear();
  const QVec3 p = land_to_physics(V(40, 40, 0));
  _PelorObj* moving = CreateObj(&p, nullptr, U(0), nullptr, OBJ_UPDATABLE, move_east, nullptr);
  _PelorObj* still = CreateObj(&p, nullptr, U(0), nullptr, OBJ_UPDATABLE, log_update, nullptr);
  // 40 + 32 = 72 belongs to sub-cell 2, but this object's callback returns false, so its reference
  // stays in sub-cell 1. An update that moves its object and reports false leaves the grid out of
  // date.
  still->x += U(32);  // moved without telling the grid
  UpdateAllObjs(0);
  EXPECT_EQ(ObjRefsInSubcell(2, 1, moving->slot), 1);
  EXPECT_EQ(ObjRefsInSubcell(1, 1, moving->slot), 0);
  EXPECT_EQ(ObjRefsInSubcell(1, 1, still->slot), 1);
}

// --------------------------------------------------------- render pass

std::vector<const _PelorObj*> drawn;
std::vector<QVec3> drawn_at;
// Reads the position during the draw call, because RenderObjList changes the object's repeat for
// the call and restores it afterwards.
int record_draw(_PelorObj* o, _PelorObj* other) {
  EXPECT_EQ(other, nullptr);
  drawn.push_back(o);
  QVec3 p;
  GetObjPos(o, p);
  drawn_at.push_back(p);
  return 0;
}

class PassTest : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    drawn.clear();
    drawn_at.clear();
  }
  void TearDown() override {
    // Several tests finish with a pass still open, so it is closed before the object table goes.
    // Others have already closed theirs, so EndObjPass has to put up with a second call.
    EndObjPass();
    ObjTest::TearDown();
  }
  // Eye over the land point (ex, ey) at height ez, looking ahead.
  static void viewer(double ex, double ey, double ez = 500) { SetObjViewer(V(ex, ey, ez), IdentityMatrix33()); }
  // The chain of one whole facet at level `level`.
  static std::vector<_PelorObj*> facet(int level, int x, int y, int window = 2) {
    // The order matters: begin, collect, rewind, then read. The chain is copied out before
    // EndObjPass, which takes the objects off their lists. The final argument 1 of
    // CollectFacetObjs asks for the facet in one piece, giving one entry.
    BeginObjPass(window, level);
    CollectFacetObjs(x, y, 1);
    RewindFacetObjs();
    std::vector<_PelorObj*> found;
    for (_PelorObj* o = NextFacetObjs(); o; o = o->link) found.push_back(o);
    EndObjPass();
    return found;
  }
};

TEST_F(PassTest, CollectionAtEachLevelBand) {
  struct Case {
    const char* what;
    int level, x, y;
    bool found;
  };
  _PelorObj* o = at(70.5, 10.5, 0.25);
  // A facet at level n is 2^n units wide. At level 2, x = 70.5 lies in 68 to 72 but not in 72 to
  // 76. The facet at (80, 0) shares sub-cell 2 with the object, so a reference in the sub-cell is
  // not enough and the object's own extent has to be tested.
  const Case cases[] = {
      {"single sub-cell, the object's facet", 2, 68, 8, true},
      {"single sub-cell, the next facet", 2, 72, 8, false},
      {"single sub-cell, same sub-cell other facet", 4, 80, 0, false},
      {"masks, the object's cell", 6, 64, 0, true},
      {"masks, the cell beside in the same tile", 6, 0, 0, false},
      {"masks, level 7", 7, 0, 0, true},
      {"masks, level 7 below", 7, 0, 128, false},
      {"whole tile", 8, 0, 0, true},
      {"whole tile, the next tile", 8, 256, 0, false},
      {"level 9 near the eye", 9, 0, 0, true},
      {"level 10 near the eye", 10, 0, 0, true},
      {"in the next repeat: another instance", 8, 1024, 0, false},
  };
  viewer(100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = facet(c.level, c.x, c.y);
    EXPECT_EQ(found.size(), c.found ? 1u : 0u);
    if (c.found && !found.empty()) {
      EXPECT_EQ(found[0], o);
    }
  }
}

TEST_F(PassTest, EveryRepeatObjectsMeetTheDistanceCutOff) {
  _PelorObj* o = at(300, 20, 1, OBJ_EVERY_REPEAT | OBJ_DRAWABLE);
  viewer(100, 100);
  // Level 10 cells one and two repeats east: centres at 1436 and 2460
  // units from the eye, so 2.2 and 6.2 million squared.
  auto near = facet(10, 1024, 0);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0], o);
  // Collecting an every-repeat object writes the facet's repeat into the object itself, so the one
  // object stands for whichever instance was listed last.
  EXPECT_EQ(o->repeat_x, 1);
  EXPECT_TRUE(facet(10, 2048, 0).empty());
  // An ordinary object stays in its own repeat.
  o->flags = OBJ_DRAWABLE;
  // Still 1 from the collection above; without the reset the ordinary object would belong to the
  // next repeat and the two checks below would come out the other way round.
  o->repeat_x = 0;
  EXPECT_TRUE(facet(10, 1024, 0).empty());
  EXPECT_EQ(facet(10, 0, 0).size(), 1u);
}

TEST_F(PassTest, EntriesStayInStepWithTheFacets) {
  _PelorObj* a = at(10, 10, 1);
  _PelorObj* b = at(50, 10, 1);
  viewer(0, 0);
  // NextFacetObjs has to be called once for every facet collected, in the same order, empty ones
  // included. A run of empty facets takes a single entry that still answers once for each of them.
  BeginObjPass(2, 5);
  CollectFacetObjs(64, 64, 1);  // empty
  CollectFacetObjs(96, 64, 1);  // empty
  CollectFacetObjs(0, 0, 1);    // a
  CollectFacetObjs(128, 0, 1);  // empty
  CollectFacetObjs(32, 0, 1);   // b
  RewindFacetObjs();
  EXPECT_EQ(NextFacetObjs(), nullptr);
  EXPECT_EQ(NextFacetObjs(), nullptr);
  _PelorObj* ca = NextFacetObjs();
  EXPECT_EQ(NextFacetObjs(), nullptr);
  _PelorObj* cb = NextFacetObjs();
  EXPECT_EQ(ca, a);
  EXPECT_EQ(cb, b);
  EXPECT_EQ(a->list_index, 1);  // the two empty facets share one entry
  // Entry 0 is the run of two empty facets, 1 is a, 2 the single empty facet and 3 is b. Reading
  // past the last entry gives null.
  EXPECT_EQ(b->list_index, 3);
  EXPECT_EQ(NextFacetObjs(), nullptr);
  EndObjPass();
  EXPECT_EQ(a->list_index, -1);
}

TEST_F(PassTest, AnObjectMetAgainMovesToTheLaterFacetAndTheListGrows) {
  _PelorObj* o = at(40, 40, 20);  // spans the four level-5 cells around (32, 32)
  viewer(0, 0);
  BeginObjPass(2, 5);
  // 300 facets meeting it, past the list's first 200 entries: each one takes
  // it from the one before, which stays as an empty facet.
  for (int i = 0; i < 300; i++) CollectFacetObjs(i % 2 ? 32 : 0, 32, 1);
  RewindFacetObjs();
  for (int i = 0; i < 299; i++) ASSERT_EQ(NextFacetObjs(), nullptr) << i;
  EXPECT_EQ(NextFacetObjs(), o);
  EXPECT_EQ(o->link, nullptr);
  // Each facet held the object when it was collected, so each took an entry of its own, 0 to 299.
  // Entries emptied later are not merged into a run.
  EXPECT_EQ(o->list_index, 299);
}

TEST_F(PassTest, AnObjectAboveTheEyeIsListedOnce) {
  _PelorObj* high = at(40, 40, 20, 0, nullptr, 800);
  _PelorObj* low = at(40, 40, 20, 0, nullptr, 100);
  // The flag is worked out when the viewer is set, so both objects must exist by then: 800 is
  // above the eye at 500, 100 is below it.
  viewer(0, 0, 500);
  EXPECT_TRUE(high->flags & OBJ_ABOVE_EYE);
  EXPECT_FALSE(low->flags & OBJ_ABOVE_EYE);
  BeginObjPass(2, 5);
  CollectFacetObjs(0, 32, 1);
  CollectFacetObjs(32, 32, 1);
  RewindFacetObjs();
  _PelorObj* first = NextFacetObjs();
  _PelorObj* second = NextFacetObjs();
  ASSERT_NE(first, nullptr);
  // The object above the eye stays with the first facet that met it, while the low one moves on to
  // the later facet. Both facets meet both objects.
  EXPECT_EQ(first, high);
  EXPECT_EQ(first->link, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, low);
  EXPECT_EQ(second->link, nullptr);
}

TEST_F(PassTest, HalvesComeInTheTrianglesOrder) {
  // Level 4 facet at (64, 64): piece 0 holds (66, 66), piece 1 (78, 78).
  _PelorObj* near0 = at(66, 66, 0.25);
  _PelorObj* far1 = at(78, 78, 0.25);
  struct Case {
    double ex, ey;
    bool piece0_first;
  };
  // The eyes' x + y are 400, 144, 143.5 and 0, against 144 along the diagonal from (80, 64) to
  // (64, 80). From 144 up, piece 0 is the farther half and comes first; below that piece 1 does.
  const Case cases[] = {{200, 200, true}, {80, 64, true}, {79.5, 64, false}, {0, 0, false}};
  for (const Case& c : cases) {
    viewer(c.ex, c.ey);
    BeginObjPass(2, 4);
    // With 0 as the last argument the facet is split into its two triangles, and each takes an
    // entry of its own.
    CollectFacetObjs(64, 64, 0);
    RewindFacetObjs();
    _PelorObj* e0 = NextFacetObjs();
    _PelorObj* e1 = NextFacetObjs();
    EXPECT_EQ(e0, c.piece0_first ? near0 : far1) << c.ex;
    EXPECT_EQ(e1, c.piece0_first ? far1 : near0) << c.ex;
    EndObjPass();
  }
}

TEST_F(PassTest, RangePiecesTakeOnlyTheirTriangle) {
  // Level 4 (s = 16) at vertex (128, 128): a point inside each triangle and
  // one in its bounding box across a slanted edge.
  struct Case {
    int piece;
    double ix, iy, ox, oy;
  };
  // Pieces 0 to 3 have their right angle at the vertex: offsets of 4 + 4 lie within 16, 12 + 12 do
  // not. Pieces 4 to 7 open out from the vertex along an axis: 10 along and 0 across is inside, 2
  // along and 10 across is not.
  const Case cases[] = {
      {0, 132, 132, 140, 140}, {1, 124, 124, 116, 116}, {2, 132, 124, 140, 116}, {3, 124, 132, 116, 140},
      {4, 128, 118, 118, 126}, {5, 128, 138, 138, 130}, {6, 118, 128, 126, 138}, {7, 138, 128, 130, 118},
  };
  viewer(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    _PelorObj* in = at(c.ix, c.iy, 0.25);
    _PelorObj* out = at(c.ox, c.oy, 0.25);
    BeginObjPass(2, 4);
    CollectFacetObjsRange(128, 128, c.piece);
    RewindFacetObjs();
    _PelorObj* found = NextFacetObjs();
    EXPECT_EQ(found, in);
    if (found) {
      EXPECT_EQ(found->link, nullptr);
    }
    EndObjPass();
    DeleteObj(in);
    DeleteObj(out);
  }
  // Nothing is found at level 10 and above.
  at(900, 900, 1);
  BeginObjPass(2, 10);
  // By its position the object would be in this triangle, 124 units from the vertex on both axes,
  // so it is the level alone that leaves it out.
  CollectFacetObjsRange(1024, 1024, 1);
  RewindFacetObjs();
  EXPECT_EQ(NextFacetObjs(), nullptr);
}

TEST_F(PassTest, CullLeavesTheHoleToTheFinerLevelAndMarksTheRest) {
  _PelorObj* in_hole = at(20, 20, 1);
  _PelorObj* outside = at(200, 200, 1);
  viewer(0, 0);
  BeginObjPass(2, 8);
  CollectFacetObjs(0, 0, 1);
  RewindFacetObjs();
  // The hole is the square from (0, 0) to (64, 64). Objects in it are unlinked and left unmarked;
  // the others are marked for this window, which keeps later, finer passes from listing them
  // again. It has to run before the entries are read.
  CullFacetObjs(0, 0, 64);
  std::vector<_PelorObj*> left;
  for (_PelorObj* o = NextFacetObjs(); o; o = o->link) left.push_back(o);
  EXPECT_EQ(left, std::vector<_PelorObj*>{outside});
  EXPECT_EQ(in_hole->list_index, -1);
  EndObjPass();
  // The same window's finer level finds the one in the hole only.
  EXPECT_EQ(facet(5, 0, 0), std::vector<_PelorObj*>{in_hole});
  EXPECT_TRUE(facet(5, 192, 192).empty());
  // Another window has a bitset of its own (all four of them).
  EXPECT_EQ(facet(5, 192, 192, 3), std::vector<_PelorObj*>{outside});
}

TEST_F(PassTest, MarkAllObjsListedStopsFurtherListingUpToLevel8) {
  at(20, 20, 1);
  viewer(0, 0);
  BeginObjPass(1, 9);
  // Level 9 marks nothing, so the finer pass still finds the object. At level 8 the same call
  // hides it from window 1, while window 0 is unaffected.
  MarkAllObjsListed(9);
  EndObjPass();
  EXPECT_EQ(facet(5, 0, 0, 1).size(), 1u);
  BeginObjPass(1, 8);
  MarkAllObjsListed(8);
  EndObjPass();
  EXPECT_TRUE(facet(5, 0, 0, 1).empty());
  EXPECT_EQ(facet(5, 0, 0, 0).size(), 1u);
}

TEST_F(PassTest, RenderDrawsFarToNearWithSortFirstAhead) {
  viewer(0, 0, 0);
  // Distances 50, 150 (one difference past 100 units), 5, 2000 and one
  // beyond the drawing radius; the 0x100 ones ahead in their order.
  _PelorObj* d50 = at(50, 0, 1, OBJ_DRAWABLE, record_draw);
  _PelorObj* d150 = at(150, 0, 1, OBJ_DRAWABLE, record_draw);
  _PelorObj* first_a = at(5, 0, 1, OBJ_DRAWABLE | OBJ_SORT_FIRST, record_draw);
  _PelorObj* d2000 = at(0, 900, 1, OBJ_DRAWABLE, record_draw);
  d2000->repeat_y = 1;  // 1924 units south
  _PelorObj* first_b = at(700, 0, 1, OBJ_DRAWABLE | OBJ_SORT_FIRST, record_draw);
  _PelorObj* hidden = at(60, 0, 1, 0, record_draw);
  _PelorObj* far_away = at(0, 0, 1, OBJ_DRAWABLE, record_draw);
  far_away->repeat_x = 3;  // 3072 units: past the drawing radius
  _PelorObj* chain[] = {d50, hidden, first_a, d150, far_away, d2000, first_b};
  // The chain is linked by hand, out of order, so RenderObjList can be tested without a collection
  // pass.
  for (size_t i = 0; i + 1 < std::size(chain); i++) chain[i]->link = chain[i + 1];
  chain[std::size(chain) - 1]->link = nullptr;

  RenderObjList(chain[0]);
  // The sort-first objects keep their chain order even though first_b is much farther away than
  // first_a. The hidden object lacks the drawable flag, and far_away is dropped for its distance.
  EXPECT_EQ(drawn, (std::vector<const _PelorObj*>{first_a, first_b, d2000, d150, d50}));
  // Drawn relative to the origin repeat; put back afterwards.
  ASSERT_EQ(drawn_at.size(), 5u);
  EXPECT_EQ(drawn_at[2].y, U(-3 * 1924.0));
  EXPECT_EQ(d2000->repeat_y, 1);
  EXPECT_EQ(d2000->y, U(900));
  for (_PelorObj* o : chain) EXPECT_EQ(o->list_index, -1);
}

TEST_F(PassTest, LongChainsSortTheSameWay) {
  viewer(0, 0, 0);
  for (int n : {10, 11, 30}) {
    SCOPED_TRACE(n);
    drawn.clear();
    std::vector<_PelorObj*> objs;
    // 7 has no common factor with 10, 11 or 30, so (i * 7) % n takes every value once: for n = 10
    // it runs 0, 7, 4, 1 and so on. The distances are shuffled but distinct, and since y is the
    // same throughout, falling x means far to near.
    for (int i = 0; i < n; i++) objs.push_back(at(10 + 13 * ((i * 7) % n), 30, 1, OBJ_DRAWABLE, record_draw));
    for (int i = 0; i < n; i++) objs[i]->link = i + 1 < n ? objs[i + 1] : nullptr;
    RenderObjList(objs[0]);
    ASSERT_EQ(drawn.size(), size_t(n));
    for (int i = 1; i < n; i++) EXPECT_GT(drawn[i - 1]->x, drawn[i]->x);
    for (_PelorObj* o : objs) DeleteObj(o);
  }
}

TEST_F(PassTest, RenderAllDrawsEveryEntryAndRepeatObjectsDrawAgain) {
  _PelorObj* every = at(20, 20, 1, OBJ_DRAWABLE | OBJ_EVERY_REPEAT, record_draw);
  _PelorObj* plain = at(300, 20, 1, OBJ_DRAWABLE, record_draw);
  viewer(0, 0, 0);
  BeginObjPass(2, 8);
  CollectFacetObjs(0, 0, 1);
  CollectFacetObjs(512, 512, 1);
  CollectFacetObjs(256, 0, 1);
  RewindFacetObjs();
  // The hole is far from both objects, so nothing is removed and the call serves just to mark
  // them. Drawing then clears the mark of the every-repeat object, which may be wanted again in
  // another repeat.
  CullFacetObjs(2048, 2048, 16);  // marks both
  RenderAllFacetObjs();
  EXPECT_EQ(drawn.size(), 2u);
  EndObjPass();
  // The every-repeat object is free to be listed again; the other is not.
  EXPECT_EQ(facet(8, 0, 0), std::vector<_PelorObj*>{every});
  EXPECT_TRUE(facet(8, 256, 0).empty());
  (void)plain;
}

TEST_F(PassTest, PassViewIsTheEyeInMetres) {
  viewer(100, 40, 20);
  BeginObjPass(0, 4);
  EXPECT_EQ(g3d_view_state.view_position.x, U(300).raw());
  EXPECT_EQ(g3d_view_state.view_position.y, U(-120).raw());
  EXPECT_EQ(g3d_view_state.view_position.z, U(60).raw());
  EXPECT_EQ(g3d_view_state.zoom, 43690);
}

// ------------------------------------------------------------ life cycle

int frees_of_data = 0;
void* data_block = nullptr;
void* sys_alloc(size_t n) { return malloc(n); }
void* sys_realloc(void* p, size_t n) { return realloc(p, n); }
// Compares the address before freeing, so that the system's other blocks passing through here are
// not counted.
void count_free(void* p) {
  if (p == data_block) frees_of_data++;
  free(p);
}

TEST(ObjLife, FreeingTheSystemDeletesLiveObjectsAndTheirOwnedData) {
  // Installed before the system is set up and removed after it is freed, so that blocks go back
  // through the same allocator they came from.
  MemPushAllocator(sys_alloc, sys_realloc, count_free);
  InitObjSystem(2, 2);
  EXPECT_TRUE(ObjSystemReady());
  data_block = MemAlloc(64);
  frees_of_data = 0;
  const QVec3 p = V(30, -30, 0);
  ASSERT_NE(CreateObj(&p, nullptr, U(3), data_block, OBJ_OWNS_DATA | OBJ_UPDATABLE, nullptr, nullptr), nullptr);
  ASSERT_NE(CreateObj(&p, nullptr, U(3), nullptr, OBJ_DRAWABLE, nullptr, nullptr), nullptr);
  // Two objects are still alive. Deleting them frees the data block once, for the object that owns
  // it; afterwards creation returns null and an update finds nothing to do.
  FreeObjSystem();
  EXPECT_FALSE(ObjSystemReady());
  EXPECT_EQ(frees_of_data, 1);
  EXPECT_EQ(ObjCount(), 0);
  EXPECT_EQ(ObjInSlot(0), nullptr);
  EXPECT_EQ(CreateObj(&p, nullptr, U(3), nullptr, 0, nullptr, nullptr), nullptr);
  UpdateAllObjs(0);  // nothing left to visit

  // A new land starts empty at slot 0.
  InitObjSystem(4, 2);
  _PelorObj* o = CreateObj(&p, nullptr, U(3), nullptr, 0, nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->slot, 0);
  FreeObjSystem();
  MemPopAllocator();
}

TEST(ObjLife, InitTwiceRebuildsForTheNewMap) {
  InitObjSystem(2, 2);
  const QVec3 p = V(30, -30, 0);
  CreateObj(&p, nullptr, U(3), nullptr, 0, nullptr, nullptr);
  // Called without FreeObjSystem in between: the old object is gone, and tile (5, 5), outside the
  // first map, now exists. Column 6 is one past the end and gives null.
  InitObjSystem(6, 6);
  EXPECT_EQ(ObjCount(), 0);
  EXPECT_NE(ObjGridCellAt(5, 5), nullptr);
  EXPECT_EQ(ObjGridCellAt(6, 5), nullptr);
  FreeObjSystem();
}

TEST(ObjLife, AMapTooWideForItsPositionsIsFatal) {
  // 128 tiles of 256 units make 32,768, one more than the largest whole number a 16.16 position
  // holds. 127 tiles make 32,512 and fit. After the refusal the system is not ready.
  EXPECT_EQ(fatal_message([] { InitObjSystem(128, 2); }), "ERROR: [InitObjSystem: a map of 128 x 2 tiles]\n");
  EXPECT_FALSE(ObjSystemReady());
  InitObjSystem(127, 127);
  EXPECT_TRUE(ObjSystemReady());
  FreeObjSystem();
}

TEST(ObjLife, BadWindowIsFatal) {
  InitObjSystem(2, 2);
  EXPECT_EQ(fatal_message([] { BeginObjPass(4, 2); }), "ERROR: [BeginObjPass: window 4 of 4]\n");
  FreeObjSystem();
}

}  // namespace
