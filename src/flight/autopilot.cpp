/*
 * Writes the shared control globals that the pilot's input would otherwise set. autopilot copies
 * body 0's attitude, finds which way is up in body axes and steers from that and the height error;
 * the auto_ functions add or subtract fixed amounts instead.
 */
#include "autopilot.h"

#include "forces.h"
#include "movra.h"
#include "readout.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }

void nudge(Fixpoint& control, Fixpoint amount, int direction, int up, int down) {
  if (direction == up)
    control += amount;
  else if (direction == down)
    control -= amount;
}

}  // namespace

// The transpose undoes the body-to-world rotation. The attitude is as old as the last autopilot
// call.
void autopilot_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z) {
  Fixpoint m[3][3];
  MOVRA_quaternion_matrix(autopilot_quat[0], autopilot_quat[1], autopilot_quat[2], autopilot_quat[3], m);
  MOVRA_matrix_apply_transposed(m, x, y, z);
}

Fixpoint autopilot(Fixpoint target) {
  for (int i = 0; i < 4; ++i)
    autopilot_quat[i] = S[0][3 + i][0];
  Fixpoint ux = R(0), uy = R(0), uz = Fixpoint::from_int(1);
  autopilot_localize(ux, uy, uz);

  const Fixpoint limit = R(0x8000);
  // About 0.02 per foot, so the limit of 0.5 is reached 25 feet off target: 10 feet low gives
  // +0.2, 100 feet high gives -0.5.
  Fixpoint c = R(-0x51e) * (altitude_feet() - target);
  if (c > limit)
    c = limit;
  if (c < -limit)
    c = -limit;

  // The elevator command vanishes at ux = -c / 1.4, so height error alone asks for a tilt of at
  // most about 0.36.
  offsety = R(0x16666) * ux + c;
  offsetx = -uy;
  control_angle = R(0);
  throttle_setting = Fixpoint::from_int(128);
  return c + Fixpoint::from_int(10) * uy;
}

void rudder_autopilot() { control_angle = R(0xccc) * Vl_Y; }

void kill_autopilot() {
  autopilot_target_height = R(0);
  autopilot_return_value = Fixpoint::from_int(999);
}

void auto_elevator(Fixpoint amount, int direction) { nudge(offsety, amount, direction, 1, 2); }
void auto_aileron(Fixpoint amount, int direction) { nudge(offsetx, amount, direction, 3, 4); }
void auto_rudder(Fixpoint amount, int direction) { nudge(control_angle, amount, direction, 3, 4); }
// The two direction pairs do not overlap, so at most one of these calls acts.
void auto_stick(Fixpoint amount, int direction) {
  auto_elevator(amount, direction);
  auto_aileron(amount, direction);
}
