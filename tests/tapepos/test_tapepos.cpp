#include <gtest/gtest.h>

#include <cmath>

#include "tapepos.h"

namespace {

Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
Fixpoint D(double d) { return Fixpoint::from_double(d); }
double dbl(Fixpoint v) { return v.to_double(); }
QVec3 V(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }

// A sample at time t of an aircraft heading psi radians from +x toward +y,
// level: its nose (minus the first column) along the heading, the third
// column straight up, so the second points to its right.
RPosition heading(double t, double psi) {
  RPosition r{};
  r.time = D(t);
  r.nose = V(std::cos(psi), std::sin(psi), 0);
  r.second = V(std::sin(psi), -std::cos(psi), 0);
  r.third = V(0, 0, 1);
  return r;
}

void expect_near(const QVec3& v, double x, double y, double z, double tol = 2e-4) {
  EXPECT_NEAR(dbl(v.x), x, tol);
  EXPECT_NEAR(dbl(v.y), y, tol);
  EXPECT_NEAR(dbl(v.z), z, tol);
}

double dot(const QVec3& a, const QVec3& b) {
  return dbl(a.x) * dbl(b.x) + dbl(a.y) * dbl(b.y) + dbl(a.z) * dbl(b.z);
}

}  // namespace

// Everything but the axes runs on a straight line through the two samples,
// and on past them: the fraction is not clamped.
TEST(WeightedAverage, LinearInTimeAndExtrapolates) {
  RPosition a = heading(10, 0), b = heading(12, 0);
  a.position = V(100, -200, 50);
  b.position = V(110, -180, 46);
  a.velocity = V(5, 10, -2);
  b.velocity = V(5, 10, 0);
  a.elevator = D(0.5);
  b.elevator = D(-0.5);
  a.aileron = D(0.25);
  b.aileron = D(0.75);
  a.rudder = F(0);
  b.rudder = F(1);
  a.engine = F(2000);
  b.engine = F(2400);

  struct Case {
    double t, f;
  } cases[] = {{10, 0}, {11, 0.5}, {12, 1}, {13, 1.5}, {9, -0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    RPosition out;
    weighted_average(&a, &b, D(c.t), &out);
    EXPECT_EQ(out.time, D(c.t));
    expect_near(out.position, 100 + 10 * c.f, -200 + 20 * c.f, 50 - 4 * c.f);
    expect_near(out.velocity, 5, 10, -2 + 2 * c.f);
    EXPECT_NEAR(dbl(out.elevator), 0.5 - c.f, 1e-4);
    EXPECT_NEAR(dbl(out.aileron), 0.25 + 0.5 * c.f, 1e-4);
    EXPECT_NEAR(dbl(out.rudder), c.f, 1e-4);
    EXPECT_NEAR(dbl(out.engine), 2000 + 400 * c.f, 0.01);
  }
}

// Between two headings the nose turns half way; the three axes come out of
// unit length and at right angles, the third completing a right-handed
// frame (first column = -nose).
TEST(WeightedAverage, AxesBlendedAndMadeOrthonormal) {
  const RPosition a = heading(0, 0), b = heading(1, M_PI / 2);
  RPosition out;
  weighted_average(&a, &b, D(0.5), &out);
  // Unit to the precision of the 16.16 square root (8 fraction bits).
  const double h = std::sqrt(0.5);
  expect_near(out.nose, h, h, 0, 5e-3);
  expect_near(out.second, h, -h, 0, 5e-3);
  expect_near(out.third, 0, 0, 1, 5e-3);

  // A rolled, pitched pair: still orthonormal, and the third column is
  // first x second with first = -nose.
  RPosition c = heading(0, 0.3), d = heading(2, 1.1);
  c.nose = V(0.8, 0.36, 0.48);
  c.second = V(0.6, -0.48, -0.64);
  c.third = V(0, -0.8, 0.6);
  weighted_average(&c, &d, D(0.7), &out);
  EXPECT_NEAR(dot(out.nose, out.nose), 1, 1e-2);
  EXPECT_NEAR(dot(out.second, out.second), 1, 1e-2);
  EXPECT_NEAR(dot(out.third, out.third), 1, 1e-2);
  EXPECT_NEAR(dot(out.nose, out.second), 0, 1e-3);
  EXPECT_NEAR(dot(out.nose, out.third), 0, 1e-3);
  EXPECT_NEAR(dot(out.second, out.third), 0, 1e-3);
  const QVec3 first = -out.nose;
  const QVec3 expected_third = cross(first, out.second);
  expect_near(out.third, dbl(expected_third.x), dbl(expected_third.y), dbl(expected_third.z), 1e-2);
}

// Two samples at the same time: the fraction saturates, which leaves a
// repeated sample as it is rather than running off.
TEST(WeightedAverage, SameSampleTwiceStaysPut) {
  RPosition a = heading(4, 0.5);
  a.position = V(1, 2, 3);
  a.engine = F(1500);
  RPosition out;
  weighted_average(&a, &a, D(4), &out);
  expect_near(out.position, 1, 2, 3, 0);
  EXPECT_EQ(out.engine, F(1500));
  expect_near(out.nose, std::cos(0.5), std::sin(0.5), 0);
}

// The result may be written over one of the samples.
TEST(WeightedAverage, OutMayBeASample) {
  RPosition a = heading(0, 0), b = heading(2, 0);
  a.position = V(0, 0, 0);
  b.position = V(8, 0, 0);
  weighted_average(&a, &b, F(1), &a);
  expect_near(a.position, 4, 0, 0, 0);
  EXPECT_EQ(a.time, F(1));
  expect_near(a.nose, 1, 0, 0);
}
