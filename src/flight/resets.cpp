#include "resets.h"

#include "airplane.h"
#include "movra.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint one = R(0x10000);

Fixpoint norm_error() {
  Fixpoint n = R(0);
  for (int i = 3; i <= 6; ++i)
    n += S[0][i][0] * S[0][i][0];
  return one - n;
}

bool within(Fixpoint v, fix lim) { return v.val <= lim && v.val >= -lim; }

// Brings the attitude values to unit length; false when the passes run
// out first.
bool renormalise() {
  for (int pass = 0; pass < MOVRA_HOOP_PASSES; ++pass) {
    const Fixpoint gain = R(1966) * (Fixpoint::from_int(15) * norm_error());
    for (int i = 3; i <= 6; ++i)
      S[0][i][0] += gain * S[0][i][0];
    if (within(norm_error(), 327))
      return true;
  }
  return false;
}

}  // namespace

void MOVRA_reset_airplane_state(Fixpoint start[6][2]) {
  for (int c = 0; c < 3; ++c) {
    S[0][c][0] = A[0][c][0] = start[c][0];
    S[0][c][1] = A[0][c][1] = start[c][1];
  }
  MOVRA_set_attitude(start[3][0], start[4][0], start[5][0], start[3][1], start[4][1], start[5][1]);
  for (int c = 7; c <= 10; ++c)
    S[0][c][0] = S[0][c][1] = R(0);
}

extern "C" void MOVRA_save_initial_hoop_orientation(MOVRA_hoop_record* r) {
  for (int i = 0; i < 4; ++i) {
    r->quat[2 * i] = S[0][3 + i][0];
    r->quat[2 * i + 1] = S[0][3 + i][1];
  }
}

extern "C" void MOVRA_reset_airplane_state_for_first_hoop(MOVRA_hoop_record* r) {
  for (int c = 0; c < 3; ++c)
    S[0][c][0] = r->pos[c];
  for (int i = 0; i < 4; ++i) {
    S[0][3 + i][0] = MOVRA_hoop_quat[i] = r->quat[2 * i];
    S[0][3 + i][1] = r->quat[2 * i + 1];
  }
  if (!renormalise()) {
    // A course made from nothing stores a zero attitude, and a damaged file
    // anything: fly level, without rotation, rather than hang.
    for (int i = 0; i < 4; ++i) {
      S[0][3 + i][0] = MOVRA_hoop_quat[i] = i == 0 ? one : R(0);
      S[0][3 + i][1] = R(0);
    }
  }
  // Along the nose of the attitude as it now is: turned by the stored
  // values, a record far from unit length would change the speed too.
  Fixpoint v[3] = {-r->speed, R(0), R(0)};
  render_localize(v[0], v[1], v[2], 0);
  for (int c = 0; c < 3; ++c)
    S[0][c][1] = v[c];
  physics_services().set_aircraft_repeat(r->repeat[0], r->repeat[1]);
}

extern "C" void globalize(Fixpoint* x, Fixpoint* y, Fixpoint* z) {
  Fixpoint m[3][3];
  MOVRA_quaternion_matrix(MOVRA_hoop_quat[0], MOVRA_hoop_quat[1], MOVRA_hoop_quat[2], MOVRA_hoop_quat[3], m);
  MOVRA_matrix_apply(m, *x, *y, *z);
}
