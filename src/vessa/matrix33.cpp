/*
 * Does the 16.16 arithmetic of 3x3 matrices and builds rotations and orientations from angles and
 * directions. The axis rotations take their sine and cosine from a common base constructor, while
 * the direction builders make perpendicular columns out of cross products; rolled, Euler and
 * axis-angle matrices are products of these pieces. Those constructors start with unset elements
 * and assign a finished matrix through a Matrix33 reference, which copies the nine elements and
 * leaves a rotation's c and s as they were.
 */
#include "matrix33.h"

#include <cstdint>
#include <ostream>

namespace {
constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_raw(FIX_UNIT);

// Negates in unsigned arithmetic, so the most negative raw value gives 2^31 instead of
// overflowing.
uint32_t magnitude(Fixpoint v) {
  const uint32_t r = static_cast<uint32_t>(v.raw());
  return v.raw() < 0 ? 0u - r : r;
}

Fixpoint whole(int v) { return Fixpoint::from_int(v); }

// s = x.x + y.y + z.z with no pre-scaling; the components divided by its
// root unless it is 0. Needs a length below about 181.
QVec3 plain_unit(const QVec3& v) {
  const Fixpoint s = v.x * v.x + v.y * v.y + v.z * v.z;
  // Also true of vectors so short that their squares vanish in 16.16, such as components of 100
  // raw units; they come back unscaled.
  if (s.raw() == 0) return v;
  const Fixpoint q = Fixpoint::from_raw(fix_sqrt(s.raw()));
  return QVec3(v.x / q, v.y / q, v.z / q);
}
}  // namespace

Matrix33::Matrix33(const IntMatrix33& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = whole(a[i][j]);
}

Matrix33::Matrix33(const IntMatrix33& a, const IntMatrix33& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Unsigned sums wrap where int overflow would be undefined, and negative entries still come
      // out right after the cast back.
      uint32_t sum = 0;  // 32-bit integer sums of products
      for (int k = 0; k < 3; ++k) sum += static_cast<uint32_t>(a[i][k]) * static_cast<uint32_t>(b[k][j]);
      m[i][j] = whole(static_cast<int>(sum));
    }
}

Matrix33::Matrix33(const IntMatrix33& a, const Matrix33& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = whole(a[i][0]) * b.m[0][j] + whole(a[i][1]) * b.m[1][j] + whole(a[i][2]) * b.m[2][j];
}

Matrix33::Matrix33(const Matrix33& a, const IntMatrix33& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = a.m[i][0] * whole(b[0][j]) + a.m[i][1] * whole(b[1][j]) + a.m[i][2] * whole(b[2][j]);
}

// Expands along the top row. The products of two entries must fit 16.16, so entries should stay
// well below 181.
Fixpoint Matrix33::determinant() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Multiplies the adjugate by the reciprocal of the determinant. The adjugate is the transposed
// cofactor matrix, which is why out.m[0][1] is built from the minor that leaves out row 1 and
// column 0.
void Matrix33::invert(Matrix33& out) const {
  const Fixpoint r = kOne / determinant();
  const Matrix33 a = *this;  // out may be this matrix
  const auto& e = a.m;
  out.m[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) * r;
  out.m[0][1] = (-(e[0][1] * e[2][2] - e[0][2] * e[2][1])) * r;
  out.m[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) * r;
  out.m[1][0] = (-(e[1][0] * e[2][2] - e[1][2] * e[2][0])) * r;
  out.m[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) * r;
  out.m[1][2] = (-(e[0][0] * e[1][2] - e[0][2] * e[1][0])) * r;
  out.m[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) * r;
  out.m[2][1] = (-(e[0][0] * e[2][1] - e[0][1] * e[2][0])) * r;
  out.m[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) * r;
}

Matrix33 Matrix33::inverse() const {
  Matrix33 r;
  invert(r);
  return r;
}

Matrix33 Matrix33::transpose() const {
  return Matrix33(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

Matrix33& Matrix33::operator*=(const Fixpoint& k) {
  for (auto& row : m)
    for (Fixpoint& e : row) e *= k;
  return *this;
}

Matrix33& Matrix33::operator+=(const Matrix33& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] += b.m[i][j];
  return *this;
}

std::ostream& Matrix33::write(std::ostream& os) const {
  for (const auto& row : m)
    os << row[0].to_double() << " " << row[1].to_double() << " " << row[2].to_double() << "\n";
  return os;
}

IdentityMatrix33::IdentityMatrix33() : Matrix33(kOne, kZero, kZero, kZero, kOne, kZero, kZero, kZero, kOne) {}

// Runs before the subclass bodies, which can therefore lay out c and s straight away.
RotationMatrix33::RotationMatrix33(const Fixpoint& angle) {
  fix sine, cosine;
  fix_sincos(fixang_from_radians(angle), &sine, &cosine);
  c = Fixpoint::from_raw(cosine);
  s = Fixpoint::from_raw(sine);
}

// A quarter turn (c = 0, s = 1) takes +y to +z.
XRotationMatrix33::XRotationMatrix33(const Fixpoint& angle) : RotationMatrix33(angle) {
  static_cast<Matrix33&>(*this) = Matrix33(kOne, kZero, kZero, kZero, c, -s, kZero, s, c);
}

// The minus sign sits below the diagonal here, so that a quarter turn takes +z to +x.
YRotationMatrix33::YRotationMatrix33(const Fixpoint& angle) : RotationMatrix33(angle) {
  static_cast<Matrix33&>(*this) = Matrix33(c, kZero, s, kZero, kOne, kZero, -s, kZero, c);
}

// A quarter turn takes +x to +y.
ZRotationMatrix33::ZRotationMatrix33(const Fixpoint& angle) : RotationMatrix33(angle) {
  static_cast<Matrix33&>(*this) = Matrix33(c, -s, kZero, s, c, kZero, kZero, kZero, kOne);
}

// The first column is minus the direction, so local -x points along it. Direction (-1, 0, 0) gives
// u = (1, 0, 0), s = (0, 1, 0) and thus the identity. A zero direction gives a matrix of zeros.
DirectionMatrix33::DirectionMatrix33(const QVec3& direction) {
  QVec3 u = -direction;
  const Fixpoint len = u.length();
  if (len.raw() != 0) u = QVec3(u.x / len, u.y / len, u.z / len);
  constexpr fix kNearVertical = 64880;  // 0.98999
  // Within about 8 degrees of vertical, z and u are nearly parallel and their cross product too
  // short to scale well, so y stands in as up.
  const QVec3 up = (u.z.raw() > kNearVertical || u.z.raw() < -kNearVertical) ? QVec3(kZero, kOne, kZero)
                                                                             : QVec3(kZero, kZero, kOne);
  const QVec3 s = plain_unit(cross(up, u));
  static_cast<Matrix33&>(*this) = Matrix33(u, s, cross(u, s));
}

DirectionMatrix33::DirectionMatrix33(const QVec3& direction, const Fixpoint& roll) {
  // As the right-hand factor the roll acts first, about local x; its sign is turned because the
  // direction is local -x.
  static_cast<Matrix33&>(*this) = DirectionMatrix33(direction) * XRotationMatrix33(-roll);
}

// The direction needs an x or y part, since w is made from those alone. Direction (0, 1, 0) gives
// w = (-1, 0, 0) and third column (0, 0, -1), a half turn about y and not the identity.
YDirectionMatrix33::YDirectionMatrix33(const QVec3& direction) {
  const QVec3 u = plain_unit(direction);
  const QVec3 w = plain_unit(QVec3(-u.y, u.x, kZero));  // (0, 0, 1) x u
  static_cast<Matrix33&>(*this) = Matrix33(w, u, cross(w, u));
}

YDirectionMatrix33::YDirectionMatrix33(const QVec3& direction, const Fixpoint& roll) {
  static_cast<Matrix33&>(*this) = YDirectionMatrix33(direction) * YRotationMatrix33(roll);
}

AxisAngleMatrix33::AxisAngleMatrix33(const QVec3& rotation) {
  const QVec3& v = rotation;
  const Fixpoint theta = Fixpoint::from_raw(fix_sqrt((v.x * v.x + v.y * v.y + v.z * v.z).raw()));
  if (theta.raw() == 0) {
    // No angle to turn by (a zero vector would otherwise divide 0 by 0).
    static_cast<Matrix33&>(*this) = IdentityMatrix33();
    return;
  }
  const QVec3 u(v.x / theta, v.y / theta, v.z / theta);
  const uint32_t ax = magnitude(u.x), ay = magnitude(u.y), az = magnitude(u.z);
  QVec3 e(kZero, kZero, kOne);
  // Picks the axis least aligned with u, so the cross product below stays at least about 0.81
  // long; on a tie x goes before y.
  if (ax <= ay && ax <= az)
    e = QVec3(kOne, kZero, kZero);
  else if (ay <= ax && ay <= az)
    e = QVec3(kZero, kOne, kZero);
  const QVec3 p = cross(e, u);
  const Matrix33 b(u, p, cross(u, p));
  // Turns about x in a frame whose first column is u. p is not scaled to unit length, so the frame
  // needs its true inverse and not its transpose; p and cross(u, p) are equally long, so their
  // length cancels out.
  static_cast<Matrix33&>(*this) = (b * XRotationMatrix33(theta)) * b.inverse();
}

// On a column vector the rightmost factor works first: a3 about y, then a1 about x, then a2 about
// z, which is not the order of the arguments.
EulerMatrix33::EulerMatrix33(const Fixpoint& a1, const Fixpoint& a2, const Fixpoint& a3) {
  static_cast<Matrix33&>(*this) = (ZRotationMatrix33(a2) * XRotationMatrix33(a1)) * YRotationMatrix33(a3);
}
