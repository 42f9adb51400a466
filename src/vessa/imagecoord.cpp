/*
 * Reads and writes coordinates as plain text: whole pixels as integers, sub-pixel positions as
 * decimal numbers converted to and from 16.16.
 */
#include "imagecoord.h"

#include <istream>
#include <ostream>

#include "qvec3.h"

std::istream& ImageCoOrd::read(std::istream& is) { return is >> x >> y; }

std::ostream& ImageCoOrd::write(std::ostream& os) const { return os << x << " " << y; }

std::istream& SubPixelImageCoOrd::read(std::istream& is) {
  read_fixpoint(is, x);
  return read_fixpoint(is, y);
}

std::ostream& SubPixelImageCoOrd::write(std::ostream& os) const {
  return os << x.to_double() << " " << y.to_double();
}
