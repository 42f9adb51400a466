// The spring-following cameras: the wingman, the random cut's orbit, the
// player's relative wingman and the crash pan-back.
#include <algorithm>

#include "chasecam.h"
#include "chaseint.h"
#include "crash.h"
#include "fixwide.h"
#include "vectools.h"

using namespace cam;

namespace {

constexpr Fixpoint kEight = Fixpoint::from_int(8);
constexpr Fixpoint kOrbitScale = Fixpoint::from_int(1280);  // orbit rate 1.0: 1280 input units a second
constexpr int kOrbitTicks = 120;                             // orbit turns a second
constexpr Fixpoint kMaxOrbitRate = Fixpoint::from_int(6);
constexpr Fixpoint kEighthTurnDown = Fixpoint::from_raw(-25735);  // -pi/8
constexpr Fixpoint kQuarterPi = Fixpoint::from_raw(51471);
constexpr Fixpoint kHalfPi = Fixpoint::from_raw(102943);
constexpr Fixpoint kLowestElevation = Fixpoint::from_raw(-102943);  // -pi/2
constexpr Fixpoint kHighestElevation = Fixpoint::from_raw(68629);   // pi/3
constexpr Fixpoint kHalf = Fixpoint::from_raw(32768);
constexpr Fixpoint kFive = Fixpoint::from_int(5);

}  // namespace

WingmanChasePlaneModel::WingmanChasePlaneModel() : WingmanChasePlaneModel(IdentityMatrix33(), kEight) {}

// The offset runs along the camera's +x because the camera looks along -x: standing there, it has
// the aircraft in front of it. The orientation must be set before the offset is taken from it.
WingmanChasePlaneModel::WingmanChasePlaneModel(const Matrix33& orient, Fixpoint dist)
    : last_velocity(kNoVector),
      desired_offset(kNoVector),
      distance(dist),
      spring_rate(kTwo),
      velocity_lead(kSixth),
      gain(kOne) {
  orientation = orient;
  desired_offset = distance * column(orientation, 0);
}

// Initialising sets last_time to the current time, so the first frame would have a step of zero;
// it gets one simulation step instead. A negative step is passed on, and the callers' tests for dt
// > 0 leave it out.
Fixpoint WingmanChasePlaneModel::placement_dt(Fixpoint time) const {
  const Fixpoint dt = time - last_time;
  return dt == kZero ? chase_loop.simulation_time_step : dt;
}

// Starts at rest: the offset is where the spring wants it, and the stored velocity makes the first
// frame's change of velocity zero.
void WingmanChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33&) {
  last_time = time;
  last_velocity = vel;
  offset = desired_offset;
  camera_position = pos + desired_offset;
}

void WingmanChasePlaneModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33&,
                                                QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                                Fixpoint&, QVec3) {
  const Fixpoint dt = placement_dt(time);
  // Input comes first because it may change the distance or the orientation, from which the next
  // line derives the resting place.
  input();
  desired_offset = distance * column(orientation, 0);
  if (dt > kZero) {
    const QVec3 dv = vel - last_velocity;
    last_velocity = vel;
    // The spring closes spring_rate x dt of the gap, a tenth at rate 2 and 0.05 s, while a gain of
    // 6 in speed throws the camera back by 1 at a lead of one sixth.
    offset += (desired_offset - offset) * (spring_rate * dt) - dv * velocity_lead;
    // A gain of 1 leaves the remaining gap alone; one third cuts it again each frame, so a gap of
    // 3 goes to 2.7 and then to 0.9.
    offset = desired_offset + (offset - desired_offset) * gain;
    const Fixpoint length = offset.length();
    // Pushes a camera inside the plane radius out to it. A zero offset has no direction to be
    // pushed along and is left.
    if (length < plane_radius && length != kZero) offset = make_unit(offset) * plane_radius;
  }
  // Last frame's camera under the clearance: the model climbs it out, and
  // the corrected place becomes where it rests.
  const Fixpoint depth = below_ground(camera_position);
  if (depth > kZero) below_ground_check(depth, pos);
  camera_orientation = force_camera_to_look_at_plane();
  if (depth > kZero) {
    // The next frame derives the resting place from orientation, so without this the spring would
    // pull the camera back towards the ground.
    orientation = camera_orientation;
    desired_offset = offset;
  }
  last_time = time;
  camera_position = pos + offset;
  offset_out = offset;
  los_speed = kZero;
}

// Raises the camera by depth and widens or narrows its horizontal part to keep the distance. At
// distance 10 an offset of (8, 0, -6) with depth 2 becomes (9.17, 0, -4), as 100 - 16 = 84.
void WingmanChasePlaneModel::below_ground_check(Fixpoint depth, const QVec3& pos) {
  // Up along the sphere of the camera's distance round the aircraft.
  const Fixpoint z = offset.z + depth;
  const wide square = w_mul(distance.val, distance.val) - w_mul(z.val, z.val);
  // When the new height alone is as long as the distance or longer, nothing is left for the
  // horizontal part, and the camera goes directly above or below the aircraft.
  const Fixpoint across = square > 0 ? w_sat(w_sqrt(square)) : kZero;
  const Fixpoint flat = QVec3(offset.x, offset.y, kZero).length();
  // An offset that is already vertical has no horizontal direction to scale, and the division
  // would be by zero.
  if (flat != kZero) {
    offset.x = offset.x / flat * across;
    offset.y = offset.y / flat * across;
  }
  offset.z = z;
  camera_position = pos + offset;
}

void WingmanChasePlaneModel::input4(int h, int v, unsigned char active, unsigned char button) {
  if (!active) return;
  if (button) {
    // Zoom is geometric, so a step changes near and far distances in proportion: v = 100 takes 8
    // to about 8.6.
    distance = clamp(distance * input_scale(v), plane_radius, kMaxZoom);
    if (h != 0) turn(orientation, 0, input_angle(-h));
  } else {
    if (h != 0) turn(orientation, 2, input_angle(h));
    if (v != 0) turn(orientation, 1, input_angle(v));
  }
}

OrbitalChasePlaneModel::OrbitalChasePlaneModel(const Matrix33& orient, Fixpoint dist, Fixpoint rate)
    : WingmanChasePlaneModel(orient, dist), orbit_rate(rate), auto_orbit(1), orbit_carry_(kZero), orbit_clock_(0) {
  gain = kThird;
}

void OrbitalChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                               const Matrix33& orient) {
  last_velocity = vel;
  offset = desired_offset;
  WingmanChasePlaneModel::init_for_aircraft(time, pos, vel, orient);
}

// Turns the orientation first and then lets the wingman's spring carry the camera there. The step
// must be read before that call, which moves last_time.
void OrbitalChasePlaneModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                                const Matrix33& orient, QVec3& offset_out,
                                                Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& dist,
                                                QVec3 wrap) {
  const Fixpoint dt = placement_dt(time);
  if (auto_orbit && dt > kZero) {
    // Turned on a clock of its own, in whole input units with the rest
    // carried: the same turns at any frame rate, each too small to see.
    const int64_t due = orbit_clock_ + int64_t{dt.val} * kOrbitTicks;
    // dt has 16 fraction bits, so the high part of due is whole turns and the low 16 bits are
    // kept. A dt of 3277 raw, 0.05 s, gives 393240: six turns with 24 left over.
    const int64_t ticks = due >> 16;
    orbit_clock_ = static_cast<int32_t>(due & 0xFFFF);
    const Fixpoint per_tick = orbit_rate * kOrbitScale / Fixpoint::from_int(kOrbitTicks);
    for (int64_t i = 0; i < ticks; ++i) {
      orbit_carry_ += per_tick;
      // Dividing, unlike shifting, rounds towards zero, so a negative rate turns as evenly as a
      // positive one. At rate 1 a tick adds about 10.67 units: the first turns 10 and carries
      // 0.67, the second turns 11.
      const int units = orbit_carry_.val / 65536;
      orbit_carry_ -= Fixpoint::from_int(units);
      if (units != 0) turn(orientation, 2, input_angle(units));
    }
  }
  WingmanChasePlaneModel::do_get_chase_plane(time, pos, vel, orient, offset_out, camera_orientation, los_speed, dist,
                                             wrap);
}

void OrbitalChasePlaneModel::input4(int h, int v, unsigned char active, unsigned char button) {
  if (active && !button) {
    if (v != 0) turn(orientation, 1, input_angle(v));
    if (h != 0) turn(orientation, 0, input_angle(-h));
    // Steering by hand stops the automatic orbit; the next call without movement, or with the
    // button held, starts it again.
    auto_orbit = 0;
  } else if (active) {
    distance = clamp(distance * input_scale(v), plane_radius, kMaxZoom);
    // The rate is scaled and not shifted, so a rate of zero stays zero.
    orbit_rate = orbit_rate * (kOne - input_angle(h));
    auto_orbit = 1;
  } else {
    auto_orbit = 1;
  }
}

RelWingmanModel::RelWingmanModel(unsigned char fixed, unsigned char orbiting)
    : elevation(kEighthTurnDown),
      azimuth(kZero),
      roll(kZero),
      orbit_rate(kHalf),
      relative_offset(kNoVector),
      relative_orientation(YRotationMatrix33(kEighthTurnDown)),
      aircraft_fixed(fixed),
      orbit(orbiting) {
  // These replace the values the wingman's default constructor set, so relative_offset has to be
  // worked out after them.
  distance = kTen;
  spring_rate = kOne;
  velocity_lead = kSixth;
  gain = (aircraft_fixed || orbit) ? kThird : kOne;
  relative_offset = distance * column(relative_orientation, 0);
}

ModelType RelWingmanModel::model_type() {
  // Being fixed to the aircraft takes precedence where both flags are set.
  if (aircraft_fixed) return MODEL_FIXED;
  return orbit ? MODEL_ORBITAL : MODEL_REL_WINGMAN;
}

void RelWingmanModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33& orient) {
  if (aircraft_fixed) {
    desired_offset = orient * relative_offset;
    orientation = orient * relative_orientation;
  } else {
    desired_offset = relative_offset;
    orientation = relative_orientation;
  }
  // The wingman's version starts the camera at desired_offset, which must therefore be set by now.
  WingmanChasePlaneModel::init_for_aircraft(time, pos, vel, orient);
}

void RelWingmanModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33& orient,
                                         QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                         Fixpoint& dist, QVec3 wrap) {
  if (orbit) azimuth += orbit_rate * placement_dt(time);
  // Read from right to left: roll about the camera's axis, then elevation, then azimuth. Roll thus
  // never changes where the camera stands. The matrix is built afresh from the angles each frame,
  // so rounding does not pile up in it.
  relative_orientation = ZRotationMatrix33(azimuth) * YRotationMatrix33(elevation) * XRotationMatrix33(roll);
  orientation = aircraft_fixed ? orient * relative_orientation : relative_orientation;
  WingmanChasePlaneModel::do_get_chase_plane(time, pos, vel, orient, offset_out, camera_orientation, los_speed, dist,
                                             wrap);
}

void RelWingmanModel::input4(int h, int v, unsigned char active, unsigned char button) {
  if (!active) {
    // Letting go restores the model's own gain. During input it is one third, so that the camera
    // keeps close to what the hand asks for.
    gain = (aircraft_fixed || orbit) ? kThird : kOne;
    return;
  }
  if (button) {
    distance = clamp(distance * input_scale(v), plane_radius, kMaxZoom);
    roll -= input_angle(h);
  } else {
    if (orbit)
      orbit_rate = clamp(orbit_rate + input_angle(h), -kMaxOrbitRate, kMaxOrbitRate);
    else
      azimuth += input_angle(h);
    // Elevation stays between -90 and 60 degrees.
    elevation = clamp(elevation + input_angle(v), kLowestElevation, kHighestElevation);
  }
  gain = kThird;
}

CrashPanBack::CrashPanBack() {
  orientation = YRotationMatrix33(kQuarterPi) * orientation;
  // The wingman's constructor took the offset from the unturned orientation, so it is taken again
  // after the turn.
  desired_offset = distance * column(orientation, 0);
}

// The distance follows the wreck as it spreads: a crash_radius of 20 gives about 25.5, while 3
// would give 3.8 and is raised to 5. It is set before the spring runs, which uses it for the
// resting place.
void CrashPanBack::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33& orient,
                                      QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                      Fixpoint& dist, QVec3 wrap) {
  // The pieces' spread times 4/pi, and never nearer than 5.
  distance = std::max(kFive, crash_radius * kTwo / kHalfPi);
  WingmanChasePlaneModel::do_get_chase_plane(time, pos, vel, orient, offset_out, camera_orientation, los_speed, dist,
                                             wrap);
}
