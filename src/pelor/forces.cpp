#include "forces.h"

#include "movra.h"

// No force at all until the aerodynamics are built: the aircraft falls
// freely and the head stays where it is.
void Extra_300S_idof(int b) {
  const Fixpoint zero = Fixpoint::from_raw(0);
  T_X = T_Y = T_Z = zero;
  T_alpha_temp = T_beta_temp = T_gamma_temp = zero;
  prop_drag = zero;
  for (int c = 7; c <= 10; ++c)
    S[b][c][2] = zero;
}
