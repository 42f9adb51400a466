// The cameras that do not ride a spring: stationary, fly-by, fairground,
// follow, the random cut, and the two that watch a wreck.
#include <algorithm>

#include "breakobj.h"
#include "chasecam.h"
#include "chaseint.h"
#include "crash.h"
#include "qzrand.h"
#include "tapepos.h"
#include "vectools.h"

using namespace cam;

namespace {

constexpr Fixpoint kFlyByLife = Fixpoint::from_int(2);  // seconds a point is kept
constexpr Fixpoint kSixteen = Fixpoint::from_int(16);
constexpr Fixpoint k128 = Fixpoint::from_int(128);
constexpr Fixpoint kHundred = Fixpoint::from_int(100);
constexpr Fixpoint kOneAndHalf = Fixpoint::from_raw(98304);
constexpr Fixpoint kStandHeight = Fixpoint::from_raw(163840);  // 2.5 over the ground
constexpr Fixpoint kFactorBias = Fixpoint::from_raw(655);
constexpr Fixpoint kFactorTop = Fixpoint::from_raw(66191);
constexpr int kFactorUnit = 109;
constexpr Fixpoint kCrashOrbitRate = Fixpoint::from_raw(26214);  // 0.4
constexpr Fixpoint kCrashOrbitRadius = Fixpoint::from_int(20);
constexpr Fixpoint kMinCrashRadius = Fixpoint::from_int(7);
constexpr Fixpoint kMaxCrashRadius = Fixpoint::from_int(250);
constexpr Fixpoint kMaxCrashRate = Fixpoint::from_int(6);
constexpr Fixpoint kFollowDelay = Fixpoint::from_raw(19660);  // 0.3
constexpr Fixpoint kMinDelay = Fixpoint::from_raw(6553);
constexpr Fixpoint kMaxDelay = Fixpoint::from_raw(32768);
constexpr Fixpoint kSampleSpacing = Fixpoint::from_raw(6553);
constexpr Fixpoint kChangeEvery = Fixpoint::from_int(2);

// Maps a remainder of 0 to -1, 128 to 0 and 255 to 127/128, so a step runs from -1 to just under 1
// and never reaches it.
Fixpoint random_unit_step() { return Fixpoint::from_int(qz_rand() % 256) / k128 - kOne; }

// Packs a pose for weighted_average. The nose is the negated first column because a camera looks
// along its own -x; the follow camera turns it round again when it rebuilds a matrix from the
// result.
RPosition sample(Fixpoint time, const QVec3& position, const Matrix33& m) {
  RPosition r{};
  r.time = time;
  r.position = position;
  r.second = column(m, 1);
  r.nose = -column(m, 0);
  r.third = column(m, 2);
  r.velocity = kNoVector;
  return r;
}

}  // namespace

void StationaryChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3&, const QVec3&, const Matrix33&) {
  last_time = time;
}

// Reports the aircraft's own position as the camera's, with no offset, no closing speed and a
// distance of 1. camera_orientation is not written, so the caller's value stays in it.
void StationaryChasePlaneModel::do_get_chase_plane(Fixpoint, const QVec3&, const QVec3&, const Matrix33&,
                                                   QVec3& offset_out, Matrix33&, Fixpoint& los_speed,
                                                   Fixpoint& distance, QVec3) {
  offset = kNoVector;
  offset_out = kNoVector;
  los_speed = kZero;
  distance = kOne;
}

FlyByChasePlaneModel::FlyByChasePlaneModel() : start_time(kZero) {}

// The four draws are separate statements so that their order is fixed; as arguments of one call
// they could be evaluated in any order. With vel 100 along x, r4 = 0.5 and r3 = -0.25, the point
// lies 125 - 4 = 121 ahead on x.
void FlyByChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33&) {
  // start_time does two jobs: it dates the point for the two-second limit, and by being equal to
  // the frame's time it tells do_get_chase_plane that the point is new.
  last_time = start_time = time;
  const Fixpoint r1 = random_unit_step();
  const Fixpoint r2 = random_unit_step();
  const Fixpoint r3 = random_unit_step();
  const Fixpoint r4 = random_unit_step();
  // Where the aircraft will be in 0.5 to 1.5 s, up to 16 off in each axis.
  offset = vel * (kOne + r4 / kTwo) + kSixteen * QVec3(r3, r2, r1);
  camera_position = pos + offset;
}

// Shared with the crash fly-by. The camera stands still, so the aircraft's velocity along the line
// of sight is the whole relative speed: positive while the aircraft draws away, negative while it
// approaches.
void FlyByChasePlaneModel::aim(const QVec3& pos, const QVec3& vel, QVec3& offset_out, Matrix33& camera_orientation,
                               Fixpoint& los_speed) {
  offset = camera_position - pos;
  const QVec3 d = get_direction_from_to(camera_position, pos);
  orientation = DirectionMatrix33(d);
  camera_orientation = orientation;
  los_speed = dot(d, vel);
  offset_out = offset;
}

void FlyByChasePlaneModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                              const Matrix33& orient, QVec3& offset_out,
                                              Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint&,
                                              QVec3 wrap) {
  // Strictly more than two seconds: a point exactly two seconds old serves one more frame. This
  // has to come before the wrap below, which looks at the start_time set here.
  if (time - start_time > kFlyByLife) init_for_aircraft(time, pos, vel, orient);
  // A point chosen this frame was chosen at the wrapped position already.
  if (start_time != time) camera_position += wrap;
  aim(pos, vel, offset_out, camera_orientation, los_speed);
}

// crashFocus is given piece 0 only where there are pieces, and clean_up puts it back to -1 under
// the same condition.
CrashFlyBy::CrashFlyBy() : edge(0) {
  if (numBreakObjs > 0) crashFocus = 0;
}

void CrashFlyBy::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33&,
                                    QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint&,
                                    QVec3) {
  // The wrap argument is ignored here. Bringing the camera to the map repeat nearest to pos also
  // holds when pos jumps to another piece far away.
  relativize(pos, camera_position);
  // The view goes out before input and the time limit are looked at, so a change of piece made
  // below does not alter this frame's offset or orientation.
  aim(pos, vel, offset_out, camera_orientation, los_speed);
  input();
  if (time - start_time > kFlyByLife) {
    first_frame = 1;
    pick_crash_piece();
  }
}

void CrashFlyBy::clean_up() {
  if (numBreakObjs > 0) crashFocus = -1;
}

// edge remembers the button from the last call, so a held button picks one piece. For the button
// states 0, 1, 1, 0, 1 a piece is picked at the second and the fifth call.
void CrashFlyBy::input4(int, int, unsigned char, unsigned char button) {
  if (button && !edge) {
    first_frame = 1;
    pick_crash_piece();
    edge = 1;
  } else {
    edge = button;
  }
}

FairGroundModel::FairGroundModel()
    : factor(Fixpoint::from_raw(32768)), anchor(kNoVector), previous_camera_position(kNoVector), edge(0) {}

void FairGroundModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33& orient) {
  // The look-ahead grows with factor: at the starting 0.5 it is 0.75 seconds of flight, at 1 it is
  // 1.5 seconds.
  QVec3 ahead = pos + vel * (kOneAndHalf * factor);
  const Fixpoint ground = terrain_at(ahead) + kStandHeight;
  if (ahead.z < ground) ahead.z = ground;
  // To the left of the flight path, level; too slow for a path, to the
  // aircraft's own left.
  const QVec3 side = vel.length() < kOne ? -column(orient, 1) : safe_slow_normalise(QVec3(-vel.y, vel.x, kZero));
  anchor = ahead + kHundred * side;
  anchor.z = terrain_at(anchor) + kStandHeight;
  const QVec3 near = pos + airplane_radius * get_direction_from_to(pos, anchor);
  // Placed by the same formula as in do_get_chase_plane, so the first frame's camera velocity is
  // measured from a real place and not from the constructor's zero vector.
  previous_camera_position = near + (anchor - near) * factor;
  last_time = time;
}

// Slides the camera along the line from the aircraft to the anchor. With factor 0 it stands
// airplane_radius from the aircraft, with 1 at the anchor itself. As the aircraft moves the line
// swings and the camera moves with it, which is why the closing speed needs the camera's own
// velocity.
void FairGroundModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33&,
                                         QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                         Fixpoint&, QVec3) {
  input();
  // The anchor goes with the aircraft when the map wraps it, or the line
  // between them would cross the world.
  relativize(pos, anchor);
  const QVec3 near = pos + airplane_radius * get_direction_from_to(pos, anchor);
  camera_position = near + (anchor - near) * factor;
  relativize(pos, camera_position);
  offset = camera_position - pos;
  const QVec3 d = get_direction_from_to(camera_position, pos);
  orientation = DirectionMatrix33(d);
  camera_orientation = orientation;
  // Without this a frame in which the camera changes map repeat would count the whole jump as
  // movement and give a huge closing speed.
  relativize(camera_position, previous_camera_position);
  const Fixpoint interval = time - last_time;
  QVec3 camera_velocity = kNoVector;
  // Two calls at the same time would divide by zero; the camera then counts as standing still.
  // Otherwise a move of 3 in 0.05 s gives a velocity of 60.
  if (interval != kZero) {
    const QVec3 moved = camera_position - previous_camera_position;
    camera_velocity = QVec3(moved.x / interval, moved.y / interval, moved.z / interval);
  }
  los_speed = dot(d, vel - camera_velocity);
  previous_camera_position = camera_position;
  last_time = time;
  offset_out = offset;
}

void FairGroundModel::input4(int, int v, unsigned char active, unsigned char button) {
  if (active) {
    // Geometric steps, kept within 0..1.0.
    factor = clamp((factor + kFactorBias) * (kOne + Fixpoint::from_raw(v * kFactorUnit)), kFactorBias, kFactorTop) -
             kFactorBias;
  }
  // Only the press sets first_frame; edge stays set while the button is held and clears when it is
  // let go.
  if (button && !edge) {
    first_frame = 1;
    edge = 1;
  } else {
    edge = button;
  }
}

CrashOrbital::CrashOrbital()
    : orbit_rate(kCrashOrbitRate),
      radius(kCrashOrbitRadius),
      elevation(Fixpoint::two_pi / Fixpoint::from_int(8)),
      height(kZero),
      horizontal(kZero),
      azimuth(kZero),
      edge(0) {
  // height and horizontal are kept ready so that a frame needs only the azimuth's sine and cosine.
  // At 45 degrees and radius 20 both come to about 14.1.
  Fixpoint s, c;
  sin_cos(elevation, s, c);
  height = radius * s;
  horizontal = radius * c;
  if (numBreakObjs > 0) crashFocus = minRelObj;
}

// Only the clock is set: rate, radius, elevation and azimuth carry over, so the orbit goes on from
// where it was.
void CrashOrbital::init_for_aircraft(Fixpoint time, const QVec3&, const QVec3&, const Matrix33&) { last_time = time; }

void CrashOrbital::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3&, const Matrix33&,
                                      QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint&,
                                      QVec3) {
  // The time since last_time was last set; this method reads last_time but does not move it. At
  // the starting rate of 0.4 a step of 0.05 s turns the camera by 0.02 radian, and a full circle
  // takes about 15.7 s.
  const Fixpoint dt = time - last_time;
  input();
  azimuth += orbit_rate * dt;
  Fixpoint s, c;
  sin_cos(azimuth, s, c);
  offset = QVec3(horizontal * c, horizontal * s, height);
  camera_position = pos + offset;
  orientation = look_from(camera_position, pos);
  camera_orientation = orientation;
  los_speed = kZero;
  offset_out = offset;
}

// Movement alone steers rate and elevation, movement with the button zooms, and the button alone
// picks another piece.
void CrashOrbital::input4(int h, int v, unsigned char active, unsigned char button) {
  static constexpr Fixpoint kLowest = Fixpoint::two_pi / Fixpoint::from_int(30);   // 12 degrees
  static constexpr Fixpoint kHighest = Fixpoint::two_pi / Fixpoint::from_int(5);   // 72 degrees
  Fixpoint s, c;
  if (active && !button) {
    orbit_rate = clamp(orbit_rate + input_angle(h), -kMaxCrashRate, kMaxCrashRate);
    // The upper limit keeps the camera off the vertical: at 72 degrees horizontal is still about
    // 0.31 of the radius, so the azimuth keeps its effect on the view.
    elevation = clamp(elevation - input_angle(v), kLowest, kHighest);
    sin_cos(elevation, s, c);
    height = radius * s;
    horizontal = radius * c;
  } else if (active) {
    radius = clamp(radius * input_scale(v), kMinCrashRadius, kMaxCrashRadius);
    sin_cos(elevation, s, c);
    horizontal = radius * c;  // the height follows at the next change of elevation
  }
  // A button held during a zoom sets edge in the other branch. When the movement stops before the
  // button is released, no piece is picked; that takes a fresh press.
  if (button && !edge && !active) {
    first_frame = 1;
    pick_crash_piece();
    edge = 1;
  } else {
    edge = button;
  }
}

// A time of -1 marks an unused slot. It lies before the targets the search looks for, so the
// search steps over such slots.
FollowChasePlaneModel::FollowChasePlaneModel() : delay(kFollowDelay), write_index(0), edge(0), read_index(0) {
  for (int i = 0; i < HISTORY; ++i) {
    times[i] = -kOne;
    positions[i] = kNoVector;
    orientations[i] = IdentityMatrix33();
  }
}

// Invents two past samples by running the aircraft back along its velocity. With the starting
// delay of 0.3 they are dated 0.6 and 0.3 seconds ago, so the first frame already finds a pair
// around its target. The remaining slots are cleared to keep samples of an earlier run out of the
// search.
void FollowChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                              const Matrix33& orient) {
  last_time = time;
  const Fixpoint twice = delay * kTwo;
  times[0] = time - twice;
  positions[0] = pos - vel * twice;
  orientations[0] = orient;
  times[1] = time - delay;
  positions[1] = pos - vel * delay;
  orientations[1] = orient;
  write_index = 2;
  for (int i = 2; i < HISTORY; ++i) times[i] = -kOne;
}

// Shows the aircraft's own pose of delay seconds ago. Poses go into a ring at least 0.1 s apart,
// and the view is interpolated between the two around the target time, so it moves smoothly
// although the samples are sparse.
void FollowChasePlaneModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3&, const Matrix33& orient,
                                               QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                               Fixpoint&, QVec3) {
  input();
  // HISTORY is added first so that a write_index of 0 gives the last slot and not a negative
  // index.
  const int newest = (write_index + HISTORY - 1) % HISTORY;
  if (time - times[newest] > kSampleSpacing) {
    times[write_index] = time;
    positions[write_index] = pos;
    orientations[write_index] = orient;
    write_index = (write_index + 1) % HISTORY;
  }

  // The two samples either side of delay seconds ago, searched onward
  // round the ring from where the last frame found them.
  const Fixpoint target = time - delay;
  const int previous = read_index;
  int i = previous;
  while (i < HISTORY && times[i] < target) ++i;
  if (i == HISTORY) {
    i = 0;
    while (i < previous && times[i] < target) ++i;
  }
  // i is the later sample and the slot before it in the ring the earlier one, so 0 pairs with the
  // last slot. When a longer delay moves the target back, the search stops at once at its starting
  // slot, and read_index goes back by one slot a frame.
  read_index = i == 0 ? HISTORY - 1 : i - 1;
  const int a = read_index;
  QVec3 b_position = positions[i];
  // Both samples must lie in the same map repeat, or the average of two places either side of the
  // edge would land in the middle of the map.
  relativize(positions[a], b_position);
  const RPosition ra = sample(times[a], positions[a], orientations[a]);
  const RPosition rb = sample(times[i], b_position, orientations[i]);
  RPosition then;
  weighted_average(&ra, &rb, target, &then);
  camera_position = then.position;
  // Undoes the negation made in sample.
  orientation = Matrix33(-then.nose, then.second, then.third);
  camera_orientation = orientation;

  relativize(pos, camera_position);
  offset = camera_position - pos;
  const Fixpoint length = offset.length();
  // Under a hundredth of the plane radius the offset is too short to give a usable direction, so
  // the camera goes straight back along its own +x. Longer offsets inside the radius keep their
  // direction and are only stretched.
  if (length < plane_radius / kHundred)
    offset = plane_radius * column(orientation, 0);
  else if (length < plane_radius)
    offset = make_unit(offset) * plane_radius;
  // The camera stands where its offset puts it, also when that was pushed
  // out to the plane radius.
  camera_position = pos + offset;
  los_speed = kZero;
  offset_out = offset;
}

void FollowChasePlaneModel::input4(int, int v, unsigned char active, unsigned char button) {
  // The steps are geometric: v = 100 scales by about 1.078 and takes a delay of 0.3 to about 0.32.
  // The range is 0.1 to 0.5 seconds.
  if (active || button) delay = clamp(delay * input_scale(v), kMinDelay, kMaxDelay);
}

MTVChasePlaneModel::MTVChasePlaneModel() : sub_model(nullptr), next_change_time(kZero) {}

// The random cut owns the model it shows, so that model goes with it.
MTVChasePlaneModel::~MTVChasePlaneModel() { destroy_model(sub_model); }

void MTVChasePlaneModel::init_for_aircraft(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                           const Matrix33& orient) {
  change_model(time);
  sub_model->init_for_aircraft(time, pos, vel, orient);
}

void MTVChasePlaneModel::do_get_chase_plane(Fixpoint time, const QVec3& pos, const QVec3& vel,
                                            const Matrix33& orient, QVec3& offset_out,
                                            Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                                            QVec3 wrap) {
  // A new model must be initialised before it is asked for a view, since change_model only
  // constructs it.
  if (!sub_model || next_change_time < time) {
    change_model(time);
    sub_model->init_for_aircraft(time, pos, vel, orient);
  }
  sub_model->do_get_chase_plane(time, pos, vel, orient, offset_out, camera_orientation, los_speed, distance, wrap);
  // The place is copied up so that this object's own offset and camera_position describe the view
  // on show.
  offset = sub_model->offset;
  camera_position = sub_model->camera_position;
  // Several of the models read last_time without moving it when they give a view, so it is moved
  // for them here.
  sub_model->last_time = time;
}

void MTVChasePlaneModel::clean_up() {
  if (sub_model) sub_model->clean_up();
}

void MTVChasePlaneModel::input4(int h, int v, unsigned char active, unsigned char button) {
  if (sub_model) sub_model->input4(h, v, active, button);
}

// Leaves sub_model pointing at a constructed model that is not yet initialised; both callers do
// that next.
void MTVChasePlaneModel::change_model(Fixpoint time) {
  next_change_time = time + kChangeEvery;
  // The old model has to be gone before place_model runs, because taking storage that holds a live
  // model ends the program.
  if (sub_model) {
    sub_model->clean_up();
    destroy_model(sub_model);
    sub_model = nullptr;
  }
  // Remainders 1, 2, 4 and 8 each choose a model and the other ten draw again, which gives the
  // four equal odds. A negative draw has no positive remainder and so also goes round again.
  for (;;) {
    const int k = qz_rand();
    const Fixpoint dist = std::max(random_zoom(), plane_radius);
    switch (k % 14) {
      case 1:
        sub_model = place_model<WingmanChasePlaneModel>(random_orthogonal_matrix(), dist);
        return;
      case 2: {
        // The rate is drawn before the matrix in a statement of its own, which fixes the order of
        // the random draws.
        const Fixpoint rate = random_zoom() / Fixpoint::from_int(8);
        const Matrix33 turned = random_orthogonal_matrix();
        sub_model = place_model<OrbitalChasePlaneModel>(turned, dist, rate);
        return;
      }
      case 4:
        sub_model = place_model<FlyByChasePlaneModel>();
        return;
      case 8:
        sub_model = place_model<FollowChasePlaneModel>();
        return;
      default:
        break;  // draw again
    }
  }
}
