// Building and switching the camera models, the camera preference, the
// crash camera's choice and the shared placement steps.
#include "breakobj.h"
#include "cams_fixture.h"
#include "crash.h"
#include "movra.h"
#include "qzrand.h"

namespace {

using Switching = CamsFixture;

// Each asked type builds its class, and the model says what it is: the high
// tail is a fly-by, and the grounded, fixed, 0 and any undefined type are
// the aircraft-fixed wingman.
TEST_F(Switching, TypesAndWhatTheyReport) {
  struct Case {
    int asked, reports;
  } cases[] = {{-1, -1}, {0, 7},   {1, 1},   {2, 2},   {3, 4},   {4, 4},   {5, 5},  {6, 7},  {7, 7},
               {8, 8},   {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 7}, {99, 7}, {-5, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ChasePlaneModel::switch_to_model(cur, static_cast<ModelType>(c.asked));
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->model_type(), c.reports);
  }
  // The fixed wingman keeps its place in the aircraft's axes, the orbital
  // one orbits in world axes, the relative wingman does neither.
  ChasePlaneModel::switch_to_model(cur, 7);
  auto* fixed = dynamic_cast<RelWingmanModel*>(cur);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->aircraft_fixed, 1);
  EXPECT_EQ(fixed->orbit, 0);
  ChasePlaneModel::switch_to_model(cur, 2);
  auto* orbiting = dynamic_cast<RelWingmanModel*>(cur);
  ASSERT_NE(orbiting, nullptr);
  EXPECT_EQ(orbiting->aircraft_fixed, 0);
  EXPECT_EQ(orbiting->orbit, 1);
}

// The outside view's cycle goes on from where the reported type stands in
// cam_modes: after the high tail (a fly-by) comes the fixed camera.
TEST_F(Switching, CycleContinuesFromTheReportedType) {
  ChasePlaneModel::switch_to_model(cur, MODEL_HIGH_TAIL);
  const int at = cam_mode_index(cur->model_type());
  EXPECT_EQ(at, 2);
  EXPECT_EQ(cam_modes[(at + 1) % CAM_MODES_COUNT], MODEL_FIXED);
  // A grounded camera reports fixed: its place is 3.
  ChasePlaneModel::switch_to_model(cur, MODEL_GROUNDED);
  EXPECT_EQ(cam_mode_index(cur->model_type()), 3);
  EXPECT_EQ(cam_mode_index(MODEL_WINGMAN), -1);
  EXPECT_EQ(cam_mode_index(MODEL_FAIRGROUND), 6);
}

// Asking for the type in force keeps the model as it is, state and inputs.
TEST_F(Switching, SameTypeChangesNothing) {
  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  auto* model = dynamic_cast<RelWingmanModel*>(cur);
  ASSERT_NE(model, nullptr);
  chase_loop.simulation_time_step = R(kOneInputStep);
  view(20, 10);
  for (int i = 0; i < 5; ++i) frame(*cur, F(1) + R(kOneInputStep * i), V(0, 0, 500), V(40, 0, 0));
  view(0, 0);
  const Fixpoint azimuth = model->azimuth, elevation = model->elevation;
  const QVec3 offset = model->offset;
  EXPECT_NE(azimuth, F(0));
  const size_t prefs = stored_prefs().size();

  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  EXPECT_EQ(cur, model);
  EXPECT_EQ(model->azimuth, azimuth);
  EXPECT_EQ(model->elevation, elevation);
  EXPECT_EQ(model->offset, offset);
  EXPECT_EQ(model->first_frame, 0);
  EXPECT_EQ(stored_prefs().size(), prefs);
}

// A switch stores the type's place in cam_modes as the camera preference,
// without applying it; not for types outside the cycle, not in a crash.
TEST_F(Switching, CameraPreferenceStoredUnlessCrashing) {
  ChasePlaneModel::switch_to_model(cur, MODEL_FOLLOW);
  ASSERT_EQ(stored_prefs().size(), 1u);
  EXPECT_EQ(stored_prefs()[0].n, 9);
  EXPECT_EQ(stored_prefs()[0].value, 5);
  EXPECT_FALSE(stored_prefs()[0].apply);

  ChasePlaneModel::switch_to_model(cur, MODEL_WINGMAN);
  ChasePlaneModel::switch_to_model(cur, MODEL_HIGH_TAIL);
  EXPECT_EQ(stored_prefs().size(), 1u);

  crd_incrash = 1;
  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_ORBITAL);
  EXPECT_EQ(stored_prefs().size(), 1u);
  crd_incrash = 0;
  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  ASSERT_EQ(stored_prefs().size(), 2u);
  EXPECT_EQ(stored_prefs()[1].value, 0);

  // Without a store nothing is kept, and nothing breaks.
  chase_loop.set_pref = nullptr;
  ChasePlaneModel::switch_to_model(cur, MODEL_ORBITAL);
  EXPECT_EQ(cur->model_type(), MODEL_ORBITAL);
}

// Each new model takes the aircraft's radius, never above 30.
TEST_F(Switching, PlaneRadiusCappedAt30) {
  struct Case {
    double radius, plane;
  } cases[] = {{40, 30}, {30, 30}, {12.5, 12.5}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    chase_plane_set_radius(D(c.radius));
    EXPECT_EQ(airplane_radius, D(c.radius));
    ChasePlaneModel::switch_to_no_model(cur);
    ChasePlaneModel::switch_to_model(cur, MODEL_FAIRGROUND);
    EXPECT_EQ(cur->plane_radius, D(c.plane));
  }
  // Even the random cut, whose own sub-models keep the constructors' 10.
  chase_plane_set_radius(F(40));
  ChasePlaneModel::switch_to_model(cur, MODEL_RANDOM_CUT);
  EXPECT_EQ(cur->plane_radius, F(30));
  frame(*cur, F(0), V(0, 0, 300), V(30, 0, 0));
  EXPECT_EQ(static_cast<MTVChasePlaneModel*>(cur)->sub_model->plane_radius, F(10));
}

// One model at a time: the old one is cleaned up before the next is made,
// so the crash fly-by's clean-up hands the focus back before the crash
// orbit takes its piece.
TEST_F(Switching, OldModelCleanedUpFirst) {
  numBreakObjs = 4;
  minRelObj = 2;
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_FLY_BY);
  EXPECT_EQ(crashFocus, 0);
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_ORBITAL);
  EXPECT_EQ(crashFocus, 2);
  ChasePlaneModel::switch_to_model(cur, MODEL_CRASH_FLY_BY);
  ChasePlaneModel::switch_to_no_model(cur);
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(crashFocus, -1);
  // Nothing to switch off: nothing happens.
  ChasePlaneModel::switch_to_no_model(cur);
  EXPECT_EQ(cur, nullptr);
}

// Switching round every kind, the random cut and its sub-models included,
// never builds over a live model (the storage check would end the run) and
// leaves each model working.
TEST_F(Switching, EveryKindInTurnFlies) {
  const ModelType order[] = {5, 1, 5, 8, 9, 5, 5, 12, 13, 11, 10, 5, -1, 4, 2, 0};
  Fixpoint t = F(0);
  for (ModelType type : order) {
    SCOPED_TRACE(int(type));
    ChasePlaneModel::switch_to_model(cur, type);
    for (int i = 0; i < 30; ++i) {
      t += R(6554);
      const Placed p = frame(*cur, t, V(100 + 5 * dbl(t), 50, 400), V(50, 0, 0));
      if (type != MODEL_STATIONARY) {
        EXPECT_GT(len(p.offset), 0);
      }
    }
  }
}

// The models share their storage: a random cut made beside a model that
// holds the storage its sub-models need is a caller's fault, caught before
// anything is built over the live model.
TEST_F(Switching, SharedStorageNeverBuiltOver) {
  ChasePlaneModel::switch_to_model(cur, MODEL_WINGMAN);
  EXPECT_EXIT(
      {
        MTVChasePlaneModel cut;
        cut.change_model(F(0));
      },
      ::testing::ExitedWithCode(1), "already holds a model");
}

// The crash view: high over the terrain the crash orbit, else the crash
// fly-by, by body 0's position.
TEST_F(Switching, CrashCameraByHeight) {
  h.base = F(120);
  struct Case {
    double z;
    ModelType type;
  } cases[] = {{300, MODEL_CRASH_ORBITAL}, {140.1, MODEL_CRASH_ORBITAL}, {140, MODEL_CRASH_FLY_BY},
               {121, MODEL_CRASH_FLY_BY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    S[0][0][0] = F(500);
    S[0][1][0] = F(-700);
    S[0][2][0] = D(c.z);
    ChasePlaneModel::switch_to_next_crash_camera(cur);
    EXPECT_EQ(cur->model_type(), c.type);
  }
}

// The type cycle nobody calls: onward by number, 0 and 11 counting as 1.
TEST_F(Switching, NextModelByNumber) {
  ChasePlaneModel::switch_to_next_model(cur);
  EXPECT_EQ(cur->model_type(), MODEL_WINGMAN);
  ChasePlaneModel::switch_to_next_model(cur);
  EXPECT_EQ(cur->model_type(), MODEL_ORBITAL);
  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  ChasePlaneModel::switch_to_next_model(cur);
  EXPECT_EQ(cur->model_type(), MODEL_WINGMAN);
}

// The camera preference's setter switches the flight's model, only in a
// flight that has one and only for values 0..6.
TEST_F(Switching, CameraPreferenceSetter) {
  camera_pref(1);  // no flight
  EXPECT_EQ(cur, nullptr);
  chase_loop.flight_chase = &cur;
  camera_pref(1);  // no camera model in this view
  EXPECT_EQ(cur, nullptr);

  ChasePlaneModel::switch_to_model(cur, MODEL_REL_WINGMAN);
  struct Case {
    uint16_t value;
    ModelType reports;
  } cases[] = {{1, 2}, {5, 8}, {6, 9}, {7, 9}, {65535, 9}, {4, 5}, {0, 10}, {3, 7}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    camera_pref(c.value);
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->model_type(), c.reports);
  }
}

// The clearance: max(0, terrain + 2.1 - z).
TEST_F(Switching, BelowGround) {
  h.base = F(50);
  h.slope_x = R(0x8000);  // +0.5 m per m east
  EXPECT_EQ(below_ground(V(0, 0, 52.1)), F(0));
  EXPECT_EQ(below_ground(V(0, 0, 60)), F(0));
  EXPECT_NEAR(dbl(below_ground(V(10, 0, 52.1))), 5.0, 1e-4);
  EXPECT_NEAR(dbl(below_ground(V(0, 0, 40))), 12.1, 1e-4);
}

// A camera that ends under the clearance is raised to it and looks at the
// aircraft: the crash orbit's camera, 14 m over a wreck in a 50 m deep
// ravine.
TEST_F(Switching, CameraRaisedToTheClearanceLooksAtTheAircraft) {
  h.base = F(100);
  CrashOrbital orbit;
  const QVec3 wreck = V(20, 30, 50);
  const Placed p = frame(orbit, F(3), wreck, V(0, 0, 0));
  const QVec3 camera = wreck + p.offset;
  EXPECT_NEAR(dbl(camera.z), 102.1, 1e-3);
  EXPECT_EQ(orbit.camera_position.z, camera.z);
  EXPECT_EQ(orbit.offset, p.offset);
  // The distance is the one before the raise.
  EXPECT_NEAR(dbl(p.distance), 20, 0.01);
  // Looking along -x at the wreck.
  EXPECT_GT(cosine(-col(p.orientation, 0), wreck - camera), 0.9999);
  EXPECT_EQ(orbit.orientation.m[2][0], p.orientation.m[2][0]);
  EXPECT_EQ(orbit.last_time, F(3));
}

// random_zoom: 2.0 + (rand() mod 1024) / 64.
TEST_F(Switching, RandomZoomFromTheGenerator) {
  qz_srand(77);
  int draws[64];
  for (int& d : draws) d = qz_rand();
  qz_srand(77);
  for (int d : draws) {
    const Fixpoint z = random_zoom();
    EXPECT_EQ(z, F(2) + Fixpoint::from_int(d % 1024) / F(64));
    EXPECT_GE(z, F(2));
    EXPECT_LE(z, D(17.984375));
  }
}

// random_orthogonal_matrix: angles drawn about z, y, x in that order, each a
// whole number of radians; the product X . Y . Z is a rotation.
TEST_F(Switching, RandomOrthogonalMatrixDrawOrder) {
  qz_srand(4242);
  const int az = qz_rand(), ay = qz_rand(), ax = qz_rand();
  qz_srand(4242);
  const Matrix33 m = random_orthogonal_matrix();
  const Matrix33 expected = XRotationMatrix33(F(ax)) * YRotationMatrix33(F(ay)) * ZRotationMatrix33(F(az));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], expected.m[i][j]);
  EXPECT_NEAR(dbl(m.determinant()), 1.0, 1e-3);
  EXPECT_NEAR(len(col(m, 0)), 1.0, 1e-3);
  EXPECT_NEAR(cosine(col(m, 0), col(m, 1)), 0.0, 1e-3);
}

}  // namespace
