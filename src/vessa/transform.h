// Rigid (or general affine) transforms p -> R.p + t of 16.16 values. Only the
// destructor is virtual; a transform is copied as plain data.
#pragma once

#include <iosfwd>

#include "matrix33.h"

class Transform {
 public:
  QVec3 t;
  Matrix33 R;

  // Leaves t and R unset.
  Transform() = default;
  Transform(const Transform&) = default;
  Transform& operator=(const Transform&) = default;
  virtual ~Transform() = default;

  explicit Transform(const Matrix33& r) : t(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)), R(r) {}
  Transform(const Matrix33& r, const QVec3& tr) : t(tr), R(r) {}
  // [R | t] given row by row.
  Transform(const Fixpoint& r00, const Fixpoint& r01, const Fixpoint& r02, const Fixpoint& tx, const Fixpoint& r10,
            const Fixpoint& r11, const Fixpoint& r12, const Fixpoint& ty, const Fixpoint& r20, const Fixpoint& r21,
            const Fixpoint& r22, const Fixpoint& tz)
      : t(tx, ty, tz), R(r00, r01, r02, r10, r11, r12, r20, r21, r22) {}

  // (R^-1, R^-1.(-t)) with the general matrix inverse.
  Transform inverse() const;
  void invert() { *this = inverse(); }

  QVec3 transform_point(const QVec3& p) const { return R * p + t; }
  QVec3 transform_vector(const QVec3& v) const { return R * v; }
  void transform_point_in_place(QVec3& p) const { p = R * p + t; }
  void transform_vector_in_place(QVec3& v) const { v = R * v; }
  // 3: the translation; 0..2: that column of R.
  QVec3 column(int i) const {
    if (i == 3) return t;
    return QVec3(R.m[0][i], R.m[1][i], R.m[2][i]);
  }

  // Three lines: a row of R, two blanks, that component of t.
  std::ostream& write(std::ostream& os) const;
};

// a after b: (a.b)(p) = a(b(p)).
inline Transform operator*(const Transform& a, const Transform& b) {
  const QVec3 v = a.R * b.t;
  return Transform(a.R * b.R, a.t + v);
}

// b followed by the fixed rotation m (a change of axes).
inline Transform operator*(const Matrix33& m, const Transform& b) { return Transform(m * b.R, m * b.t); }

class IdentityTransform : public Transform {
 public:
  IdentityTransform() : Transform(IdentityMatrix33()) {}
  ~IdentityTransform() override = default;
};

class TranslationTransform : public Transform {
 public:
  explicit TranslationTransform(const QVec3& tr) : Transform(IdentityMatrix33(), tr) {}
  ~TranslationTransform() override = default;
};

class XTranslationTransform : public TranslationTransform {
 public:
  explicit XTranslationTransform(const Fixpoint& a)
      : TranslationTransform(QVec3(a, Fixpoint::from_raw(0), Fixpoint::from_raw(0))) {}
  ~XTranslationTransform() override = default;
};

class YTranslationTransform : public TranslationTransform {
 public:
  explicit YTranslationTransform(const Fixpoint& a)
      : TranslationTransform(QVec3(Fixpoint::from_raw(0), a, Fixpoint::from_raw(0))) {}
  ~YTranslationTransform() override = default;
};

class ZTranslationTransform : public TranslationTransform {
 public:
  explicit ZTranslationTransform(const Fixpoint& a)
      : TranslationTransform(QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), a)) {}
  ~ZTranslationTransform() override = default;
};
