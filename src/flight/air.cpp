#include "air.h"

#include "forces.h"
#include "frames.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint zero = R(0);
constexpr Fixpoint hundred = Fixpoint::from_int(100);
// Where the slope wind has blended wholly into the free wind.
constexpr Fixpoint blend_height = Fixpoint::from_int(500);
constexpr Fixpoint blend_step = R(0x83);  // 1/500
// A thermal lifts only this far above its base.
constexpr Fixpoint thermal_floor = Fixpoint::from_int(50);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
Fixpoint sqrt_of(Fixpoint v) { return R(fix_sqrt(v.val)); }

}  // namespace

Fixpoint air_density(Fixpoint h) {
  const Fixpoint t = Fixpoint::from_int(1) - (Fixpoint::from_raw(0x1a9) * h) / Fixpoint::from_raw(0x1202666);
  const Fixpoint sigma = t * t * t * t * t;
  prop_factor = sigma;
  vector_constant = vector_constant_o * sigma;
  return sigma;
}

void set_global_wind_mph(Fixpoint mph[2]) {
  for (int i = 0; i < 2; ++i)
    global_wind[i] = mph[i] * R(0x726e);  // 0.447 m/s per mph
}

void ComputeNorm(const QVec3& pos, QVec3& n) {
  QVec3 g;
  physics_services().terrain_normal(pos, g);
  // The land's normal is in world units; in metres its components triple,
  // which keeps more of a gentle slope's bits through the normalisation.
  n = world_to_physics(g);
  // Scaled down by the magnitude, so that a steep slope facing either way
  // keeps its squares in range.
  if (fabs(n.x) > hundred || fabs(n.y) > hundred || fabs(n.z) > hundred)
    n = QVec3(n.x / hundred, n.y / hundred, n.z / hundred);
  const Fixpoint len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  if (len2 == zero)
    return;
  const Fixpoint len = sqrt_of(len2);
  n = QVec3(n.x / len, n.y / len, n.z / len);
}

void airmass(const Fixpoint pos[3], Fixpoint w[3]) {
  QVec3 n;
  ComputeNorm(QVec3(pos[0], pos[1], pos[2]), n);
  const Fixpoint gx = global_wind[0], gy = global_wind[1];
  // The wind turned along the slope: it rises where the slope faces it.
  const Fixpoint sx = n.z * gx, sy = n.z * gy, sz = -(n.x * gx + n.y * gy);

  Fixpoint h = pos[2] - physics_services().terrain_height(pos[0], pos[1]);
  if (h < zero)
    h = zero;
  if (h > blend_height)
    h = blend_height;
  const Fixpoint a = (blend_height - h) * blend_step, b = h * blend_step;
  w[0] = a * sx + b * gx;
  w[1] = a * sy + b * gy;
  w[2] = a * sz;
}

void add_thermals(const Fixpoint pos[3], Fixpoint lift[3]) {
  lift[0] = lift[1] = lift[2] = zero;
  if (physics_services().get_pref(PREF_THERMALS) == 0)
    return;
  const Fixpoint five = Fixpoint::from_int(5), ten = Fixpoint::from_int(10);
  for (int i = 0; i < therm_count; ++i) {
    const Fixpoint* t = Thermals[i];
    if (!(pos[2] > t[2] + thermal_floor))
      continue;
    const Fixpoint sigma = air_density(pos[2]);
    const Fixpoint r = five * t[3], v = t[4] * sigma;
    const Fixpoint dx = pos[0] - t[0], dy = pos[1] - t[1];
    const Fixpoint reach = R(0x169fb) * r;  // the square's half side, a little over r
    if (!(fabs(dx) < reach && fabs(dy) < reach))
      continue;
    // Each square scaled by 1/100 on the way (the factor first), so that a
    // few hundred metres stays in range; 10 x the root undoes it.
    const Fixpoint c = R(0x28f);
    const Fixpoint d = ten * sqrt_of(c * dx * dx + c * dy * dy);
    if (d < r)
      lift[2] = v * (r - d) / r;
  }
}
