// The guidance arrow: whole degrees into 16-bit angles, showing and hiding
// its object, its place ahead of the pilot, the aim at a hoop, the colours
// of its faces, and the spin that runs on simulated time.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "2d.h"
#include "3d.h"
#include "aircraft.h"
#include "arrow.h"
#include "flugbau.h"
#include "inputvars.h"
#include "overfix.h"
#include "pelorglob.h"
#include "pelorobjs.h"

namespace {

Fixpoint F(double v) { return Fixpoint::from_raw(fix(std::lround(v * 65536.0))); }
double D(Fixpoint v) { return v.raw() / 65536.0; }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
// About z by a, the first axis then (cos a, sin a, 0).
Matrix33 turned(double a) {
  return Matrix33(V(std::cos(a), std::sin(a), 0), V(-std::sin(a), std::cos(a), 0), V(0, 0, 1));
}

class ArrowTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    StartScreen(false);
    InitObjSystem(4, 4);
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    sim_C_time = 0;
    in_fbo = 0;
    for (Fixpoint& s : arrow_spin) s = F(0);
  }
  void TearDown() override {
    arrow_punt();
    arrow_course_running = saved_course_;
    aircraft_obj = nullptr;
    g3_shutdown();
    FreeObjSystem();
    OverlayTest::TearDown();
  }
  _PelorObj* object_at(const QVec3& physics, const Matrix33& o) {
    _PelorObj* obj = CreateObj(&physics, &o, F(2), nullptr, 0, nullptr, nullptr);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  // The 3D view on the canvas from eye (the game's axes) turned by the
  // angles.
  static void view(MemCanvas& c, const QVec3& eye, fixang x, fixang y, fixang z) {
    gr_set_canvas(&c.canvas);
    g3_start_frame_size(c.w, c.h, FIX_UNIT);
    const g3s_vector at = {eye.x.raw(), eye.y.raw(), eye.z.raw()};
    const g3s_angles angles = {x, y, z};
    g3_set_view_angles(FIX_UNIT, &at, &angles, 0);
  }
  // Every colour the arrow shows from all round it.
  std::set<int> colours_all_round() {
    std::set<int> seen;
    MemCanvas c(64, 48);
    for (int ex = -1; ex <= 1; ex++)
      for (int ey = -1; ey <= 1; ey++)
        for (int ez = -1; ez <= 1; ez++) {
          if (!ex && !ey && !ez) continue;
          for (fixang ax = 0; ax < 4; ax++)
            for (fixang ay = 0; ay < 4; ay++)
              for (fixang az = 0; az < 4; az++) {
                view(c, V(6 * ex - 0.6, 6 * ey + 0.25, 6 * ez), fixang(ax << 14), fixang(ay << 14),
                     fixang(az << 14));
                const g3s_vector middle = {F(-0.6).raw(), F(0.25).raw(), 0};
                g3s_point* p = g3_transform_point(&middle);
                const bool ahead = p && p->z > F(2).raw();
                if (p) g3_free_point(p);
                if (!ahead) {
                  g3_end_frame();
                  continue;
                }
                std::fill(c.pixels.begin(), c.pixels.end(), 0);
                draw_arrow(&arrowData, local_arrow);
                g3_end_frame();
                for (uint8_t px : c.pixels) seen.insert(px);
              }
        }
    seen.erase(0);
    return seen;
  }

  bool (*saved_course_)() = arrow_course_running;
};

}  // namespace

TEST_F(ArrowTest, WholeDegreesAreStoredTimes182In16Bits) {
  arrow_init();
  struct Case {
    int degrees;
    fixang stored;
  } cases[] = {{90, 16380}, {400, 7264}, {0, 0}, {-90, 49156}, {360, 65520}, {-400, 58272}};
  for (const Case& k : cases) {
    arrowData.offset = V(1, 2, 3);
    arrowData.mode = ARROW_AIM;
    Arrow::draw(k.degrees, 0, 0);
    EXPECT_EQ(arrowData.heading, k.stored) << k.degrees;
    Arrow::draw(0, k.degrees, 0);
    EXPECT_EQ(arrowData.pitch, k.stored) << k.degrees;
    Arrow::draw(0, 0, k.degrees);
    EXPECT_EQ(arrowData.bank, k.stored) << k.degrees;
    EXPECT_EQ(arrowData.offset, V(0, 0, 0));
    EXPECT_EQ(arrowData.mode, ARROW_FIXED);
  }
  EXPECT_EQ(local_arrow->flags & (OBJ_UPDATABLE | OBJ_DRAWABLE), 0) << "the visibility is not touched";
}

TEST_F(ArrowTest, EnableAndDisableShowAndHideTheObject) {
  EXPECT_EQ(arrow_enable(1), nullptr) << "no object yet";
  EXPECT_EQ(arrow_disable(), 0);
  arrow_init();
  ASSERT_NE(local_arrow, nullptr);
  EXPECT_EQ(local_arrow->user_data, &arrowData);
  EXPECT_NEAR(D(local_arrow->size), 2.0 / 3, 1e-4) << "2.0 m";
  EXPECT_EQ(local_arrow->update, UpdateArrow);
  EXPECT_EQ(local_arrow->render, RenderArrow);
  EXPECT_EQ(local_arrow->flags & (OBJ_UPDATABLE | OBJ_DRAWABLE), 0);
  EXPECT_EQ(arrowData.mode, 0);
  EXPECT_EQ(arrow_enable(1), &arrowData);
  EXPECT_EQ(arrowData.mode, 1);
  EXPECT_EQ(local_arrow->flags & (OBJ_UPDATABLE | OBJ_DRAWABLE), OBJ_UPDATABLE | OBJ_DRAWABLE);
  // The mode set last comes back, not the one it was enabled with.
  Arrow::draw(10, 20, 30);
  EXPECT_EQ(arrow_disable(), 2);
  EXPECT_EQ(arrowData.mode, 0);
  EXPECT_EQ(local_arrow->flags & (OBJ_UPDATABLE | OBJ_DRAWABLE), 0);
  EXPECT_EQ(arrow_disable(), 0);
  arrowData.colour_base = 11;
  arrow_init();
  EXPECT_EQ(arrowData.colour_base, 0);
  EXPECT_EQ(ObjCount(), 1) << "a second set-up replaces the object";
  arrow_punt();
  EXPECT_EQ(local_arrow, nullptr);
  EXPECT_EQ(ObjCount(), 0);
  EXPECT_EQ(arrow_enable(2), nullptr);
}

// Outside the front end preference 25 shows the fixed direction or hides
// the arrow.
TEST_F(ArrowTest, ThePreferenceShowsOrHidesTheArrowOutsideTheFrontEnd) {
  arrow_init();
  ins_arrows_pref(1);
  EXPECT_EQ(arrowData.mode, ARROW_FIXED);
  EXPECT_NE(local_arrow->flags & OBJ_DRAWABLE, 0);
  ins_arrows_pref(0);
  EXPECT_EQ(arrowData.mode, 0);
  EXPECT_EQ(local_arrow->flags & OBJ_DRAWABLE, 0);
  in_fbo = 1;
  ins_arrows_pref(1);
  EXPECT_EQ(arrowData.mode, 0);
}

// Two units ahead of the aircraft object along its -x axis, raised along
// its z by the head height, in the land frame of the objects.
TEST_F(ArrowTest, TheArrowFloatsAheadOfThePilotsEyes) {
  const Matrix33 o = Matrix33(V(0, 0.6, 0.8), V(1, 0, 0), V(0, 0.8, -0.6));
  aircraft_obj = object_at(V(300, -600, 90), o);
  aircraft_obj->repeat_x = 1;
  lambda_h = F(1.5);
  arrow_init();
  EXPECT_FALSE(UpdateArrow(local_arrow)) << "mode 0 stays put";
  arrow_enable(1);
  EXPECT_TRUE(UpdateArrow(local_arrow));
  const Matrix33& e = local_arrow->orientation;
  EXPECT_EQ(e.m[1][1], o.m[1][1]);
  EXPECT_NEAR(D(local_arrow->x), D(aircraft_obj->x) - 2 * 0 + 1.5 * 0, 1e-4);
  EXPECT_NEAR(D(local_arrow->y), D(aircraft_obj->y) + 2 * 0.6 - 1.5 * 0.8, 1e-4);
  EXPECT_NEAR(D(local_arrow->z), D(aircraft_obj->z) - 2 * 0.8 + 1.5 * -0.6, 1e-4);
  EXPECT_EQ(local_arrow->repeat_x, 1);
}

TEST_F(ArrowTest, NearTheHoopTheArrowAimsBeyondItFarOffAtTheHoop) {
  const QVec3 hoop = V(500, 400, 200);
  _PelorObj* target = object_at(hoop, IdentityMatrix33());
  // The aim point: where the tip's line from the arrow passes the hoop's
  // plane (x of the hoop), and its side offset.
  auto aim = [&](const QVec3& offset) {
    _PelorObj* arrow = object_at(hoop + offset, turned(2.0));
    const QVec3 tip = -column(arrow_aiming_matrix(target, arrow), 0);
    DeleteObj(arrow);
    const double k = -D(offset.y) / D(tip.y);
    return std::pair<double, double>(D(offset.x) + k * D(tip.x), D(offset.z) + k * D(tip.z));
  };
  // 10 away: 14 beyond the hoop against its first axis.
  const auto near = aim(V(6, 8, 0));
  EXPECT_NEAR(near.first, -14, 0.05);
  EXPECT_NEAR(near.second, 0, 0.05);
  // 30 away: the hoop itself.
  const auto far = aim(V(18, 24, 0));
  EXPECT_NEAR(far.first, 0, 0.05);
  EXPECT_NEAR(far.second, 0, 0.05);
  // Just inside 24 and off to the side.
  const auto side = aim(V(12, 16, 6));
  const double len = std::sqrt(12 * 12 + 16 * 16 + 36.0);
  EXPECT_NEAR(side.first, -(24 - len), 0.05);
}

// With the shifted offset under 1.0 along the hoop's first axis, no
// target, or one too far for an offset, the arrow points straight ahead:
// along the aircraft's own -x.
TEST_F(ArrowTest, WithoutAnAimTheArrowPointsStraightAhead) {
  const QVec3 hoop = V(500, 400, 200);
  _PelorObj* target = object_at(hoop, IdentityMatrix33());
  _PelorObj* far_target = object_at(hoop, IdentityMatrix33());
  far_target->repeat_x = 20;
  _PelorObj* arrow = object_at(hoop + V(-20, 2, 0), turned(0.5));
  const QVec3 ahead = column(turned(0.5), 0);
  for (const _PelorObj* t : {target, static_cast<_PelorObj*>(nullptr), far_target}) {
    const Matrix33 m = arrow_aiming_matrix(t, arrow);
    EXPECT_NEAR(D(m.m[0][0]), D(ahead.x), 1e-3);
    EXPECT_NEAR(D(m.m[1][0]), D(ahead.y), 1e-3);
    EXPECT_NEAR(D(m.m[2][0]), D(ahead.z), 1e-3);
    // A rotation: orthonormal columns.
    EXPECT_NEAR(D(m.determinant()), 1.0, 0.01);
  }
  // The same offset 25 away (just outside the radius) aims at the hoop.
  _PelorObj* outside = object_at(hoop + V(-24.9, 2.5, 0), turned(0.5));
  const Matrix33 m = arrow_aiming_matrix(target, outside);
  EXPECT_NEAR(D(m.m[0][0]), -24.9 / std::hypot(24.9, 2.5), 1e-3);
}

// The solid faces take A + 3..5, B + 3..5, C + 3 and C + 5, the outline the
// same; colour base 0 is A 1, B 11, C 21, another base s is A s + 1, B s,
// C s + 2.
TEST_F(ArrowTest, TheFacesColoursByColourBase) {
  arrow_init();
  struct Case {
    int base;
    std::set<int> faces;
  } cases[] = {{0, {4, 5, 6, 14, 15, 16, 24, 26}}, {11, {15, 16, 17, 14, 15, 16, 16, 18}},
               {1, {5, 6, 7, 4, 5, 6, 6, 8}}};
  arrow_course_running = [] { return false; };
  for (const Case& k : cases) {
    arrowData.colour_base = uint8_t(k.base);
    Arrow::draw(0, 0, 0);
    EXPECT_EQ(colours_all_round(), k.faces) << "solid, base " << k.base;
    EXPECT_EQ(filled_arrow, 1);
    arrowData.mode = ARROW_AIM;
    EXPECT_EQ(colours_all_round(), k.faces) << "outline, base " << k.base;
    EXPECT_EQ(filled_arrow, 0);
  }
}

// Mode 0 draws nothing; during a run the aiming frame replaces the
// object's, which the object's drawing closes.
TEST_F(ArrowTest, TheObjectsDrawingByMode) {
  const QVec3 hoop = V(30, 0, 0);
  arrow_init();
  aircraft_obj = object_at(V(0, 0, 0), IdentityMatrix33());
  arrowData.target = object_at(hoop, IdentityMatrix33());
  MemCanvas c(64, 48);
  view(c, V(-0.6, -8, 0), 0, 0, 0);
  RenderArrow(local_arrow, nullptr);
  EXPECT_EQ(c.inked(), 0) << "mode 0";
  arrow_enable(1);
  arrow_course_running = [] { return true; };
  RenderArrow(local_arrow, nullptr);
  EXPECT_GT(c.inked(), 0);
  EXPECT_EQ(filled_arrow, 0);
  // The frames are all closed: one more object frame opens and closes.
  const g3s_vector at = {0, 0, 0};
  int depth = 0;
  while (g3_start_object(&at)) depth++;
  for (int i = 0; i < depth; i++) g3_end_object();
  EXPECT_EQ(depth, 8);
}

// A step each 1/30 s of simulated time, at any frame rate and however many
// windows draw the arrow in a frame: 1 3/16 turns in 19 steps about the
// first axis, then the second, one turn about the third in 16, a hold of
// 31 and back to rest.
TEST_F(ArrowTest, TheSpinRunsOnSimulatedTime) {
  aircraft_obj = object_at(V(0, 0, 0), IdentityMatrix33());
  struct Case {
    int fps, windows;
  } cases[] = {{30, 1}, {60, 1}, {500, 1}, {30, 3}, {45, 2}};
  for (const Case& k : cases) {
    for (Fixpoint& s : arrow_spin) s = F(0);
    sim_C_time = 0;
    arrow_init();
    arrow_enable(ARROW_AIM);
    UpdateArrow(local_arrow);  // the frame it was enabled in
    MemCanvas c(16, 16);
    view(c, V(0, -10, 0), 0, 0, 0);
    const int64_t dt = std::lround(65536.0 / k.fps);
    // When each phase ended, in thirtieths of a second.
    double ended[5] = {-1, -1, -1, -1, -1};
    for (int frame = 0; frame < 4 * k.fps && ended[4] < 0; frame++) {
      sim_C_time += dt;
      UpdateArrow(local_arrow);
      for (int w = 0; w < k.windows; w++) draw_arrow(&arrowData, local_arrow);
      const double t = sim_C_time * 30.0 / 65536;
      const fix s1 = arrow_spin[0].raw(), s2 = arrow_spin[1].raw(), s3 = arrow_spin[2].raw();
      if (ended[0] < 0 && s1 == 0x13000) ended[0] = t;
      if (ended[1] < 0 && s2 == 0x13000) ended[1] = t;
      if (ended[2] < 0 && s3 == 0x10000) ended[2] = t;
      if (ended[3] < 0 && s1 >= 32 * FIX_UNIT) ended[3] = t;
      if (ended[3] >= 0 && ended[4] < 0 && s1 == 0 && s2 == 0 && s3 == 0) ended[4] = t;
    }
    const double expect[5] = {19, 38, 54, 85, 86};
    for (int i = 0; i < 5; i++)
      EXPECT_NEAR(ended[i], expect[i], 30.0 / k.fps + 0.05) << k.fps << " fps, " << k.windows << " windows, phase " << i;
  }
}

// The spin moves only in frames that draw it: time while hidden or out of
// view is not made up afterwards.
TEST_F(ArrowTest, TheSpinTakesOnlyTheTimeOfFramesThatDrawIt) {
  arrow_init();
  aircraft_obj = object_at(V(0, 0, 0), IdentityMatrix33());
  arrow_enable(ARROW_AIM);
  MemCanvas c(16, 16);
  view(c, V(0, -10, 0), 0, 0, 0);
  const int64_t dt = std::lround(65536.0 / 30);
  for (int frame = 0; frame < 10; frame++) {
    sim_C_time += dt;
    UpdateArrow(local_arrow);
  }
  sim_C_time += dt;
  UpdateArrow(local_arrow);
  draw_arrow(&arrowData, local_arrow);
  EXPECT_EQ(arrow_spin[0].raw(), 0x1000);
  // Hidden for a second, shown again.
  arrow_disable();
  sim_C_time += 65536;
  arrow_enable(ARROW_AIM);
  for (int frame = 0; frame < 2; frame++) {
    sim_C_time += dt;
    UpdateArrow(local_arrow);
    draw_arrow(&arrowData, local_arrow);
  }
  EXPECT_EQ(arrow_spin[0].raw(), 0x2000);
}
