/*
 * Inverts transforms and prints them as text; values become doubles only for the printing.
 */
#include "transform.h"

#include <ostream>

Transform Transform::inverse() const {
  // Solving q = R.p + t for p gives R^-1.q + R^-1.(-t).
  const Matrix33 ri = R.inverse();
  return Transform(ri, ri * (-t));
}

std::ostream& Transform::write(std::ostream& os) const {
  const Fixpoint tr[3] = {t.x, t.y, t.z};
  for (int r = 0; r < 3; ++r)
    os << R.m[r][0].to_double() << " " << R.m[r][1].to_double() << " " << R.m[r][2].to_double() << "  "
       << tr[r].to_double() << "\n";
  return os;
}
