// Texel walks of the span loops computed pixel by pixel instead of step by
// step.  The texel of pixel k is a plain function of the run's start and
// steps: with U_k = (u & 0xFFFF) + the sum of k u steps and V_k the same
// of v, it is texture[(I0 + (U_k >> 16) + ((V_k >> 16) << wlog)) & mask],
// I0 the index of u's and v's whole parts at the start.  Eight pixels are
// worked out side by side, so no pixel waits for the one before.
//
// The sums are kept in 32 bits relative to the start, which is exact while
// they stay below 2^31; gri_walk_fits tells whether a run does.  A run that
// does not (u or v crossing some 30000 texels) takes its loop's step by
// step form, which gives the same texels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fix.h"

// Four lanes: the width every x86-64 has, so the vectors stay in
// registers; a block is two of them.
typedef int32_t grv_i4 __attribute__((vector_size(16)));
typedef uint32_t grv_u4 __attribute__((vector_size(16)));

inline constexpr int GRD_WALK_LANES = 8;
inline constexpr grv_i4 GRD_WALK_LO = {0, 1, 2, 3};

// Whether n pixels (and the lanes of a last part-filled block) with steps
// of at most `step` in magnitude keep the relative sums exact.
inline bool gri_walk_fits(int64_t step, int64_t n) {
  if (step < 0) step = -step;
  return n >= 0 && n < (int64_t{1} << 20) &&
         65536 + (n + GRD_WALK_LANES) * step < (int64_t{1} << 31);
}

// Index of the whole parts of u and v: (v's whole part << wlog) + u's.
inline uint32_t gri_walk_base(fix u, fix v, uint32_t wlog) {
  return static_cast<uint32_t>(u >> 16) + (static_cast<uint32_t>(v >> 16) << wlog);
}

// Four lanes' texel indices.
inline grv_u4 gri_walk_index(uint32_t base, grv_i4 U, grv_i4 V, uint32_t wlog, uint32_t mask) {
  return (base + (grv_u4)(U >> 16) + ((grv_u4)(V >> 16) << wlog)) & mask;
}

// A run whose u and v step the same every pixel.  put(k, texel) draws
// pixel k of the n, in order.
template <typename Put>
inline void gri_walk_linear(const uint8_t *tex, uint32_t base, uint32_t wlog, uint32_t mask,
                            fix u, fix v, fix du, fix dv, ptrdiff_t n, Put &&put) {
  grv_i4 U0 = static_cast<int32_t>(u & 0xFFFF) + GRD_WALK_LO * du;
  grv_i4 V0 = static_cast<int32_t>(v & 0xFFFF) + GRD_WALK_LO * dv;
  const int32_t du4 = static_cast<int32_t>(static_cast<uint32_t>(du) * 4);
  const int32_t dv4 = static_cast<int32_t>(static_cast<uint32_t>(dv) * 4);
  grv_i4 U1 = U0 + du4, V1 = V0 + dv4;
  ptrdiff_t k = 0;
  for (; k + GRD_WALK_LANES <= n; k += GRD_WALK_LANES) {
    const grv_u4 a = gri_walk_index(base, U0, V0, wlog, mask);
    const grv_u4 b = gri_walk_index(base, U1, V1, wlog, mask);
    U0 += 2 * du4;
    V0 += 2 * dv4;
    U1 += 2 * du4;
    V1 += 2 * dv4;
    put(k, tex[a[0]]);
    put(k + 1, tex[a[1]]);
    put(k + 2, tex[a[2]]);
    put(k + 3, tex[a[3]]);
    put(k + 4, tex[b[0]]);
    put(k + 5, tex[b[1]]);
    put(k + 6, tex[b[2]]);
    put(k + 7, tex[b[3]]);
  }
  for (; k < n; k += 4) {
    const grv_u4 a = gri_walk_index(base, U0, V0, wlog, mask);
    U0 += du4;
    V0 += dv4;
    for (int j = 0; j < 4 && k + j < n; j++) put(k + j, tex[a[j]]);
  }
}
