// 16.16 values carried in 64 bits, for the sums of squares and products of
// speeds and chords that pass the 32-bit range. Quotients saturate at the
// 32-bit limits as fix_div does; products are held well inside 64 bits.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "qvec3.h"

using wide = int64_t;

constexpr wide WIDE_PRODUCT_LIMIT = wide{1} << 46;

inline wide w_of(Fixpoint v) { return v.val; }

inline wide w_clamp(wide v, wide limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// Floor of the product's bits 16 and up, as fix_mul.
inline wide w_mul(wide a, wide b) {
  const __int128 p = static_cast<__int128>(a) * b;
  const __int128 q = p >> 16;
  if (q > WIDE_PRODUCT_LIMIT) return WIDE_PRODUCT_LIMIT;
  if (q < -WIDE_PRODUCT_LIMIT) return -WIDE_PRODUCT_LIMIT;
  return static_cast<wide>(q);
}

// (a << 16) / b truncated toward zero, saturating to FIX_MAX or
// FIX_SAT_NEG by the signs where the quotient does not fit, as fix_div.
inline wide w_div(wide a, wide b) {
  if (b != 0) {
    const __int128 q = (static_cast<__int128>(a) * 65536) / b;
    if (q <= FIX_MAX && q >= FIX_SAT_NEG) return static_cast<wide>(q);
  }
  return ((a >= 0) == (b >= 0)) ? FIX_MAX : FIX_SAT_NEG;
}

// Held to the 32-bit range, the negative end at FIX_SAT_NEG.
inline Fixpoint w_sat(wide v) {
  return Fixpoint::from_raw(static_cast<fix>(v > FIX_MAX ? FIX_MAX : (v < FIX_SAT_NEG ? FIX_SAT_NEG : v)));
}

// Square root with 8 fraction bits, as fix_sqrt; 0 for a <= 0.
inline wide w_sqrt(wide a) {
  if (a <= 0) return 0;
  const uint64_t u = static_cast<uint64_t>(a);
  return static_cast<wide>(quad_sqrt(static_cast<uint32_t>(u), static_cast<int32_t>(u >> 32))) << 8;
}

// Sum of the squares, each square truncated as fix_mul truncates it.
inline wide w_square_sum(Fixpoint a, Fixpoint b, Fixpoint c) {
  return w_mul(a.val, a.val) + w_mul(b.val, b.val) + w_mul(c.val, c.val);
}

// The plain length sqrt(x² + y² + z²), the same bits as the 16.16 form
// wherever that does not overflow, saturated beyond.
inline Fixpoint w_length(const QVec3& v) { return w_sat(w_sqrt(w_square_sum(v.x, v.y, v.z))); }

// v divided by its plain length when that is not 0.
inline QVec3 w_unit(const QVec3& v) {
  const Fixpoint l = w_length(v);
  if (l.val == 0) return v;
  return QVec3(v.x / l, v.y / l, v.z / l);
}

// The dot product without wrapping.
inline wide w_dot(const QVec3& a, const QVec3& b) {
  return w_mul(a.x.val, b.x.val) + w_mul(a.y.val, b.y.val) + w_mul(a.z.val, b.z.val);
}
