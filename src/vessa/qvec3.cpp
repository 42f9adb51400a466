/*
 * Measures 16.16 vectors and converts them to and from text. The length is taken on components
 * scaled by a power of two, then scaled back.
 */
#include "qvec3.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>

namespace {
// |v| as unsigned: the raw minimum comes out as 0x80000000, 32768.0.
uint32_t magnitude(Fixpoint v) {
  const uint32_t r = static_cast<uint32_t>(v.raw());
  return v.raw() < 0 ? 0u - r : r;
}
// Three squares just under 104.5 sum to less than 32761, which fits 16.16; the lower bound is half
// of it, so neither loop undoes the other.
constexpr uint32_t kDoubleBelow = 0x344000;  // 52.25
constexpr uint32_t kHalveFrom = 0x688000;    // 104.5
}  // namespace

Fixpoint QVec3::length() const {
  // A zero vector would never leave the doubling loop.
  if (x.raw() == 0 && y.raw() == 0 && z.raw() == 0) return Fixpoint::from_raw(0);
  uint32_t a = magnitude(x), b = magnitude(y), c = magnitude(z);
  int k = 0;
  while (a < kDoubleBelow && b < kDoubleBelow && c < kDoubleBelow) {
    a <<= 1;
    b <<= 1;
    c <<= 1;
    ++k;
  }
  while (a >= kHalveFrom || b >= kHalveFrom || c >= kHalveFrom) {
    a >>= 1;
    b >>= 1;
    c >>= 1;
    --k;
  }
  const Fixpoint fa = Fixpoint::from_raw(static_cast<fix>(a));
  const Fixpoint fb = Fixpoint::from_raw(static_cast<fix>(b));
  const Fixpoint fc = Fixpoint::from_raw(static_cast<fix>(c));
  const Fixpoint s = fc * fc + (fb * fb + fa * fa);
  const uint32_t q = static_cast<uint32_t>(fix_sqrt(s.raw()));
  // (3, 4, 0) doubles four times to (48, 64, 0), whose length is 80; 80 >> 4 gives 5.
  if (k > 0) return Fixpoint::from_raw(static_cast<fix>(q >> k));
  if (k < 0) return Fixpoint::from_raw(static_cast<fix>(q << -k));
  return Fixpoint::from_raw(static_cast<fix>(q));
}

std::ostream& QVec3::write(std::ostream& os) const {
  return os << x.to_double() << " " << y.to_double() << " " << z.to_double();
}

std::istream& QVec3::read(std::istream& is) {
  read_fixpoint(is, x);
  read_fixpoint(is, y);
  return read_fixpoint(is, z);
}

Fixpoint fixpoint_from_text(double d) {
  const double r = std::trunc(d * 65536.0);
  // NaN fails both comparisons below, so it must be caught before the cast.
  if (std::isnan(r)) return Fixpoint::from_raw(0);
  if (r >= 2147483647.0) return Fixpoint::from_raw(FIX_MAX);
  if (r <= -2147483648.0) return Fixpoint::from_raw(INT32_MIN);
  return Fixpoint::from_raw(static_cast<fix>(r));
}

std::istream& read_fixpoint(std::istream& is, Fixpoint& value) {
  double d;
  // A failed stream stays failed, so the components after it keep their old values too.
  if (is >> d) value = fixpoint_from_text(d);
  return is;
}
