// 16.16 fixed point, 16-bit angles, square roots, distances, table
// trigonometry, exponential and power. Integer arithmetic only.
#pragma once

#include <cstdint>

typedef int32_t fix;     // raw / 65536; 1.0 = 0x10000
typedef int32_t fix24;   // 24.8: raw / 256
typedef uint16_t fixang; // 0x10000 is one turn; arithmetic is modulo 0x10000

constexpr fix FIX_UNIT = 0x10000;
constexpr fix FIX_MAX = 0x7FFFFFFF;
// Saturated negative quotient: symmetric with FIX_MAX, not INT32_MIN.
constexpr fix FIX_SAT_NEG = static_cast<fix>(0x80000001u);

constexpr fixang FIXANG_PI_2 = 0x4000;
constexpr fixang FIXANG_PI = 0x8000;
constexpr fixang FIXANG_3PI_2 = 0xC000;

// Whole numbers to and from fix without shifting negative values.
constexpr fix fix_from_int(int32_t i) { return static_cast<fix>(static_cast<uint32_t>(i) << 16); }
constexpr int32_t fix_int(fix f) { return f >> 16; } // rounds toward minus infinity
constexpr fix fix_frac(fix f) { return f & 0xFFFF; }

// Wrapping sum and difference, for places that rely on 32-bit wrap.
constexpr fix fix_add_wrap(fix a, fix b) {
  return static_cast<fix>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr fix fix_sub_wrap(fix a, fix b) {
  return static_cast<fix>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Bits 16..47 of the 64-bit product; wraps on overflow.
constexpr fix fix_mul(fix a, fix b) {
  return static_cast<fix>((static_cast<int64_t>(a) * b) >> 16);
}

// (a << 16) / b truncated toward zero, saturating instead of faulting.
constexpr fix fix_div(fix a, fix b) {
  const uint32_t mb = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  const fix ah = a >> 15;
  const uint32_t ma = ah < 0 ? 0u - static_cast<uint32_t>(ah) : static_cast<uint32_t>(ah);
  if (mb > ma)
    return static_cast<fix>((static_cast<int64_t>(a) * 65536) / b);
  return ((a >= 0) == (b >= 0)) ? FIX_MAX : FIX_SAT_NEG;
}

// Set by fix_mul_sat only: 1 when its last product saturated.
extern uint8_t fix_overflow;
fix fix_mul_sat(fix a, fix b);

// Square roots.
uint16_t long_sqrt(int32_t a);         // nearest integer; 0 for a <= 0
fix fix_sqrt(fix x);                   // 8 significant fraction bits
fix24 fix24_sqrt(fix24 x);
fix fix_fast_sqrt(fix x);              // table guess only
uint32_t quad_sqrt(uint32_t lo, int32_t hi); // of the 64-bit value hi:lo

// Distances.
fix fix_pyth_dist(fix a, fix b);
fix fix_fast_pyth_dist(fix a, fix b);
// file and line name the call site for the caller's own diagnostics.
fix fix_safe_pyth_dist(fix a, fix b, const char* file = nullptr, int line = 0);

// Trigonometry.
struct fix_sincos_pair {
  fix sin;
  fix cos;
};
void fix_sincos(fixang a, fix* s, fix* c);
fix fix_sin(fixang a);
fix fix_cos(fixang a);
fix_sincos_pair fix_sincos_regs(fixang a);
void fix_fastsincos(fixang a, fix* s, fix* c);
fix fix_fastsin(fixang a);
fix fix_fastcos(fixang a);
fixang fix_asin(fix s);
fixang fix_acos(fix c);
fixang fix_atan2(fix y, fix x);

// Exponential and power.
fix fix_exp(fix x);        // 0 below -11.0; FIX_MAX where e^x does not fit
fix fix_pow(fix x, fix y); // for 0 <= y, and x >= 0 when y has a fraction

// Constant tables.
constexpr int FIX_SIN_TABLE_SIZE = 321;      // 256 steps a turn + a quarter + 1
constexpr int FIX_ASIN_TABLE_SIZE = 129;     // (i - 64) / 64 for i = 0..128
constexpr int FIX_EXP_WHOLE_TABLE_SIZE = 23; // e^-11 .. e^11
constexpr int FIX_EXP_FRAC_TABLE_SIZE = 17;  // e^(j/16)
constexpr int FIX_SQRT_GUESS_TABLE_SIZE = 256;

extern const int16_t fix_sin_table[FIX_SIN_TABLE_SIZE];   // 1.0 = 16384
extern const int16_t fix_asin_table[FIX_ASIN_TABLE_SIZE]; // fixang units
extern const uint32_t fix_exp_whole_table[FIX_EXP_WHOLE_TABLE_SIZE];
extern const uint32_t fix_exp_frac_table[FIX_EXP_FRAC_TABLE_SIZE];
extern const uint8_t fix_sqrt_guess_table[FIX_SQRT_GUESS_TABLE_SIZE];
