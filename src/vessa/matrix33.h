// 3x3 matrices of 16.16 values, row by row, acting on column vectors; the
// standard rotations and the orientation builders. Only the destructor is
// virtual: a matrix is copied as plain data and the subclasses only add
// constructors (and, for rotations, the cosine and sine).
#pragma once

#include <iosfwd>

#include "qvec3.h"

// A plain 3x3 matrix of whole numbers, row by row.
typedef int IntMatrix33[3][3];

class Matrix33 {
 public:
  Fixpoint m[3][3];

  // Leaves the elements unset.
  Matrix33() = default;
  Matrix33(const Matrix33&) = default;
  Matrix33& operator=(const Matrix33&) = default;
  virtual ~Matrix33() = default;

  constexpr Matrix33(const Fixpoint& m00, const Fixpoint& m01, const Fixpoint& m02, const Fixpoint& m10,
                     const Fixpoint& m11, const Fixpoint& m12, const Fixpoint& m20, const Fixpoint& m21,
                     const Fixpoint& m22)
      : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}
  // The three vectors become the columns.
  constexpr Matrix33(const QVec3& c0, const QVec3& c1, const QVec3& c2)
      : m{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}} {}
  explicit Matrix33(const IntMatrix33& a);
  // The integer product A.B, then each entry as a whole number.
  Matrix33(const IntMatrix33& a, const IntMatrix33& b);
  Matrix33(const IntMatrix33& a, const Matrix33& b);
  Matrix33(const Matrix33& a, const IntMatrix33& b);

  Fixpoint determinant() const;
  // The general inverse (no orthogonality assumed); a determinant of at most
  // 2 raw units saturates the reciprocal. out may be this matrix.
  void invert(Matrix33& out) const;
  Matrix33 inverse() const;
  Matrix33 transpose() const;

  Matrix33& operator*=(const Fixpoint& k);
  Matrix33& operator+=(const Matrix33& b);
  void transform_in_place(QVec3& v) const;

  // Three lines, one per row, elements as doubles separated by " ".
  std::ostream& write(std::ostream& os) const;
};

inline Matrix33 operator*(const Matrix33& a, const Matrix33& b) {
  Matrix33 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

inline QVec3 operator*(const Matrix33& a, const QVec3& v) {
  return QVec3(a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
               a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
               a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z);
}

inline void Matrix33::transform_in_place(QVec3& v) const { v = *this * v; }

class IdentityMatrix33 : public Matrix33 {
 public:
  IdentityMatrix33();
  ~IdentityMatrix33() override = default;
};

// Angles are radians; each becomes a fixang through Fixpoint_inv_two_pi, and
// the cosine and sine come from the fix table.
class RotationMatrix33 : public Matrix33 {
 public:
  Fixpoint c, s;
  // Stores c and s only; the subclasses fill the elements.
  explicit RotationMatrix33(const Fixpoint& angle);
  ~RotationMatrix33() override = default;
};

// Counter-clockwise about the axis for a positive angle, seen from its
// positive end.
class XRotationMatrix33 : public RotationMatrix33 {
 public:
  explicit XRotationMatrix33(const Fixpoint& angle);
  ~XRotationMatrix33() override = default;
};

class YRotationMatrix33 : public RotationMatrix33 {
 public:
  explicit YRotationMatrix33(const Fixpoint& angle);
  ~YRotationMatrix33() override = default;
};

class ZRotationMatrix33 : public RotationMatrix33 {
 public:
  explicit ZRotationMatrix33(const Fixpoint& angle);
  ~ZRotationMatrix33() override = default;
};

// Orientation whose -x axis points along the direction, z up as far as the
// direction allows; this is how a camera looking along -x is aimed. The roll
// turns it about the direction.
class DirectionMatrix33 : public Matrix33 {
 public:
  explicit DirectionMatrix33(const QVec3& direction);
  DirectionMatrix33(const QVec3& direction, const Fixpoint& roll);
  ~DirectionMatrix33() override = default;
};

// Orientation whose +y axis points along the direction (length below ~181).
class YDirectionMatrix33 : public Matrix33 {
 public:
  explicit YDirectionMatrix33(const QVec3& direction);
  YDirectionMatrix33(const QVec3& direction, const Fixpoint& roll);
  ~YDirectionMatrix33() override = default;
};

// Rotation about the vector's direction by its length in radians; the
// identity when the vector is too short to give an angle.
class AxisAngleMatrix33 : public Matrix33 {
 public:
  explicit AxisAngleMatrix33(const QVec3& rotation);
  ~AxisAngleMatrix33() override = default;
};

// ZRotation(a2) . XRotation(a1) . YRotation(a3).
class EulerMatrix33 : public Matrix33 {
 public:
  EulerMatrix33(const Fixpoint& a1, const Fixpoint& a2, const Fixpoint& a3);
  ~EulerMatrix33() override = default;
};
