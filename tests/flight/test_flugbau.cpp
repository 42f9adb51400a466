/*
 * Builds the five aircraft types through FlugZeugBau and checks the global parameters it leaves
 * behind. The expected values come from tables indexed by type number, in the order Extra300S,
 * Decathlon, Pitts, SU31, Grob103A. Because the parameters are shared globals, the fixture resets
 * them around every test, and some tests build types in a chosen order so that leftovers of one
 * would show in the next. Byte snapshots compare whole builds where single values would miss a
 * change. The last test uses the flight fixture instead, since it also steps the simulation after
 * a refused type.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "aerotab.h"
#include "flight_fixture.h"
#include "flightstep.h"
#include "flight_reset.h"
#include "flugbau.h"
#include "movra.h"
#include "vessafix.h"

namespace {

// Resets the flight globals both before and after a test. The second reset matters to whatever
// runs next in the same process, because tests here overwrite tables such as MOVRA_plane_stress
// that a build alone would not put right.
class Flugbau : public ::testing::Test {
 protected:
  void SetUp() override { reset_flight_globals(); }
  void TearDown() override { reset_flight_globals(); }
};

// Every table and scalar a build writes, for comparing two builds.
std::vector<unsigned char> snapshot() {
  // The bytes are appended in a fixed order, so two snapshots match only if every listed value
  // does. MOVRA_plane and blood_level are not among them and are checked on their own.
  std::vector<unsigned char> out;
  auto add = [&](const void* p, size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
  };
  const Fixpoint* fixes[] = {&tail_wheel_offset, &tail_wheel_height, &main_wheel_offset, &main_wheel_width,
                             &main_wheel_height, &spinner_location, &tail_location, &tail_height,
                             &canopy_apex, &canopy_height, &wing_length, &wing_height, &Radius, &one_by_r,
                             &pitch_o, &pitch_f, &pitch_delta, &lift_efficency, &drag_efficency, &weight,
                             &Ia, &Ib, &Ig, &wheel, &engine_I, &engine_delta, &throttle_energy, &gravity,
                             &elevator_gear, &aileron_gear, &rudder_gear, &tailwheel_oversteer, &lambda_h,
                             &omega_h, &surface_viscosity_factor, &boundary_plane, &wing_fairing_goodness,
                             &tail_fairing_goodness, &wing_beta_factor, &htail_aoi, &htail_long_blow,
                             &vtail_long_blow, &engine_beta_coupling, &gyro_scale, &MOVRA_sailplane_aoi,
                             &MOVRA_db_fac, &sin_htail_aoi, &cos_htail_aoi};
  for (const Fixpoint* f : fixes)
    add(f, sizeof *f);
  const float* floats[] = {&fuselage_length, &fuselage_height, &f_cm_offset, &wing_span, &wing_root,
                           &wing_tip, &w_cm_offset, &htail_span, &htail_chord, &ht_cm_offset,
                           &vtail_cm_offset, &cp_frac, &bc_frac};
  for (const float* f : floats)
    add(f, sizeof *f);
  // sizeof covers a whole table only while its declaration here is an array; through a pointer it
  // would copy just the first few bytes and the comparison would lose its meaning.
  add(mechanical_structure, sizeof mechanical_structure);
  add(fuselage_BC, sizeof fuselage_BC);
  add(fuselage_CP, sizeof fuselage_CP);
  add(fuselage_flow, sizeof fuselage_flow);
  add(wing_BC, sizeof wing_BC);
  add(htail_flow, sizeof htail_flow);
  add(vtail_CP, sizeof vtail_CP);
  add(l_htail, sizeof l_htail);
  add(s_htail, sizeof s_htail);
  return out;
}

}  // namespace

// Raw values per type as the parameter table gives them, including the
// derived propeller values and rows the glider's setter leaves alone.
TEST_F(Flugbau, RawParametersPerType) {
  // raw holds 16.16 fixed-point values, one per type number. Fractions are cut toward zero: 0.1 x
  // 65536 = 6553.6 is 0x1999, and -0.3 is -0x4ccc. The derived pitch rows agree with each other:
  // 0x10c13 - 0xa0d8 = 0x6b3b, which is pitch_delta.
  struct Row {
    const char* name;
    const Fixpoint* var;
    fix raw[5];
  } rows[] = {
      {"tail_wheel_offset", &tail_wheel_offset, {0x43645, 0x56666, 0x43645, 0x3c51e, 0x479db}},
      {"main_wheel_offset", &main_wheel_offset, {-0x5687, -0x774b, -0x5687, -0xa8f5, 0x1999}},
      {"main_wheel_height", &main_wheel_height, {0x13ae1, 0x1b1eb, 0x1547a, 0x14ccc, 0xe666}},
      {"spinner_location", &spinner_location, {0x28000, 0x21999, 0x28000, 0x28000, 0x3170a}},
      {"wing_length", &wing_length, {0x3b333, 0x4e666, 0x3b333, 0x3c7ae, 0x8bf3b}},
      {"lift_efficency", &lift_efficency, {0x378000, 0x238000, 0x328000, 0x378000, 0}},
      {"drag_efficency", &drag_efficency, {0x1e0000, 0xa1999, 0xf1999, 0x1e0000, 0}},
      {"Ib", &Ib, {0xa3d, 0x3d7, 0x312, 0xa3d, 0x147}},
      {"Ig", &Ig, {0x28f, 0x106, 0x106, 0x28f, 0x83}},
      {"engine_delta", &engine_delta, {0x40000, 0x28000, 0x28000, 0x40000, 0x28000}},
      {"elevator_gear", &elevator_gear, {0xd8, 0x147, 0x126, 0xd8, 0x168}},
      {"aileron_gear", &aileron_gear, {-0x75, -0x4e, -0x68, -0x68, -0x41}},
      {"rudder_gear", &rudder_gear, {-0xa3, -0xb0, -0xc4, -0xd8, -0x106}},
      {"tailwheel_oversteer", &tailwheel_oversteer, {0x30000, 0x30000, 0x30000, 0x30000, 0}},
      {"omega_h", &omega_h, {-0x4ccc, -0x1999, -0x3d70, -0x4ccc, -0x3851}},
      {"lambda_h", &lambda_h, {0x5999, 0xa666, 0x6e14, 0x8000, 0x8000}},
      {"surface_viscosity_factor", &surface_viscosity_factor, {0x6666, 0xb333, 0xb333, 0x6666, 0x4000}},
      {"boundary_plane", &boundary_plane, {0x18000, 0x18000, 0x18000, 0x18000, 0x48000}},
      {"htail_aoi", &htail_aoi, {-0x51e, -0x51e, -0x51e, -0x51e, 0}},
      // Left at the Extra300S values by the glider.
      {"gyro_scale", &gyro_scale, {0x9999, 0x3333, 0x6666, 0xb333, 0x9999}},
      {"wing_fairing_goodness", &wing_fairing_goodness, {0x9999, 0x20000, 0x20000, 0x10000, 0x9999}},
      {"vtail_long_blow", &vtail_long_blow, {0x11eb, 0xccc, 0xccc, 0x11eb, 0x11eb}},
      {"engine_beta_coupling", &engine_beta_coupling, {0xa3d, 0xccc, 0x7ae, 0x147a, 0xa3d}},
      // Derived by every setter.
      {"one_by_r", &one_by_r, {0x20000, 0x20000, 0x20000, 0x20000, 0x20000}},
      {"pitch_o", &pitch_o, {0x10c13, 0x10c13, 0x10c13, 0x10c13, 0x10c13}},
      {"pitch_f", &pitch_f, {0xa0d8, 0xa0d8, 0xa0d8, 0xa0d8, 0xa0d8}},
      {"pitch_delta", &pitch_delta, {0x6b3b, 0x6b3b, 0x6b3b, 0x6b3b, 0x6b3b}},
  };
  // These are compared with exact equality, so the literals need their f suffix: 0.2f and the
  // double 0.2 are different numbers.
  struct FloatRow {
    const char* name;
    const float* var;
    float v[5];
  } floats[] = {
      {"fuselage_height", &fuselage_height, {1, 1, 1, 1, 0.5f}},
      {"f_cm_offset", &f_cm_offset, {0.2f, -1.5f, -1, 0.2f, 0.2f}},
      {"wing_tip", &wing_tip, {0.8f, 1.4f, 1.3f, 0.8f, 0.4f}},
      {"w_cm_offset", &w_cm_offset, {1.5f, 0.5f, 0.44f, 1.5f, 0}},
      {"htail_span", &htail_span, {3, 3.1f, 3.1f, 3, 3.5f}},
      {"ht_cm_offset", &ht_cm_offset, {-4, -4, -4.5f, -4, -4}},
      {"vtail_cm_offset", &vtail_cm_offset, {5, 4, 4, 5, 6}},
  };
  // Build in an order that puts a type with other values before each one.
  for (int type : {1, 4, 0, 3, 2, 4, 1}) {
    // The glider is built once after the Decathlon and once after the Pitts. In the first case
    // gyro_scale must go from 0x3333 back to 0x9999, although the glider's setter does not write
    // it.
    FlugZeugBau(type);
    EXPECT_EQ(MOVRA_plane, type);
    for (const Row& r : rows)
      EXPECT_EQ(r.var->val, r.raw[type]) << r.name << " type " << type;
    for (const FloatRow& r : floats)
      EXPECT_EQ(*r.var, r.v[type]) << r.name << " type " << type;
  }
}

// Ties the contact table to the parameters it is made from. For the Decathlon, 0x56666 is
// tail_wheel_offset, -0x1b1eb is minus main_wheel_height, -0x21999 is minus spinner_location, and
// 0x4e666 is wing_length, used with both signs.
TEST_F(Flugbau, ContactPoints) {
  const auto row = [](int k) {
    return std::vector<fix>{mechanical_structure[k][0].val, mechanical_structure[k][1].val,
                            mechanical_structure[k][2].val, mechanical_structure[k][3].val};
  };
  FlugZeugBau(Decathlon);
  // The fourth column tells the kinds of point apart: 2 for the tail wheel, 1 for the main wheels,
  // 0 for the airframe points in rows 3 to 7. x grows toward the tail and z grows upward, so
  // wheels have a negative z.
  EXPECT_EQ(row(0), (std::vector<fix>{0x56666, 0, -0xa666, 2 << 16}));
  EXPECT_EQ(row(1), (std::vector<fix>{-0x774b, 0x18000, -0x1b1eb, 1 << 16}));
  EXPECT_EQ(row(2), (std::vector<fix>{-0x774b, -0x18000, -0x1b1eb, 1 << 16}));
  EXPECT_EQ(row(3), (std::vector<fix>{-0x21999, 0, 0, 0}));
  EXPECT_EQ(row(4), (std::vector<fix>{0x28000, 0, 0x10000, 0}));
  EXPECT_EQ(row(5), (std::vector<fix>{0xcccc, 0, 0x10000, 0}));
  EXPECT_EQ(row(6), (std::vector<fix>{0, 0x4e666, 0x9333, 0}));
  EXPECT_EQ(row(7), (std::vector<fix>{0, -0x4e666, 0x9333, 0}));
  // The glider's second main wheel is a nose skid on the centre line, at
  // x = 0.1 - 2.308.
  FlugZeugBau(Grob103A);
  EXPECT_EQ(row(1), (std::vector<fix>{0x1999, 0, -0xe666, 1 << 16}));
  // Each constant is cut to raw units before the subtraction: 6553 - 151257 = -144704. Converting
  // -2.208 in one go would give -144703 and miss by one unit.
  EXPECT_EQ(row(2), (std::vector<fix>{0x1999 - 0x24ed9, 0, -0xe666, 1 << 16}));
  EXPECT_NEAR(mechanical_structure[2][0].to_double(), -2.208, 1e-4);
  EXPECT_EQ(row(7), (std::vector<fix>{0, -0x8bf3b, 0xcccc, 0}));
}

// The Pitts has an incidence of -0x51e, about -0.02 rad, whose cosine is 0.9998, so 1.0 is within
// the tolerance. The glider's zero incidence must give exactly 0 and 1.
TEST_F(Flugbau, TailIncidenceSineAndCosine) {
  FlugZeugBau(Pitts);
  EXPECT_NEAR(sin_htail_aoi.to_double(), -0.02, 5e-4);
  EXPECT_NEAR(cos_htail_aoi.to_double(), 1.0, 5e-4);
  FlugZeugBau(Grob103A);
  EXPECT_EQ(sin_htail_aoi.val, 0);
  EXPECT_EQ(cos_htail_aoi.val, 0x10000);
}

// The structural limits in g and knots of indicated airspeed, normal and
// strong airframe: f x the type's row, the SU31 with its own factors.
TEST_F(Flugbau, StructuralLimitsPerTypeAndStrength) {
  // The g limits are row x factor: the Extra300S has 10 x 1.5 = 15, or 10 x 1.8 = 18 when strong.
  // The speeds carry a further 0.86: 230 x 1.5 x 0.86 = 296.7. The SU31 uses 1.3 and 1.6, hence 12
  // x 1.6 = 19.2.
  struct Case {
    int type, crash_mode;
    double pos_g, neg_g, knots;
  } cases[] = {
      {Extra300S, 0, 15, -15, 296.7},  {Extra300S, 1, 18, -18, 356.04},
      {Decathlon, 0, 9, -7.5, 232.2},  {Decathlon, 1, 10.8, -9, 278.64},
      {Pitts, 0, 9, -6, 270.9},        {Pitts, 1, 10.8, -7.2, 325.08},
      {SU31, 0, 15.6, -15.6, 265.90},  {SU31, 1, 19.2, -19.2, 327.27},
      {Grob103A, 0, 9.75, -7.95, 174.15}, {Grob103A, 1, 11.7, -9.54, 208.98},
      // Any crash mode but 1 is the normal airframe.
      {Extra300S, 2, 15, -15, 296.7},  {SU31, 2, 15.6, -15.6, 265.90},
  };
  for (const Case& c : cases) {
    Fixpoint lim[3];
    MOVRA_stress_limits(c.type, c.crash_mode, lim);
    // The tolerances leave room for fixed-point truncation; 1.6 is stored as 104857 / 65536,
    // slightly too small, and the product inherits that error.
    EXPECT_NEAR(lim[0].to_double(), c.pos_g, 0.002) << c.type << "/" << c.crash_mode;
    EXPECT_NEAR(lim[1].to_double(), c.neg_g, 0.002) << c.type << "/" << c.crash_mode;
    EXPECT_NEAR(lim[2].to_double(), c.knots, 0.05) << c.type << "/" << c.crash_mode;
  }
  // Read after the limit calls above, so this also shows that MOVRA_stress_limits scales a copy
  // and leaves the table's base rows as they were.
  const fix raw[5][3] = {{0xa0000, -0xa0000, 0xe60000}, {0x60000, -0x50000, 0xb40000},
                         {0x60000, -0x40000, 0xd20000}, {0xc0000, -0xc0000, 0xedd67c},
                         {0x68000, -0x54ccc, 0x870000}};
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(MOVRA_plane_stress[t][k].val, raw[t][k]) << t << "," << k;
  EXPECT_EQ(MOVRA_strength_factor(SU31, 1).val, 0x19999);
  EXPECT_EQ(MOVRA_strength_factor(Pitts, 0).val, 0x18000);
  // A zero limit stays zero: the test it feeds is skipped.
  MOVRA_plane_stress[Pitts][2] = Fixpoint::from_raw(0);
  // The zero written above stays in the global table until TearDown, whose reset restores the row.
  Fixpoint lim[3];
  MOVRA_stress_limits(Pitts, 0, lim);
  EXPECT_EQ(lim[2].val, 0);
}

// The Extra300S values are written first at every build, so nothing a
// previous type wrote survives, and a build is a function of the type alone.
TEST_F(Flugbau, BuildsRepeatAndRestore) {
  FlugZeugBau(Extra300S);
  const auto extra = snapshot();
  FlugZeugBau(Extra300S);
  EXPECT_TRUE(snapshot() == extra);
  for (int type = 1; type < 5; ++type) {
    FlugZeugBau(type);
    // Without this check the restore test below could pass on a snapshot that never changes. It
    // proves that each other type really alters some of the compared bytes.
    EXPECT_FALSE(snapshot() == extra) << type;
    FlugZeugBau(Extra300S);
    EXPECT_TRUE(snapshot() == extra) << "Extra300S after " << type;
  }
  // The SU31 goes first because its gyro_scale and engine_beta_coupling, 0xb333 and 0x147a, differ
  // from the values expected of the glider.
  FlugZeugBau(SU31);
  FlugZeugBau(Grob103A);
  EXPECT_EQ(gyro_scale.val, 0x9999);       // not the SU31's 0.7
  EXPECT_EQ(htail_long_blow.val, 0x11eb);
  EXPECT_EQ(engine_beta_coupling.val, 0xa3d);
  const auto glider = snapshot();
  FlugZeugBau(Grob103A);
  EXPECT_TRUE(snapshot() == glider);
  // No setter changes these but the glider's, which writes the same value.
  EXPECT_EQ(MOVRA_sailplane_aoi.val, 0x3333);
  EXPECT_EQ(MOVRA_db_fac.val, 0x9999);
}

TEST_F(Flugbau, BuildClearsBloodAndResetRestoresLoadValues) {
  // A build also clears this pilot state, so changing aircraft does not carry an earlier blood
  // level over.
  blood_level = Fixpoint::from_int(12);
  FlugZeugBau(Decathlon);
  EXPECT_EQ(blood_level.val, 0);

  MOVRA_toe_plane = Fixpoint::from_int(100);
  MOVRA_tow_release = 101;
  MOVRA_db_fac = Fixpoint::from_int(3);
  MOVRA_plane_stress[SU31][0] = Fixpoint::from_raw(0);
  reset_flight_globals();
  // A reset is not the same as building type 0: MOVRA_plane reads 0 in both cases, but gyro_scale
  // is 0.7 here against 0.6 after an Extra300S build, and the dimensions are still zero.
  EXPECT_EQ(gyro_scale.val, 0xb333);  // 0.7 until a type is built
  EXPECT_EQ(MOVRA_sailplane_aoi.val, 0x3333);
  EXPECT_EQ(MOVRA_db_fac.val, 0x9999);
  EXPECT_EQ(MOVRA_toe_plane.val, 0);
  EXPECT_EQ(MOVRA_tow_release, 0);
  EXPECT_EQ(MOVRA_plane, 0);
  EXPECT_EQ(MOVRA_plane_stress[SU31][0].val, 0xc0000);
  EXPECT_EQ(wing_span, 0.0f);
  EXPECT_EQ(elevator_gear.val, 0);
  for (auto& row : mechanical_structure)
    for (Fixpoint v : row)
      EXPECT_EQ(v.val, 0);
  // Samples the diagonals of the aerodynamic tables, where an earlier build's coefficients would
  // show if the reset skipped them.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(l_fuselage[i].val, 0);
    EXPECT_EQ(fuselage_BC[AERO_ZERO_SIDESLIP][i][i].val, 0);
    EXPECT_EQ(vtail_CP[24][i][i].val, 0);
  }
}

// A type outside 0..4 is refused before anything is written: the aircraft
// in force stays, and the next frame of flight reads its own limits.
class FlugbauRefused : public FlightFixture {};

TEST_F(FlugbauRefused, ATypeOutsideTheFiveIsFatal) {
  MOVRA_init(&h);
  // A type other than 0, so that a refused build falling back to type 0 would be noticed.
  FlugZeugBau(SU31);
  MOVRA_reset_state(Fixpoint::from_int(0), Fixpoint::from_int(0), Fixpoint::from_int(800));
  const auto su31 = snapshot();
  // 5 and -1 lie just outside the valid range; the extremes catch a range check that overflows or
  // tests only one side.
  for (int type : {5, -1, 100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(fatal_message([type] { FlugZeugBau(type); }),
              "ERROR: FlugZeugBau(): bad aircraft type " + std::to_string(type) + "\n");
    EXPECT_EQ(MOVRA_plane, SU31);
    EXPECT_TRUE(snapshot() == su31);
    // Raw 1966 is one full sub-step, so the integrator runs as well as the stress test that looks
    // up limits by MOVRA_plane. A refused number left there would index past the five rows.
    MOVRA_update(Fixpoint::from_raw(1966));
    EXPECT_EQ(MOVRA_plane, SU31);
  }
}
