/*
 * Rounds a double to 16.16, saturating at both ends and turning NaN into zero.
 */
#include "fixpp.h"

#include <cmath>

Fixpoint Fixpoint::from_double(double d) {
  const double r = std::nearbyint(d * 65536.0);
  if (std::isnan(r))
    return from_raw(0);
  if (r >= 2147483647.0)
    return from_raw(FIX_MAX);
  if (r <= -2147483648.0)
    return from_raw(INT32_MIN);
  return from_raw(static_cast<fix>(r));
}
