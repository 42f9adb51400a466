#include "cadence.h"

#include "vectools.h"

namespace {

Fixpoint lerp(Fixpoint a, Fixpoint b, Fixpoint f) { return a + (b - a) * f; }
QVec3 lerp(const QVec3& a, const QVec3& b, Fixpoint f) {
  return QVec3(lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f));
}
QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

JudgeFrame interpolate_frame(const JudgeFrame& a, const JudgeFrame& b, Fixpoint f) {
  JudgeFrame r = b;
  r.position = lerp(a.position, b.position, f);
  r.velocity = lerp(a.velocity, b.velocity, f);
  r.acceleration = lerp(a.acceleration, b.acceleration, f);
  r.roll_rate = lerp(a.roll_rate, b.roll_rate, f);
  r.elevator = lerp(a.elevator, b.elevator, f);
  r.airspeed_kts = lerp(a.airspeed_kts, b.airspeed_kts, f);
  r.g_load = lerp(a.g_load, b.g_load, f);
  r.altitude_feet = lerp(a.altitude_feet, b.altitude_feet, f);
  // The nose axis first, the canopy square to it, the wing from the two.
  const QVec3 x = make_unit(lerp(column(a.orientation, 0), column(b.orientation, 0), f));
  const QVec3 zl = lerp(column(a.orientation, 2), column(b.orientation, 2), f);
  const QVec3 z = make_unit(zl - x * dot(zl, x));
  r.orientation = Matrix33(x, cross(z, x), z);
  return r;
}

JudgeCadence::JudgeCadence(Judge& judge) : judge_(judge) { judge_.history.set_view(view_); }

bool JudgeCadence::frame(int64_t now, const JudgeFrame& state, bool instructing) {
  if (!instructing) {
    // Outside a lesson nothing is sampled; a lesson judges from its first frame.
    prev_ = state;
    prev_time_ = now;
    have_prev_ = true;
    due_ = now;
    return false;
  }
  if (have_prev_ && now < due_) {
    prev_ = state;
    prev_time_ = now;
    return false;
  }
  if (!have_prev_ || now <= prev_time_ || due_ <= prev_time_) {
    view_.frame = state;
    judged_ = now;
  } else {
    judged_ = due_;
    const Fixpoint f = Fixpoint::from_raw(fix_div(static_cast<fix>(due_ - prev_time_), static_cast<fix>(now - prev_time_)));
    view_.frame = interpolate_frame(prev_, state, f);
  }
  view_.frame.time_step = step;
  judge_.look(view_.frame.position, view_.frame.orientation, step);
  judge_.think();
  // A pause or a capped frame that left the cadence more than a step
  // behind starts it again from now: no burst of catching up.
  due_ = (have_prev_ ? due_ : now) + step.val;
  if (due_ <= now) due_ = now + step.val;
  prev_ = state;
  prev_time_ = now;
  have_prev_ = true;
  return true;
}
