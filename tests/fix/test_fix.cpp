/*
 * Checks a 16.16 fixed-point library: its lookup tables, multiplication and division, square
 * roots, distances, trigonometry, exponentials and powers. Lists of exact cases pin rounding,
 * wrapping and saturation to the raw unit, while sweeps compare with double-precision or exact
 * integer results. The tables are checked directly as well, because the sine, arcsine and
 * exponential functions interpolate in them and the fast square root returns a shifted entry.
 * Angles are 16-bit fractions of a turn, so 0x4000 is a quarter and arithmetic on them wraps.
 */
#include "fix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <string>

namespace {

constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// This is -0x7FFFFFFF, one above INT32_MIN, so the two saturation values mirror each other.
constexpr fix kSatNeg = static_cast<fix>(0x80000001u);

// Distance in fixang units between an angle and an exact angle in turns.
double angle_error(fixang a, double turns) {
  double d = a / 65536.0 - turns;
  // Brings the difference within half a turn either way, so 0xFFFF against 0 counts as 1 unit, not
  // 65535.
  d -= std::floor(d + 0.5);
  return std::fabs(d) * 65536.0;
}

TEST(FixTables, TellingValues) {
  struct Case { const char* table; int index; long long want; };
  // The sine table has 256 steps a turn with 1.0 as 16384 and runs on past the turn, so index 320
  // repeats 64 and a cosine can be read 64 entries ahead. The whole-number exponent table starts
  // at e^-11, which puts 65536 at index 11; its entry 22 passes a signed 32-bit integer, hence
  // long long.
  const Case cases[] = {
      {"sin", 0, 0}, {"sin", 1, 402}, {"sin", 64, 16384}, {"sin", 128, 0},
      {"sin", 192, -16384}, {"sin", 255, -402}, {"sin", 256, 0}, {"sin", 320, 16384},
      {"asin", 0, -16384}, {"asin", 1, -14538}, {"asin", 64, 0}, {"asin", 65, 163},
      {"asin", 128, 16384},
      {"exp", 0, 1}, {"exp", 11, 65536}, {"exp", 12, 178145}, {"exp", 21, 1443526462},
      {"exp", 22, 3923911751LL},
      {"exp16", 0, 65536}, {"exp16", 1, 69763}, {"exp16", 8, 108051}, {"exp16", 16, 178145},
      {"guess", 0, 1}, {"guess", 1, 1}, {"guess", 2, 1}, {"guess", 3, 2}, {"guess", 6, 2},
      {"guess", 7, 3}, {"guess", 240, 15}, {"guess", 241, 15}, {"guess", 255, 15},
  };
  for (const Case& c : cases) {
    const std::string t = c.table;
    const long long got = t == "sin"    ? static_cast<long long>(fix_sin_table[c.index])
                          : t == "asin" ? static_cast<long long>(fix_asin_table[c.index])
                          : t == "exp"  ? static_cast<long long>(fix_exp_whole_table[c.index])
                          : t == "exp16" ? static_cast<long long>(fix_exp_frac_table[c.index])
                                         : static_cast<long long>(fix_sqrt_guess_table[c.index]);
    EXPECT_EQ(got, c.want) << c.table << "[" << c.index << "]";
  }
}

TEST(FixTables, FollowTheirRules) {
  for (int i = 0; i < FIX_SIN_TABLE_SIZE; i++)
    EXPECT_EQ(fix_sin_table[i], std::lround(16384.0 * std::sin(kTwoPi * i / 256.0))) << i;
  for (int i = 0; i < FIX_ASIN_TABLE_SIZE; i++)
    EXPECT_EQ(fix_asin_table[i], std::lround(65536.0 * std::asin((i - 64) / 64.0) / kTwoPi)) << i;
  for (int j = 0; j < FIX_EXP_FRAC_TABLE_SIZE; j++)
    EXPECT_EQ(fix_exp_frac_table[j], std::llround(65536.0 * std::exp(j / 16.0))) << j;
  for (int i = 0; i < FIX_SQRT_GUESS_TABLE_SIZE; i++) {
    long want = std::lround(std::sqrt(static_cast<double>(i)));
    // The rounded root is held within 1 to 15: index 0 gives 1, and from 241 on, where the root
    // rounds to 16, the entry stays 15.
    want = want < 1 ? 1 : want > 15 ? 15 : want;
    EXPECT_EQ(fix_sqrt_guess_table[i], want) << i;
  }
}

TEST(FixArith, MulRoundsDownAndWraps) {
  struct Case { fix a, b, want; };
  // The expected values are the full product shifted down 16 and cut to 32 bits: 0.5 x -3 raw is
  // -1.5 and becomes -2, and INT32_MIN squared is 2^62, whose shifted low word is 0.
  const Case cases[] = {
      {F(2.0), F(3.0), F(6.0)},
      {F(-1.5), F(2.0), F(-3.0)},
      {1, 1, 0},                             // 1/2^32 rounds down to 0
      {-1, 1, -1},                           // toward minus infinity, not zero
      {F(0.5), -3, -2},
      {0x7FFF0000, 0x20000, static_cast<fix>(0xFFFE0000u)}, // wraps
      {INT32_MIN, INT32_MIN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_mul(c.a, c.b), c.want) << c.a << " * " << c.b;
}

TEST(FixArith, DivTruncatesOrSaturates) {
  struct Case { fix a, b, want; };
  // The quotient saturates when |b| <= |a >> 15|. For a = 0x40000000 the bound is 0x8000, where
  // the exact quotient is 2^31 and no longer fits. The shift is arithmetic, so a = -1 has bound 1:
  // -1 / 1 saturates while -1 / 2 is divided. A zero divisor falls under the same bound.
  const Case cases[] = {
      {F(1.0), 0, FIX_MAX},
      {F(-1.0), 0, kSatNeg},
      {0, 0, FIX_MAX},                       // zero counts as positive
      {0, -5, 0},
      {0, 1, 0},
      {0x7FFF0000, 0x10000, 0x7FFF0000},     // the quotient fits
      {0x40000000, 0x8000, FIX_MAX},         // |b| equal to |a >> 15|: saturates
      {0x40000000, 0x8001, 0x7FFF0001},      // one more and it fits
      {F(1.0), F(3.0), 21845},
      {F(-1.0), F(3.0), -21845},             // truncated toward zero
      {F(1.0), F(-3.0), -21845},
      {-1, 2, -32768},                       // |(-1) >> 15| = 1 < 2
      {-1, 1, kSatNeg},
      {F(1.0), 2, FIX_MAX},                  // 1/b saturates up to 2 raw units
      {F(1.0), 3, 0x55555555},
      {INT32_MIN, 0x10001, static_cast<fix>(0x80008000u)},
      {INT32_MIN, INT32_MIN, F(1.0)},
      {5, INT32_MIN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_div(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(FixArith, MulSatSetsAndClearsOverflow) {
  struct Case { fix a, b, want; uint8_t overflow; };
  const Case cases[] = {
      {0x7FFF0000, 0x20000, FIX_MAX, 1},
      {F(2.0), F(3.0), F(6.0), 0},
      {0x7FFF0000, -0x20000, kSatNeg, 1},
      {F(-2.0), F(3.0), F(-6.0), 0},
      {0x7FFFFFFF, 0x10000, 0x7FFFFFFF, 0},  // exactly fits
      {0x40000000, 0x20000, FIX_MAX, 1},     // 2^31 does not
      {INT32_MIN, 0x10000, INT32_MIN, 0},
      {INT32_MIN, -0x10000, FIX_MAX, 1},
  };
  for (const Case& c : cases) {
    // A value that is neither 0 nor 1 shows that the flag is written either way, cleared as well
    // as set.
    fix_overflow = 0xAA;
    EXPECT_EQ(fix_mul_sat(c.a, c.b), c.want) << c.a << " * " << c.b;
    EXPECT_EQ(fix_overflow, c.overflow) << c.a << " * " << c.b;
  }
}

TEST(FixSqrt, Cases) {
  struct Case { int32_t a; uint16_t want; };
  // Roots round to the nearest integer, and k*k + k is the last value that goes to k: 6 gives 2
  // and 7 gives 3.
  const Case cases[] = {
      {-1, 0}, {INT32_MIN, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3},
      {255, 16}, {256, 16}, {0xFFFF, 256}, {0x10000, 256}, {0x7FFFFFFF, 46341},
      {46340 * 46340, 46340}, {46340 * 46340 + 46340, 46340}, {46340 * 46340 + 46341, 46341},
  };
  for (const Case& c : cases)
    EXPECT_EQ(long_sqrt(c.a), c.want) << c.a;

  EXPECT_EQ(fix_sqrt(F(4.0)), F(2.0));
  EXPECT_EQ(fix_sqrt(F(-1.0)), 0);
  EXPECT_EQ(fix_sqrt(0), 0);
  EXPECT_EQ(fix_sqrt(F(20000.0)), F(141.421875)); // not truncated to 141.41797
  EXPECT_EQ(fix_sqrt(1048500), F(4.0));          // 15.99884
  // The root of the raw value is rounded to an integer and multiplied by 256: 2097000 has root
  // 1448.1, and 1448 x 256 = 370688. Results therefore step by 1/256.
  EXPECT_EQ(fix_sqrt(2097000), 370688);          // 31.99768 -> 5.65625
  EXPECT_EQ(fix24_sqrt(4 << 8), 2 << 8);
  EXPECT_EQ(fix24_sqrt(-256), 0);
}

// Integer nearest to sqrt(v): r*r - r < v <= r*r + r.
bool is_nearest_root(unsigned __int128 v, unsigned __int128 r) {
  // (r - 1/2)^2 is r*r - r + 1/4, so for integers the lower bound is strict and the upper one is
  // not. Zero fails even with r = 0, so callers must leave it out.
  return r * r - r < v && v <= r * r + r;
}

TEST(FixSqrt, LongSqrtIsNearestInteger) {
  for (int32_t a = 1; a < (1 << 20); a++)
    ASSERT_TRUE(is_nearest_root(a, long_sqrt(a))) << a;
  // Around every square and every half-way point, where rounding turns.
  for (uint32_t k = 1024; k <= 46340; k++) {
    for (int64_t d : {-1, 0, 1}) {
      for (int64_t a : {int64_t(k) * k + d, int64_t(k) * k + k + d}) {
        if (a > INT32_MAX)
          continue;
        ASSERT_TRUE(is_nearest_root(a, long_sqrt(static_cast<int32_t>(a)))) << a;
      }
    }
  }
  // The counter is unsigned so that the last step past INT32_MAX ends the loop instead of
  // overflowing.
  for (uint32_t a = 1u << 20; a < 0x80000000u; a += 977)
    ASSERT_TRUE(is_nearest_root(a, long_sqrt(static_cast<int32_t>(a)))) << a;
}

TEST(FixSqrt, FixSqrtMatchesExactRoots) {
  for (uint32_t x = 1; x < 0x80000000u; x += 1013) {
    const double want = std::sqrt(x / 65536.0) * 65536.0;
    ASSERT_LE(std::fabs(fix_sqrt(static_cast<fix>(x)) - want), 128.0) << x; // half of 1/256
  }
}

TEST(FixSqrt, FastSqrtIsTheGuess) {
  struct Case { fix x, want; };
  // The highest byte that is not zero indexes the guess table, and its position sets the shift;
  // lower bytes are ignored. 0x9000 has byte 0x90 = 144, guess 12, and 12 << 12 is 0.75, the root
  // of 0.5625.
  const Case cases[] = {
      {0, 0}, {-5, 0}, {1, 1 << 8}, {0xFF, 15 << 8},          // byte 0: guess << 8
      {0x100, 1 << 12}, {0x9000, 12 << 12},                   // byte 1: << 12
      {0x10000, 1 << 16}, {F(4.0), 2 << 16},                  // 1.0 -> 1.0, 4.0 -> 2.0
      {0x7FFFFFFF, 11 << 20},                                 // byte 3 = 0x7F
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_fast_sqrt(c.x), c.want) << c.x;
}

TEST(FixSqrt, QuadSqrt) {
  // The low word comes first, then the signed high word; when that is negative the whole number
  // is, and the answer is 0.
  EXPECT_EQ(quad_sqrt(0, 0x40000000), 0x80000000u);          // 2^62
  EXPECT_EQ(quad_sqrt(0, -1), 0u);
  EXPECT_EQ(quad_sqrt(0xFFFFFFFFu, INT32_MIN), 0u);
  EXPECT_EQ(quad_sqrt(0, 0), 0u);
  EXPECT_EQ(quad_sqrt(7, 0), 3u);
  EXPECT_EQ(quad_sqrt(0x7FFFFFFF, 0), 46341u);
  EXPECT_EQ(quad_sqrt(0x80000000u, 0), 46341u);              // first value past long_sqrt
  EXPECT_EQ(quad_sqrt(0xFFFFFFFFu, 0), 65536u);
  EXPECT_EQ(quad_sqrt(0xFFFFFFFFu, 0x7FFFFFFF), 3037000500u); // sqrt(2^63 - 1)

  uint64_t v = 0x80000000u;
  for (int i = 0; i < 200000; i++) {
    v = v * 6364136223846793005ull + 1442695040888963407ull;
    // The varying shift spreads the samples from 63 bits down to 32 or fewer, so both zero and
    // nonzero high words occur; the mask keeps the number from being negative.
    const uint64_t x = (v >> (i % 33)) & 0x7FFFFFFFFFFFFFFFull;
    const uint32_t r = quad_sqrt(static_cast<uint32_t>(x), static_cast<int32_t>(x >> 32));
    ASSERT_TRUE(x == 0 || is_nearest_root(x, r)) << x;
  }
  for (uint64_t k : {46341ull, 65536ull, 0x10000000ull, 0xB504F333ull, 3037000499ull}) {
    for (uint64_t x : {k * k - 1, k * k, k * k + k, k * k + k + 1}) {
      const uint32_t r = quad_sqrt(static_cast<uint32_t>(x), static_cast<int32_t>(x >> 32));
      ASSERT_TRUE(is_nearest_root(x, r)) << x;
    }
  }
}

TEST(FixDist, Cases) {
  struct Case { fix a, b, pyth, fast, safe; };
  // fast adds half the shorter side to the longer: 4 + 1.5 = 5.5. For 150 and 150 the squares add
  // up to 45000, past the range of a fix, so pyth takes the root of a negative number and gives 0;
  // at 0x30000000, which is 12288.0, the square wraps to exactly 0. safe gives 212.127 for the
  // same 150s, against an exact 212.132.
  const Case cases[] = {
      {F(3.0), F(4.0), F(5.0), F(5.5), 327663},   // safe: 5.0 less 17 units
      {F(-3.0), F(-4.0), F(5.0), F(5.5), 327663},
      {0, 0, 0, 0, 0},
      {F(2.0), 0, F(2.0), F(2.0), F(2.0)},
      {0, F(-7.0), F(7.0), F(7.0), F(7.0)},
      {F(1.0), F(1.0), 92672, 98304, 92679},      // pyth has 8 fraction bits
      {3, F(-1.0), F(1.0), 65537, F(1.0)},        // fast: the half of 3 raw truncates to 1
      {0x30000000, 0, 0, 0x30000000, 0},          // safe gives up past 0x2FFFFFFF
      {F(150.0), F(150.0), 0, F(225.0), 13901939}, // the plain sum wraps to negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_pyth_dist(c.a, c.b), c.pyth) << c.a << ", " << c.b;
    EXPECT_EQ(fix_fast_pyth_dist(c.a, c.b), c.fast) << c.a << ", " << c.b;
    EXPECT_EQ(fix_safe_pyth_dist(c.a, c.b), c.safe) << c.a << ", " << c.b;
  }
  // INT32_MIN has no positive counterpart in 32 bits, yet it must give 0 like other sides over the
  // limit.
  EXPECT_EQ(fix_safe_pyth_dist(INT32_MIN, 0), 0);
  EXPECT_EQ(fix_safe_pyth_dist(INT32_MIN, 5), 0);
}

TEST(FixDist, SafeMatchesExactLength) {
  uint32_t v = 12345;
  for (int i = 0; i < 20000; i++) {
    v = v * 1664525u + 1013904223u;
    // Shifting by at least 2 keeps both sides within 2^29, below the 0x2FFFFFFF limit, and the
    // larger shifts test short vectors.
    const fix a = static_cast<fix>(v) >> (2 + i % 24);
    v = v * 1664525u + 1013904223u;
    const fix b = static_cast<fix>(v) >> (2 + i % 24);
    const double want = std::hypot(static_cast<double>(a), static_cast<double>(b));
    const double got = fix_safe_pyth_dist(a, b);
    ASSERT_NEAR(got, want, 8.0 + want * 1.5e-4) << a << ", " << b;
  }
  // Near the limit p grows past 2^30 while iterating; its doubling must not wrap.
  EXPECT_EQ(fix_safe_pyth_dist(0x2FFFFFFF, 0x2FFFFFFF), 1138846872);  // exact: 1138875186
  EXPECT_EQ(fix_safe_pyth_dist(-0x2FFFFFFF, 0x2FFFFFFF), 1138846872);
  EXPECT_EQ(fix_safe_pyth_dist(0x2D413CCD, 0x2D413CCD), 1073715129);  // exact: 2^30
}

TEST(FixTrig, SineAndCosineCases) {
  struct Case { fixang a; fix sin, cos; };
  // The high byte picks an entry, the low byte interpolates, and the result is multiplied by 4 to
  // turn 16384 into 65536. For 0x0080 the sine is 402 * 128 >> 8 = 201, times 4 = 804.
  const Case cases[] = {
      {0, 0, 0x10000},
      {0x4000, 0x10000, 0},
      {0x8000, 0, -0x10000},
      {0xC000, -0x10000, 0},
      {0x0001, 4, 65532},      // 402 >> 8 = 1; (-5) >> 8 = -1
      {0x0080, 804, 65524},    // cos: 16384 + (-640 >> 8) = 16381
      {0x8001, -8, -65536},    // (-402) >> 8 rounds down to -2; 5 >> 8 = 0
      {0xFFFF, -8, 65532},     // between entries 255 and 256 (and 319, 320)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_sin(c.a), c.sin) << c.a;
    EXPECT_EQ(fix_cos(c.a), c.cos) << c.a;
    fix s = 1234, co = 5678;
    fix_sincos(c.a, &s, &co);
    EXPECT_EQ(s, c.sin) << c.a;
    EXPECT_EQ(co, c.cos) << c.a;
    const fix_sincos_pair r = fix_sincos_regs(c.a);
    EXPECT_EQ(r.sin, c.sin) << c.a;
    EXPECT_EQ(r.cos, c.cos) << c.a;
  }
}

TEST(FixTrig, FastSineAndCosineSkipInterpolation) {
  struct Case { fixang a; fix sin, cos; };
  // The low byte is dropped, so 0x00FF answers as 0 and 0x0100 jumps to 402 x 4 = 1608.
  const Case cases[] = {
      {0x0000, 0, 0x10000}, {0x00FF, 0, 0x10000}, {0x0100, 1608, 65516},
      {0x4080, 0x10000, 0}, {0x4100, 65516, -1608}, {0xFFFF, -1608, 65516},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_fastsin(c.a), c.sin) << c.a;
    EXPECT_EQ(fix_fastcos(c.a), c.cos) << c.a;
    fix s = 1, co = 1;
    fix_fastsincos(c.a, &s, &co);
    EXPECT_EQ(s, c.sin) << c.a;
    EXPECT_EQ(co, c.cos) << c.a;
  }
}

TEST(FixTrig, SineAndCosineMatchExactValues) {
  double worst = 0;
  for (uint32_t a = 0; a < 0x10000; a++) {
    const double t = kTwoPi * a / 65536.0;
    worst = std::fmax(worst, std::fabs(fix_sin(static_cast<fixang>(a)) / 65536.0 - std::sin(t)));
    worst = std::fmax(worst, std::fabs(fix_cos(static_cast<fixang>(a)) / 65536.0 - std::cos(t)));
  }
  // Table rounding (1/32768) plus the chord error of 256 steps a turn.
  EXPECT_LT(worst, 1.5e-4);
}

TEST(FixTrig, ArcsineAndArccosineCases) {
  struct Case { fix s; fixang asin, acos; };
  // Adding 1.0 and dividing by 1024 gives the entry, and the remainder over 4 the fraction out of
  // 256: 0x8200 + 0x10000 = 98816 is entry 96, fraction 128. The arccosine is 0x4000 less the
  // arcsine in 16 bits, so 0x4000 - 0xFFFF = 0x4001.
  const Case cases[] = {
      {F(1.0), 0x4000, 0},
      {F(-1.0), 0xC000, 0x8000},
      {0, 0, 0x4000},
      {F(0.5), 5461, 0x4000 - 5461},
      {-1, 0xFFFF, 0x4001},           // i = 63, f = 255: -163 + (163 * 255 >> 8) = -1
      {1024, 163, 0x4000 - 163},      // exactly entry 65
      {0x8200, 5556, 10828},          // entry 96 plus half a step
      {-0x8200, 59980, 0x4000 - 59980 + 0x10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_asin(c.s), c.asin) << c.s;
    EXPECT_EQ(fix_acos(c.s), c.acos) << c.s;
  }
  // Just outside the domain (a rounding error in a caller's dot product)
  // answers the end of the range, never reading past the table.
  EXPECT_EQ(fix_asin(F(1.0) + 3), 0x4000);
  EXPECT_EQ(fix_acos(F(-1.0) - 3), 0x8000);
  EXPECT_EQ(fix_asin(FIX_MAX), 0x4000);
  EXPECT_EQ(fix_asin(INT32_MIN), 0xC000);
}

TEST(FixTrig, ArcsineMatchesExactValues) {
  for (fix s = -F(1.0); s <= F(1.0); s += 7) {
    const double v = s / 65536.0;
    const double want = std::asin(v) / kTwoPi;
    // Flat middle: table rounding and a small chord error; steep ends: the
    // first and last steps of 1/64 carry the large chord error of asin.
    const double limit = std::fabs(v) <= 0.5 ? 2.5 : std::fabs(v) <= 0.9 ? 6.0 : std::fabs(v) <= 63.0 / 64.0 ? 40.0 : 500.0;
    ASSERT_LE(angle_error(fix_asin(s), want), limit) << s;
    ASSERT_LE(angle_error(fix_acos(s), 0.25 - want), limit + 1) << s;
  }
}

TEST(FixTrig, Atan2Cases) {
  struct Case { fix y, x; fixang want; };
  // y comes first, and the zero vector answers 0. Near the x axis the angle comes from the arcsine
  // of y over the length, elsewhere from the arccosine of x over it. Below the axis the arccosine
  // cases give 0xFFFF less the angle for positive y: 0xFFFF - 0x6001 = 0x9FFE.
  const Case cases[] = {
      {0, F(1.0), 0}, {0, 0, 0}, {0, F(-1.0), 0x8000},
      {F(1.0), 0, 0x4000}, {F(-1.0), 0, 0xC000},
      {F(1.0), F(1.0), 0x2001},
      {F(-1.0), F(-1.0), 0x9FFE},
      {F(-1.0), F(1.0), 0xDFFE},
      {F(1.0), F(-1.0), 0x6001},      // arccosine branch: 0x4000 - asin(-0.7071)
      {F(3.0), F(-4.0), 0x65CA},
      {F(-3.0), F(4.0), 0xE5C7},
      {F(0.1), F(-1.0), 0x7BF1},      // arcsine branch, x < 0: 0x8000 - a
      {F(-0.1), F(-1.0), 0x840F},     // 0x7FFF - a, one less than the mirror
      {-1, F(-1.0), 0x8000},          // tiny negative y: 0x7FFF - 0xFFFF in 16 bits
      {1, F(-1.0), 0x8000},
      {-1, F(1.0), 0xFFFF},
      {1, F(1.0), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_atan2(c.y, c.x), c.want) << c.y << ", " << c.x;
}

// A vector a few raw units long has the angle of the same vector doubled up
// to 1.0: its length no longer truncates to the size of one side.
TEST(FixTrig, Atan2OfTinyVectors) {
  struct Case { fix y, x; fixang want; };
  const Case cases[] = {
      {1, -1, 0x6001}, {-1, -1, 0x9FFE}, {1, 1, 0x2001}, {-1, 1, 0xDFFE},
      {-2, -2, 0x9FFE}, {0x8000, -0x8000, 0x6001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_atan2(c.y, c.x), c.want) << c.y << ", " << c.x;
  for (int y = -12; y <= 12; y++) {
    for (int x = -12; x <= 12; x++) {
      if (x == 0 && y == 0) continue;
      const double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) / kTwoPi;
      ASSERT_LE(angle_error(fix_atan2(y, x), want), 20.0) << y << ", " << x;
    }
  }
}

TEST(FixTrig, Atan2MatchesExactAngles) {
  for (int k = 0; k < 4096; k++) {
    const double t = kTwoPi * (k + 0.37) / 4096.0;
    for (double len : {0.1, 0.5, 100.0, 12000.0}) {
      const fix x = static_cast<fix>(std::lround(len * std::cos(t) * 65536.0));
      const fix y = static_cast<fix>(std::lround(len * std::sin(t) * 65536.0));
      // The exact angle is taken from the rounded x and y, since at length 0.1 one raw unit
      // already turns the vector by about 1.6 angle units.
      const double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) / kTwoPi;
      // The arccosine branch reads the arcsine table up to cos = 0.97, where it is steep.
      ASSERT_LE(angle_error(fix_atan2(y, x), want), len < 0.5 ? 25.0 : 20.0) << y << ", " << x;
    }
  }
}

TEST(FixExp, Cases) {
  struct Case { fix x, want; };
  // Whole numbers and sixteenths match table entries: 1.0 is entry 12 and 0.5 is fraction entry 8.
  // 0x800 is half a sixteenth, so it lies midway between 65536 and 69763, at 67649. Below -11 the
  // result is 0.
  const Case cases[] = {
      {0, 65536},
      {F(1.0), 178145},
      {F(-1.0), 24109},
      {F(-11.0), 1},
      {F(-11.0) - 1, 0},
      {INT32_MIN, 0},
      {F(0.5), 108051},
      {0x800, 65536 + (0x800 * (69763 - 65536)) / 4096},
      {F(10.0), 1443526462},
      {681000, 2135487884},           // 10.3912: still fits
      {681390, FIX_MAX},              // below ln 32768, but the interpolation overshoots a fix
      {681391, FIX_MAX},
      {F(10.5), FIX_MAX},             // beyond a fix: saturates
      {F(11.0), FIX_MAX},
      {F(12.0), FIX_MAX},
      {FIX_MAX, FIX_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_exp(c.x), c.want) << c.x;
}

TEST(FixExp, MatchesExactValuesAndSaturates) {
  // The bound truncates to 681390, which the cases above show saturating; the second loop starts
  // on that same value.
  for (fix x = F(-11.0); x < F(10.3972); x += 97) {
    const double want = std::exp(x / 65536.0) * 65536.0;
    // Table rounding plus the chord error of sixteenth steps (under 1/2048).
    ASSERT_NEAR(fix_exp(x), want, 2.0 + want * 6e-4) << x;
  }
  for (fix x = F(10.3972); x < F(11.5); x += 13)
    ASSERT_EQ(fix_exp(x), FIX_MAX) << x;
}

TEST(FixPow, Cases) {
  struct Case { fix x, y, want; };
  // Exponent 0 gives 1.0 for the bases tried, 0 and a negative one included. A negative base keeps
  // its sign under the odd exponent 3. Unlike in fix_exp, a result that is too large wraps: 2^16
  // is 65536.0, whose low 32 bits are 0.
  const Case cases[] = {
      {F(4.0), 0, F(1.0)}, {0, 0, F(1.0)}, {F(-3.0), 0, F(1.0)}, {FIX_MAX, 0, F(1.0)},
      {F(4.0), F(0.5), F(2.0)},
      {F(2.0), F(3.0), F(8.0)},
      {F(-2.0), F(3.0), F(-8.0)},
      {F(2.0), F(10.0), F(1024.0)},
      {F(16.0), F(0.25), F(2.0)},
      {F(16.0), F(1.5), F(64.0)},
      {F(0.5), F(2.0), F(0.25)},
      {F(2.0), F(16.0), 0},           // 65536.0 wraps
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix_pow(c.x, c.y), c.want) << c.x << " ^ " << c.y;
}

}  // namespace
