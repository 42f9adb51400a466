// The camera models' shared base, their storage and switching, the view
// inputs and the random cut's draws.
#include <algorithm>
#include <cstddef>

#include "breakobj.h"
#include "chasecam.h"
#include "chaseint.h"
#include "dbg.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "qzrand.h"
#include "vectools.h"

const ModelType cam_modes[CAM_MODES_COUNT] = {MODEL_REL_WINGMAN, MODEL_ORBITAL,    MODEL_FLY_BY,   MODEL_FIXED,
                                              MODEL_RANDOM_CUT,  MODEL_FOLLOW,     MODEL_FAIRGROUND};

ChaseLoopState chase_loop;
Fixpoint airplane_radius = cam::kTen;

using namespace cam;

namespace {

constexpr Fixpoint kClearance = Fixpoint::from_raw(137625);  // 2.1 over the terrain
constexpr Fixpoint kCrashOrbitHeight = Fixpoint::from_int(20);
constexpr int kViewInputRate = 30;  // input steps a second of the frame's step

// One model at a time: every model but the random cut lives in
// camera_buffer; the random cut lives in MTV_buffer and builds its
// sub-models in camera_buffer.
constexpr size_t kCameraBufferSize =
    std::max({sizeof(StationaryChasePlaneModel), sizeof(WingmanChasePlaneModel), sizeof(OrbitalChasePlaneModel),
              sizeof(RelWingmanModel), sizeof(CrashPanBack), sizeof(FlyByChasePlaneModel), sizeof(CrashFlyBy),
              sizeof(FairGroundModel), sizeof(CrashOrbital), sizeof(FollowChasePlaneModel)});
// Raw storage aligned for any model. A new model class has to join the max above, or
// take_model_storage may find it too large.
alignas(std::max_align_t) unsigned char camera_buffer[kCameraBufferSize];
alignas(std::max_align_t) unsigned char MTV_buffer[sizeof(MTVChasePlaneModel)];
bool camera_buffer_live = false;
bool MTV_buffer_live = false;

bool inside(const void* p, const unsigned char* buffer, size_t size) {
  const auto* b = static_cast<const unsigned char*>(p);
  return b >= buffer && b < buffer + size;
}

// Some types share a class: MODEL_HIGH_TAIL gets the fly-by, which reports MODEL_FLY_BY, so a
// model's own type can differ from the one asked for.
ChasePlaneModel* build_model(ModelType type) {
  switch (type) {
    case MODEL_STATIONARY:
      return place_model<StationaryChasePlaneModel>();
    case MODEL_WINGMAN:
      return place_model<WingmanChasePlaneModel>();
    case MODEL_ORBITAL:
      return place_model<RelWingmanModel>(0, 1);
    case MODEL_HIGH_TAIL:
    case MODEL_FLY_BY:
      return place_model<FlyByChasePlaneModel>();
    case MODEL_RANDOM_CUT:
      return place_model<MTVChasePlaneModel>();
    case MODEL_FOLLOW:
      return place_model<FollowChasePlaneModel>();
    case MODEL_FAIRGROUND:
      return place_model<FairGroundModel>();
    case MODEL_REL_WINGMAN:
      return place_model<RelWingmanModel>(0, 0);
    case MODEL_CRASH_FLY_BY:
      return place_model<CrashFlyBy>();
    case MODEL_CRASH_ORBITAL:
      return place_model<CrashOrbital>();
    case MODEL_CRASH_PAN_BACK:
      return place_model<CrashPanBack>();
    default:  // 0 (grounded), 6, 7 and anything else: fixed to the aircraft
      return place_model<RelWingmanModel>(1, 0);
  }
}

}  // namespace

namespace cam {

// Claims a buffer until destroy_model frees it, so the old model has to be destroyed before the
// next one is built.
void* take_model_storage(size_t size, bool random_cut) {
  unsigned char* buffer = random_cut ? MTV_buffer : camera_buffer;
  bool& live = random_cut ? MTV_buffer_live : camera_buffer_live;
  const size_t capacity = random_cut ? sizeof(MTV_buffer) : sizeof(camera_buffer);
  if (size > capacity || live) DbgError(1, "[Camera model storage already holds a model]\n");
  live = true;
  return buffer;
}

void destroy_model(ChasePlaneModel* model) {
  if (!model) return;
  // The address is taken before the destructor ends the object's life. The storage is static, so
  // the destructor is called by hand and nothing is deleted; clearing the flag is what frees the
  // buffer.
  const void* at = model;
  model->~ChasePlaneModel();
  if (inside(at, camera_buffer, sizeof(camera_buffer))) camera_buffer_live = false;
  if (inside(at, MTV_buffer, sizeof(MTV_buffer))) MTV_buffer_live = false;
}

Fixpoint terrain_at(const QVec3& p) { return physics_services().terrain_height(p.x, p.y); }

void relativize(const QVec3& reference, QVec3& position) { physics_services().block_relativize(reference, position); }

Fixpoint clamp(Fixpoint v, Fixpoint lo, Fixpoint hi) { return v < lo ? lo : (v > hi ? hi : v); }

Fixpoint input_angle(int units) { return Fixpoint::from_raw(units * kInputUnit); }

// Zero units give 1.0, so scaling by a resting axis changes nothing.
Fixpoint input_scale(int units) { return kOne + Fixpoint::from_raw(units * kInputUnit); }

QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }

Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void sin_cos(Fixpoint radians, Fixpoint& s, Fixpoint& c) {
  fix sine, cosine;
  fix_sincos(fixang_from_radians(radians), &sine, &cosine);
  s = Fixpoint::from_raw(sine);
  c = Fixpoint::from_raw(cosine);
}

// Splits the turn about the model's own axis into turns about world x, y and z, weighted by the
// axis's components. This is exact when the axis lies along a world axis and otherwise close only
// for small angles.
void turn(Matrix33& m, int axis_column, Fixpoint angle) {
  const QVec3 a = column(m, axis_column);
  m = XRotationMatrix33(a.x * angle) * YRotationMatrix33(a.y * angle) * ZRotationMatrix33(a.z * angle) * m;
}

Matrix33 look_from(const QVec3& camera, const QVec3& aircraft) {
  return DirectionMatrix33(get_direction_from_to(camera, aircraft));
}

// With no pieces crashFocus keeps its value, which also avoids a modulo by zero. The same piece
// can be drawn twice running.
void pick_crash_piece() {
  if (numBreakObjs > 0) crashFocus = qz_rand() % numBreakObjs;
}

}  // namespace cam

int cam_mode_index(ModelType type) {
  int found = -1;
  for (int i = 0; i < CAM_MODES_COUNT; ++i)
    if (cam_modes[i] == type) found = i;
  return found;
}

void chase_plane_set_radius(Fixpoint radius) { airplane_radius = radius; }

// With terrain at 100, a point at z = 101 gives 100 + 2.1 - 101 = 1.1, the lift it needs; at z =
// 103 the result is 0.
Fixpoint below_ground(const QVec3& p) {
  const Fixpoint depth = terrain_at(p) + kClearance - p.z;
  return depth > kZero ? depth : kZero;
}

Fixpoint random_zoom() { return Fixpoint::from_int(qz_rand() % 1024) / Fixpoint::from_int(64) + kTwo; }

Matrix33 random_orthogonal_matrix() {
  // Whole radians, 0 to 32767: rand() x 65536 as 16.16.
  const Fixpoint about_z = Fixpoint::from_int(qz_rand());
  // Each angle is drawn in its own statement because C++ leaves the order of calls within one
  // expression open, and the sequence of draws would then vary.
  const Fixpoint about_y = Fixpoint::from_int(qz_rand());
  const Fixpoint about_x = Fixpoint::from_int(qz_rand());
  return XRotationMatrix33(about_x) * YRotationMatrix33(about_y) * ZRotationMatrix33(about_z);
}

void camera_pref(uint16_t value) {
  // Without a current model nothing is switched, so the preference alone never opens an outside
  // view.
  if (value >= CAM_MODES_COUNT || !chase_loop.flight_chase || !*chase_loop.flight_chase) return;
  ChasePlaneModel::switch_to_model(*chase_loop.flight_chase, cam_modes[value]);
}

ChasePlaneModel::ChasePlaneModel()
    : first_frame(1),
      plane_radius(kTen),
      last_time(kZero),
      offset(kZero, kZero, kZero),
      camera_position(kZero, kZero, kZero),
      orientation(IdentityMatrix33()) {}

// The first axis runs from aircraft to camera, the second is square to it and to the old up, and
// the third completes the set. For an offset along x with up along z they come out as x, y and z.
// The offset must not be zero or parallel to up, since the cross product then has no direction.
Matrix33 ChasePlaneModel::force_camera_to_look_at_plane() {
  const QVec3 a = make_unit(offset);
  const QVec3 up = column(orientation, 2);
  const QVec3 n = make_unit(cross(up, a));
  return Matrix33(a, n, cross(a, n));
}

void ChasePlaneModel::ComputeChasePlaneInfo(Fixpoint time, const QVec3& pos, const QVec3& vel, const Matrix33& orient,
                                            QVec3& offset_out, Matrix33& camera_orientation, Fixpoint& los_speed,
                                            Fixpoint& distance, QVec3 wrap) {
  if (first_frame) init_for_aircraft(time, pos, vel, orient);
  // Cleared before the placement, so a model that sets it again there gets a new init on the next
  // frame.
  first_frame = 0;
  do_get_chase_plane(time, pos, vel, orient, offset_out, camera_orientation, los_speed, distance, wrap);
  // Replaces the model's own figure with the length of the member offset, which the ground test
  // below also uses; a model must therefore keep that member current, not just offset_out. The
  // length is taken before any lift.
  distance = offset.length();
  const Fixpoint depth = below_ground(pos + offset);
  if (depth > kZero) {
    // Camera position and both offsets rise together to keep the offset equal to camera minus
    // aircraft. The lift changes the line of sight, so the view is aimed again and kept as the
    // working orientation.
    camera_position.z += depth;
    offset.z += depth;
    offset_out.z += depth;
    camera_orientation = look_from(camera_position, pos);
    orientation = camera_orientation;
  }
  // Stored last, so that during the placement last_time still holds the previous frame's time.
  last_time = time;
}

void ChasePlaneModel::input() {
  const int horizontal = motion[5];
  const int vertical = motion[4];
  const unsigned char active = (horizontal != 0 || vertical != 0 || (all_buttons & 2u) != 0) ? 1 : 0;
  const unsigned char button = (all_buttons & 1u) ? 1 : 0;
  const int64_t step = std::max<int64_t>(chase_loop.simulation_time_step.val, 0);
  // Raw 16.16 arithmetic, in 64 bits so the product cannot overflow. At 60 frames a second a step
  // is 1092 raw and adds 32760: two frames reach 65520, still no whole step, and the third reaches
  // 98280, giving one step and a carry of 32744.
  const int64_t due = input_carry_ + step * kViewInputRate;
  const int64_t steps = due >> 16;
  input_carry_ = static_cast<int32_t>(due & 0xFFFF);
  if (steps == 0) {
    // Between steps the axes rest, but holds and presses still count.
    input4(0, 0, active, button);
    return;
  }
  for (int64_t i = 0; i < steps; ++i) input4(horizontal, vertical, active, button);
}

void ChasePlaneModel::set_plane_radius(Fixpoint radius) { plane_radius = std::min(radius, kThirty); }

void ChasePlaneModel::switch_to_model(ChasePlaneModel*& cur, ModelType type) {
  if (cur && cur->model_type() == type) return;
  // The old model goes first because most models share one buffer.
  switch_to_no_model(cur);
  cur = build_model(type);
  const int index = cam_mode_index(type);
  // Only types listed in cam_modes are stored: MODEL_FOLLOW is saved as 5, which camera_pref turns
  // back into the same type, while MODEL_HIGH_TAIL leaves the preference alone.
  if (index >= 0 && !crd_incrash && chase_loop.set_pref) chase_loop.set_pref(PREF_CAMERA, index, false);
  cur->set_plane_radius(airplane_radius);
}

void ChasePlaneModel::switch_to_no_model(ChasePlaneModel*& cur) {
  if (!cur) return;
  // clean_up is virtual and needs the whole model, so it runs before the destructor; the slot is
  // then nulled so that it never points at freed storage.
  cur->clean_up();
  destroy_model(cur);
  cur = nullptr;
}

void ChasePlaneModel::switch_to_next_crash_camera(ChasePlaneModel*& cur) {
  const QVec3 body(S[0][0][0], S[0][1][0], S[0][2][0]);
  const Fixpoint height = body.z - terrain_at(body);
  // A height of exactly 20 takes the fly-by. Neither crash type is in cam_modes, so the player's
  // preference survives the switch.
  switch_to_model(cur, height > kCrashOrbitHeight ? MODEL_CRASH_ORBITAL : MODEL_CRASH_FLY_BY);
}

void ChasePlaneModel::switch_to_next_model(ChasePlaneModel*& cur) {
  const int type = cur ? cur->model_type() : -1;
  // No model counts as -1 and leads to 0, hence 1; type 10 also wraps to 0 and then 1, and type 12
  // goes to 2. Asking for 3 builds a model that reports 4, so the step after it asks for 5.
  int next = (type + 1) % 11;
  if (next == 0) next = 1;
  switch_to_model(cur, static_cast<ModelType>(next));
}
