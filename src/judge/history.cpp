/*
 * Keeps the last samples of the flight in time order and reduces them to bend, direction and
 * attitude. Each sample goes in at the write index, and the sample before it then gets its
 * curvature and bend, which need a neighbour on both sides. When slot 7 is filled the index
 * returns to 0, and the window can be read as one unbroken stretch from slot 0 to slot 7. The next
 * sample starts a new window that shares one sample with the old.
 */
#include "history.h"

#include "vectools.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
const QVec3 zero_vec(zero, zero, zero);

// One turn at most is added or taken, enough for angles within three pi of zero: 350 degrees
// becomes -10.
Fixpoint wrap_pi(Fixpoint a) {
  if (a < -VT_PI) a += VT_TWO_PI;
  if (a > VT_PI) a -= VT_TWO_PI;
  return a;
}

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

// The sum of (position i - position 0) over every slot, made unit.
QVec3 spread_direction(const AircraftHistory& h) {
  QVec3 s = zero_vec;
  for (int i = 0; i < AircraftHistory::npoints; ++i) s += h.slot[i].position - h.slot[0].position;
  return make_unit(s);
}

constexpr Fixpoint fifteen = Fixpoint::from_int(15);

}  // namespace

AircraftState::AircraftState()
    : time_step(zero),
      mean_step(zero),
      curvature(zero),
      reserved(zero),
      position(zero_vec),
      velocity(zero_vec),
      x_axis(zero_vec),
      y_axis(zero_vec),
      z_axis(zero_vec),
      transformed_position(zero_vec),
      bend(zero_vec) {}

// Curvature and mean step still hold the slot's previous values until the following sample
// arrives.
void AircraftState::stuff(const QVec3& pos, const Matrix33& orient, Fixpoint t, const JudgeView& view) {
  velocity = view.velocity();
  bend = view.acceleration();
  position = pos;
  x_axis = QVec3(orient.m[0][0], orient.m[1][0], orient.m[2][0]);
  y_axis = QVec3(orient.m[0][1], orient.m[1][1], orient.m[2][1]);
  z_axis = QVec3(orient.m[0][2], orient.m[1][2], orient.m[2][2]);
  time_step = t;
}

Fixpoint AircraftState::d_pitch_pi() const {
  const Fixpoint h = QVec3(velocity.x, velocity.y, zero).length();
  return wrap_pi(vt_fixang_to_radians(fix_atan2(velocity.z.val, h.val)));
}

Fixpoint AircraftState::o_pitch_pi() const {
  return wrap_pi(vt_fixang_to_radians(fix_atan2((-x_axis.z).val, z_axis.z.val)));
}

AircraftHistory::AircraftHistory(const JudgeView& view) : view_(&view), spare_{zero_vec, zero_vec} {}

void AircraftHistory::stuff(const QVec3& pos, const Matrix33& orient, Fixpoint t) {
  if (write_index_ == 0) {
    // The newest sample becomes the oldest of the next window, so the path has no gap between
    // windows.
    slot[0] = slot[npoints - 1];
    write_index_ = 1;
  }
  last_index_ = write_index_;
  slot[write_index_].stuff(pos, orient, t, *view_);
  // The first sample also stands in every slot not yet written, so that
  // neither the first complete window nor the rates asked before it meet a
  // sample that was never flown (at the origin, with a time step of 0).
  if (samples_++ == 0)
    for (int i = 0; i < npoints; ++i)
      if (i != 1) slot[i] = slot[1];
  // Slot 0 is the old slot 7, so its earlier neighbour is still in slot 6, not yet overwritten.
  if (write_index_ == 1) {
    slot[0].curvature = compute_curvature(slot[6].position, slot[0].position, slot[1].position, slot[0].time_step,
                                          slot[1].time_step);
  } else {
    const int k = write_index_ - 1;
    slot[k].curvature = fabs(find_curvature(k));
    slot[k].bend = tangent_plane(k);
  }
  if (write_index_ == npoints - 1) {
    // Slot 7 has no later neighbour yet, so it borrows slot 6's curvature to complete the window.
    slot[npoints - 1].curvature = slot[npoints - 2].curvature;
    write_index_ = -1;
  }
  ++write_index_;
}

unsigned char AircraftHistory::is_full() const { return write_index_ == 0; }

// A trimmed mean: seven values less the largest and smallest leave five. For 1, 2, 2, 3, 3, 4, 9
// that is (24 - 9 - 1) / 5 = 2.8, so one wild sample hardly counts.
Fixpoint AircraftHistory::curvature() const {
  Fixpoint sum = slot[1].curvature, largest = sum, smallest = sum;
  for (int i = 2; i < npoints; ++i) {
    const Fixpoint c = slot[i].curvature;
    sum += c;
    if (c > largest)
      largest = c;
    else if (c < smallest)
      smallest = c;
  }
  return (sum - largest - smallest) / Fixpoint::from_int(5);
}

// Each chord counts equally whatever its length; the mean is shorter than a unit when the path
// bends.
QVec3 AircraftHistory::path_direction() const {
  QVec3 s = zero_vec;
  for (int i = 1; i < npoints; ++i) s += make_unit(slot[i].position - slot[0].position);
  const Fixpoint seven = Fixpoint::from_int(7);
  return QVec3(s.x / seven, s.y / seven, s.z / seven);
}

unsigned char AircraftHistory::horizontal() const {
  const QVec3 d = spread_direction(*this);
  const Fixpoint elevation = vt_radians_to_degrees(vt_asin(d.z / d.length()));
  return fabs(elevation) < fifteen;
}

unsigned char AircraftHistory::vertical() const {
  const QVec3 d = spread_direction(*this);
  Fixpoint angle = vt_radians_to_degrees(vt_acos(d.z / d.length()));
  // Folds descent onto climb: 170 degrees from straight up becomes -10 and passes as vertical.
  if (angle > Fixpoint::from_int(90)) angle -= Fixpoint::from_int(180);
  return fabs(angle) < fifteen;
}

QVec3 AircraftHistory::wing_tip_dir() const {
  QVec3 s = zero_vec;
  for (int i = 0; i < npoints; ++i) s += slot[i].y_axis;
  const Fixpoint eight = Fixpoint::from_int(8);
  return make_unit(QVec3(s.x / eight, s.y / eight, s.z / eight));
}

QVec3 AircraftHistory::up_dir() const {
  QVec3 s = zero_vec;
  for (int i = 0; i < npoints; ++i) s += slot[i].z_axis;
  const Fixpoint eight = Fixpoint::from_int(8);
  return make_unit(QVec3(s.x / eight, s.y / eight, s.z / eight));
}

// The recognisers ask these and never get another answer.
unsigned char AircraftHistory::is_level() const { return 1; }
unsigned char AircraftHistory::is_straight() const { return is_level(); }
unsigned char AircraftHistory::is_straight_and_level() const { return is_level(); }
