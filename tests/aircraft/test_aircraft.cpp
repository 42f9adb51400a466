// The player aircraft's world object: its creation and record, the update
// from the flight model, the wrap into the map (the shift it reports, none
// in a crash), hiding and showing with the shadow, the unit conversion,
// and its drawing.
#include <gtest/gtest.h>

#include <memory>

#include "aircraft.h"
#include "aircraftstate.h"
#include "flugbau.h"
#include "frames.h"
#include "land.h"
#include "modelbuild.h"
#include "modelfix.h"
#include "models.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physics.h"
#include "sun.h"

namespace {

constexpr Fixpoint F(double v) { return Fixpoint::from_raw(fix(v * 65536.0)); }
constexpr Fixpoint kZero = Fixpoint::from_raw(0);
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

// A map of 2 x 2 tiles: 512 land units, 1,536 m a side; physics y runs
// from 0 south to -1,536.
constexpr double kRepeat = 1536.0;

class AircraftTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    InitObjSystem(2, 2);
    land_.reset(new Land(ImageCoOrd(1, 1)));
    aircraft_position = V(0, 0, 0);
    aircraft_orientation = IdentityMatrix33();
    crd_incrash = 0;
    for (int c = 0; c < 3; c++) S[0][c][0] = kZero;
  }
  void TearDown() override {
    land_.reset();
    int ox, oy;
    GetObjOrigin(ox, oy);
    ShiftObjOrigin(-ox, -oy);
    FreeObjSystem();
    aircraft_obj = nullptr;
    crd_incrash = 0;
    ModelTest::TearDown();
  }
  // Where the object stands, physics units, the map's repeats counted.
  static QVec3 placed(const _PelorObj* o) {
    QVec3 p;
    GetObjPos(o, p);
    return p;
  }
  std::unique_ptr<Land> land_;
};

double dbl(Fixpoint v) { return v.raw() / 65536.0; }

}  // namespace

TEST_F(AircraftTest, SetupMakesAHiddenUpdatedObjectWithAZeroedRecord) {
  auto* a = reinterpret_cast<pSystemCfg*>(16);
  auto* b = reinterpret_cast<pSystemCfg*>(32);
  _PelorObj* o = SetupAircraftObject(a, b);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(aircraft_obj, o);
  // Updated, owns the record, not drawn (the grid adds its own bit).
  EXPECT_EQ(o->flags & ~OBJ_MULTI_CELL, 0x5000);
  EXPECT_EQ(o->size, metres_to_units(Fixpoint::from_int(5)));
  EXPECT_EQ(o->update, UpdateAircraft);
  EXPECT_EQ(o->render, RenderAircraft);
  AircraftRecord* r = aircraft_record();
  ASSERT_EQ(r, o->user_data);
  EXPECT_EQ(r->tile_step_x, 0);
  EXPECT_EQ(r->tile_step_y, 0);
  EXPECT_EQ(r->model_id, 0);
  EXPECT_EQ(r->first, a);
  EXPECT_EQ(r->second, b);
  EXPECT_EQ(r->shadow, nullptr);
  SetAircraftData(ImageCoOrd(640, 480), F(1.25));
  EXPECT_EQ(r->view_size, ImageCoOrd(640, 480));
  EXPECT_EQ(r->view_aspect, F(1.25));
  set_aircraft_model(6803);
  EXPECT_EQ(r->model_id, 6803);
}

TEST_F(AircraftTest, AnObjectThatCannotBeMadeIsFatal) {
  FreeObjSystem();  // no table to take it
  const std::string m = fatal_message([] { SetupAircraftObject(nullptr, nullptr); });
  EXPECT_NE(m.find("Could not generate the aircraft object!"), std::string::npos) << m;
  EXPECT_EQ(aircraft_obj, nullptr);
  EXPECT_EQ(aircraft_record(), nullptr);
  // Without the object the record calls do nothing.
  SetAircraftData(ImageCoOrd(1, 1), F(1));
  set_aircraft_model(6800);
  InitObjSystem(2, 2);
}

TEST_F(AircraftTest, TheUpdateFollowsTheFlightModelAndTakesThePendingTileSteps) {
  _PelorObj* o = SetupAircraftObject(nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  aircraft_position = V(300, -600, 120);
  aircraft_orientation = Matrix33(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1));
  aircraft_record()->tile_step_x = 1;
  aircraft_record()->tile_step_y = -1;
  EXPECT_TRUE(UpdateAircraft(o));
  EXPECT_EQ(o->repeat_x, 1);
  EXPECT_EQ(o->repeat_y, -1);
  EXPECT_EQ(aircraft_record()->tile_step_x, 0);
  EXPECT_EQ(aircraft_record()->tile_step_y, 0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(o->orientation.m[i][j], aircraft_orientation.m[i][j]);
  // One repeat east and one north (land y is south) of the origin's.
  const QVec3 p = placed(o);
  EXPECT_NEAR(dbl(p.x), 300 + kRepeat, 1e-3);
  EXPECT_NEAR(dbl(p.y), -600 + kRepeat, 1e-3);
  EXPECT_NEAR(dbl(p.z), 120, 1e-3);
  // The steps are taken once.
  UpdateAllObjs(0);
  EXPECT_EQ(o->repeat_x, 1);
  EXPECT_EQ(o->repeat_y, -1);
}

TEST_F(AircraftTest, TheWrapShiftIsThePositionChangeAndTheAircraftStaysPut) {
  const struct {
    double x, y, z;
    int dx, dy;  // repeat steps
  } cases[] = {
      {1600, -100, 300, 1, 0},   // past the east edge
      {-20, -100, 300, -1, 0},   // past the west edge
      {100, 30, 50, 0, -1},      // past the south edge (land y below 0)
      {100, -1600, 50, 0, 1},    // past the north edge
      {1540, 10, 1800, 1, -1},   // a corner
      {700, -700, 800, 0, 0},    // inside: no wrap
  };
  for (const auto& c : cases) {
    _PelorObj* o = SetupAircraftObject(nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    aircraft_position = V(c.x, c.y, c.z);
    UpdateAircraft(o);
    const QVec3 before = placed(o), old = aircraft_position;
    QVec3 shift;
    ResetAircraft(land_.get(), shift);
    EXPECT_TRUE(shift == aircraft_position - old) << c.x << "," << c.y;
    EXPECT_EQ(aircraft_position.z, old.z) << "the same height";
    EXPECT_NEAR(dbl(shift.x), -c.dx * kRepeat, 1e-3) << c.x;
    EXPECT_NEAR(dbl(shift.y), c.dy * kRepeat, 1e-3) << c.y;
    // Inside the map now, and the flight model moved there with it.
    EXPECT_GE(dbl(aircraft_position.x), 0);
    EXPECT_LT(dbl(aircraft_position.x), kRepeat);
    EXPECT_LE(dbl(aircraft_position.y), 0);
    EXPECT_GT(dbl(aircraft_position.y), -kRepeat);
    if (c.dx || c.dy) {
      EXPECT_EQ(S[0][0][0], aircraft_position.x);
      EXPECT_EQ(S[0][1][0], aircraft_position.y);
      EXPECT_EQ(S[0][2][0], aircraft_position.z);
    }
    // The object takes the steps at its update and stands where it stood.
    UpdateAircraft(o);
    EXPECT_EQ(o->repeat_x, c.dx);
    EXPECT_EQ(o->repeat_y, c.dy);
    const QVec3 after = placed(o);
    EXPECT_NEAR(dbl(after.x), dbl(before.x), 1e-3) << c.x;
    EXPECT_NEAR(dbl(after.y), dbl(before.y), 1e-3) << c.y;
    DeleteObj(o);
    aircraft_obj = nullptr;
  }
}

TEST_F(AircraftTest, NoWrapDuringACrash) {
  _PelorObj* o = SetupAircraftObject(nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  aircraft_position = V(1600, 40, 300);
  crd_incrash = 1;
  QVec3 shift = V(1, 1, 1);
  ResetAircraft(land_.get(), shift);
  EXPECT_TRUE(shift == V(0, 0, 0));
  EXPECT_TRUE(aircraft_position == V(1600, 40, 300));
  EXPECT_EQ(aircraft_record()->tile_step_x, 0);
  EXPECT_EQ(aircraft_record()->tile_step_y, 0);
  EXPECT_EQ(S[0][0][0], kZero) << "the flight model stays";
}

TEST_F(AircraftTest, HidingAndShowingTakeTheShadowAlong) {
  _PelorObj* o = SetupAircraftObject(nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  // Without a shadow only the aircraft changes, and only its visible bit.
  const uint16_t own = o->flags;
  ShowAircraft(o);
  EXPECT_EQ(o->flags, own | 0x8000);
  HideAircraft(o);
  EXPECT_EQ(o->flags, own);
  _PelorObj* shadow = CreateObj(nullptr, nullptr, F(1), nullptr, 0x5300, nullptr, nullptr);
  ASSERT_NE(shadow, nullptr);
  const uint16_t shadow_own = shadow->flags;
  aircraft_record()->shadow = shadow;
  ShowAircraft(o);
  EXPECT_EQ(o->flags, own | 0x8000);
  EXPECT_EQ(shadow->flags, shadow_own | 0x8000);
  HideAircraft(o);
  EXPECT_EQ(o->flags, own);
  EXPECT_EQ(shadow->flags, shadow_own);
  HideAircraft(nullptr);
  ShowAircraft(nullptr);
}

TEST_F(AircraftTest, LandUnitsToFlightModelAxes) {
  const struct {
    QVec3 in, out;
  } cases[] = {
      {V(1, 2, 3), V(3, -6, 9)},
      {V(-0.5, -10, 0), V(-1.5, 30, 0)},
      {V(256, 0, -1), V(768, 0, -3)},
  };
  for (const auto& c : cases) {
    QVec3 out;
    get_C_land_to_phys(out, c.in);
    EXPECT_TRUE(out == c.out) << dbl(out.x) << "," << dbl(out.y) << "," << dbl(out.z);
  }
}

TEST_F(AircraftTest, HeadHeightIsTheFlightModels) {
  const Fixpoint was = lambda_h;
  lambda_h = F(0.85);
  EXPECT_EQ(get_head_height(), F(0.85));
  lambda_h = was;
}

TEST_F(AircraftTest, TheGlobalsStartAsTheGameHasThem) {
  EXPECT_EQ(model_scale.raw(), 0x19999);
  EXPECT_EQ(do_model_lighting, 1);
}

TEST_F(AircraftTest, TheRenderDrawsTheRecordsModelAtTheObjectLitAsAsked) {
  modelbuild::Model m;
  m.box({0, 0, 0}, {0.5, 0.5, 0.5}, modelbuild::Paint::color(9));
  compound[6800] = {m.build(modelbuild::Model::Axes::BODY)};
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  sun_vec_unit = V(0, 0, 1);
  _PelorObj* o = SetupAircraftObject(nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  // 2 m to the right of where the eye, 10 m back, looks.
  aircraft_position = V(2, 0, 0);
  UpdateAircraft(o);
  start_drawing(10, 200);
  auto drawn = [&] {
    pixels_.assign(pixels_.size(), 200);
    EXPECT_EQ(RenderAircraft(o, nullptr), 0);
    return pixels_;
  };
  auto inked = [](const std::vector<uint8_t>& p, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 200; y++)
      for (int x = x0; x < x1; x++) n += p[size_t(y) * 320 + size_t(x)] != 200;
    return n;
  };
  // No model: nothing.
  EXPECT_EQ(inked(drawn(), 0, 320), 0);
  set_aircraft_model(6800);
  do_model_lighting = 0;
  const std::vector<uint8_t> flat = drawn();
  EXPECT_GT(inked(flat, 161, 320), 100) << "right of the middle";
  EXPECT_EQ(inked(flat, 0, 160), 0);
  do_model_lighting = 1;
  const std::vector<uint8_t> lit = drawn();
  EXPECT_GT(inked(lit, 161, 320), 100);
  EXPECT_NE(lit, flat) << "lit faces shade";
  EXPECT_EQ(g3d_light_state.light_flags, 0) << "lighting off again after";
}
