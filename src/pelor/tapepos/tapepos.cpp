/*
 * Blends two flight-tape samples into one. Times, position, velocity and controls are plain linear
 * work; blended axes lose their unit length and right angles, so two cross products and a
 * normalise rebuild them.
 */
#include "tapepos.h"

#include "vectools.h"

namespace {

Fixpoint lerp(Fixpoint a, Fixpoint b, Fixpoint f) { return a + (b - a) * f; }

QVec3 lerp(const QVec3& a, const QVec3& b, Fixpoint f) { return a + (b - a) * f; }

}  // namespace

void weighted_average(const RPosition* a, const RPosition* b, Fixpoint t, RPosition* out) {
  const Fixpoint f = (t - a->time) / (b->time - a->time);
  // Read everything before writing: out may be a or b.
  QVec3 u = lerp(a->second, b->second, f);
  const QVec3 n = lerp(a->nose, b->nose, f);
  const QVec3 position = lerp(a->position, b->position, f);
  const QVec3 velocity = lerp(a->velocity, b->velocity, f);
  const Fixpoint elevator = lerp(a->elevator, b->elevator, f);
  const Fixpoint aileron = lerp(a->aileron, b->aileron, f);
  const Fixpoint rudder = lerp(a->rudder, b->rudder, f);
  const Fixpoint engine = lerp(a->engine, b->engine, f);

  // The nose is the negated first column, so w points against the third axis, hence the minus sign
  // below. cross(w, n) gives u's direction with its part along n removed.
  const QVec3 w = cross(n, u);
  u = cross(w, n);
  out->time = t;
  out->second = safe_slow_normalise(u);
  out->third = -safe_slow_normalise(w);
  out->nose = safe_slow_normalise(n);
  out->position = position;
  out->velocity = velocity;
  out->elevator = elevator;
  out->aileron = aileron;
  out->rudder = rudder;
  out->engine = engine;
}
