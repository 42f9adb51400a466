/*
 * Checks the fixed-point routines for vectors of six and 6 x 6 matrices against results worked out
 * by hand. Tests load raw 16.16 integers, call a routine and read raw integers back, so one unit
 * of difference in rounding or wrapping shows. Inputs are picked where two plausible ways of
 * computing part: half raw units, sums past 32 or 64 bits, output written over input. Only the
 * sine and cosine test allows a tolerance.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fastmat.h"

namespace {

// Takes the stored integer, in units of 1/65536, where F takes the real number: R(3) is three
// units, F(1.0) is 0x10000.
Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(double d) { return Fixpoint::from_double(d); }

// Writes as many elements as the list has and checks no bound, so a list for a six-element array
// must hold six values; fewer leave the rest as they were.
void fill(Fixpoint* v, std::initializer_list<fix> raws) {
  int i = 0;
  for (fix r : raws)
    v[i++] = R(r);
}

std::vector<fix> raws(const Fixpoint* v) {
  std::vector<fix> out;
  for (int i = 0; i < 6; ++i)
    out.push_back(v[i].val);
  return out;
}

}  // namespace

// The stall rule in every position: a value just over the limit drops to the
// smaller value with its sign; the limit itself stays.
TEST(Fastmat, ClipvecNlInEveryPosition) {
  const Fixpoint lim = F(2000.5), val = F(1000.25);
  struct Case { Fixpoint in, out; } cases[] = {
      {F(2000.5), F(2000.5)}, {F(2000.6), F(1000.25)}, {F(-2000.6), F(-1000.25)},
      {F(-2000.5), F(-2000.5)}, {R(0), R(0)}, {R(lim.val + 1), val}, {R(-lim.val - 1), -val},
  };
  for (const Case& c : cases) {
    for (int pos = 0; pos < 6; ++pos) {
      Fixpoint v[6];
      fill(v, {7, -7, 7, -7, 7, -7});
      v[pos] = c.in;
      clipvec_nl(lim, val, v);
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].val, i == pos ? c.out.val : (i % 2 ? -7 : 7)) << c.in.val << " at " << pos;
    }
  }
  Fixpoint v[6];
  fill(v, {lim.val + 1, -lim.val - 1, 5, -5, lim.val, -lim.val});
  // clipvec holds an excess at the limit itself, where clipvec_nl drops it to val.
  clipvec(lim, v);
  EXPECT_EQ(raws(v), (std::vector<fix>{lim.val, -lim.val, 5, -5, lim.val, -lim.val}));
}

// mult and dotp shift once per sum; scalevec and mulvec once per product. A
// vector of 1.5 raw units tells them apart: six products of 1.5 raw by 1.0 -
// 1 raw round down one at a time but not as a sum.
TEST(Fastmat, SingleShiftAgainstPerProductShift) {
  Fixpoint a[6], b[6], m[6][6] = {}, out[6];
  for (int i = 0; i < 6; ++i) {
    a[i] = R(3);
    b[i] = R(0x8000);  // 0.5: 3 raw × 0.5 = 1.5 raw
  }
  EXPECT_EQ(dotp(a, b).val, 9);   // 6 × 1.5 raw, one truncation
  mulvec(a, b, out);
  EXPECT_EQ(raws(out), std::vector<fix>(6, 1));
  scalevec(R(0x8000), a, out);
  EXPECT_EQ(raws(out), std::vector<fix>(6, 1));
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      m[r][c] = R(0x8000);
  // Each row sums six products of 1.5 units to 9; shifting each product first would give 6.
  mult(out, m, a);
  EXPECT_EQ(raws(out), std::vector<fix>(6, 9));
  // Negative sums round toward minus infinity.
  for (int i = 0; i < 6; ++i)
    a[i] = R(-3);
  EXPECT_EQ(dotp(a, b).val, -9);
  mulvec(a, b, out);
  EXPECT_EQ(raws(out), std::vector<fix>(6, -2));
}

TEST(Fastmat, MultIdentityAndRows) {
  Fixpoint id[6][6] = {}, m[6][6], v[6], out[6];
  for (int i = 0; i < 6; ++i)
    id[i][i] = F(1.0);
  fill(v, {0x10000, -0x28000, 123, -1, 0x7FFFFFFF, -0x7FFFFFFF});
  mult(out, id, v);
  EXPECT_EQ(raws(out), raws(v));
  // Ones below the diagonal and minus ones above make m antisymmetric, so reading it by columns
  // would flip the signs: row 0 gives -(2+3+4+5+6) = -20 and row 5 gives 15.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      m[r][c] = F(r == c ? 0.0 : (c < r ? 1.0 : -1.0));
  for (int i = 0; i < 6; ++i)
    v[i] = F(i + 1);
  mult(out, m, v);
  // Row r: sum of (c+1) for c < r minus the sum for c > r.
  for (int r = 0; r < 6; ++r) {
    int want = 0;
    for (int c = 0; c < 6; ++c)
      want += c < r ? c + 1 : (c > r ? -(c + 1) : 0);
    EXPECT_EQ(out[r].val, want << 16) << r;
  }
}

TEST(Fastmat, RotvecQuarterTurnAndIdentity) {
  Fixpoint x[6], y[6];
  fill(x, {1, 2, 3, -4, 0x10000, -0x7FFF0000});
  fill(y, {6, -5, 4, 3, 0x20000, 0x7FFF0000});
  const auto x0 = raws(x), y0 = raws(y);
  rotvec(F(1.0), R(0), x, y);
  EXPECT_EQ(raws(x), x0);
  EXPECT_EQ(raws(y), y0);
  // With cosine 0 and sine 1 the new x is the old y and the new y is minus the old x, so x must
  // not be overwritten before y is computed from it.
  rotvec(R(0), F(1.0), x, y);
  EXPECT_EQ(raws(x), y0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(y[i].val, -x0[i]);
  // Half-turn rotation of (1, 1) by 45 degrees keeps one wide sum: x·c + y·s.
  fill(x, {3, 0, 0, 0, 0, 0});
  fill(y, {3, 0, 0, 0, 0, 0});
  rotvec(R(0x8000), R(0x8000), x, y);
  EXPECT_EQ(x[0].val, 3);  // 1.5 + 1.5 raw, truncated once
  EXPECT_EQ(y[0].val, 0);
}

TEST(Fastmat, DotpOfOnesAndWrap) {
  Fixpoint a[6], b[6];
  for (int i = 0; i < 6; ++i)
    a[i] = b[i] = F(1.0);
  EXPECT_EQ(dotp(a, b).val, 6 << 16);
  // 6 × 20000² = 2.4e9, past 32768: the low 32 bits of the shifted sum.
  for (int i = 0; i < 6; ++i)
    a[i] = b[i] = F(20000.0);
  // One square is about 1.72e18 and six make 1.03e19, past 2^63 but below 2^64, so the sum is kept
  // unsigned and read as signed only for the shift.
  const uint64_t total = uint64_t(6) * (uint64_t(20000) << 16) * (uint64_t(20000) << 16);
  EXPECT_EQ(dotp(a, b).val, static_cast<fix>(static_cast<int64_t>(total) >> 16));
  // The extreme raw values: a signed 64-bit sum of these would overflow.
  for (int i = 0; i < 6; ++i)
    a[i] = b[i] = R(INT32_MIN);
  // Each product is 2^62; six of them leave 2^63 modulo 2^64, and the low 32 bits after the shift
  // are 0.
  const uint64_t sum = 6 * (uint64_t(1) << 62);
  EXPECT_EQ(dotp(a, b).val, static_cast<fix>(static_cast<int64_t>(sum) >> 16));
}

TEST(Fastmat, FillsAndAccumulators) {
  Fixpoint v[6];
  fill(v, {9, 9, 9, 9, 9, 9});
  qfill2345(R(5), R(-6), v);
  EXPECT_EQ(raws(v), (std::vector<fix>{0, 0, 5, 5, -6, -6}));
  qfill3(R(1), R(2), R(3), v);
  EXPECT_EQ(raws(v), (std::vector<fix>{1, 2, 3, 1, 2, 3}));

  fill(v, {0x7FFFFFFF, 0x7FFFFFFF, -5, 0x40000000, INT32_MIN, 17});
  Fixpoint acc = R(12345);
  stuffvec(&acc, v);
  // The running total passes the signed range, so the expected value is added unsigned, which
  // wraps by definition. drainvec must wrap back the same way to end on the starting 12345.
  uint32_t want = 12345;
  for (int i = 0; i < 6; ++i)
    want += static_cast<uint32_t>(v[i].val);
  EXPECT_EQ(acc.val, static_cast<fix>(want));
  drainvec(&acc, v);
  EXPECT_EQ(acc.val, 12345);
}

TEST(Fastmat, ElementwiseSumsAndConstants) {
  Fixpoint a[6], b[6], out[6];
  fill(a, {1, 2, 3, 4, 5, 0x7FFFFFFF});
  fill(b, {10, 20, 30, 40, 50, 1});
  addvec(a, b, out);
  EXPECT_EQ(raws(out), (std::vector<fix>{11, 22, 33, 44, 55, INT32_MIN}));
  subvec(a, b, out);
  EXPECT_EQ(raws(out), (std::vector<fix>{-9, -18, -27, -36, -45, 0x7FFFFFFE}));
  vecconstadd(R(100), a, out);
  EXPECT_EQ(out[0].val, 101);
  // The constant comes first: 100 - 1 = 99, not 1 - 100.
  vecconstsub(R(100), a, a);  // in place
  EXPECT_EQ(raws(a), (std::vector<fix>{99, 98, 97, 96, 95, static_cast<fix>(100u - 0x7FFFFFFFu)}));

  Fixpoint x[6], y[6], c[6], s[6];
  fill(x, {0x10000, 0x10000, 0, 0, 0, 0});
  fill(y, {0, 0x10000, 0x10000, 0, 0, 0});
  fill(c, {0, 0x10000, 0x10000, 0, 0, 0});
  fill(s, {0x10000, 0, 0x10000, 0, 0, 0});
  // Each element turns by its own c and s. Element 2 has both at 1.0 with x = 0 and y = 1, so its
  // new x is made by the s·y term alone.
  vecrotvec(x, y, c, s);
  EXPECT_EQ(x[0].val, 0);        // c·x + s·y = 0
  EXPECT_EQ(y[0].val, -0x10000); // c·y − s·x = −1
  EXPECT_EQ(x[1].val, 0x10000);
  EXPECT_EQ(y[1].val, 0x10000);
  EXPECT_EQ(x[2].val, 0x10000);
  EXPECT_EQ(y[2].val, 0x10000);

  Fixpoint m[6][6], n[6][6], o[6][6];
  for (int r = 0; r < 6; ++r)
    for (int k = 0; k < 6; ++k) {
      m[r][k] = R(r * 6 + k);
      n[r][k] = R(1000);
    }
  addmat(m, n, o);
  EXPECT_EQ(o[5][5].val, 1035);
  submat(m, n, o);
  EXPECT_EQ(o[2][3].val, 15 - 1000);
}

TEST(Fastmat, SincosvecThroughTheTable) {
  Fixpoint ang[6], s[6], c[6];
  fill(ang, {0, 0, 0, 0, 0, 0});
  ang[1] = F(3.14159265 / 6);
  ang[2] = F(3.14159265 / 2);
  ang[3] = -F(3.14159265 / 2);
  sincosvec(ang, s, c);
  EXPECT_EQ(s[0].val, 0);
  EXPECT_EQ(c[0].val, 0x10000);
  EXPECT_NEAR(s[1].to_double(), 0.5, 1e-3);
  EXPECT_NEAR(c[1].to_double(), 0.866025, 1e-3);
  EXPECT_NEAR(s[2].to_double(), 1.0, 1e-3);
  EXPECT_NEAR(c[2].to_double(), 0.0, 1e-3);
  EXPECT_NEAR(s[3].to_double(), -1.0, 1e-3);
}

TEST(Fastmat, PrintFormat) {
  Fixpoint v[6];
  fill(v, {0x10000, -0x8000, 0, 0x28000, 1 << 20, -(3 << 16)});
  std::ostringstream os;
  printvec(os, v);
  // Fields are three wide with a space between; -0.5 needs four characters and pushes the rest
  // along instead of being cut.
  EXPECT_EQ(os.str(), "  1 -0.5   0 2.5  16  -3\n");
  Fixpoint m[6][6];
  for (auto& row : m)
    for (auto& e : row)
      e = R(0x10000);
  std::ostringstream om;
  printmat(om, m);
  std::string row = "  1   1   1   1   1   1\n", all;
  for (int i = 0; i < 6; ++i)
    all += row;
  EXPECT_EQ(om.str(), all);
  std::ostringstream ow;
  ow << width3 << 7;
  EXPECT_EQ(ow.str(), "  7");
}
