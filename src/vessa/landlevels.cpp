// The integer side of the terrain pass: where the nested level squares lie,
// the distance exponent, the haze row, the perspective decision and the
// per-frame height vectors.
#include <algorithm>
#include <bit>

#include "fix.h"
#include "imagecoord.h"
#include "land.h"
#include "palette.h"
#include "transform.h"

namespace {

constexpr int kLevels = 11;

fix mul(fix a, fix b) { return fix_mul(a, b); }

// One axis of the placement. c_eye: the eye's land position on the axis;
// d, dz: the forward direction's component on the axis and its z (16.16).
// Writes the centre C[L] and the eye cell e[L] of levels lo..hi.
void place_axis(int C[kLevels], int e[kLevels], int c_eye, fix d, fix dz, const int q[kLevels], int lo, int hi) {
  const int sign = d >= 0 ? 1 : -1;
  int D[kLevels] = {}, slack_low[kLevels] = {}, slack_high[kLevels] = {};
  const fix flat = FIX_UNIT - mul(dz, dz);

  for (int L = hi; L >= lo; L--) {
    // Rounded up to the level's grid looking ahead, down looking back.
    C[L] = sign > 0 ? -((-c_eye) >> L) : c_eye >> L;
    e[L] = (sign > 0 && (C[L] << L) != c_eye) ? q[L] - 1 : q[L];

    const fix k = sign > 0 ? fix((q[L] - 2) * FIX_UNIT) : fix((2 - q[L]) * FIX_UNIT);
    D[L] = (mul(mul(k, flat), d) + 0xCCCC) >> 16;

    int low = 0, high = 0;
    if (L < hi) {
      low = 2 * (C[L + 1] - q[L + 1]) + 2 + q[L] - C[L];
      high = q[L] + C[L] - (2 * (C[L + 1] + q[L + 1]) - 2);
      slack_low[L] = -low;
      slack_high[L] = -high;
    } else {
      slack_low[L] = slack_high[L] = 100;
    }

    int m;
    if (low <= 0 && high <= 0)
      m = (C[L] - q[L]) & 1;  // the corner on an even coarser vertex
    else if (sign > 0)
      m = low > 0 ? -low : high;
    else
      m = low > 0 ? low : -high;

    if (sign > 0) {
      C[L] -= m;
      e[L] += m;
      slack_low[L] -= m;
      slack_high[L] += m;
    } else {
      C[L] += m;
      e[L] -= m;
      slack_low[L] += m;
      slack_high[L] -= m;
    }
    D[L] = (D[L] + m) >> 1;  // now in pairs of facets
  }

  // Look-ahead: push each square forward as far as the coarser squares
  // around it leave room, moving them too where they must.
  int* front = sign > 0 ? slack_high : slack_low;
  int* back = sign > 0 ? slack_low : slack_high;
  int P[kLevels] = {}, Q[kLevels] = {};
  for (int L = lo; L <= hi; L++) {
    if (D[L] <= 0) continue;
    int limit = 100;
    if (L > lo) {
      if (sign > 0)
        limit = (((C[L - 1] - q[L - 1]) >> 1) - (C[L] - q[L] + 1)) >> 1;
      else
        limit = ((C[L] + q[L] - 1) - ((q[L - 1] + C[L - 1]) >> 1)) >> 1;
    }
    P[L] = 1;
    Q[L] = std::min(limit, D[L]);
    if (Q[L] <= 0) continue;

    int j = L;
    while (Q[j] > 0 && P[j] <= Q[j] && j < hi) {
      P[j + 1] = (2 * P[j] - front[j] + 3) >> 2;
      Q[j + 1] = (2 * Q[j] + back[j]) >> 2;
      j++;
    }
    if (P[j] > Q[j]) continue;

    int prev = 0;
    for (;;) {
      const int k = std::min(std::max(D[j], P[j]), Q[j]);
      if (k > 0) {
        D[j] -= k;
        C[j] += sign * 2 * k;
        e[j] -= sign * 2 * k;
        if (j <= L) break;
        back[j] += 2 * k - prev;
        front[j] -= 2 * k - prev;
      } else if (j <= L) {
        break;
      }
      prev = 2 * k;
      P[j - 1] = std::max(P[j - 1], k - (back[j - 1] >> 1));
      Q[j - 1] = std::min(Q[j - 1], k + (front[j - 1] >> 1));
      j--;
    }
  }
}

}  // namespace

void Land::place_levels(ImageCoOrd origin[11], ImageCoOrd eye_cell[11], const ImageCoOrd& eye, const QVec3& forward,
                        const int quality[11], int lo, int hi) {
  int cx[kLevels], cy[kLevels], ex[kLevels], ey[kLevels];
  place_axis(cx, ex, eye.x, forward.x.raw(), forward.z.raw(), quality, lo, hi);
  place_axis(cy, ey, eye.y, forward.y.raw(), forward.z.raw(), quality, lo, hi);
  for (int L = lo; L <= hi; L++) {
    origin[L] = ImageCoOrd(int(uint32_t(cx[L] - quality[L]) << L), int(uint32_t(cy[L] - quality[L]) << L));
    eye_cell[L] = ImageCoOrd(ex[L], ey[L]);
  }
}

int land_distance_exponent(int64_t r2) {
  if (r2 <= 0) return 0;
  return (std::bit_width(uint64_t(r2)) - 1) / 2;
}

int land_haze_row(int64_t r2, int32_t density_squared) {
  const int64_t t = (r2 * int64_t(density_squared)) >> 16;
  if (t >= FIX_UNIT) return 256;
  if (t < 0) return 0;
  const int k = sqrt_table[int(t >> 4)].raw() >> 8;
  return k == 0 ? -1 : k;
}

int land_per_map(Fixpoint altitude, int L, int lo, const ImageCoOrd& origin_lo, int quality_lo,
                 const ImageCoOrd& eye, int per_map_radius) {
  if (altitude.raw() >= fix(500 * FIX_UNIT)) return 0;
  if (L == lo) return 1;
  if (L != lo + 1) return 0;
  const int64_t S = int64_t(quality_lo) << lo;
  const int64_t ax = origin_lo.x, ay = origin_lo.y, ex = eye.x, ey = eye.y;
  auto sq = [](int64_t a, int64_t b) { return a * a + b * b; };
  const int64_t d[4] = {sq(ax + S - ex, ay - ey), sq(ax + S - ex, ay + 2 * S - ey), sq(ax - ex, ay + S - ey),
                        sq(ax + 2 * S - ex, ay + S - ey)};
  for (int64_t v : d)
    if (v < per_map_radius) return 1;
  return 0;
}

void Land::setup_height_table(const Transform& view) {
  height_vectors[0] = QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  height_vectors[1] = view.transform_vector(QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), height_scale));
  for (int h = 2; h < 256; h++) height_vectors[h] = height_vectors[h - 1] + height_vectors[1];
}
