// The player aircraft's world object: its creation and record, the update
// from the flight model, the wrap into the map (the shift it reports, none
// in a crash), hiding and showing with the shadow, the unit conversion,
// the switch of the loaded models by aircraft type, and its drawing with
// the moving parts and the propeller disc (pictures in test-images/).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "aircraft.h"
#include "aircraftstate.h"
#include "chasecam.h"
#include "dprop.h"
#include "flightinfo.h"
#include "flugbau.h"
#include "frames.h"
#include "land.h"
#include "modelbuild.h"
#include "modelfix.h"
#include "models.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physics.h"
#include "shadow.h"
#include "skins.h"
#include "sun.h"
#include "test_png.h"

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
    reload_plane(-1);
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

namespace {

// The models of an aircraft type in the model file: the exterior (a box
// with its radius in the header; none when the radius is 0), the wreck,
// both interiors, and for a powered type its propeller record.
class ReloadTest : public AircraftTest {
 protected:
  void add_type(int t, double radius, Bytes prop = {}) {
    modelbuild::Model m;
    m.box({0, 0, 0}, {0.5, 0.5, 0.5}, modelbuild::Paint::color(9));
    modelbuild::Model::Header h;
    h.radius = radius;
    if (radius > 0) compound[6800 + t] = {m.build(modelbuild::Model::Axes::BODY, h)};
    for (int base : {6810, 6805, 6825}) compound[base + t] = {m.build(modelbuild::Model::Axes::BODY)};
    if (!prop.empty()) plain[6851 + t] = prop;
  }
  static Bytes good_prop() { return prop_record(3, 1.0, 0.03, 1.2, thresholds(), 5, 40); }
  static std::vector<double> thresholds() {
    std::vector<double> t;
    for (int i = 0; i < 32; i++) t.push_back(0.02 * (i + 1));
    return t;
  }
  void start() {
    write_models();
    model_init();
    start_drawing(10, 200);
    object_ = SetupAircraftObject(nullptr, nullptr);
    ASSERT_NE(object_, nullptr);
  }
  static bool loaded(int id) { return model_get(id) != nullptr; }
  static int locks(int id) { return int(gResDesc[id].lock); }
  _PelorObj* object_ = nullptr;
};

}  // namespace

TEST_F(ReloadTest, ATypeLoadsItsModelsTheRadiusFromTheExteriorAndItsPropeller) {
  add_type(0, 6.5, good_prop());
  start();
  use_aircraft = 3;
  EXPECT_TRUE(reload_plane(0));
  EXPECT_EQ(reloaded_plane(), 0);
  EXPECT_EQ(use_aircraft, 0);
  EXPECT_EQ(aircraft_record()->model_id, 6800);
  for (int id : {6800, 6810, 6805, 6825}) EXPECT_TRUE(loaded(id)) << id;
  EXPECT_EQ(airplane_radius, F(6.5));
  EXPECT_EQ(object_->size, metres_to_units(F(6.5)));
  _PelorObj* shadow = aircraft_record()->shadow;
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(static_cast<ShadowRecord*>(shadow->user_data)->owner, object_);
  // The disc's textures are the record's own bytes, the second after the
  // first's 32 x 32, and the record stays locked for them.
  ASSERT_NE(fld_prop, nullptr);
  const uint8_t* rec = static_cast<const uint8_t*>(ResPtr(Id(6851)));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(fld_prop->blades, 3);
  EXPECT_EQ(fld_prop->triangle.bits, rec + 176);
  EXPECT_EQ(fld_prop->quad.bits, rec + 176 + 32 * 32);
  EXPECT_EQ(locks(6851), 1);
}

TEST_F(ReloadTest, TheSameTypeAgainDoesNothingAndSucceeds) {
  add_type(0, 6.5, good_prop());
  start();
  ASSERT_TRUE(reload_plane(0));
  _PelorObj* shadow = aircraft_record()->shadow;
  const fld_prop_record* prop = fld_prop;
  chase_plane_set_radius(F(99));
  object_->size = F(1);
  use_aircraft = 2;
  const int objects = ObjCount();
  EXPECT_TRUE(reload_plane(0));
  EXPECT_EQ(airplane_radius, F(99));
  EXPECT_EQ(object_->size, F(1));
  EXPECT_EQ(use_aircraft, 2);
  EXPECT_EQ(aircraft_record()->shadow, shadow);
  EXPECT_EQ(ObjCount(), objects);
  EXPECT_EQ(fld_prop, prop);
  EXPECT_EQ(locks(6851), 1);
}

TEST_F(ReloadTest, AMissingExteriorGivesTenMetresNoShadowAndNothingDrawn) {
  add_type(1, 0, good_prop());
  start();
  EXPECT_FALSE(reload_plane(1));
  EXPECT_EQ(reloaded_plane(), 1);
  EXPECT_EQ(use_aircraft, 1);
  EXPECT_EQ(aircraft_record()->model_id, 6801);
  EXPECT_EQ(airplane_radius, F(10));
  EXPECT_EQ(object_->size, metres_to_units(F(10)));
  EXPECT_EQ(aircraft_record()->shadow, nullptr);
  EXPECT_EQ(ObjCount(), 1);
  EXPECT_TRUE(loaded(6811));
  EXPECT_NE(fld_prop, nullptr);
  aircraft_position = V(0, 0, 0);
  UpdateAircraft(object_);
  ShowAircraft(object_);
  fbd_info.prop_speed = F(2400);
  EXPECT_EQ(RenderAircraft(object_, nullptr), 0);
  EXPECT_EQ(count(200), W * H);
}

TEST_F(ReloadTest, ASwitchUnloadsTheOldTypeAndMinusOneDeletesTheObject) {
  add_type(0, 6.5, good_prop());
  add_type(4, 9.0);
  start();
  ASSERT_TRUE(reload_plane(0));
  // The glider: the powered type's models, propeller and shadow go.
  EXPECT_TRUE(reload_plane(4));
  for (int id : {6800, 6810, 6805, 6825}) EXPECT_FALSE(loaded(id)) << id;
  for (int id : {6804, 6814, 6809, 6829}) EXPECT_TRUE(loaded(id)) << id;
  EXPECT_EQ(fld_prop, nullptr);
  EXPECT_EQ(locks(6851), 0);
  EXPECT_EQ(ResPtr(Id(6851)), nullptr) << "dropped from the cache";
  EXPECT_EQ(ObjCount(), 2) << "the aircraft and the glider's one shadow";
  EXPECT_NE(aircraft_record()->shadow, nullptr);
  EXPECT_EQ(airplane_radius, F(9));
  EXPECT_EQ(use_aircraft, 4);
  EXPECT_TRUE(reload_plane(-1));
  EXPECT_EQ(aircraft_obj, nullptr);
  EXPECT_EQ(ObjCount(), 0);
  for (int id : {6804, 6814, 6809, 6829}) EXPECT_FALSE(loaded(id)) << id;
  EXPECT_EQ(reloaded_plane(), -1);
  EXPECT_EQ(use_aircraft, 4) << "the type in use stays";
  EXPECT_TRUE(reload_plane(-1));
}

TEST_F(ReloadTest, APropellerRecordIsCheckedAgainstItsLength) {
  Bytes short_one = good_prop();
  short_one.pop_back();  // the second texture one pixel short
  Bytes no_blades = prop_record(0, 1.0, 0.03, 1.2, thresholds(), 5, 40);
  add_type(0, 6.5, short_one);
  add_type(1, 6.5, no_blades);
  add_type(2, 6.5, good_prop());
  start();
  for (int t : {0, 1, 2}) {
    EXPECT_TRUE(reload_plane(t)) << t;
    EXPECT_EQ(fld_prop != nullptr, t == 2) << t;
    // A refused record is not kept locked.
    EXPECT_EQ(locks(6851 + t), t == 2 ? 1 : 0) << t;
  }
}

namespace {

const char* const kNames[5] = {"extra300s", "decathlon", "pitts", "su31", "glider"};

// The sample aircraft through reload_plane and the object's render, from
// behind and above.
class PileRenderTest : public AircraftTest {
 protected:
  static constexpr uint8_t kSky = 108;
  void SetUp() override {
    AircraftTest::SetUp();
    palette = pilemodels::model_palette();
    gr_set_pal(0, 256, palette.data());
    ASSERT_EQ(gr_init_ipal(), 0);
    open_pile_models();
    model_init();
    start_drawing(10, kSky, 640, 480);
    sun_vec_unit = V(0.3, -0.45, 0.84);
    object_ = SetupAircraftObject(nullptr, nullptr);
    ASSERT_NE(object_, nullptr);
    UpdateAircraft(object_);
    std::memset(&fbd_info, 0, sizeof fbd_info);
  }
  void TearDown() override {
    std::memset(&fbd_info, 0, sizeof fbd_info);
    sim_paused = 0;
    AircraftTest::TearDown();
  }
  // The frame from behind, near enough for the aircraft to fill it.
  void aim() {
    const double d = 1.7 * airplane_radius.raw() / 65536.0;
    const double eye[3] = {d, 0, 0.25 * d}, ahead[3] = {-1, 0, -0.25}, up[3] = {0, 0, 1};
    g3_start_frame_size(W, H, FIX_UNIT);
    look(eye, ahead, up, 0.4);
  }
  std::vector<uint8_t> render() {
    pixels_.assign(pixels_.size(), kSky);
    RenderAircraft(object_, nullptr);
    return pixels_;
  }
  // Pixels that differ between two renders, in columns x0..x1.
  int changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int x1) const {
    int n = 0;
    for (int y = 0; y < H; y++)
      for (int x = x0; x < x1; x++) n += a[size_t(y) * W + x] != b[size_t(y) * W + x];
    return n;
  }
  _PelorObj* object_ = nullptr;
};

}  // namespace

TEST_F(PileRenderTest, TheSurfacesFollowTheControlsAndTheDiscTurns) {
  for (int a = 0; a < 5; a++) {
    ASSERT_TRUE(reload_plane(a)) << kNames[a];
    ASSERT_EQ(fld_prop != nullptr, a != 4) << kNames[a];
    aim();
    std::memset(&fbd_info, 0, sizeof fbd_info);
    sim_paused = 1;  // the blades stand while the surfaces move
    const std::vector<uint8_t> neutral = render();
    EXPECT_GT(W * H - count(kSky), W * H / 50) << kNames[a];
    // Stick over: both ailerons move, one up, one down.
    fbd_info.aileron = F(0.35);
    fbd_info.aileron_other = F(-0.35);
    const std::vector<uint8_t> rolled = render();
    EXPECT_GT(changed(neutral, rolled, 0, W / 3), 20) << kNames[a] << ": the left aileron";
    EXPECT_GT(changed(neutral, rolled, 2 * W / 3, W), 20) << kNames[a] << ": the right aileron";
    fbd_info.aileron = fbd_info.aileron_other = F(0);
    fbd_info.elevator = F(0.45);
    EXPECT_GT(changed(neutral, render(), 0, W), 50) << kNames[a] << ": the elevator";
    fbd_info.elevator = F(0);
    fbd_info.rudder = F(0.4);
    EXPECT_GT(changed(neutral, render(), 0, W), 20) << kNames[a] << ": the rudder";
    fbd_info.rudder = F(0);
    if (a != 4) {
      // Paused the disc stands; running at cruise it turns between frames.
      fbd_info.prop_speed = F(2400);
      const std::vector<uint8_t> still = render();
      EXPECT_EQ(changed(still, render(), 0, W), 0) << kNames[a];
      EXPECT_GT(changed(neutral, still, 0, W), 0) << kNames[a] << ": the disc at speed";
      sim_paused = 0;
      const std::vector<uint8_t> first = render();
      EXPECT_GT(changed(first, render(), 0, W), 10) << kNames[a] << ": the disc turns";
    }
    // For a person: full deflection, the disc spinning.
    sim_paused = 0;
    fbd_info.aileron = F(0.35);
    fbd_info.aileron_other = F(-0.35);
    fbd_info.elevator = F(0.45);
    fbd_info.rudder = F(0.4);
    render();
    const std::string name = std::string("aircraft-object-") + kNames[a] + "-controls";
    EXPECT_TRUE(write_canvas_png(name.c_str(), &canvas_, palette.data())) << name;
  }
}
