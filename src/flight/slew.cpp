/*
 * Keeps three turn rates and a speed that keys change and that are applied to a position and
 * orientation once per frame. slew_func only edits these four shared values, so a rate goes on
 * acting until a key cancels it. slew_update_motion turns the orientation first, then moves along
 * the new nose.
 */
#include "slew.h"

#include "kb.h"
#include "movra.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint zero = R(0);
constexpr Fixpoint step = R(1024);  // 1/64 rad per frame
constexpr Fixpoint start_speed = R(0x8000);
constexpr Fixpoint speed_factor = R(0x14000);  // 1.25

constexpr uint16_t scan(uint8_t code) { return KB_FLAG_SPECIAL | code; }
constexpr uint16_t pad(char c) { return KB_FLAG_2ND | static_cast<uint8_t>(c); }
constexpr uint16_t arrow(uint8_t code) { return KB_FLAG_2ND | scan(code); }

// The context mask the slew keys are live in.
constexpr uint32_t slew_context = 0x14;

// Steps the speed upward through 0 without creeping towards it: from -1 the values are -0.8,
// -0.64, -0.512, -0.41, 0, 0.5, 0.625.
void faster() {
  if (velocity > zero)
    velocity = velocity * speed_factor;
  else if (velocity == zero)
    velocity = start_speed;
  else if (velocity >= -start_speed)
    velocity = zero;
  else
    velocity = velocity / speed_factor;
}

// The mirror image of faster: 0.5 goes to 0, then to -0.5, then to -0.625.
void slower() {
  if (velocity < zero)
    velocity = velocity * speed_factor;
  else if (velocity == zero)
    velocity = -start_speed;
  else if (velocity <= start_speed)
    velocity = zero;
  else
    velocity = velocity / speed_factor;
}

void clamp_velocity() {
  if (velocity > SLEW_MAX_VELOCITY)
    velocity = SLEW_MAX_VELOCITY;
  if (velocity < -SLEW_MAX_VELOCITY)
    velocity = -SLEW_MAX_VELOCITY;
}

// Restores unit length, which rounding in the repeated products would wear away; a zero column is
// left alone, as it has no direction to scale.
void normalise_column(Matrix33& m, int j) {
  const Fixpoint x = m.m[0][j], y = m.m[1][j], z = m.m[2][j];
  const Fixpoint len = R(fix_sqrt((x * x + y * y + z * z).val));
  if (len == zero)
    return;
  m.m[0][j] = x / len;
  m.m[1][j] = y / len;
  m.m[2][j] = z / len;
}

}  // namespace

bool slew_func(uint16_t key, uint32_t, void*) {
  // With the down flag masked off, press and release codes land on the same case.
  switch (key & ~KB_FLAG_DOWN) {
    case '1': case pad('1'): case scan(0x4f):
      yaw_rate += step;
      break;
    case '3': case pad('3'): case scan(0x51):
      yaw_rate -= step;
      break;
    case '2': case pad('2'): case scan(0x50): case arrow(0x50):
      pitch_rate += step;
      break;
    case '8': case pad('8'): case scan(0x48): case arrow(0x48):
      pitch_rate -= step;
      break;
    case '6': case pad('6'): case scan(0x4d): case arrow(0x4d):
      roll_rate += step;
      break;
    case '4': case pad('4'): case scan(0x4b): case arrow(0x4b):
      roll_rate -= step;
      break;
    // 5 stops the turning, 0 the movement, and 7 both.
    case '5': case pad('5'): case scan(0x4c):
      yaw_rate = pitch_rate = roll_rate = zero;
      break;
    case '7': case pad('7'): case scan(0x47):
      yaw_rate = pitch_rate = roll_rate = velocity = zero;
      break;
    case '0': case pad('0'): case scan(0x52):
      velocity = zero;
      break;
    case pad('+'):
      faster();
      clamp_velocity();
      break;
    case pad('-'):
      slower();
      clamp_velocity();
      break;
    default:
      break;
  }
  return false;
}

void slew_install_callbacks() {
  PhysicsServices& s = physics_services();
  // The down flag is part of the bound code, so these bindings are for the press.
  for (uint16_t key : {uint16_t(pad('-') | KB_FLAG_DOWN), uint16_t(scan(0x52) | KB_FLAG_DOWN),
                       uint16_t(scan(0x4c) | KB_FLAG_DOWN)})
    s.hotkey_add(key, slew_context, slew_func, nullptr);
}

void slew_reset() { yaw_rate = pitch_rate = roll_rate = velocity = zero; }

void slew_update_motion(QVec3& p, Matrix33& r) {
  Fixpoint sy, cy, sp, cp, sr, cr;
  MOVRA_sincos(yaw_rate, sy, cy);
  MOVRA_sincos(pitch_rate, sp, cp);
  MOVRA_sincos(roll_rate, sr, cr);
  const Fixpoint one = Fixpoint::from_int(1);
  const Matrix33 F(-one, zero, zero, zero, one, zero, zero, zero, one);
  const Matrix33 Y(cy, sy, zero, -sy, cy, zero, zero, zero, one);
  const Matrix33 P(cp, zero, -sp, zero, one, zero, sp, zero, cp);
  const Matrix33 X(one, zero, zero, zero, cr, sr, zero, -sr, cr);

  // Multiplying on the right turns about the body's own axes. F on both sides reverses the yaw and
  // pitch turns and leaves roll as it is; the two mirrors together keep the product a rotation.
  Matrix33 turned = r * (F * Y * P * X * F);
  for (int j = 0; j < 3; ++j)
    normalise_column(turned, j);
  r = turned;
  // The nose points along body -x, so forward is minus the first column.
  p -= velocity * QVec3(r.m[0][0], r.m[1][0], r.m[2][0]);
}
