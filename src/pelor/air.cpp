/*
 * Turns a height into a density ratio, the fifth power of a linear falloff.
 */
#include "air.h"

#include "forces.h"

Fixpoint air_density(Fixpoint h) {
  const Fixpoint t = Fixpoint::from_int(1) - (Fixpoint::from_raw(0x1a9) * h) / Fixpoint::from_raw(0x1202666);
  const Fixpoint sigma = t * t * t * t * t;
  prop_factor = sigma;
  // Scaled from vector_constant_o each time, so repeated calls don't compound.
  vector_constant = vector_constant_o * sigma;
  return sigma;
}
