// The ground shadow: its size and silhouette, the object it makes, the
// square laid on the terrain under its owner, and its drawing (darkening,
// winding when inverted, the owner's repeat), and the wreck pieces' route.
#include <gtest/gtest.h>

#include <cmath>

#include "3d.h"
#include "breakobj.h"
#include "canvasspy.h"
#include "frames.h"
#include "fxfix.h"
#include "g3interp.h"
#include "ltable.h"
#include "memall.h"
#include "modelbuild.h"
#include "pelorobjs.h"
#include "physworld.h"
#include "shadow.h"

namespace {

using modelbuild::Model;
using modelbuild::Paint;

// A slope under the land: height 0.1 x + 0.05 y + 20 (land units).
Fixpoint sloped(const QVec3& p) {
  // Height in and height out are both land units; the land function hands back raw fixed point, so
  // the result is built in doubles first. At the origin it gives 20, at (10, 20) it gives 0.1 x 10
  // + 0.05 x 20 + 20 = 22.
  return Fixpoint::from_raw(fx(0.1 * dbl(p.x) + 0.05 * dbl(p.y) + 20));
}

// Fixture for the shadow tests: it starts the 3D library and puts the sloping land under the
// physics terrain function. A test that wants flat ground replaces world_land_height itself, and
// TearDown clears whichever function is set.
class ShadowTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    world_land_height = sloped;
  }
  void TearDown() override {
    // The land hook is a global, so it is cleared here lest it carry over into a later test.
    world_land_height = nullptr;
    g3_shutdown();
    FxTest::TearDown();
  }
  // A checked model of the bytes (kept alive by the test).
  g3s_model checked(const std::vector<uint8_t>& bytes) {
    g3s_model m;
    EXPECT_EQ(g3_check_model(bytes.data(), bytes.size(), &m), 0);
    return m;
  }
  // A flat box model in the builder's axes (z up).
  std::vector<uint8_t> slab(double cx, double cy, double hx, double hy) {
    // hx and hy are half sides about the centre (cx, cy), so slab(1, 1, 1, 1) covers 0..2 in both
    // axes. The half height of 0.1 makes it 0.2 thick.
    Model m;
    m.box({cx, cy, 0}, {hx, hy, 0.1}, Paint::color(40));
    return m.build();
  }
  _PelorObj* owner_at(const QVec3& pos, const Matrix33& orientation) {
    _PelorObj* o = CreateObj(&pos, &orientation, Fixpoint::from_int(2), nullptr, OBJ_UPDATABLE, nullptr, nullptr);
    EXPECT_NE(o, nullptr);
    return o;
  }
  // The shadow object carries its ShadowRecord in user_data; this cast holds only for objects that
  // SetupShadowObject or SetupPieceShadowObject returned.
  static ShadowRecord* record(_PelorObj* shadow) { return static_cast<ShadowRecord*>(shadow->user_data); }
  // The 3D view straight down onto (x, y) from height h, in the physics
  // frame the object pass uses, on a canvas of its own.
  void view_from_above(MemCanvas& canvas, double x, double y, double h) {
    // Leaves a 3D frame open on this canvas: the caller draws and then has to call g3_end_frame.
    // The canvas must outlive that frame.
    gr_set_canvas(&canvas.canvas);
    g3_start_frame_size(canvas.w, canvas.h, FIX_UNIT);
    const g3s_matrix m = {FIX_UNIT, 0, 0, 0, 0, FIX_UNIT, 0, -FIX_UNIT, 0};
    const g3s_vector eye = {fx(x), fx(y), fx(h)};
    g3_set_view_matrix(FIX_UNIT, &eye, &m);
  }
};

TEST(ShadowSize, TheBitmapIsThePowerOfTwoAtTwentyPixelsAMetre) {
  struct Case {
    double extent;
    int side;
  } cases[] = {{0, 1}, {0.02, 1}, {0.03, 1}, {0.1, 2}, {0.4, 8}, {0.45, 16}, {3.2, 64},
               {6.4, 128}, {6.425, 256}, {12, 256}, {20, 256}, {500, 256}};
  // The side is extent x 20 pixels taken up to a power of two, between 1 and 256. So 0.4 gives 8
  // and stays 8, 0.45 gives 9 and becomes 16, 6.425 gives 128.5 and becomes 256, and 20 gives 400
  // and is held at 256.
  for (const Case& c : cases) EXPECT_EQ(shadow_side(Fixpoint::from_raw(fx(c.extent))), c.side) << c.extent;
}

TEST_F(ShadowTest, TheExtentIsTheLargestHorizontalMagnitudeOfTheBoxCorners) {
  Model m;
  m.box({1, -2, 0}, {1, 1, 5}, Paint::color(3));  // x 0..2, y -3..-1, z -5..5
  const auto bytes = m.build();
  const g3s_model model = checked(bytes);
  EXPECT_NEAR(dbl(shadow_extent(model)), 3.0, 1e-3) << "z does not count";
  // A model with nothing in it has no corners to measure, and its extent is zero.
  EXPECT_EQ(shadow_extent(g3s_model()).raw(), 0);
}

TEST_F(ShadowTest, TheSilhouetteIsDrawnFromAboveInColourFifteen) {
  // A slab over the quarter with x > 0 and y > 0 (R = 2).
  const auto bytes = slab(1, 1, 1, 1);
  const g3s_model model = checked(bytes);
  _PelorObj* owner = owner_at(vec(30, -40, 100), IdentityMatrix33());
  owner->repeat_x = 1;
  owner->repeat_y = -1;
  // This small canvas is the current one when the shadow is set up. Setup draws the silhouette on
  // the record's own canvas, so it has to restore this one afterwards.
  MemCanvas before(4, 4);
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(grd_canvas, &before.canvas) << "the canvas put back";
  // OBJ_MULTI_CELL is masked out, so the check holds whether or not the object carries that flag.
  EXPECT_EQ(shadow->flags & ~OBJ_MULTI_CELL, SHADOW_OBJ_FLAGS);
  EXPECT_EQ(shadow->update, UpdateShadow);
  EXPECT_EQ(shadow->render, RenderShadow);
  EXPECT_EQ(shadow->repeat_x, 1);
  EXPECT_EQ(shadow->repeat_y, -1);
  ShadowRecord* rec = record(shadow);
  EXPECT_EQ(rec->owner, owner);
  EXPECT_NEAR(dbl(rec->extent), 2.0, 1e-3);
  const grs_bitmap& bm = rec->canvas.bm;
  ASSERT_EQ(bm.w, 64);  // 40 pixels: 64
  EXPECT_EQ(bm.h, 64);
  EXPECT_EQ(bm.type, BMT_TLUC8);
  EXPECT_TRUE(bm.flags & BMF_TRANS);
  EXPECT_EQ(bm.bits, rec->pixels());
  // Setup installs the preparing row of the lighting table for the shadow's colour; RenderShadow
  // later puts the drawing row in the same slot.
  EXPECT_EQ(grd_tluc8_list[SHADOW_COLOUR], dither_lighting_table + SHADOW_PREPARE_ROW * 256);
  // Body +x to the right, +y up: the slab fills the top right quarter.
  auto at = [&](double u, double v) { return bm.bits[int(v * 63) * 64 + int(u * 63)]; };
  // The lambda takes u rightward and v downward as fractions of the bitmap: (0.75, 0.25) is column
  // 47, row 15, so pixel 15 x 64 + 47 = 1007.
  EXPECT_EQ(at(0.75, 0.25), SHADOW_COLOUR);
  EXPECT_EQ(at(0.55, 0.45), SHADOW_COLOUR);
  EXPECT_EQ(at(0.95, 0.05), SHADOW_COLOUR) << "reaching the bitmap's edge";
  EXPECT_EQ(at(0.25, 0.25), 0);
  EXPECT_EQ(at(0.75, 0.75), 0);
  EXPECT_EQ(at(0.25, 0.75), 0);
  int inked = 0;
  for (int i = 0; i < 64 * 64; i++) {
    EXPECT_TRUE(bm.bits[i] == 0 || bm.bits[i] == SHADOW_COLOUR);
    inked += bm.bits[i] != 0;
  }
  // A quarter, give or take the perspective of a slab 0.2 thick.
  EXPECT_GT(inked, 64 * 64 / 4 * 8 / 10);
  // A quarter of 64 x 64 is 1024 pixels, so the two bounds are 819 and 1331.
  EXPECT_LT(inked, 64 * 64 / 4 * 13 / 10);
}

TEST_F(ShadowTest, AnObjectThatCannotBeMadeLeavesNothingBehind) {
  const auto bytes = slab(0, 0, 1, 1);
  const g3s_model model = checked(bytes);
  _PelorObj* owner = owner_at(vec(30, -40, 100), IdentityMatrix33());
  // Fill the object table.
  while (CreateObj(nullptr, nullptr, Fixpoint::from_int(1), nullptr, 0, nullptr, nullptr)) {
  }
  // Static, because the allocator hooks are lambdas without captures and can still reach a static
  // local.
  static int blocks = 0;
  blocks = 0;
  // Counts live blocks: one up for each malloc, one down for each free of a non-null pointer. The
  // realloc hook leaves the count alone. A record allocated before the object fails and then not
  // freed would leave the count above zero.
  ASSERT_EQ(MemPushAllocator([](size_t n) { return blocks++, std::malloc(n); },
                             [](void* p, size_t n) { return std::realloc(p, n); },
                             [](void* p) {
                               if (p) blocks--;
                               std::free(p);
                             }),
            0);
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  // The counting allocator is taken off before the checks, so it sees just the setup call.
  MemPopAllocator();
  EXPECT_EQ(shadow, nullptr);
  EXPECT_EQ(blocks, 0) << "the record is freed";
  EXPECT_TRUE(reported("Could not generate the shadow object!"));
  EXPECT_EQ(SetupShadowObject(owner, nullptr), nullptr);
}

TEST_F(ShadowTest, OnASlopeEachCornerFollowsTheTerrainUnderIt) {
  // The slab is twice as long as it is wide, but the shadow's square takes the larger half side,
  // so the corners below lie at 3 in both body axes.
  const auto bytes = slab(0, 0, 3, 1.5);  // R = 3
  const g3s_model model = checked(bytes);
  const Matrix33 heading = ZRotationMatrix33(Fixpoint::from_raw(fx(0.5)));
  _PelorObj* owner = owner_at(vec(300, -450, 90), heading);
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  // Changed after setup, so the shadow can match it only if UpdateShadow copies it from the owner
  // each time.
  owner->repeat_x = 2;
  EXPECT_TRUE(UpdateShadow(shadow));
  ShadowRecord* rec = record(shadow);
  EXPECT_EQ(shadow->repeat_x, 2) << "the owner's repeat";
  const QVec3 P = land_to_physics(QVec3(owner->x, owner->y, owner->z));
  auto ground = [](double x, double y) { return dbl(terrain_function_for_physics(Fixpoint::from_raw(fx(x)), Fixpoint::from_raw(fx(y)))); };
  EXPECT_NEAR(dbl(rec->centre.x), dbl(P.x), 1e-3);
  EXPECT_NEAR(dbl(rec->centre.y), dbl(P.y), 1e-3);
  EXPECT_NEAR(dbl(rec->centre.z), ground(dbl(P.x), dbl(P.y)), 1e-3);
  // 3 x (0.1 x / 3 - 0.05 y / 3 + 20): a real slope, in both axes.
  EXPECT_NEAR(ground(300, -450), 30 + 22.5 + 60, 0.01);
  const double c = std::cos(0.5), s = std::sin(0.5);
  // The corners in body axes, in units of R: top left, top right, bottom right, bottom left as
  // seen from above.
  const int a[4] = {-1, 1, 1, -1}, b[4] = {1, 1, -1, -1};
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i < 4; i++) {
    // Turns the body corner by the heading and adds the owner's position. Corner 0, (-1, 1), is
    // moved by 3 x (-0.878 - 0.479) = -4.07 in x and 3 x (-0.479 + 0.878) = 1.19 in y.
    const double x = dbl(P.x) + 3 * (c * a[i] - s * b[i]), y = dbl(P.y) + 3 * (s * a[i] + c * b[i]);
    EXPECT_NEAR(dbl(rec->corners[i].x), x, 0.01) << i;
    EXPECT_NEAR(dbl(rec->corners[i].y), y, 0.01) << i;
    EXPECT_NEAR(dbl(rec->corners[i].z), ground(x, y), 0.01) << i;
    lo = std::min(lo, dbl(rec->corners[i].z));
    hi = std::max(hi, dbl(rec->corners[i].z));
  }
  // On this slope corners 0 and 2 lie about 0.47 below and above the centre, a spread near 0.93. A
  // flat square at the centre's height would give 0.
  EXPECT_GT(hi - lo, 0.5) << "the corners at their own heights";
  EXPECT_EQ(rec->upside_down, 0);
}

// The screen corners of each triangle the shadow hands the mapper, with
// their texture coordinates.
struct Tri {
  grs_poly_vertex v[3];
};
// Filled by record_map, which is a plain function and has no other way to pass its triangles to
// the test. It has to be cleared before each drawing.
std::vector<Tri> mapped;
void record_map(const char* entry, int, const grs_bitmap*, const uint8_t*, int n, grs_poly_vertex** v) {
  // Keeps calls to entries with "map" in their name that have three vertices, and copies the
  // vertices by value so they can be examined after the drawing is over.
  if (std::string(entry).find("map") == std::string::npos || n != 3) return;
  mapped.push_back({{*v[0], *v[1], *v[2]}});
}
// Twice the signed area in pixels, from the cross product of two edges. Swapping two vertices
// flips the sign, and a triangle collapsed to a line gives 0.
double winding(const Tri& t) {
  const double ax = (t.v[1].x - t.v[0].x) / 65536.0, ay = (t.v[1].y - t.v[0].y) / 65536.0;
  const double bx = (t.v[2].x - t.v[0].x) / 65536.0, by = (t.v[2].y - t.v[0].y) / 65536.0;
  return ax * by - ay * bx;
}

TEST_F(ShadowTest, InvertedTheTrianglesKeepTheirWindingAndTheTextureItsPlace) {
  const auto bytes = slab(1, 1, 1, 1);
  const g3s_model model = checked(bytes);
  _PelorObj* owner = owner_at(vec(300, -450, 90), IdentityMatrix33());
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  ShadowRecord* rec = record(shadow);
  MemCanvas canvas(320, 200);
  SpyCanvasTable spy;
  double sign[2] = {0, 0};
  for (int inverted = 0; inverted < 2; inverted++) {
    // Half a turn about x takes (x, y, z) to (x, -y, -z): the body's left stays left while its
    // front and back change places.
    owner->orientation = inverted ? Matrix33(XRotationMatrix33(Fixpoint::from_raw(fx(3.14159265)))) : Matrix33(IdentityMatrix33());
    UpdateShadow(shadow);
    EXPECT_EQ(rec->upside_down, inverted);
    view_from_above(canvas, dbl(rec->centre.x), dbl(rec->centre.y), dbl(rec->centre.z) + 20);
    mapped.clear();
    // The spy is in place for RenderShadow alone, so the triangles collected are the shadow's own.
    spy.install(record_map);
    RenderShadow(shadow, nullptr);
    spy.restore();
    ASSERT_EQ(mapped.size(), 4u);
    for (const Tri& t : mapped) {
      const double w = winding(t);
      EXPECT_NE(w, 0.0);
      // The first triangle of each pass sets the reference sign; a positive product then means the
      // same winding.
      if (sign[inverted] == 0) sign[inverted] = w;
      EXPECT_GT(w * sign[inverted], 0) << "one winding for all four";
    }
    // The texel at the bitmap's top left lands where the body's (-R, R)
    // corner lies on the ground: (-2, 2) upright, (-2, -2) rolled over.
    const double cx = dbl(rec->centre.x) - 2, cy = dbl(rec->centre.y) + (inverted ? -2 : 2);
    // The centre's height serves for the corner too. Upright, the slope puts the real corner about
    // 0.2 + 0.1 = 0.3 lower, which from 20 above moves it some 10 x 0.3 / 20 = 0.15 pixels, well
    // within the one pixel allowed.
    const g3s_vector corner = {fx(cx), fx(cy), fx(dbl(rec->centre.z))};
    g3s_point* p = g3_transform_point(&corner);
    ASSERT_NE(p, nullptr);
    bool found = false;
    for (const Tri& t : mapped)
      for (const grs_poly_vertex& v : t.v) {
        // The mapper keeps texels a hair inside the texture.
        if (v.u < FIX_UNIT / 2 && v.v < FIX_UNIT / 2) {
          found = true;
          EXPECT_NEAR(v.x / 65536.0, p->sx / 65536.0, 1.0) << inverted;
          EXPECT_NEAR(v.y / 65536.0, p->sy / 65536.0, 1.0) << inverted;
        }
      }
    EXPECT_TRUE(found);
    // The point came from the library, so it is given back before the frame it belongs to is
    // ended.
    g3_free_point(p);
    g3_end_frame();
  }
  EXPECT_GT(sign[0] * sign[1], 0) << "upright and inverted wind the same way";
}

TEST_F(ShadowTest, TheShadowDarkensTheGroundToLightLevelTwenty) {
  const auto bytes = slab(0, 0, 2, 2);
  const g3s_model model = checked(bytes);
  // Flat land of 10 land units, which is 30 in physics units, so the square is seen at one size
  // all over and its pixels can be counted.
  world_land_height = [](const QVec3&) { return Fixpoint::from_int(10); };
  _PelorObj* owner = owner_at(vec(300, -450, 90), IdentityMatrix33());
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  UpdateShadow(shadow);
  ShadowRecord* rec = record(shadow);
  EXPECT_NEAR(dbl(rec->centre.z), 30.0, 1e-3);
  MemCanvas canvas(320, 200);
  constexpr uint8_t kGround = 120;
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kGround);
  view_from_above(canvas, dbl(rec->centre.x), dbl(rec->centre.y), 50);
  // Setup left a table in this slot. Clearing it shows that RenderShadow installs the one it
  // needs.
  grd_tluc8_list[SHADOW_COLOUR] = nullptr;
  RenderShadow(shadow, nullptr);
  g3_end_frame();
  EXPECT_EQ(grd_tluc8_list[SHADOW_COLOUR], dither_lighting_table + SHADOW_DRAW_ROW * 256);
  const uint8_t dark = dither_lighting_table[SHADOW_DRAW_ROW * 256 + kGround];
  // If this row left the ground colour unchanged, the checks below could not tell shadow from
  // ground.
  ASSERT_NE(dark, kGround);
  EXPECT_EQ(canvas.at(160, 100), dark) << "under the middle";
  EXPECT_EQ(canvas.at(5, 5), kGround) << "beside the square";
  // The square of half-side 2 m seen from 20 m: 100 x 2 / 20 = 10 pixels
  // (the library's scale is set by the shorter side).
  int dark_count = 0;
  for (uint8_t p : canvas.pixels) dark_count += p == dark;
  EXPECT_GT(dark_count, 20 * 20 * 8 / 10);
  // A side of 20 pixels gives 400 in all; the bounds of 320 and 480 leave room for how the edges
  // are rounded.
  EXPECT_LT(dark_count, 20 * 20 * 12 / 10);
  EXPECT_TRUE(std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [&](uint8_t p) { return p == kGround || p == dark; }));
}

TEST_F(ShadowTest, AnOwnerInAnotherRepeatIsShadowedWhereItTrulyIs) {
  const auto bytes = slab(0, 0, 2, 2);
  const g3s_model model = checked(bytes);
  world_land_height = [](const QVec3&) { return Fixpoint::from_int(10); };
  _PelorObj* owner = owner_at(vec(300, -450, 90), IdentityMatrix33());
  owner->repeat_x = 1;
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  UpdateShadow(shadow);
  MemCanvas canvas(320, 200);
  constexpr uint8_t kGround = 120;
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kGround);
  // Seen from the origin's repeat, the owner lies one repeat on in x.
  view_from_above(canvas, 300 + FX_REPEAT, -450, 50);
  RenderShadow(shadow, nullptr);
  g3_end_frame();
  // The middle pixel changes only if the drawing adds the owner's repeat to the square's position;
  // without it the square would lie a whole repeat away from this view.
  EXPECT_NE(canvas.at(160, 100), kGround);
}

TEST_F(ShadowTest, AWreckPieceIsShadowedThroughItsItem) {
  const auto bytes = slab(0, 0, 1, 0.5);
  ASSERT_GE(ResPile().compound(6810, {bytes, bytes}).open("modelres.res"), 0);
  // This lock keeps the resource in place, so the item pointer stays good for the rest of the
  // test. It is also the one lock the count below allows.
  ASSERT_NE(ResLockData(6810), nullptr);
  const void* item = RefGetItem(MKREF(6810, 1));
  numBreakObjs = 1;
  breakObjs[0] = break_piece{};
  breakObjs[0].reference = int(MKREF(6810, 1));
  // The piece is found by its model pointer and leads to the resource through its reference, so
  // both must name the same item. The test's own bytes match no entry, and the last call returns
  // null.
  breakObjs[0].model = item;
  _PelorObj* owner = owner_at(vec(30, -40, 100), IdentityMatrix33());
  _PelorObj* shadow = SetupPieceShadowObject(owner, item);
  ASSERT_NE(shadow, nullptr);
  EXPECT_NEAR(dbl(record(shadow)->extent), 1.0, 1e-3);
  EXPECT_EQ(RESDESC(6810)->lock, 1u) << "only the test's own lock is left";
  EXPECT_EQ(SetupPieceShadowObject(owner, bytes.data()), nullptr) << "no such piece";
  // The table of pieces is global; emptying it keeps this entry, whose model points into the
  // resource, from being found after the unlock.
  numBreakObjs = 0;
  ResUnlockData(6810);
}

}  // namespace
