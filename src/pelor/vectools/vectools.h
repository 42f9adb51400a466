// Directions to angles, and normalising without overflow: the free angle
// tools the judge, the recognisers and the lesson comments share. Radians
// and degrees are 16.16; angles from the table trigonometry come back as
// fixangs and are converted with the half turn counted positive.
#pragma once

#include "fixpp.h"
#include "qvec3.h"

// pi and 2 pi as the angle tools use them; the degree conversion divides by
// this pi.
constexpr Fixpoint VT_PI = Fixpoint::from_raw(205887);
constexpr Fixpoint VT_TWO_PI = Fixpoint::from_raw(411774);

// A fixang as a signed turn of -32767..32768 (the half turn positive) times
// 2 pi: 0x8000 is +pi and 0x8001 just above -pi.
Fixpoint vt_fixang_to_radians(fixang a);
// radians x 180 / pi.
Fixpoint vt_radians_to_degrees(Fixpoint radians);
// The arccosine and arcsine of a 16.16 value, in radians.
Fixpoint vt_acos(Fixpoint c);
Fixpoint vt_asin(Fixpoint s);

// Elevation of v: atan2(z, h) with h the horizontal length, negated when
// inverted is set, so an inverted flight path goes on past 90 towards 180.
Fixpoint level_angle_rad(const QVec3& v, unsigned char inverted);
Fixpoint level_angle(const QVec3& v, unsigned char inverted);
Fixpoint level_angle(const QVec3& v);
// Angle from the vertical: atan2(h, z), h negated when flagged.
Fixpoint vertical_angle_rad(const QVec3& v, unsigned char flag);
Fixpoint vertical_angle(const QVec3& v, unsigned char flag);
// Degrees 0..180 between two directions; 0 when either is the zero vector.
Fixpoint angle_between(const QVec3& a, const QVec3& b);
// |a - b| after reducing it into -pi..pi (or -180..180), the lower end
// included.
Fixpoint abs_angle_diff_rad(Fixpoint a, Fixpoint b);
Fixpoint abs_angle_diff_deg(Fixpoint a, Fixpoint b);
// v divided by its length (the overflow-safe one) when that is not 0.
QVec3 make_unit(const QVec3& v);
// Unit vector of any vector: components above 100.0 are first brought down
// by the largest magnitude. The zero vector stays zero.
QVec3 safe_slow_normalise(QVec3 v);
// Unit vector from one point towards another; a zero difference comes back
// as it is.
QVec3 get_direction_from_to(QVec3 from, QVec3 to);
