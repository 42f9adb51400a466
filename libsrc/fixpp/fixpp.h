// Fixpoint: the class form of fix, with inline arithmetic that follows
// fix_mul and fix_div exactly.
#pragma once

#include <compare>
#include <cstdint>

#include "fix.h"

class Fixpoint {
public:
  fix val;

  // Leaves the value unset, so static arrays stay zero-initialised data.
  Fixpoint() = default;
  Fixpoint(const Fixpoint&) = default;
  Fixpoint& operator=(const Fixpoint&) = default;

  static constexpr Fixpoint from_raw(fix raw) {
    Fixpoint r;
    r.val = raw;
    return r;
  }
  static constexpr Fixpoint from_int(int32_t whole) { return from_raw(fix_from_int(whole)); }
  // Nearest 16.16 value; for text input and tools, never in the simulation.
  static Fixpoint from_double(double d);

  constexpr fix raw() const { return val; }
  double to_double() const { return val * (1.0 / 65536.0); }

  constexpr Fixpoint operator-() const { return from_raw(fix_sub_wrap(0, val)); }
  constexpr Fixpoint operator+() const { return *this; }

  constexpr Fixpoint& operator+=(Fixpoint b) { val = fix_add_wrap(val, b.val); return *this; }
  constexpr Fixpoint& operator-=(Fixpoint b) { val = fix_sub_wrap(val, b.val); return *this; }
  constexpr Fixpoint& operator*=(Fixpoint b) { val = fix_mul(val, b.val); return *this; }
  constexpr Fixpoint& operator/=(Fixpoint b) { val = fix_div(val, b.val); return *this; }

  friend constexpr Fixpoint operator+(Fixpoint a, Fixpoint b) { return from_raw(fix_add_wrap(a.val, b.val)); }
  friend constexpr Fixpoint operator-(Fixpoint a, Fixpoint b) { return from_raw(fix_sub_wrap(a.val, b.val)); }
  friend constexpr Fixpoint operator*(Fixpoint a, Fixpoint b) { return from_raw(fix_mul(a.val, b.val)); }
  friend constexpr Fixpoint operator/(Fixpoint a, Fixpoint b) { return from_raw(fix_div(a.val, b.val)); }

  friend constexpr bool operator==(Fixpoint a, Fixpoint b) { return a.val == b.val; }
  friend constexpr std::strong_ordering operator<=>(Fixpoint a, Fixpoint b) { return a.val <=> b.val; }

  // Conversion constants (raw 10430 and 411774). Compile-time constants, so
  // they hold their values before any static initialiser can read them.
  static const Fixpoint inv_two_pi;
  static const Fixpoint two_pi;
};

inline constexpr Fixpoint Fixpoint::inv_two_pi = Fixpoint::from_raw(10430);
inline constexpr Fixpoint Fixpoint::two_pi = Fixpoint::from_raw(411774);

// The same statics under their flat names.
inline constexpr const Fixpoint& Fixpoint_inv_two_pi = Fixpoint::inv_two_pi;
inline constexpr const Fixpoint& Fixpoint_two_pi = Fixpoint::two_pi;

// Radians to a fixang: the low 16 bits of one product with 1/(2 pi).
constexpr fixang fixang_from_radians(Fixpoint radians) {
  return static_cast<fixang>((radians * Fixpoint::inv_two_pi).val);
}

// A fixang, taken as a signed half turn either way, to radians.
constexpr Fixpoint fixang_to_radians(fixang a) {
  return Fixpoint::from_raw(static_cast<int16_t>(a)) * Fixpoint::two_pi;
}
