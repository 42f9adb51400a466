#include <gtest/gtest.h>

#include <cmath>

#include "air.h"
#include "flight_fixture.h"
#include "forces.h"

namespace {

class Air : public FlightFixture {
 protected:
  void SetUp() override {
    FlightFixture::SetUp();
    h.prefs[PREF_THERMALS] = 1;
  }

  static void wind(Fixpoint w[3], double x, double y, double z) {
    const Fixpoint p[3] = {D(x), D(y), D(z)};
    airmass(p, w);
  }
  static double lift(double x, double y, double z) {
    const Fixpoint p[3] = {D(x), D(y), D(z)};
    Fixpoint l[3] = {F(9), F(9), F(9)};
    add_thermals(p, l);
    EXPECT_EQ(l[0].val, 0);
    EXPECT_EQ(l[1].val, 0);
    return dbl(l[2]);
  }
  static void thermal(int i, double x, double y, double z, double size, double strength) {
    const Fixpoint t[5] = {D(x), D(y), D(z), D(size), D(strength)};
    for (int j = 0; j < 5; ++j)
      Thermals[i][j] = t[j];
    if (therm_count <= i)
      therm_count = static_cast<short>(i + 1);
  }
};

}  // namespace

TEST_F(Air, DensityOfTheStandardAtmosphere) {
  EXPECT_EQ(air_density(F(0)).val, 1 << 16);
  EXPECT_EQ(vector_constant.val, vector_constant_o.val);
  double last = 2;
  for (int height : {0, 250, 500, 1000, 2000, 3000, 5000}) {
    SCOPED_TRACE(height);
    const Fixpoint sigma = air_density(F(height));
    const double expect = std::pow(1 - 0.006485 * height / 288.15, 5);
    EXPECT_NEAR(dbl(sigma), expect, 2e-4);
    EXPECT_LT(dbl(sigma), last);
    last = dbl(sigma);
    EXPECT_EQ(prop_factor.val, sigma.val);
    EXPECT_EQ(vector_constant.val, (vector_constant_o * sigma).val);
  }
}

TEST_F(Air, WindFromMilesPerHour) {
  Fixpoint mph[2] = {F(10), F(-20)};
  set_global_wind_mph(mph);
  EXPECT_EQ(global_wind[0].val, 292940);  // 10 x 0.447
  EXPECT_EQ(global_wind[1].val, -585880);
}

TEST_F(Air, WindBlendsFromTheSlopeToTheFreeWind) {
  global_wind[0] = F(10);
  global_wind[1] = F(-4);
  Fixpoint w[3];
  // Flat ground: the same horizontal wind at every height, never vertical;
  // the weights are 0.002 per metre (raw 0x83), so the full wind is 0.99945.
  for (double z : {0.0, 100.0, 250.0, 500.0, 800.0}) {
    SCOPED_TRACE(z);
    wind(w, 300, 400, z);
    EXPECT_NEAR(dbl(w[0]), 10 * 0.99945, 2e-3);
    EXPECT_NEAR(dbl(w[1]), -4 * 0.99945, 2e-3);
    EXPECT_EQ(w[2].val, 0);
  }
  // Above 500 m it is the free wind alone however the ground slopes.
  h.slope_x = R(0x8000);
  wind(w, 100, 0, 50 + 600);
  EXPECT_EQ(w[0].val, (F(500) * R(0x83) * F(10)).val);
  EXPECT_EQ(w[2].val, 0);
  // Below the aircraft's own height above the sloping ground (not its height
  // above 0), and below the ground itself as on it.
  wind(w, 100, 0, 50 + 700);
  Fixpoint on_ground[3], under[3];
  wind(on_ground, 100, 0, 50);
  wind(under, 100, 0, 20);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(on_ground[i].val, under[i].val);
}

TEST_F(Air, SlopeFacingTheWindLifts) {
  // Ground rising toward +x at 1 in 2; the normal leans toward -x.
  h.slope_x = R(0x8000);
  QVec3 n;
  ComputeNorm(QVec3(F(0), F(0), F(0)), n);
  EXPECT_NEAR(dbl(n.x), -1 / std::sqrt(5.0), 1e-3);
  EXPECT_EQ(n.y.val, 0);
  EXPECT_NEAR(dbl(n.z), 2 / std::sqrt(5.0), 1e-3);

  struct Case {
    double wind_x, height, x, z;
  } cases[] = {
      {10, 0, 8.944, 4.472},     // into the slope: ridge lift
      {-10, 0, -8.944, -4.472},  // off the lee side: sink
      {10, 250, 9.467, 2.235},   // half-way: half slope wind, half free wind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wind_x);
    SCOPED_TRACE(c.height);
    global_wind[0] = D(c.wind_x);
    global_wind[1] = R(0);
    Fixpoint w[3];
    wind(w, 200, 30, 100 + c.height);  // ground height 100 at x 200
    EXPECT_NEAR(dbl(w[0]), c.x, 0.02);
    EXPECT_EQ(w[1].val, 0);
    EXPECT_NEAR(dbl(w[2]), c.z, 0.02);
  }
}

TEST_F(Air, NormalOfSteepGroundEitherWay) {
  // Normals of several hundred: the squares would leave the 16.16 range
  // unless the vector is scaled down first, whichever way the slope faces.
  for (double slope : {70.0, -70.0, 0.01}) {
    SCOPED_TRACE(slope);
    h.slope_x = D(slope);
    h.slope_y = D(slope / 2);
    QVec3 n;
    ComputeNorm(QVec3(F(5), F(5), F(0)), n);
    const double len = std::sqrt(1 + slope * slope * 1.25);
    EXPECT_NEAR(dbl(n.x), -slope / len, 3e-3);
    EXPECT_NEAR(dbl(n.y), -slope / 2 / len, 3e-3);
    EXPECT_NEAR(dbl(n.z), 1 / len, 3e-3);
  }
}

TEST_F(Air, ThermalCone) {
  thermal(0, 1000, 2000, 100, 30, 4);  // radius 150, base 100
  const double sigma = dbl(air_density(F(800)));
  struct Case {
    double dx, dy, z, lift, tol;
  } cases[] = {
      {0, 0, 800, 4 * sigma, 0},          // the axis: strength x density
      {75, 0, 800, 2 * sigma, 2e-3},      // half-way out: half
      {0, -75, 800, 2 * sigma, 2e-3},
      {53, 53, 800, 2 * sigma, 2e-2},     // half-way along the diagonal
      {150, 0, 800, 0, 2e-3},             // the rim (just inside by rounding)
      {158, 0, 800, 0, 0},                // beyond it
      {120, 120, 800, 0, 0},              // inside the square, outside the circle
      {300, 0, 800, 0, 0},                // outside the square
      {0, 0, 150, 0, 0},                  // 50 m above the base: not yet
      {0, 0, 90, 0, 0},                   // under the base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    SCOPED_TRACE(c.dy);
    SCOPED_TRACE(c.z);
    EXPECT_NEAR(lift(1000 + c.dx, 2000 + c.dy, c.z), c.lift, c.tol);
  }
  // One raw unit above base + 50 it lifts, by the density there.
  const Fixpoint p[3] = {F(1000), F(2000), F(150) + R(1)};
  Fixpoint l[3];
  add_thermals(p, l);
  EXPECT_EQ(l[2].val, (F(4) * air_density(p[2])).val);
}

TEST_F(Air, ThermalsReplaceAndSwitchOff) {
  EXPECT_EQ(lift(0, 0, 500), 0);  // no thermals
  thermal(0, 0, 0, 0, 20, 3);
  thermal(1, 50, 0, 0, 20, 1);  // a later, weaker one reaching the same point
  thermal(2, 400, 0, 0, 20, 5);  // one that does not reach it
  const double sigma = dbl(air_density(F(500)));
  EXPECT_NEAR(lift(20, 0, 500), 1 * sigma * (100 - 30) / 100.0, 2e-3);  // not 3 + 1
  EXPECT_NEAR(lift(-60, 0, 500), 3 * sigma * (100 - 60) / 100.0, 2e-3);  // out of the second's circle

  // Off: nothing, not even the density's side effects.
  h.prefs[PREF_THERMALS] = 0;
  vector_constant = F(7);
  EXPECT_EQ(lift(0, 0, 500), 0);
  EXPECT_EQ(vector_constant.val, 7 << 16);
  // On: a thermal below sets the density of the height even out of reach.
  h.prefs[PREF_THERMALS] = 1;
  EXPECT_EQ(lift(5000, 0, 900), 0);
  EXPECT_EQ(vector_constant.val, (vector_constant_o * air_density(F(900))).val);
}
