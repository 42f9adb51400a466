/*
 * Works on six elements at a time, in two styles of rounding. mult, dotp and rotvec gather raw
 * products from wide in a 64-bit sum and pass it once through narrow, while the others use the
 * Fixpoint operators element by element. Loops write each result as they go, so whether an output
 * may share storage with an input depends on what is still to be read.
 */
#include "fastmat.h"

#include <cassert>
#include <cstdint>
#include <iostream>

namespace {

// One raw product, kept at full width. The sums of these are formed in
// unsigned 64-bit arithmetic, so even six extreme products wrap instead of
// overflowing a signed sum.
inline uint64_t wide(Fixpoint a, Fixpoint b) {
  return static_cast<uint64_t>(static_cast<int64_t>(a.val) * b.val);
}

// A 64-bit sum shifted once (arithmetically), low 32 bits kept.
inline Fixpoint narrow(uint64_t sum) {
  // The shift rounds toward minus infinity. Two raw products of 0x8000 add up to 0x10000 and give
  // 1; shifted one by one they would give 0.
  return Fixpoint::from_raw(static_cast<fix>(static_cast<int64_t>(sum) >> 16));
}

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header makes this one shared.
const WIDTH3 width3{};

void mult(Fixpoint* dst, const Fixpoint (*M)[6], const Fixpoint* v) {
  // Each row reads all of v, so writing dst[0] into v would spoil the rows after it.
  assert(dst != v);
  for (int r = 0; r < 6; ++r) {
    uint64_t sum = 0;
    for (int c = 0; c < 6; ++c)
      sum += wide(M[r][c], v[c]);
    dst[r] = narrow(sum);
  }
}

void scalevec(Fixpoint s, const Fixpoint* src, Fixpoint* dst) {
  for (int i = 0; i < 6; ++i)
    dst[i] = src[i] * s;
}

void mulvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* dst) {
  for (int i = 0; i < 6; ++i)
    dst[i] = a[i] * b[i];
}

void rotvec(Fixpoint c, Fixpoint s, Fixpoint* x, Fixpoint* y) {
  for (int i = 0; i < 6; ++i) {
    // Both old values are needed for y after x has been overwritten.
    const Fixpoint xi = x[i], yi = y[i];
    // x·c + y·s and y·c − x·s, each one wide sum shifted once.
    x[i] = narrow(wide(xi, c) + wide(yi, s));
    y[i] = narrow(wide(yi, c) - wide(xi, s));
  }
}

Fixpoint dotp(const Fixpoint* a, const Fixpoint* b) {
  uint64_t sum = 0;
  for (int i = 0; i < 6; ++i)
    sum += wide(a[i], b[i]);
  return narrow(sum);
}

void qfill3(Fixpoint a, Fixpoint b, Fixpoint c, Fixpoint* out) {
  out[0] = out[3] = a;
  out[1] = out[4] = b;
  out[2] = out[5] = c;
}

void qfill2345(Fixpoint p, Fixpoint q, Fixpoint* out) {
  out[0] = out[1] = Fixpoint::from_raw(0);
  out[2] = out[3] = p;
  out[4] = out[5] = q;
}

void vecrotvec(Fixpoint* x, Fixpoint* y, const Fixpoint* c, const Fixpoint* s) {
  for (int i = 0; i < 6; ++i) {
    const Fixpoint xi = x[i], yi = y[i];
    // c[i] and s[i] are read again after this store, so neither may share storage with x.
    x[i] = c[i] * xi + s[i] * yi;
    y[i] = c[i] * yi - s[i] * xi;
  }
}

// acc should lie outside v, or the running sum would change an element still to be added.
void stuffvec(Fixpoint* acc, const Fixpoint* v) {
  for (int i = 0; i < 6; ++i)
    *acc += v[i];
}

void drainvec(Fixpoint* acc, const Fixpoint* v) {
  for (int i = 0; i < 6; ++i)
    *acc -= v[i];
}

void clipvec(Fixpoint lim, Fixpoint* v) {
  // With the replacement equal to the limit, the drop becomes an ordinary clamp.
  clipvec_nl(lim, lim, v);
}

// With lim 3 and val 1, 5 becomes 1, -4 becomes -1 and 3 stays. lim is expected to be zero or
// more, since zero elements go through the negative test.
void clipvec_nl(Fixpoint lim, Fixpoint val, Fixpoint* v) {
  for (int i = 0; i < 6; ++i) {
    if (v[i].val > 0) {
      if (v[i] > lim)
        v[i] = val;
    } else if (v[i] < -lim) {
      v[i] = -val;
    }
  }
}

void vecconstadd(Fixpoint c, const Fixpoint* v, Fixpoint* out) {
  for (int i = 0; i < 6; ++i)
    out[i] = c + v[i];
}

void vecconstsub(Fixpoint c, const Fixpoint* v, Fixpoint* out) {
  for (int i = 0; i < 6; ++i)
    out[i] = c - v[i];
}

void sincosvec(const Fixpoint* ang, Fixpoint* sin_out, Fixpoint* cos_out) {
  for (int i = 0; i < 6; ++i) {
    fix s, c;
    // The angle is read before either output is written, so sin_out or cos_out may be ang itself.
    fix_sincos(fixang_from_radians(ang[i]), &s, &c);
    sin_out[i] = Fixpoint::from_raw(s);
    cos_out[i] = Fixpoint::from_raw(c);
  }
}

void addvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* out) {
  for (int i = 0; i < 6; ++i)
    out[i] = a[i] + b[i];
}

void subvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* out) {
  for (int i = 0; i < 6; ++i)
    out[i] = a[i] - b[i];
}

void addmat(const Fixpoint (*a)[6], const Fixpoint (*b)[6], Fixpoint (*out)[6]) {
  for (int r = 0; r < 6; ++r)
    addvec(a[r], b[r], out[r]);
}

void submat(const Fixpoint (*a)[6], const Fixpoint (*b)[6], Fixpoint (*out)[6]) {
  for (int r = 0; r < 6; ++r)
    subvec(a[r], b[r], out[r]);
}

// A stream drops its width after one formatted value, so printvec sends width3 before each number.
// The width is a minimum: 12.5 still takes four characters.
std::ostream& operator<<(std::ostream& os, WIDTH3) {
  os.width(3);
  return os;
}

void printvec(std::ostream& os, const Fixpoint* v) {
  for (int i = 0; i < 6; ++i)
    os << width3 << v[i].to_double() << (i < 5 ? " " : "\n");
}

void printvec(const Fixpoint* v) {
  printvec(std::cout, v);
}

void printmat(std::ostream& os, const Fixpoint (*M)[6]) {
  for (int r = 0; r < 6; ++r)
    printvec(os, M[r]);
}

void printmat(const Fixpoint (*M)[6]) {
  printmat(std::cout, M);
}
