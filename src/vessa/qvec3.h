// Vectors of 16.16 values: QVec3 for points and directions, QVec2 for
// positions and directions in the plane.
#pragma once

#include <iosfwd>

#include "fixpp.h"

class QVec3 {
 public:
  Fixpoint x, y, z;

  // Leaves the components unset; callers assign before they read.
  QVec3() = default;
  constexpr QVec3(Fixpoint ax, Fixpoint ay, Fixpoint az) : x(ax), y(ay), z(az) {}
  QVec3(const QVec3&) = default;
  QVec3& operator=(const QVec3&) = default;

  constexpr QVec3 operator-() const { return QVec3(-x, -y, -z); }
  constexpr QVec3& operator+=(const QVec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  constexpr QVec3& operator-=(const QVec3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  constexpr QVec3& operator*=(Fixpoint k) {
    x *= k;
    y *= k;
    z *= k;
    return *this;
  }

  friend constexpr QVec3 operator+(const QVec3& a, const QVec3& b) {
    return QVec3(a.x + b.x, a.y + b.y, a.z + b.z);
  }
  friend constexpr QVec3 operator-(const QVec3& a, const QVec3& b) {
    return QVec3(a.x - b.x, a.y - b.y, a.z - b.z);
  }
  friend constexpr QVec3 operator*(const QVec3& a, Fixpoint k) { return QVec3(a.x * k, a.y * k, a.z * k); }
  friend constexpr QVec3 operator*(Fixpoint k, const QVec3& a) { return QVec3(k * a.x, k * a.y, k * a.z); }
  friend constexpr bool operator==(const QVec3& a, const QVec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }

  // Length without overflow for any components (scaled near 100 first).
  Fixpoint length() const;

  // Writes "x y z" as doubles in the stream's format, no line end.
  std::ostream& write(std::ostream& os) const;
  // Reads three numbers; each is stored truncated toward zero.
  std::istream& read(std::istream& is);
};

// a x b, each term one product.
constexpr QVec3 cross(const QVec3& a, const QVec3& b) {
  return QVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

class QVec2 {
 public:
  Fixpoint x, y;

  QVec2() = default;
  constexpr QVec2(Fixpoint ax, Fixpoint ay) : x(ax), y(ay) {}
  friend constexpr bool operator==(const QVec2& a, const QVec2& b) { return a.x == b.x && a.y == b.y; }
};

// The text forms' reading rule: trunc(d * 65536), held to the 32-bit range
// (NaN reads as 0).
Fixpoint fixpoint_from_text(double d);
// One number from the stream in that form; value untouched when none was read.
std::istream& read_fixpoint(std::istream& is, Fixpoint& value);
