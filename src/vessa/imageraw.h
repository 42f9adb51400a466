// Inside the image code: an element as a raw 16.16 value (a byte c counts as
// c), as the statistics and the resampling take it.
#pragma once
#include <cstdint>

#include "fixpp.h"

inline int64_t raw16(unsigned char c) { return int64_t(c) << 16; }
inline int64_t raw16(Fixpoint f) { return f.raw(); }
