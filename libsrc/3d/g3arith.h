// Exact integer helpers of the 3D library. Sums of raw products are kept in
// unsigned 64 bits so that they wrap as the add/adc pairs they model do,
// and "one rounding" means taking bits 16..47 of such a sum.
#pragma once

#include <cstdint>

#include "fix.h"

inline uint64_t g3_raw(fix a, fix b) {
  return static_cast<uint64_t>(static_cast<int64_t>(a) * b);
}

// Bits 16..47 of a 64-bit sum: rounds toward minus infinity.
inline fix g3_mid32(uint64_t s) { return static_cast<fix>(static_cast<uint32_t>(s >> 16)); }

inline fix g3_dot2(fix a1, fix b1, fix a2, fix b2) { return g3_mid32(g3_raw(a1, b1) + g3_raw(a2, b2)); }

// a1*b1 - a2*b2, one rounding.
inline fix g3_cross2(fix a1, fix b1, fix a2, fix b2) { return g3_mid32(g3_raw(a1, b1) - g3_raw(a2, b2)); }

inline fix g3_dot3(fix a1, fix b1, fix a2, fix b2, fix a3, fix b3) {
  return g3_mid32(g3_raw(a1, b1) + g3_raw(a2, b2) + g3_raw(a3, b3));
}

inline fix g3_neg(fix a) { return static_cast<fix>(0u - static_cast<uint32_t>(a)); }

inline uint32_t g3_umag(int32_t a) {
  return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

inline uint64_t g3_umag64(int64_t a) {
  return a < 0 ? 0u - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
}

// High 32 bits of a 64-bit value (an arithmetic shift by 32).
inline int32_t g3_hi32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

// Arithmetic right shift of a 64-bit value, 0 <= k < 64.
inline int64_t g3_asr64(int64_t v, unsigned k) {
  const uint64_t u = static_cast<uint64_t>(v) >> k;
  if (v < 0 && k > 0) return static_cast<int64_t>(u | ~(~uint64_t{0} >> k));
  return static_cast<int64_t>(u);
}

// Arithmetic right shift of a 32-bit value, 0 <= k < 32.
inline int32_t g3_asr(int32_t v, unsigned k) { return static_cast<int32_t>(g3_asr64(v, k)); }

// a + b; true when the signed sum overflowed (the sum is stored wrapped).
inline bool g3_add_overflow(fix a, fix b, fix* out) { return __builtin_add_overflow(a, b, out); }

// Twice a value, wrapping.
inline fix g3_twice(fix a) { return fix_add_wrap(a, a); }

// canvas_h * aspect / canvas_w, the product in 64 bits, truncated. A zero
// width (a view set before any frame) counts as square pixels on a square
// screen rather than dividing by zero; an aspect of 0 (no display mode set
// yet) counts as square pixels rather than squeezing every x to 0.
inline fix g3_screen_ratio(int32_t h, fix aspect, int32_t w) {
  if (w == 0) return FIX_UNIT;
  if (aspect == 0) aspect = FIX_UNIT;
  return static_cast<fix>(static_cast<int64_t>(h) * aspect / w);
}
