/*
 * Checks the 16.16 fixed-point class Fixpoint against known raw values and the plain fix
 * functions. Some checks run at compile time, one pair reads the constants during dynamic
 * initialisation, and the rest run as tests afterwards. The arithmetic test feeds the same raw
 * pairs to the operators and to fix_mul, fix_div or wrapping integer sums, while the angle test
 * pins which way conversions between radians and fixang round.
 */
#include "fixpp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }

// Read during this file's own dynamic initialisation: the statics must
// already hold their values, whatever order the files are initialised in.
const fix seen_two_pi = Fixpoint_two_pi.raw();
const fix seen_inv_two_pi = Fixpoint::inv_two_pi.raw();

// Usable in constant expressions.
static_assert(Fixpoint_two_pi.raw() == 411774 && Fixpoint::inv_two_pi.raw() == 10430);
// A quarter turn: 102948 * 10430 >> 16 is 16384, or 0x4000.
static_assert(fixang_from_radians(Fixpoint::from_raw(102948)) == 0x4000);

// Zero-initialised static storage: the default constructor adds nothing.
Fixpoint zero_array[4];

TEST(Fixpoint, Statics) {
  EXPECT_EQ(seen_two_pi, 411774);
  EXPECT_EQ(seen_inv_two_pi, 10430);
  // Equal addresses show that both names reach one object, not two equal copies.
  EXPECT_EQ(&Fixpoint_two_pi, &Fixpoint::two_pi);
  EXPECT_EQ(&Fixpoint_inv_two_pi, &Fixpoint::inv_two_pi);
  EXPECT_DOUBLE_EQ(Fixpoint_inv_two_pi.to_double(), 0.159149169921875);
  for (const Fixpoint& f : zero_array)
    EXPECT_EQ(f.raw(), 0);
}

TEST(Fixpoint, ArithmeticFollowsFix) {
  struct Case { fix a, b; };
  const Case cases[] = {
      {0x10000, 0x30000}, {-0x18000, 0x20000}, {-1, 1}, {1, 0}, {-0x10000, 0},
      {0x7FFFFFFF, 1}, {INT32_MIN, -1}, {0x40000000, 0x8000}, {0x7FFF0000, 0x10000},
  };
  for (const Case& c : cases) {
    const Fixpoint a = R(c.a), b = R(c.b);
    EXPECT_EQ((a * b).raw(), fix_mul(c.a, c.b)) << c.a << " * " << c.b;
    EXPECT_EQ((a / b).raw(), fix_div(c.a, c.b)) << c.a << " / " << c.b;
    // The sum is taken unsigned because 0x7FFFFFFF + 1 would be undefined behaviour in signed
    // arithmetic.
    EXPECT_EQ((a + b).raw(), static_cast<fix>(static_cast<uint32_t>(c.a) + static_cast<uint32_t>(c.b)));
    EXPECT_EQ((a - b).raw(), static_cast<fix>(static_cast<uint32_t>(c.a) - static_cast<uint32_t>(c.b)));
    Fixpoint m = a;
    m *= b;
    EXPECT_EQ(m, a * b);
    m = a;
    m /= b;
    EXPECT_EQ(m, a / b);
    m = a;
    m += b;
    EXPECT_EQ(m, a + b);
    m = a;
    m -= b;
    EXPECT_EQ(m, a - b);
    EXPECT_EQ(a < b, c.a < c.b);
    EXPECT_EQ(a >= b, c.a >= c.b);
  }
  EXPECT_EQ((R(0x7FFFFFFF) + R(1)).raw(), INT32_MIN); // wraps
  EXPECT_EQ((-R(INT32_MIN)).raw(), INT32_MIN);
  EXPECT_EQ((R(1) / R(0)).raw(), 0x7FFFFFFF);
  // Division by zero saturates by the sign of the dividend, and the negative limit is -0x7FFFFFFF,
  // one above INT32_MIN.
  EXPECT_EQ((R(-1) / R(0)).raw(), static_cast<fix>(0x80000001u));
}

TEST(Fixpoint, Conversions) {
  EXPECT_EQ(Fixpoint::from_int(3).raw(), 0x30000);
  EXPECT_EQ(Fixpoint::from_int(-2).raw(), -0x20000);
  EXPECT_DOUBLE_EQ(R(-0x18000).to_double(), -1.5);
  EXPECT_DOUBLE_EQ(R(1).to_double(), 1.0 / 65536.0);
  struct Case { double d; fix raw; };
  // Values beyond the range clamp to its ends, and NaN becomes 0.
  const Case cases[] = {
      {1.5, 0x18000}, {-1.5, -0x18000}, {1.0 / 65536.0, 1}, {0.4 / 65536.0, 0},
      {1e12, 0x7FFFFFFF}, {-1e12, INT32_MIN}, {NAN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fixpoint::from_double(c.d).raw(), c.raw) << c.d;
}

TEST(Fixpoint, RadiansAndAngles) {
  // 1/(2 pi) is slightly low, so a quarter turn needs a little over pi/2.
  struct Case { fix radians; fixang want; };
  // 102948 is the smallest raw value to reach 0x4000; a full turn, 411774, stops at 65533 instead
  // of wrapping to 0.
  const Case cases[] = {
      {0, 0}, {102943, 0x3FFF}, {102944, 0x3FFF}, {102948, 0x4000},
      {411774, 0xFFFD}, {-102948, 0xBFFF}, {205896, 0x8000}, // products round down
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixang_from_radians(R(c.radians)), c.want) << c.radians;
  EXPECT_EQ(fixang_to_radians(0x4000).raw(), 102943);  // 0x4000 * 411774 >> 16
  EXPECT_EQ(fixang_to_radians(0xC000).raw(), -102944); // a signed half turn: rounds down
  // Read as signed, 0x8000 is -32768, and -32768 * 411774 >> 16 is exactly -205887, so nothing is
  // rounded.
  EXPECT_EQ(fixang_to_radians(0x8000).raw(), -205887);
}

}  // namespace
