// The world objects against the physics terrain query: both read the same
// land point through the loaded world's height query.
#include <gtest/gtest.h>

#include <vector>

#include "3d.h"
#include "frames.h"
#include "matrix33.h"
#include "objhgt.h"
#include "pelorobjs.h"
#include "physworld.h"

namespace {

std::vector<QVec3> asked;
Fixpoint spy_height(const QVec3& p) {
  asked.push_back(p);
  return p.x + p.y * Fixpoint::from_int(1000);
}

Fixpoint F(double v) { return Fixpoint::from_double(v); }

class ObjWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitObjSystem(4, 4);
    world_land_height = spy_height;
    asked.clear();
  }
  void TearDown() override {
    world_land_height = nullptr;
    FreeObjSystem();
  }
};

TEST_F(ObjWorldTest, HeightUnderAnObjectAsksItsWholeUnitLandPoint) {
  struct Case {
    double px, py;  // physics metres
    int lx, ly;     // land point asked
  };
  const Case cases[] = {{301.5, -29.25, 100, 9}, {2.9, -2.9, 0, 0}, {3071.9, -3071.9, 1023, 1023}};
  for (const Case& c : cases) {
    asked.clear();
    const QVec3 p(F(c.px), F(c.py), F(30));
    _PelorObj* o = CreateObj(&p, nullptr, F(3), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TerrainHgtAtObj(o), Fixpoint::from_int(c.lx + 1000 * c.ly));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, Fixpoint::from_int(c.lx));
    EXPECT_EQ(asked[0].y, Fixpoint::from_int(c.ly));
    DeleteObj(o);
  }
  world_land_height = nullptr;
  _PelorObj* o = CreateObj(nullptr, nullptr, F(3), nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(TerrainHgtAtObj(o), F(0));
}

// An object placed at a physics position is collected in the facet over the
// land point that the physics terrain query reads there, at every level
// band, and drawn where the physics put it.
std::vector<QVec3> drawn_at;
int record_draw(_PelorObj* o, _PelorObj*) {
  QVec3 p;
  GetObjPos(o, p);
  drawn_at.push_back(p);
  return 0;
}

TEST_F(ObjWorldTest, ObjectIsCollectedInTheFacetOverTheTerrainQuerysPoint) {
  const QVec3 positions[] = {QVec3(F(301.5), F(-29.25), F(40)), QVec3(F(2000.25), F(-1500.75), F(90)),
                             QVec3(F(3071.9), F(-0.1), F(5)), QVec3(F(1.6), F(-3071.2), F(5))};
  SetObjViewer(QVec3(F(512), F(512), F(2000)), IdentityMatrix33());
  for (const QVec3& p : positions) {
    asked.clear();
    terrain_function_for_physics(p.x, p.y);
    ASSERT_EQ(asked.size(), 1u);
    const int lx = asked[0].x.raw() >> 16, ly = asked[0].y.raw() >> 16;
    _PelorObj* o = CreateObj(&p, nullptr, F(1.5), nullptr, OBJ_DRAWABLE, nullptr, record_draw);
    ASSERT_NE(o, nullptr);
    for (int level : {2, 6, 8}) {
      SCOPED_TRACE(level);
      const int mask = ~((1 << level) - 1);
      drawn_at.clear();
      BeginObjPass(2, level);
      CollectFacetObjs((lx & mask) - (1 << level), ly & mask, 1);  // the facet beside
      CollectFacetObjs(lx & mask, ly & mask, 1);
      RewindFacetObjs();
      EXPECT_EQ(NextFacetObjs(), nullptr);
      _PelorObj* chain = NextFacetObjs();
      EXPECT_EQ(chain, o);
      RenderObjList(chain);
      EndObjPass();
      ASSERT_EQ(drawn_at.size(), 1u);
      EXPECT_LE(std::abs(drawn_at[0].x.raw() - p.x.raw()), 2);
      EXPECT_LE(std::abs(drawn_at[0].y.raw() - p.y.raw()), 2);
    }
    DeleteObj(o);
  }
}

}  // namespace
