// Six-element vectors and 6x6 matrices of Fixpoint: the per-surface
// arithmetic of the aerodynamic model. A vector is six consecutive values
// passed by pointer; a matrix is Fixpoint[6][6], row by row.
//
// mult, dotp and rotvec add the 64-bit products of a sum and shift the total
// once; every other operation shifts each product on its own. The two give
// different low bits, so each keeps its own rule.
#pragma once

#include <ostream>

#include "fixpp.h"

// dst[r] = sum over c of M[r][c] * v[c]. dst must not be v.
void mult(Fixpoint* dst, const Fixpoint (*M)[6], const Fixpoint* v);
// dst[i] = src[i] * s; may work in place.
void scalevec(Fixpoint s, const Fixpoint* src, Fixpoint* dst);
// dst[i] = a[i] * b[i]; may work in place.
void mulvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* dst);
// In place: x = x*c + y*s, y = y*c - x*s, both from the values before.
void rotvec(Fixpoint c, Fixpoint s, Fixpoint* x, Fixpoint* y);
// Sum of a[i] * b[i].
Fixpoint dotp(const Fixpoint* a, const Fixpoint* b);

// out = (a, b, c, a, b, c).
void qfill3(Fixpoint a, Fixpoint b, Fixpoint c, Fixpoint* out);
// out = (0, 0, p, p, q, q).
void qfill2345(Fixpoint p, Fixpoint q, Fixpoint* out);
// In place, element by element: x = c*x + s*y, y = c*y - s*x.
void vecrotvec(Fixpoint* x, Fixpoint* y, const Fixpoint* c, const Fixpoint* s);
// *acc += each element in turn; drainvec subtracts them in turn.
void stuffvec(Fixpoint* acc, const Fixpoint* v);
void drainvec(Fixpoint* acc, const Fixpoint* v);
// In place: an element above lim becomes lim, one below -lim becomes -lim.
void clipvec(Fixpoint lim, Fixpoint* v);
// The stall rule: an element above lim drops to val, one below -lim to -val.
void clipvec_nl(Fixpoint lim, Fixpoint val, Fixpoint* v);
// out[i] = c + v[i] and c - v[i]; may work in place.
void vecconstadd(Fixpoint c, const Fixpoint* v, Fixpoint* out);
void vecconstsub(Fixpoint c, const Fixpoint* v, Fixpoint* out);
// Sine and cosine of six angles in radians, through the fix sine table.
void sincosvec(const Fixpoint* ang, Fixpoint* sin_out, Fixpoint* cos_out);
// out[i] = a[i] + b[i] and a[i] - b[i]; may work in place.
void addvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* out);
void subvec(const Fixpoint* a, const Fixpoint* b, Fixpoint* out);
// The same over all 36 elements.
void addmat(const Fixpoint (*a)[6], const Fixpoint (*b)[6], Fixpoint (*out)[6]);
void submat(const Fixpoint (*a)[6], const Fixpoint (*b)[6], Fixpoint (*out)[6]);

// Six values as doubles, each in a field of 3, separated by spaces, ending
// the line; printmat writes six such rows. Without a stream, to cout.
void printvec(std::ostream& os, const Fixpoint* v);
void printvec(const Fixpoint* v);
void printmat(std::ostream& os, const Fixpoint (*M)[6]);
void printmat(const Fixpoint (*M)[6]);

// Stream manipulator: sets the field width to 3.
struct WIDTH3 {};
extern const WIDTH3 width3;
std::ostream& operator<<(std::ostream& os, WIDTH3);
