// The dial drivers: the airspeed tables and their lookup, each needle
// type's scale and clamps, the vertical speed lag, the g extremes and the
// mid-frame mean.
#include <array>
#include <cmath>

#include "dials_fixture.h"
#include "movra.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// The distance of an angle from a fraction of a turn, in angle units, the
// short way round.
int off(uint16_t a, double turn) {
  const double want = std::fmod(turn, 1.0) * 65536.0;
  return static_cast<int16_t>(static_cast<uint16_t>(a - static_cast<uint16_t>(std::lround(want) & 0xFFFF)));
}

class DialDriver : public DialTest {};

TEST(DialTables, InterpolationValuesAreTheDecimalsTimes65536FractionDropped) {
  // Typed a second time from the scale sheet, in thousandths.
  const int64_t thousandths[DIAL_AIRCRAFT][DIAL_INTERP_STEPS] = {
      {0, 2700, 5500, 11600, 21000, 30900, 40300, 50600, 60600, 70100, 79060, 87040, 94400, 100000},
      {0, 3000, 6100, 11600, 21460, 31880, 42900, 53700, 64700, 75700, 85780, 0, 0, 0},
      {0, 3000, 6000, 11700, 18000, 24750, 34500, 43500, 55200, 64250, 73250, 80250, 88750, 98250},
      {3110, 9000, 15000, 26620, 37720, 49520, 61310, 72830, 84500, 96000, 0, 0, 0, 0},
      {0, 11800, 36210, 61900, 81700, 96700, 110775, 120260, 136350, 0, 0, 0, 0, 0},
  };
  for (int a = 0; a < DIAL_AIRCRAFT; a++)
    for (int i = 0; i < DIAL_INTERP_STEPS; i++)
      EXPECT_EQ(dial_interp_vals[a][i].val, thousandths[a][i] * 65536 / 1000) << a << " " << i;
  // The fraction is dropped, never rounded.
  EXPECT_EQ(dial_interp_vals[0][1].val, 176947);  // 2.7 x 65536 = 176947.2
  EXPECT_EQ(dial_interp_vals[3][0].val, 203816);  // 203816.96
  EXPECT_EQ(dial_interp_vals[1][10].val, 5621678);
  EXPECT_EQ(dial_interp_vals[4][6].val, 7259750);
}

TEST(DialTables, AirspeedScales) {
  struct Row {
    int min, max, step;
    fix scale;
  } rows[DIAL_AIRCRAFT] = {{0, 259, 20, 0x10000}, {0, 200, 20, 0x10000}, {0, 249, 20, 0x10000},
                           {0, 449, 50, 0x1D999}, {0, 159, 20, 0x10000}};
  for (int a = 0; a < DIAL_AIRCRAFT; a++) {
    EXPECT_EQ(dial_lists[a].minimum, F(rows[a].min)) << a;
    EXPECT_EQ(dial_lists[a].maximum, F(rows[a].max)) << a;
    EXPECT_EQ(dial_lists[a].step, F(rows[a].step)) << a;
    EXPECT_EQ(dial_lists[a].scale, R(rows[a].scale)) << a;
  }
}

TEST(GenDialDriver, MarksGiveTheRowAndStepsBetweenAreLinear) {
  for (int a = 0; a < DIAL_AIRCRAFT; a++) {
    airspeed_dial_parms p = dial_lists[a];
    p.scale = F(1);
    const int step = fix_int(p.step.val);
    for (int i = 0; i * step <= fix_int(p.maximum.val); i++) {
      EXPECT_EQ(gen_dial_driver(F(i * step), &p, dial_interp_vals[a]), dial_interp_vals[a][i]) << a << " " << i;
      if ((i + 1) * step <= fix_int(p.maximum.val)) {
        const Fixpoint mid = gen_dial_driver(F(i * step) + p.step / F(2), &p, dial_interp_vals[a]);
        const double want = (dial_interp_vals[a][i].to_double() + dial_interp_vals[a][i + 1].to_double()) / 2;
        EXPECT_NEAR(mid.to_double(), want, 1e-4) << a << " " << i;
      }
    }
  }
}

// At its maximum and above it, every aircraft's needle stays at the
// maximum's angle (hundredths of a turn), read off the row's own segment.
TEST(GenDialDriver, MaximumAndAboveHoldTheMaximumsAngle) {
  const double at_max[DIAL_AIRCRAFT] = {
      94.4 + 5.6 * 19 / 20,          // Extra: 259 kts
      85.78,                         // Decathlon: 200 kts, the last mark
      88.75 + 9.5 * 9 / 20,          // Pitts: 249 kts
      84.5 + 11.5 * 49 / 50,         // SU31: 449 units
      120.26 + 16.09 * 19 / 20,      // Grob: 159 kts
  };
  for (int a = 0; a < DIAL_AIRCRAFT; a++) {
    const airspeed_dial_parms& p = dial_lists[a];
    const Fixpoint knots_at_max = p.maximum / p.scale + R(0x100);  // just past it after the scale
    for (Fixpoint kts : {knots_at_max, F(300), F(5000)})
      EXPECT_NEAR(gen_dial_driver(kts, &p, dial_interp_vals[a]).to_double(), at_max[a], 1e-3) << a;
  }
}

TEST(GenDialDriver, TheSu31ScaleMultipliesFirst) {
  // 100 kts x 1.85 = 185 units: step 3, 35 of 50 on.
  EXPECT_NEAR(gen_dial_driver(F(100), &dial_lists[3], dial_interp_vals[3]).to_double(), 26.62 + 11.1 * 35 / 50, 2e-3);
}

TEST(GenDialDriver, AScaleReachingPastTheRowStaysOnItsLastSegment) {
  std::array<Fixpoint, DIAL_INTERP_STEPS> row;
  for (int i = 0; i < DIAL_INTERP_STEPS; i++) row[i] = F(i * 5);
  const airspeed_dial_parms wide{F(0), F(1000), F(20), F(1)};
  // 400 is step 20 of a 14-entry row: the line through the last two marks.
  EXPECT_EQ(gen_dial_driver(F(400), &wide, row.data()), F(100));
  EXPECT_EQ(gen_dial_driver(F(13 * 20), &wide, row.data()), F(65));
}

TEST_F(DialDriver, DecathlonAboveItsMaximum) {
  show_airspeed_kts(250);
  const uint16_t a = phd_dial_value(1, DIAL_AIRSPEED, false);
  // 85.78 hundredths, less what the trip through radians drops.
  EXPECT_NEAR(a / 655.36, 85.78, 0.01);
  show_airspeed_kts(200.5);
  EXPECT_EQ(phd_dial_value(1, DIAL_AIRSPEED, false), a);
}

TEST_F(DialDriver, AirspeedOfAnAircraftOutsideTheFiveIsUp) {
  show_airspeed_kts(120);
  for (int a : {-1, 5, 9}) EXPECT_EQ(phd_dial_value(a, DIAL_AIRSPEED, false), 0) << a;
  EXPECT_NE(phd_dial_value(0, DIAL_AIRSPEED, false), 0);
}

TEST_F(DialDriver, AltimeterMultiplesOf1000FeetPointUp) {
  for (int feet : {0, 1000, 3000, 5000, 9000, -2000}) {
    show_altitude_feet(feet);
    EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE, false), 0)), 32) << feet;
  }
  show_altitude_feet(250);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE, false), 0.25)), 4);
  show_altitude_feet(5000);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE_HIGH, false), 0.5)), 4);
  show_altitude_feet(7500);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE_HIGH, false), 0.75)), 4);
}

TEST_F(DialDriver, VerticalSpeedFollowsWithTheFlightModelsStep) {
  // 4 x 1/64 s: a sixteenth of the way per call.
  MOVRA_global_timestamp = R(0x10000 / 64);
  show_vertical_speed_kts(16);
  phd_dial_value(0, DIAL_VSI, false);
  EXPECT_NEAR(VSI_position.to_double(), 1.0, 1e-4);
  // The mid-frame call moves it on too.
  phd_dial_value(0, DIAL_VSI, true);
  EXPECT_NEAR(VSI_position.to_double(), 1.0 + 15.0 / 16, 1e-4);
  // No step, no lag.
  MOVRA_global_timestamp = F(0);
  phd_dial_value(0, DIAL_VSI, false);
  EXPECT_NEAR(VSI_position.to_double(), 1.0 + 15.0 / 16, 1e-4);
}

TEST_F(DialDriver, VerticalSpeedScaleAndClamps) {
  MOVRA_global_timestamp = R(0x4000);  // 4 x 0.25 s: the needle takes the speed at once
  struct Row {
    double kts, shown, turn;
  } rows[] = {
      {0, 0, -0.25},       // 9 o'clock
      {10, 10, 0},         // up
      {20, 20, 0.25},      // 3 o'clock
      {-20, -20, -0.75},   // the same point the other way round
      {55, 20, 0.25},      // held at the clamp
      {-80, -20, -0.75},
  };
  for (const Row& r : rows) {
    show_vertical_speed_kts(r.kts);
    const uint16_t a = phd_dial_value(0, DIAL_VSI, false);
    EXPECT_NEAR(VSI_position.to_double(), r.shown, 1e-3) << r.kts;
    EXPECT_LE(std::abs(off(a, r.turn + 1)), 4) << r.kts;
  }
}

TEST_F(DialDriver, VariometerOfTheGliderAndItsClamps) {
  struct Row {
    double kts, turn;
  } rows[] = {{6, 0}, {0, -0.25}, {10, 4.0 / 24}, {-10, -16.0 / 24}, {-30, -16.0 / 24}, {25, 4.0 / 24}};
  for (const Row& r : rows) {
    show_vertical_speed_kts(r.kts);
    EXPECT_LE(std::abs(off(phd_dial_value(4, DIAL_FIFTH, false), r.turn + 1)), 4) << r.kts;
  }
}

TEST_F(DialDriver, TachometerOfThePoweredAircraftAndItsClamps) {
  struct Row {
    double rpm, turn;
  } rows[] = {
      {2375, 0},                  // 0.8 x 2375 = 1900: up
      {250, -1700.0 / 4900},      // 200 after the factor: the lowest mark
      {100, -1700.0 / 4900},      // below it: held
      {0, -1700.0 / 4900},
      {4375, 1600.0 / 4900},      // 3500: the highest
      {9000, 1600.0 / 4900},
  };
  for (int a = 0; a < DIAL_GLIDER; a++)
    for (const Row& r : rows) {
      show_rpm(r.rpm);
      EXPECT_LE(std::abs(off(phd_dial_value(a, DIAL_FIFTH, false), r.turn + 1)), 4) << a << " " << r.rpm;
    }
}

TEST_F(DialDriver, GMeterTurnsPerGAndKeepsItsExtremes) {
  show_g(2);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_G, false), 2 * 3080 / 65536.0)), 2);
  phd_reset_gmeter();
  EXPECT_NEAR(gmeter_highest.to_double(), 2, 1e-3);
  EXPECT_EQ(gmeter_highest, gmeter_lowest);
  show_g(6);
  phd_dial_value(0, DIAL_G, false);
  show_g(-3);
  phd_dial_value(0, DIAL_G, false);
  show_g(1);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_G_HIGHEST, false), 6 * 3080 / 65536.0)), 2);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_G_LOWEST, false), 1 - 3 * 3080 / 65536.0)), 2);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_G, false), 3080 / 65536.0)), 2);
  // Beyond ±10 the needles and the extremes hold at the clamp.
  show_g(25);
  EXPECT_EQ(phd_dial_value(0, DIAL_G, false), static_cast<uint16_t>(fixang_from_radians(F(10) * R(3080) * Fixpoint::two_pi)));
  EXPECT_EQ(gmeter_highest, F(10));
  show_g(-40);
  phd_reset_gmeter();
  EXPECT_EQ(gmeter_highest, F(-10));
  EXPECT_EQ(gmeter_lowest, F(-10));
}

TEST_F(DialDriver, AFastCallShowsTheMeanAndKeepsTheFullFramesAngle) {
  show_altitude_feet(200);  // a fifth of a turn
  const uint16_t full = phd_dial_value(0, DIAL_ALTITUDE, false);
  show_altitude_feet(600);
  const uint16_t now = phd_dial_value(0, DIAL_ALTITUDE, true);
  EXPECT_LE(std::abs(off(now, 0.4)), 4);
  EXPECT_LE(std::abs(off(full, 0.2)), 4);
  // Another fast call averages with the same full-frame angle.
  show_altitude_feet(400);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE, true), 0.3)), 4);
  // The next full call shows its own value and becomes the reference.
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE, false), 0.4)), 4);
  show_altitude_feet(800);
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE, true), 0.6)), 4);
  // Each type keeps its own angle.
  EXPECT_LE(std::abs(off(phd_dial_value(0, DIAL_ALTITUDE_HIGH, true), 0.04)), 4);
}

TEST_F(DialDriver, TypesOutsideTheEightGiveUpAndChangeNothing) {
  show_g(5);
  show_vertical_speed_kts(15);
  MOVRA_global_timestamp = R(0x4000);
  for (int type : {8, 9, 100, -1})
    for (bool fast : {false, true}) EXPECT_EQ(phd_dial_value(0, type, fast), 0) << type;
  EXPECT_EQ(gmeter_highest, F(0));
  EXPECT_EQ(VSI_position, F(0));
  for (const Fixpoint& v : last_dial_values) EXPECT_EQ(v, F(0));
}

}  // namespace
