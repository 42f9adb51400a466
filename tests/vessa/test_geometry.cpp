#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

#include "frames.h"
#include "matrix33.h"
#include "qvec3.h"
#include "transform.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return Fixpoint::from_raw(Fr(v)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }
QVec3 Vr(fix x, fix y, fix z) { return QVec3(R(x), R(y), R(z)); }

void expect_vec(const QVec3& v, fix x, fix y, fix z, fix tol = 0) {
  EXPECT_NEAR(v.x.raw(), x, tol);
  EXPECT_NEAR(v.y.raw(), y, tol);
  EXPECT_NEAR(v.z.raw(), z, tol);
}

void expect_columns(const Matrix33& m, const QVec3& c0, const QVec3& c1, const QVec3& c2) {
  const Transform t(m);
  EXPECT_EQ(t.column(0), c0);
  EXPECT_EQ(t.column(1), c1);
  EXPECT_EQ(t.column(2), c2);
}

TEST(QVec3, Length) {
  struct Case {
    QVec3 v;
    fix want;
  };
  const Case cases[] = {
      {V(3, 4, 0), Fr(5)},          // doubled four times to (48, 64, 0)
      {V(-3, 0, -4), Fr(5)},        // signs do not matter
      {V(200, 0, 0), Fr(200)},      // halved once
      {V(0, 0, -200), Fr(200)},
      {Vr(1, 0, 0), 1},            // doubled 22 times
      {Vr(0, 0, 0), 0},
      {V(1, 2, 2), Fr(3)},
      {V(104.5, 0, 0), Fr(104.5)},  // on the halving threshold
      {V(0, 30000, 0), Fr(30000)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.length().raw(), c.want) << c.v.x.raw() << " " << c.v.y.raw();
}

TEST(QVec3, LengthOfTheRawMinimumEnds) {
  // |0x80000000| taken as 32768.0; the length then has no 32-bit value and
  // comes out wrapped like any other result past the range.
  EXPECT_EQ(Vr(INT32_MIN, 0, 0).length().raw(), INT32_MIN);
  EXPECT_EQ(Vr(0, INT32_MIN, INT32_MIN).length().raw(), static_cast<fix>(0xB5040000u));  // 46340.0
}

TEST(QVec3, TextForms) {
  QVec3 v;
  std::istringstream in("1.5 -0.25 2 -0.000029");
  v.read(in);
  expect_vec(v, 98304, -16384, 131072);
  Fixpoint f = R(7);
  read_fixpoint(in, f);
  EXPECT_EQ(f.raw(), -1);  // -1.9 raw units, truncated toward zero
  read_fixpoint(in, f);    // nothing left: untouched
  EXPECT_EQ(f.raw(), -1);
  EXPECT_EQ(fixpoint_from_text(1e12).raw(), FIX_MAX);
  EXPECT_EQ(fixpoint_from_text(-1e12).raw(), INT32_MIN);

  std::ostringstream out;
  V(1.5, -0.25, 2).write(out);
  EXPECT_EQ(out.str(), "1.5 -0.25 2");

  std::ostringstream mo;
  Matrix33(F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(0.5)).write(mo);
  EXPECT_EQ(mo.str(), "1 2 3\n4 5 6\n7 8 0.5\n");

  std::ostringstream to;
  Transform(IdentityMatrix33(), V(10, -2, 0.25)).write(to);
  EXPECT_EQ(to.str(), "1 0 0  10\n0 1 0  -2\n0 0 1  0.25\n");
}

TEST(Matrix33, IdentityDeterminantAndInverseAreExact) {
  const IdentityMatrix33 id;
  EXPECT_EQ(id.determinant().raw(), 0x10000);
  const Matrix33 inv = id.inverse();
  expect_columns(inv, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
}

TEST(Matrix33, Inverse) {
  // A general (not orthogonal) matrix with an exact inverse.
  const Matrix33 a(F(2), F(0), F(0), F(0), F(4), F(0), F(0), F(1), F(0.5));
  EXPECT_EQ(a.determinant().raw(), Fr(4));
  Matrix33 b = a;
  b.invert(b);  // in place
  expect_columns(b, V(0.5, 0, 0), V(0, 0.25, -0.5), V(0, 0, 2));

  // A singular matrix: the reciprocal saturates, nothing faults.
  const Matrix33 s(F(1), F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(0));
  const Matrix33 si = s.inverse();
  EXPECT_EQ(si.m[2][2].raw(), FIX_MAX);
  EXPECT_EQ(si.m[0][0].raw(), 0);
  const Matrix33 n(F(-1), F(0), F(0), F(0), F(1), F(0), F(0), F(0), R(2));  // det -2 raw
  EXPECT_EQ(n.inverse().m[2][2].raw(), FIX_MAX);  // (-1) . (1 / -2 raw = 0x80000001)
  EXPECT_EQ(n.inverse().m[0][0].raw(), -0x10000);
}

TEST(Matrix33, IntegerConstructors) {
  const IntMatrix33 a = {{1, 2, 0}, {0, 1, 0}, {0, 0, -1}};
  const IntMatrix33 b = {{0, 1, 0}, {1, 0, 0}, {0, 0, 3}};
  expect_columns(Matrix33(a), V(1, 0, 0), V(2, 1, 0), V(0, 0, -1));
  expect_columns(Matrix33(a, b), V(2, 1, 0), V(1, 0, 0), V(0, 0, -3));
  expect_columns(Matrix33(a, Matrix33(b)), V(2, 1, 0), V(1, 0, 0), V(0, 0, -3));
  expect_columns(Matrix33(Matrix33(a), b), V(2, 1, 0), V(1, 0, 0), V(0, 0, -3));
}

TEST(Matrix33, Rotations) {
  // The nearest raw values to pi/2 fall one step short of a quarter turn.
  EXPECT_EQ(fixang_from_radians(R(102943)), 0x3FFF);
  EXPECT_EQ(fixang_from_radians(R(102944)), 0x3FFF);
  EXPECT_EQ(fixang_from_radians(R(102948)), 0x4000);
  const XRotationMatrix33 short_turn(R(102943));
  EXPECT_EQ(short_turn.c.raw(), fix_cos(0x3FFF));
  EXPECT_EQ(short_turn.s.raw(), fix_sin(0x3FFF));
  EXPECT_NE(short_turn.c.raw(), 0);

  // A quarter turn each way is counter-clockwise seen from the axis.
  const Fixpoint quarter = R(102948);
  const QVec3 x = V(1, 0, 0), y = V(0, 1, 0), z = V(0, 0, 1);
  EXPECT_EQ(ZRotationMatrix33(quarter) * x, y);
  EXPECT_EQ(XRotationMatrix33(quarter) * y, z);
  EXPECT_EQ(YRotationMatrix33(quarter) * z, x);
  // Negative angles round down: -102943 reaches 0xC000, -102948 passes it.
  EXPECT_EQ(ZRotationMatrix33(R(-102943)) * x, -y);
  EXPECT_NE(ZRotationMatrix33(-quarter) * x, -y);
  // a2 about z after a1 about x after a3 about y.
  EXPECT_EQ(EulerMatrix33(quarter, R(0), R(0)) * y, z);
  EXPECT_EQ(EulerMatrix33(R(0), R(0), quarter) * z, x);
  EXPECT_EQ(EulerMatrix33(quarter, quarter, R(0)) * y, z);  // z is left alone by Z
  EXPECT_EQ(EulerMatrix33(quarter, quarter, R(0)) * x, y);
}

TEST(Matrix33, DirectionMatrices) {
  expect_columns(DirectionMatrix33(V(1, 0, 0)), V(-1, 0, 0), V(0, -1, 0), V(0, 0, 1));
  // Straight down: up switches to +y.
  expect_columns(DirectionMatrix33(V(0, 0, -1)), V(0, 0, 1), V(1, 0, 0), V(0, 1, 0));
  expect_columns(DirectionMatrix33(V(0, 0, 0)), V(0, 0, 0), V(0, 0, 0), V(0, 0, 0));
  // Any length: the -x axis points along the direction.
  expect_vec(DirectionMatrix33(V(0, -300, 0)) * V(-1, 0, 0), 0, Fr(-1), 0);
  // A roll turns the frame about the direction, by X(-roll) applied first.
  expect_columns(DirectionMatrix33(V(1, 0, 0), R(-102948)), V(-1, 0, 0), V(0, 0, 1), V(0, 1, 0));

  // +y along the direction.
  const YDirectionMatrix33 yd(V(3, 4, 0));
  expect_vec(yd * V(0, 1, 0), Fr(0.6), Fr(0.8), 0, 8);
  expect_vec(yd * V(1, 0, 0), Fr(-0.8), Fr(0.6), 0, 8);
}

TEST(Matrix33, AxisAngle) {
  expect_columns(AxisAngleMatrix33(V(0, 0, 0)), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
  expect_columns(AxisAngleMatrix33(Vr(1, 0, 0)), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
  // Quarter turns about z and -x, as the plain rotations. The angle is a root
  // with 8 fraction bits, so it falls a little short of the turn.
  const Fixpoint quarter = R(102948);
  const Matrix33 az = AxisAngleMatrix33(QVec3(R(0), R(0), quarter));
  expect_vec(az * V(1, 0, 0), 0, 65536, 0, 64);
  const Matrix33 ax = AxisAngleMatrix33(QVec3(-quarter, R(0), R(0)));
  expect_vec(ax * V(0, 0, 1), 0, 65536, 0, 64);
  // About (1, 1, 1) by a third of a turn the axes go round: x -> y -> z.
  const Fixpoint third = F(2.0943951 / 1.7320508);
  const Matrix33 a3 = AxisAngleMatrix33(QVec3(third, third, third));
  expect_vec(a3 * V(1, 0, 0), 0, 65536, 0, 64);
  expect_vec(a3 * V(0, 1, 0), 0, 0, 65536, 64);
}

TEST(Transform, CompositionOrderAndColumns) {
  const ZRotationMatrix33 rot(R(102948));
  const TranslationTransform tr(V(10, 0, 0));
  const QVec3 p = V(1, 0, 0);
  EXPECT_EQ((tr * Transform(rot)).transform_point(p), V(10, 1, 0));   // R.p + t
  EXPECT_EQ((Transform(rot) * tr).transform_point(p), V(0, 11, 0));   // R.p + R.t
  EXPECT_EQ((tr * Transform(rot)).transform_vector(p), V(0, 1, 0));   // directions ignore t
  EXPECT_EQ((rot * tr).transform_point(p), V(0, 11, 0));              // matrix after transform
  const Transform t(F(1), F(2), F(3), F(10), F(4), F(5), F(6), F(20), F(7), F(8), F(9), F(30));
  EXPECT_EQ(t.column(3), V(10, 20, 30));
  EXPECT_EQ(t.column(0), V(1, 4, 7));
  EXPECT_EQ(t.column(2), V(3, 6, 9));
  EXPECT_EQ(XTranslationTransform(F(2)).transform_point(p), V(3, 0, 0));
  EXPECT_EQ(YTranslationTransform(F(2)).transform_point(p), V(1, 2, 0));
  EXPECT_EQ(ZTranslationTransform(F(2)).transform_point(p), V(1, 0, 2));
  EXPECT_EQ(IdentityTransform().transform_point(p), p);
  Transform inv = t;
  inv.invert();
  EXPECT_EQ(inv.R.m[0][0], t.inverse().R.m[0][0]);
  EXPECT_EQ(TranslationTransform(V(1, -2, 3)).inverse().column(3), V(-1, 2, -3));
}

fix max_error(const QVec3& a, const QVec3& b) {
  fix e = 0;
  for (fix d : {a.x.raw() - b.x.raw(), a.y.raw() - b.y.raw(), a.z.raw() - b.z.raw()}) e = std::max(e, d < 0 ? -d : d);
  return e;
}

// Random rigid transforms of angles in -pi..pi and offsets within 1000 world
// units: composed, and inverted back onto points within 1000 units.
TEST(Transform, RandomRigidTransformsComposeAndInvertBack) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<fix> angle(-205887, 205887), coord(-1000 * 65536, 1000 * 65536);
  auto random_vec = [&] { return Vr(coord(rng), coord(rng), coord(rng)); };
  auto random_rigid = [&] {
    return Transform(EulerMatrix33(R(angle(rng)), R(angle(rng)), R(angle(rng))), random_vec());
  };
  fix worst_compose = 0, worst_invert = 0;
  for (int i = 0; i < 2000; ++i) {
    const Transform a = random_rigid(), b = random_rigid();
    const QVec3 p = random_vec();
    worst_compose = std::max(worst_compose, max_error((a * b).transform_point(p), a.transform_point(b.transform_point(p))));
    worst_invert = std::max(worst_invert, max_error(a.inverse().transform_point(a.transform_point(p)), p));
    worst_invert = std::max(worst_invert, max_error((a.inverse() * a).transform_point(p), p));
  }
  // The table sines carry about 1e-4 of error; over 3000 units that is 0.3.
  EXPECT_LE(worst_compose, Fr(0.5));
  EXPECT_LE(worst_invert, Fr(1.0));
  RecordProperty("worst_compose", worst_compose);
  RecordProperty("worst_invert", worst_invert);
}

TEST(Frames, ConversionsAgree) {
  const QVec3 land = V(100, 200, 5);
  EXPECT_EQ(land_to_world(land), V(100, -200, 5));
  EXPECT_EQ(land_to_physics(land), V(300, -600, 15));
  EXPECT_EQ(physics_to_land(V(300, -600, 15)), land);
  EXPECT_EQ(physics_to_world(V(300, -600, 15)), V(100, -200, 5));
  EXPECT_EQ(world_to_land(land_to_world(land)), land);
  // Division by 3 truncates toward zero, the same either side of 0.
  expect_vec(physics_to_land(Vr(10, 10, -10)), 3, -3, -3);
  EXPECT_EQ(physics_to_land(QVec2(R(10), R(-10))), QVec2(R(3), R(3)));
  EXPECT_EQ(land_to_physics(QVec2(F(1), F(2))), QVec2(F(3), F(-6)));
  EXPECT_EQ(units_to_metres(F(256)).raw(), Fr(768));
  EXPECT_EQ(metres_to_units(F(768)).raw(), Fr(256));
  EXPECT_EQ(land_to_world_direction(V(0, 1, 0)), V(0, -1, 0));

  std::mt19937 rng(3);
  std::uniform_int_distribution<fix> coord(-5000 * 65536, 5000 * 65536);
  for (int i = 0; i < 1000; ++i) {
    const QVec3 p = Vr(coord(rng), coord(rng), coord(rng));
    EXPECT_EQ(world_to_physics(land_to_world(p)), land_to_physics(p));
    EXPECT_EQ(world_to_land(physics_to_world(land_to_physics(p))), p);
  }
}

}  // namespace
