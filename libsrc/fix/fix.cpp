#include "fix.h"

#include <bit>

uint8_t fix_overflow;

namespace {

uint32_t magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Index of the highest non-zero byte of a non-zero value.
int top_byte(uint64_t v) {
  int k = 0;
  while (k < 7 && (v >> (8 * (k + 1))) != 0)
    k++;
  return k;
}

// Newton steps from the table guess, then the tail that rounds to nearest.
// T is wide enough that the sums never overflow.
template <typename T> T newton_sqrt(T a) {
  const int k = top_byte(a);
  T g = static_cast<T>(fix_sqrt_guess_table[(a >> (8 * k)) & 0xFF]) << (4 * k);
  g = (g + a / g) >> 1;
  g = (g + a / g) >> 1;
  for (;;) {
    const T q = a / g;
    const T rem = a % g;
    if (q == g)
      return g;
    const T h = (g + q) >> 1;
    if (q == h || g == h)
      return h + (rem != 0 ? 1 : 0);
    g = h;
  }
}

// A table entry plus an interpolated step; the sum is kept to 16 bits.
int16_t lerp16(int16_t s0, int16_t s1, int f) {
  const int32_t step = ((static_cast<int32_t>(s1) - s0) * f) >> 8;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(s0) + static_cast<uint16_t>(step)));
}

// The table runs a quarter turn and one entry past the full turn, so both
// the cosine (i + 64) and its next entry are always there.
fix sin_entry(int i, int f) { return lerp16(fix_sin_table[i], fix_sin_table[i + 1], f) * 4; }

// Arcsine in fixang units; the input is held to -1.0..1.0 so that the table
// is never read past either end.
fixang asin_raw(fix s) {
  if (s > FIX_UNIT)
    s = FIX_UNIT;
  else if (s < -FIX_UNIT)
    s = -FIX_UNIT;
  const int i = ((s >> 10) + 64) & 0xFF;
  const int f = (s >> 2) & 0xFF;
  const uint16_t base = static_cast<uint16_t>(fix_asin_table[i]);
  if (f == 0) // s = 1.0 gives i = 128 with f = 0; there is no entry 129
    return base;
  const int32_t step = ((static_cast<int32_t>(fix_asin_table[i + 1]) - fix_asin_table[i]) * f) >> 8;
  return static_cast<fixang>(base + static_cast<uint16_t>(static_cast<int16_t>(step)));
}

} // namespace

fix fix_mul_sat(fix a, fix b) {
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t top = p >> 47;
  if (top == 0 || top == -1) {
    fix_overflow = 0;
    return static_cast<fix>(p >> 16);
  }
  fix_overflow = 1;
  return p >= 0 ? FIX_MAX : FIX_SAT_NEG;
}

uint16_t long_sqrt(int32_t a) {
  if (a <= 0)
    return 0;
  return static_cast<uint16_t>(newton_sqrt(static_cast<uint32_t>(a)));
}

fix fix_sqrt(fix x) { return static_cast<fix>(static_cast<uint32_t>(long_sqrt(x)) << 8); }

fix24 fix24_sqrt(fix24 x) { return static_cast<fix24>(static_cast<uint32_t>(long_sqrt(x)) << 4); }

fix fix_fast_sqrt(fix x) {
  if (x <= 0)
    return 0;
  const int k = top_byte(static_cast<uint32_t>(x));
  const uint32_t g = fix_sqrt_guess_table[(static_cast<uint32_t>(x) >> (8 * k)) & 0xFF];
  return static_cast<fix>(g << (4 * k + 8));
}

uint32_t quad_sqrt(uint32_t lo, int32_t hi) {
  if (hi < 0)
    return 0;
  const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | lo;
  if (v < 0x80000000u)
    return long_sqrt(static_cast<int32_t>(v));
  return static_cast<uint32_t>(newton_sqrt<uint64_t>(v));
}

fix fix_pyth_dist(fix a, fix b) {
  return fix_sqrt(fix_add_wrap(fix_mul(a, a), fix_mul(b, b)));
}

fix fix_fast_pyth_dist(fix a, fix b) {
  const fix ma = static_cast<fix>(magnitude(a));
  const fix mb = static_cast<fix>(magnitude(b));
  if (ma > mb)
    return fix_add_wrap(ma, mb / 2);
  return fix_add_wrap(mb, ma / 2);
}

fix fix_safe_pyth_dist(fix a, fix b, const char*, int) {
  const uint32_t ma = magnitude(a);
  const uint32_t mb = magnitude(b);
  const uint32_t hi = ma > mb ? ma : mb;
  if (hi > 0x2FFFFFFFu) // also catches the magnitude of INT32_MIN
    return 0;
  fix p = static_cast<fix>(hi);
  fix q = static_cast<fix>(ma > mb ? mb : ma);
  if (p <= 0)
    return p;
  for (;;) {
    const fix d = fix_div(q, p);
    const fix r = fix_mul(d, d);
    if (r == 0)
      return p;
    const fix s = fix_div(r, r + 4 * FIX_UNIT);
    // 2p taken in 64 bits: once p has grown past 2^30 a 32-bit 2p would wrap.
    p += static_cast<fix>((2 * static_cast<int64_t>(p) * s) >> 16);
    q = fix_mul(q, s);
  }
}

void fix_sincos(fixang a, fix* s, fix* c) {
  const int i = a >> 8;
  const int f = a & 0xFF;
  *s = sin_entry(i, f);
  *c = sin_entry(i + 64, f);
}

fix fix_sin(fixang a) { return sin_entry(a >> 8, a & 0xFF); }

fix fix_cos(fixang a) { return sin_entry((a >> 8) + 64, a & 0xFF); }

fix_sincos_pair fix_sincos_regs(fixang a) {
  fix_sincos_pair r;
  fix_sincos(a, &r.sin, &r.cos);
  return r;
}

void fix_fastsincos(fixang a, fix* s, fix* c) {
  *s = fix_fastsin(a);
  *c = fix_fastcos(a);
}

fix fix_fastsin(fixang a) { return fix_sin_table[a >> 8] * 4; }

fix fix_fastcos(fixang a) { return fix_sin_table[(a >> 8) + 64] * 4; }

fixang fix_asin(fix s) { return asin_raw(s); }

fixang fix_acos(fix c) { return static_cast<fixang>(FIXANG_PI_2 - asin_raw(c)); }

fixang fix_atan2(fix y, fix x) {
  if (y == 0)
    return x >= 0 ? 0 : FIXANG_PI;
  if (x == 0)
    return y > 0 ? FIXANG_PI_2 : FIXANG_3PI_2;
  // The length of a vector only a few units long truncates badly, and the
  // angle with it; doubling both sides until the larger is 1.0 keeps the
  // angle and gives the length its full precision.
  const uint32_t ma = magnitude(x);
  const uint32_t mb = magnitude(y);
  const uint32_t m = ma > mb ? ma : mb;
  if (m < static_cast<uint32_t>(FIX_UNIT)) {
    const int shift = std::countl_zero(m) - std::countl_zero(static_cast<uint32_t>(FIX_UNIT));
    x = static_cast<fix>(static_cast<uint32_t>(x) << shift);
    y = static_cast<fix>(static_cast<uint32_t>(y) << shift);
  }
  const fix r = fix_safe_pyth_dist(x, y);
  if (r == 0)
    return 0;
  const fix s = fix_div(y, r);
  if (s >= -0x3FFF && s <= 0x3FFF) {
    const fixang a = fix_asin(s);
    if (x >= 0)
      return a;
    if (a < 0x4000)
      return static_cast<fixang>(FIXANG_PI - a);
    return static_cast<fixang>(static_cast<fixang>(~a) + FIXANG_PI);
  }
  const fixang e = fix_acos(fix_div(x, r));
  return y >= 0 ? e : static_cast<fixang>(~e);
}

fix fix_exp(fix x) {
  const int32_t n = x >> 16;
  if (n < -11)
    return 0;
  if (n > 11) // e^12 is far beyond a fix
    return FIX_MAX;
  const uint32_t w = fix_exp_whole_table[n + 11];
  const int j = (x >> 12) & 0xF;
  const uint32_t f0 = fix_exp_frac_table[j];
  const uint32_t f = f0 + ((static_cast<uint32_t>(x) & 0xFFF) * (fix_exp_frac_table[j + 1] - f0)) / 4096;
  const int64_t r = (static_cast<int64_t>(w) * f) >> 16;
  // Saturate where e^x (or the interpolation just below it) does not fit.
  return r > FIX_MAX ? FIX_MAX : static_cast<fix>(r);
}

fix fix_pow(fix x, fix y) {
  fix r = FIX_UNIT;
  fix p = x;
  fix q = x;
  uint16_t n = static_cast<uint16_t>(static_cast<uint32_t>(y) >> 16);
  uint16_t f = static_cast<uint16_t>(y & 0xFFFF);
  for (int round = 0; round < 16; round++) {
    if (n & 1)
      r = fix_mul(r, p);
    if (n != 0)
      p = fix_mul(p, p);
    n = static_cast<uint16_t>(n >> 1);
    if (f != 0)
      q = fix_sqrt(q);
    if (f & 0x8000)
      r = fix_mul(r, q);
    f = static_cast<uint16_t>(f << 1);
  }
  return r;
}
