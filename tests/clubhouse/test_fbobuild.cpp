// The building reader on fixture buildings made in code.
#include <gtest/gtest.h>

#include <cmath>

#include "clubfix.h"
#include "fbobuild.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "modelbuild.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"

namespace {

using Club = ClubTest;

// n cubes in distinct cells of the grid, each with the given faces.
std::vector<CubeSpec> cubes(int n, const std::vector<uint16_t>& faces) {
  std::vector<CubeSpec> c;
  // Fills the grid five to a row: cube 7 goes to (2, 1). Up to 25 cubes stay on the 5 x 5 grid.
  for (int i = 0; i < n; i++) c.push_back(cube_at(i % 5, i / 5, faces));
  return c;
}

ObjectSpec model_object(int id, double x, double y) { return ObjectSpec{FBO_MODEL, id, x, y, 0}; }

ResPile with_walls() {
  ResPile p;
  // 5049 is 5000, the texture cube_at() gives by default, plus 49: the id the reader takes while
  // no_256 is 1, as SetUp() leaves it.
  p.plain(5049, flat_bitmap(6, 7));
  return p;
}

// Pairs limits with values just past them, keeping the other counts within their own limits so
// that the expected message is the one met. 15 cubes of two walls make 30 walls, under the 40
// allowed, and 16 cubes of one wall make only 16.
TEST_F(Club, CountsAtTheirLimitsLoadAndOneMoreIsRefused) {
  struct Case {
    const char* what;
    BuildingSpec building;
    const char* fatal;  // "" loads
  };
  auto with = [](std::vector<CubeSpec> c, int count = -1000) {
    BuildingSpec b;
    b.cubes = std::move(c);
    b.cube_count = count;
    return b;
  };
  CubeSpec five = cube_at(1, 1, {0, 1, 2, 3, 4}), six = cube_at(1, 1, {0, 1, 2, 3, 4, 5});
  CubeSpec negative = cube_at(1, 1, {0});
  negative.wall_count = -1;
  CubeSpec face6 = cube_at(1, 1, {0, 6});
  // 8 cubes of 5 walls make exactly 40. They fill (0, 0) to (4, 0) and (0, 1) to (2, 1), so the
  // 41st wall goes into the free cell (3, 1) and fails for the count of walls, not for its place.
  std::vector<CubeSpec> forty = cubes(8, {0, 1, 2, 3, 4}), forty_one = forty;
  forty_one.push_back(cube_at(3, 1, {5}));
  CubeSpec twenty = cube_at(1, 1, {5}), twenty_one, below;
  for (int i = 0; i < 20; i++) twenty.objects.push_back({6830, 1.5, 1.5, 0, 0});
  twenty_one = twenty;
  twenty_one.objects.push_back({6830, 1.5, 1.5, 0, 0});
  below = cube_at(1, 1, {5});
  below.object_count = -1;
  const Case cases[] = {
      {"15 cubes", with(cubes(15, {5, 4})), ""},
      {"16 cubes", with(cubes(16, {5})), "Too many cubes in read_bsp_building(): 16"},
      {"a cube count of -1", with({}, -1), "Too many cubes in read_bsp_building(): -1"},
      {"5 walls", with({five}), ""},
      {"6 walls", with({six}), "Cube can't have 6 walls.\n"},
      {"a wall count of -1", with({negative}), "Cube can't have -1 walls.\n"},
      {"a face of 6", with({face6}), "Cube wall can't have face 6.\n"},
      {"a cube at (5, 0)", with({cube_at(5, 0, {5})}), "fbopipe:map(): bad xy 5 0\n"},
      {"a cube at (0, -1)", with({cube_at(0, -1, {5})}), "fbopipe:map(): bad xy 0 -1\n"},
      {"a cube at (4, 4)", with({cube_at(4, 4, {5})}), ""},
      {"40 walls", with(forty), ""},
      {"41 walls", with(forty_one), "Out of walls in pipe_new_wall()\n"},
      {"20 cube objects", with({twenty}), ""},
      {"21 cube objects", with({twenty_one}), "Trying to allocate too many fbo objects -- 20\n"},
      {"a cube-object count of -1", with({below}), "Trying to allocate too many fbo objects -- -1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_location(c.building, with_walls());
    const std::string fatal = read_fatal();
    // The message is searched, not compared whole, as more text may stand around it. An empty
    // expectation requires that there be no message at all.
    if (*c.fatal)
      EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
    else
      EXPECT_EQ(fatal, "");
    close_location();
  }
}

TEST_F(Club, ALoadedBuildingHasItsCubesWallsAndViewer) {
  BuildingSpec b;
  b.x = 2.25;
  b.y = 1.5;
  b.z = 0.55;
  b.pitch = 0x0100;
  b.bank = 0x0200;
  b.heading = 0xC000;
  CubeSpec c = cube_at(2, 3, {4, 0});
  c.z = 1;
  c.walls[1].transparent = 1;
  b.cubes = {c};
  b.paper_w = 0.75;
  b.paper_h = 0.5;
  open_location(b, with_walls());
  ASSERT_EQ(read_bsp_building(FBO_BUILDING_RES), &fbo_building);
  EXPECT_EQ(viewer_position.x, fx(2.25));
  EXPECT_EQ(viewer_position.z, fx(0.55));
  EXPECT_EQ(viewer_orientation.rot_x, 0x0100);
  EXPECT_EQ(viewer_orientation.rot_y, 0x0200);
  EXPECT_EQ(viewer_orientation.rot_z, 0xC000);
  EXPECT_EQ(paper_wid, fx(0.75));
  EXPECT_EQ(paper_ht, fx(0.5));
  ASSERT_EQ(fbo_building.cube_count, 1);
  const FboCube& cube = fbo_building.cubes[0];
  // Each face present sets the bit of its number: face 4 gives 16 and face 0 gives 1, 17 in all.
  EXPECT_EQ(cube.wall_flags, 16 | 1);
  // The ceiling's corners 5, 4, 7, 6 of the unit cube, moved to (2, 3, 1).
  const FboWall& ceiling = cube.walls[0];
  const double want[4][3] = {{3, 4, 2}, {2, 4, 2}, {2, 3, 2}, {3, 3, 2}};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(ceiling.corners[k].x, fx(want[k][0])) << k;
    EXPECT_EQ(ceiling.corners[k].y, fx(want[k][1])) << k;
    EXPECT_EQ(ceiling.corners[k].z, fx(want[k][2])) << k;
  }
  // Wall textures are taken at id + 49 (no_256), with the wall's own
  // transparency.
  EXPECT_EQ(ceiling.asked, 5000);
  EXPECT_EQ(ceiling.locked, 5049);
  ASSERT_NE(ceiling.bitmap.bits, nullptr);
  EXPECT_EQ(ceiling.bitmap.bits[0], 7);
  EXPECT_EQ(ceiling.bitmap.flags, 0);
  EXPECT_EQ(cube.walls[1].bitmap.flags, BMF_TRANS);
  EXPECT_EQ(fbopipe::n_walls, 2);
  EXPECT_EQ(fbopipe::_map[2][3].count, 2);
  // The building's bytes are dropped; the textures stay locked until the
  // building goes.
  EXPECT_EQ(ResPtr(FBO_BUILDING_RES), nullptr);
  // Both walls use texture 5049 and each holds a lock of its own, so destroying the building has
  // to release it twice.
  EXPECT_EQ(gResDesc[5049].lock, 2);
  destroy_bsp_building(&fbo_building);
  EXPECT_EQ(gResDesc[5049].lock, 0);
}

TEST_F(Club, TwentyObjectsNeedNoMarkerAndWhatFollowsIsNotRead) {
  BuildingSpec b;
  for (int i = 0; i < 20; i++) b.objects.push_back(ObjectSpec{7, 1000 + i, 1.0 + i / 10.0, 2, 0.5});
  b.marker = false;
  b.after = Bytes(64, 0x5A);
  open_location(b);
  ASSERT_EQ(read_fatal(), "");
  ASSERT_EQ(num_fbo_objects, 20);
  EXPECT_EQ(objects[19].id, 1019);
  EXPECT_EQ(objects[19].kind, 7);  // kept, never loaded nor drawn
  EXPECT_EQ(objects[19].position.x, fx(2.9));

  // Fewer than 20 must end with the marker.
  b.objects.resize(19);
  b.after.clear();
  close_location();
  open_location(b);
  EXPECT_NE(read_fatal().find("is cut short"), std::string::npos);
}

// Every field of a building is needed: cut anywhere, it is refused with a
// message naming its file, never read past its end.
TEST_F(Club, ABuildingCutAtAnyFieldIsRefused) {
  BuildingSpec b;
  CubeSpec c = cube_at(1, 1, {5, 0});
  c.objects.push_back({6830, 1.5, 1.5, 0, 0x1234});
  b.cubes = {c, cube_at(2, 1, {5})};
  b.objects = {model_object(6831, 1.5, 1.5), ObjectSpec{FBO_TEXT, 10400, 1.5, 1.9, 0.5}};
  const Bytes whole = building_bytes(b);
  const std::vector<size_t> starts = building_field_starts(b);
  for (size_t s : starts) {
    // Cutting at s loses the whole field; cutting at s + 1 leaves the first byte of a longer one,
    // so a field stored in part is tried too. Offset 0 is passed over, since it would leave no
    // bytes at all.
    for (size_t cut : {s, s + 1}) {
      if (cut == 0 || cut >= whole.size()) continue;
      SCOPED_TRACE(cut);
      ResPile p;
      p.plain(FBO_BUILDING_RES, Bytes(whole.begin(), whole.begin() + long(cut)));
      const int f = p.open("fbo03res.res");
      ASSERT_GE(f, 0);
      const std::string fatal = read_fatal();
      EXPECT_NE(fatal.find("cut short"), std::string::npos) << fatal;
      EXPECT_NE(fatal.find("fbo03res.res"), std::string::npos) << fatal;
      destroy_bsp_building(&fbo_building);
      ResCloseResFile(f);
    }
  }
}

TEST_F(Club, AMissingBuildingIsFatal) {
  EXPECT_NE(read_fatal().find("Can't find building (res 20)\n"), std::string::npos);
}

TEST_F(Club, FourModelsAreHiddenAndOneShrinks) {
  BuildingSpec b;
  // The seven ids fill objects 0 to 6 in order, which lets want[i] below be matched by index. All
  // are stored selectable and at scale 1, so each difference comes from the reader.
  for (int id = 6819; id <= 6825; id++) {
    ObjectSpec o = model_object(id, 1.5, 1.5);
    o.selectable = 1;
    o.scale = 1.0;
    b.objects.push_back(o);
  }
  open_location(b);
  ASSERT_EQ(read_fatal(), "");
  // 0x888 is 2184 units, about 1/30: model 6822 gets it in place of the stored scale. The hidden
  // ones keep their scale but can no longer be selected.
  const struct {
    int id;
    int16_t kind;
    uint8_t selectable;
    fix scale;
  } want[] = {{6819, FBO_MODEL, 1, FIX_UNIT}, {6820, FBO_HIDDEN, 0, FIX_UNIT}, {6821, FBO_HIDDEN, 0, FIX_UNIT},
              {6822, FBO_MODEL, 1, 0x888},    {6823, FBO_HIDDEN, 0, FIX_UNIT}, {6824, FBO_HIDDEN, 0, FIX_UNIT},
              {6825, FBO_MODEL, 1, FIX_UNIT}};
  for (int i = 0; i < 7; i++) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(objects[i].kind, want[i].kind);
    EXPECT_EQ(objects[i].selectable, want[i].selectable);
    EXPECT_EQ(objects[i].scale, want[i].scale);
    // No model file: a model that cannot be loaded keeps id 0.
    if (want[i].kind == FBO_MODEL) {
      EXPECT_EQ(objects[i].id, 0);
    }
  }
}

TEST_F(Club, CubeObjectsAreReadAndDropped) {
  BuildingSpec b;
  CubeSpec c = cube_at(1, 1, {5});
  c.objects = {{6830, 1.5, 1.5, 0, 7}, {6831, 1.2, 1.2, 0, 9}};
  b.cubes = {c};
  // Only this object may be counted. Its values also show that both cube objects were stepped over
  // at their full length; a misjudged length would shift the id and z read.
  b.objects = {ObjectSpec{5, 4242, 2.5, 2.5, 0.25}};
  open_location(b);
  ASSERT_EQ(read_fatal(), "");
  ASSERT_EQ(num_fbo_objects, 1);
  EXPECT_EQ(objects[0].id, 4242);
  EXPECT_EQ(objects[0].position.z, fx(0.25));
}

TEST_F(Club, ATextPageFacesByItsHeading) {
  // The top two bits of the heading choose the facing: 0x0000 to 0x3FFF runs across along +y,
  // 0x4000 to 0x7FFF along -y, 0x8000 to 0xBFFF along -x, the rest along +x. Each range is tried
  // at both ends.
  const struct {
    uint16_t heading;
    double dx, dy;
  } cases[] = {{0x0000, 0, 1},  {0x3FFF, 0, 1},  {0x4000, 0, -1}, {0x7FFF, 0, -1},
               {0x8000, -1, 0}, {0xBFFF, -1, 0}, {0xC000, 1, 0},  {0xFFFF, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    // Starts the pages over, as each pass expects to be given textstuffs[0].
    tm_initialize();
    FboObject o{};
    o.kind = FBO_TEXT;
    o.position = {fx(2), fx(2), fx(0.5)};
    o.heading = c.heading;
    setup_for_text_object(&o, fx(0.5), fx(0.25));
    const g3s_vector* k = o.corners;
    // Across from the top left to the top right, down to the bottom.
    EXPECT_EQ(k[1].x - k[0].x, fx(0.5 * c.dx));
    EXPECT_EQ(k[1].y - k[0].y, fx(0.5 * c.dy));
    EXPECT_EQ(k[0].z, fx(0.625));
    EXPECT_EQ(k[2].z, fx(0.375));
    EXPECT_EQ(k[3].x, k[0].x);
    EXPECT_EQ(k[3].y, k[0].y);
    EXPECT_EQ(k[2].x, k[1].x);
    // Centred on the position.
    EXPECT_EQ(k[0].x + k[1].x, 2 * o.position.x);
    EXPECT_EQ(k[0].y + k[1].y, 2 * o.position.y);
    EXPECT_EQ(o.page, &textstuffs[0]);
  }
}

TEST_F(Club, PageHalvesAreTruncatedTowardZero) {
  FboObject o{};
  o.position = {0, 0, 0};
  // Odd negative sizes: half of -0x10001 is -0x8000, not -0x8001.
  calc_text_polygon(&o, 0, -0x10001, -3);
  // The first corner is the position minus half the width, 0 + 0x8000, and plus half the height,
  // -3 / 2 = -1. The next corners are a full width or height from it, so truncation moves the page
  // without changing its size.
  EXPECT_EQ(o.corners[0].y, 0x8000);
  EXPECT_EQ(o.corners[0].z, -1);
  EXPECT_EQ(o.corners[1].y, 0x8000 - 0x10001);
  EXPECT_EQ(o.corners[2].z, -1 + 3);
}

// Changing no_256 swaps every wall between id and id + 49 in the next
// frame; each wall keeps its transparency.
TEST_F(Club, ToggleOfNo256SwapsTexturesAndKeepsTransparency) {
  ResPile p;
  p.plain(5000, flat_bitmap(6, 1)).plain(5049, flat_bitmap(6, 2));
  p.plain(5001, flat_bitmap(6, 3)).plain(5050, flat_bitmap(6, 4));
  p.plain(5051, flat_bitmap(6, 6));                                   // 5002 is missing
  p.plain(5003, bitmap_bytes(48, 48, Bytes(48 * 48, 9))).plain(5052, flat_bitmap(5, 8));  // not 2^n
  BuildingSpec b;
  // Walls 0 and 1 have both versions of their texture. Wall 2 lacks 5002 and wall 3 finds 5003 at
  // 48 x 48, so both take id + 49 whatever no_256 says.
  CubeSpec c = cube_at(1, 1, {0, 1, 2, 3});
  c.walls[0] = {0, 1, 5000};
  c.walls[1] = {1, 0, 5001};
  c.walls[2] = {2, 1, 5002};
  c.walls[3] = {3, 0, 5003};
  b.cubes = {c};
  open_location(b, p);
  // SetUp() leaves 1, so the plain ids need 0 before the building is read.
  no_256 = 0;
  ASSERT_EQ(read_fatal(), "");
  const FboWall* w = fbo_building.cubes[0].walls;
  const Id first[4] = {5000, 5001, 5051, 5052}, second[4] = {5049, 5050, 5051, 5052};
  const uint8_t first_px[4] = {1, 3, 6, 8}, second_px[4] = {2, 4, 6, 8};
  const uint16_t trans[4] = {BMF_TRANS, 0, BMF_TRANS, 0};
  // Looks at the wall's own bitmap and at the one fbopipe::walls points to, as a swap has to reach
  // both. With a single cube, wall k is entry k in both lists.
  auto check = [&](const Id* ids, const uint8_t* px) {
    for (int k = 0; k < 4; k++) {
      SCOPED_TRACE(k);
      EXPECT_EQ(w[k].locked, ids[k]);
      ASSERT_NE(w[k].bitmap.bits, nullptr);
      EXPECT_EQ(w[k].bitmap.bits[0], px[k]);
      EXPECT_EQ(w[k].bitmap.flags, trans[k]);
      EXPECT_EQ(fbopipe::walls[k].bitmap->bits[0], px[k]);
    }
  };
  check(first, first_px);
  EXPECT_EQ(previous_no_256, 0);
  fbo_wall_res_change_maybe(&fbo_building);  // no change: nothing happens
  check(first, first_px);
  no_256 = 1;
  fbo_wall_res_change_maybe(&fbo_building);
  check(second, second_px);
  // The texture swapped out loses its lock and its bytes, while 5051, in use before and after,
  // ends with exactly one lock.
  EXPECT_EQ(gResDesc[5000].lock, 0);
  EXPECT_EQ(ResPtr(5000), nullptr);
  EXPECT_EQ(gResDesc[5051].lock, 1);
  EXPECT_EQ(previous_no_256, 1);
  no_256 = 0;
  fbo_wall_res_change_maybe(&fbo_building);
  check(first, first_px);
  EXPECT_EQ(gResDesc[5049].lock, 0);
}

// Boxes: a model's from its header placed as it is drawn (pitched, turned,
// scaled), a text page's from its corners.
TEST_F(Club, ObjectBoxesFollowTheirPlacement) {
  ResPile models;
  models.compound(6830, {modelbuild::box_model({0.2, 0.1, 0.3}, 5)});
  // The model file is open before the building is read, as the objects get their boxes from the
  // model headers during that read.
  ASSERT_GE(models.open("modelres.res"), 0);
  BuildingSpec b;
  ObjectSpec turned = model_object(6830, 1.5, 1.5);
  turned.heading = 0x4000;
  // Each axis of a box is a half size: 0.2 x 0.5 gives 0.1 along the model's x. The pitched object
  // keeps scale 0, which leaves the model at full size.
  turned.scale = 0.5;
  ObjectSpec pitched = model_object(6830, 2.5, 1.5);
  pitched.placement = FBO_PITCHED;
  b.objects = {turned, pitched, ObjectSpec{FBO_TEXT, 10400, 3.0, 1.5, 0.5, 0x4000}};
  open_location(b);
  ASSERT_EQ(read_fatal(), "");
  auto near = [](const g3s_vector& v, double x, double y, double z) {
    // 2e-4 is about 13 fixed-point units, room for rounding in the turns.
    EXPECT_NEAR(dbl(v.x), x, 2e-4);
    EXPECT_NEAR(dbl(v.y), y, 2e-4);
    EXPECT_NEAR(dbl(v.z), z, 2e-4);
  };
  const FboBox& t = objects[0].box;
  near(t.centre, 1.5, 1.5, 0);
  // A quarter turn left: x toward +y, y toward -x; scaled by half.
  near(t.axes[0], 0, 0.1, 0);
  near(t.axes[1], -0.05, 0, 0);
  near(t.axes[2], 0, 0, 0.15);
  const FboBox& p = objects[1].box;
  near(p.axes[1], 0, 0, 0.1);  // pitched up: y toward z
  near(p.axes[2], 0, -0.3, 0);
  // The page is 0.5 by 0.4 from BuildingSpec's defaults, hence the half sizes 0.25 and 0.2.
  const FboBox& page = objects[2].box;
  near(page.centre, 3.0, 1.5, 0.5);
  near(page.axes[0], 0, -0.25, 0);  // facing 1: across along -y
  near(page.axes[1], 0, 0, 0.2);    // up
  // The depth axis lies level. Only its length is checked, so it may point to either side.
  EXPECT_EQ(page.axes[2].z, 0);
  EXPECT_NEAR(std::hypot(dbl(page.axes[2].x), dbl(page.axes[2].y)), dbl(FBO_PAGE_HALF_DEPTH), 1e-4);
}

}  // namespace
