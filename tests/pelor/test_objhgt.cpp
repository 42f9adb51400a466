// The terrain height under a world object goes to the installed land query
// at the object's whole-unit land position.
#include <gtest/gtest.h>

#include <vector>

#include "frames.h"
#include "objhgt.h"
#include "pelorobjs.h"

namespace {

std::vector<QVec3> asked;
Fixpoint fake_height(const QVec3& p) {
  asked.push_back(p);
  return p.x + p.y * Fixpoint::from_int(1000);
}

TEST(ObjHeight, AsksTheLandAtTheWholeUnitPosition) {
  InitObjSystem(4, 4);
  SetObjTerrainHeight(fake_height);
  struct Case {
    double px, py;  // physics metres
    int lx, ly;     // land point asked
  };
  const Case cases[] = {{301.5, -29.25, 100, 9}, {2.9, -2.9, 0, 0}, {3071.9, -3071.9, 1023, 1023}};
  for (const Case& c : cases) {
    asked.clear();
    const QVec3 p(Fixpoint::from_double(c.px), Fixpoint::from_double(c.py), Fixpoint::from_int(30));
    _PelorObj* o = CreateObj(&p, nullptr, Fixpoint::from_int(3), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TerrainHgtAtObj(o), Fixpoint::from_int(c.lx + 1000 * c.ly));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, Fixpoint::from_int(c.lx));
    EXPECT_EQ(asked[0].y, Fixpoint::from_int(c.ly));
    // The same land point as the physics terrain query's (x / 3, -y / 3).
    const QVec2 land = physics_to_land(QVec2(p.x, p.y));
    EXPECT_EQ(land.x.raw() >> 16, c.lx);
    EXPECT_EQ(land.y.raw() >> 16, c.ly);
    DeleteObj(o);
  }
  SetObjTerrainHeight(nullptr);
  FreeObjSystem();
}

TEST(ObjHeightDeathTest, WithoutALandIsFatal) {
  InitObjSystem(2, 2);
  const QVec3 p(Fixpoint::from_int(3), Fixpoint::from_int(-3), Fixpoint::from_int(0));
  _PelorObj* o = CreateObj(&p, nullptr, Fixpoint::from_int(3), nullptr, 0, nullptr, nullptr);
  SetObjTerrainHeight(nullptr);
  EXPECT_EXIT(TerrainHgtAtObj(o), ::testing::ExitedWithCode(1), "Queried terrain on NULL world");
  FreeObjSystem();
}

}  // namespace
