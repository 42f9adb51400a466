/*
 * Turns directions into angles and vectors into unit vectors in 16.16 arithmetic. Angles come from
 * the table trigonometry as fixangs, pass through vt_fixang_to_radians and are then scaled where
 * degrees are wanted. To stay in range, angle_between carries its dot product in 64 bits, and
 * safe_slow_normalise scales long vectors down before squaring.
 */
#include "vectools.h"

#include "fixwide.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
constexpr Fixpoint deg180 = Fixpoint::from_int(180);
constexpr Fixpoint deg360 = Fixpoint::from_int(360);
constexpr Fixpoint hundred = Fixpoint::from_int(100);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

// The horizontal length, without overflow for long vectors.
Fixpoint horizontal_length(const QVec3& v) { return QVec3(v.x, v.y, zero).length(); }

}  // namespace

Fixpoint vt_fixang_to_radians(fixang a) {
  // Subtracting 1 before the signed cast and adding it back after moves the wrap: 0x8000 becomes
  // 32767 + 1 = 32768, half of 65536, so +pi.
  const int32_t turn = static_cast<int16_t>(static_cast<uint16_t>(a - 1)) + 1;
  return Fixpoint::from_raw(turn) * VT_TWO_PI;
}

Fixpoint vt_radians_to_degrees(Fixpoint radians) { return radians * deg180 / VT_PI; }

Fixpoint vt_acos(Fixpoint c) { return vt_fixang_to_radians(fix_acos(c.val)); }
Fixpoint vt_asin(Fixpoint s) { return vt_fixang_to_radians(fix_asin(s.val)); }

Fixpoint level_angle_rad(const QVec3& v, unsigned char inverted) {
  const Fixpoint h = horizontal_length(v);
  // For v = (1, 0, 1) the angle is 45 degrees, and 135 when inverted.
  return vt_fixang_to_radians(fix_atan2(v.z.val, (inverted ? -h : h).val));
}

Fixpoint level_angle(const QVec3& v, unsigned char inverted) {
  return vt_radians_to_degrees(level_angle_rad(v, inverted));
}

Fixpoint level_angle(const QVec3& v) { return level_angle(v, 0); }

Fixpoint vertical_angle_rad(const QVec3& v, unsigned char flag) {
  const Fixpoint h = horizontal_length(v);
  return vt_fixang_to_radians(fix_atan2((flag ? -h : h).val, v.z.val));
}

Fixpoint vertical_angle(const QVec3& v, unsigned char flag) {
  return vertical_angle_rad(v, flag) * Fixpoint::from_raw(3754932);
}

Fixpoint angle_between(const QVec3& a, const QVec3& b) {
  // The dot product of long vectors passes the 16.16 range; taken wide.
  const wide c = w_div(w_div(w_dot(a, b), w_of(a.length())), w_of(b.length()));
  return vt_radians_to_degrees(vt_acos(w_sat(c)));
}

Fixpoint abs_angle_diff_rad(Fixpoint a, Fixpoint b) {
  Fixpoint n = a - b;
  while (n < -VT_PI) n += VT_TWO_PI;
  while (n >= VT_PI) n -= VT_TWO_PI;
  return fabs(n);
}

Fixpoint abs_angle_diff_deg(Fixpoint a, Fixpoint b) {
  // 350 and 10 give 340, then -20 after one turn, so 20; -180 is left as it is and answers 180.
  Fixpoint n = a - b;
  while (n < -deg180) n += deg360;
  while (n >= deg180) n -= deg360;
  return fabs(n);
}

QVec3 make_unit(const QVec3& v) {
  const Fixpoint l = v.length();
  if (l.val == 0) return v;
  return QVec3(v.x / l, v.y / l, v.z / l);
}

QVec3 safe_slow_normalise(QVec3 v) {
  const Fixpoint ax = fabs(v.x), ay = fabs(v.y), az = fabs(v.z);
  // Three components of at most 100 have squares summing to at most 30000, which fits 16.16.
  // Longer vectors are divided by their largest part first: (300, 400, 0) becomes (0.75, 1, 0),
  // then (0.6, 0.8, 0).
  if (ax > hundred || ay > hundred || az > hundred) {
    Fixpoint m = ax;
    if (ay > m) m = ay;
    if (az > m) m = az;
    v = QVec3(v.x / m, v.y / m, v.z / m);
  }
  const Fixpoint l = Fixpoint::from_raw(fix_sqrt((v.x * v.x + v.y * v.y + v.z * v.z).val));
  // Nothing to scale: the zero vector answers itself, not saturated parts.
  if (l.val == 0) return v;
  return QVec3(v.x / l, v.y / l, v.z / l);
}

QVec3 get_direction_from_to(QVec3 from, QVec3 to) { return make_unit(to - from); }
