// The chase and external cameras: one camera model at a time places the eye
// relative to the aircraft each frame and says how fast the aircraft moves
// away along the line of sight and how far it is (for the engine sound).
//
// Everything is in physics units (metres, z up; a physics position is the
// world position times 3 with y negated). Terrain heights and the map's
// repeat come from the flight model's services; the view inputs, the crash
// flag and the crash pieces from the flight model's globals.
#pragma once

#include "aircraftstate.h"

#include <cstdint>

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

class ChasePlaneModel;

// The kind of camera, as switch_to_model is asked for it and as a model
// reports it (a few kinds are served by another kind's model).
typedef signed char ModelType;
enum : ModelType {
  MODEL_STATIONARY = -1,
  MODEL_WINGMAN = 1,
  MODEL_ORBITAL = 2,
  MODEL_HIGH_TAIL = 3,
  MODEL_FLY_BY = 4,
  MODEL_RANDOM_CUT = 5,
  MODEL_GROUNDED = 6,
  MODEL_FIXED = 7,
  MODEL_FOLLOW = 8,
  MODEL_FAIRGROUND = 9,
  MODEL_REL_WINGMAN = 10,
  MODEL_CRASH_FLY_BY = 11,
  MODEL_CRASH_ORBITAL = 12,
  MODEL_CRASH_PAN_BACK = 13,
};

// The cameras a player cycles through in the outside view, in order; the
// camera preference (9) is an index into it.
constexpr int CAM_MODES_COUNT = 7;
extern const ModelType cam_modes[CAM_MODES_COUNT];
// The place of a type in cam_modes (the last one when it occurs twice), or
// -1 when it is not there.
int cam_mode_index(ModelType type);

// The camera preference's number.
constexpr int PREF_CAMERA = 9;

// What the cameras take from the flight loop. The frame loop fills it; the
// defaults (no step, no flight, no preference store) keep a camera harmless
// where there is no flight.
struct ChaseLoopState {
  // The frame's time step (simulation_time_step).
  Fixpoint simulation_time_step = Fixpoint::from_raw(0);
  // The flight's current-model slot (its ModeData's chase camera) while a
  // sortie runs; null outside one.
  ChasePlaneModel** flight_chase = nullptr;
  // Stores preference n (set_pref_func); null stores nothing.
  void (*set_pref)(int n, int value, bool apply) = nullptr;
};
extern ChaseLoopState chase_loop;

// The aircraft's size, from its object (chase_plane_set_radius); every new
// model gets it, capped at 30.0, as its plane radius.
extern Fixpoint airplane_radius;
void chase_plane_set_radius(Fixpoint radius);

// crashFocus (aircraftstate.h): the crash piece the crash cameras and the
// aircraft's crash position follow, -2 the crash zero offset, -1 the
// pieces' centre, n >= 0 piece n.

// How far p lies below the cameras' ground clearance (2.1 over the
// terrain), 0 when it does not.
Fixpoint below_ground(const QVec3& p);

// The random cut's draws: a distance 2.0 to 17.984 in steps of 1/64, and a
// rotation by three whole-radian angles (about z, y, then x as drawn; the
// product X . Y . Z).
Fixpoint random_zoom();
Matrix33 random_orthogonal_matrix();

// The camera preference's setter: in a flight with a camera model, the
// model of cam_modes[value]; values outside 0..6 do nothing.
void camera_pref(uint16_t value);

// The base of every camera model.
class ChasePlaneModel {
 public:
  ChasePlaneModel();
  virtual ~ChasePlaneModel() = default;
  ChasePlaneModel(const ChasePlaneModel&) = delete;
  ChasePlaneModel& operator=(const ChasePlaneModel&) = delete;

  virtual ModelType model_type() = 0;
  // Places the camera from scratch.
  virtual void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                                 const Matrix33& orientation) = 0;
  // Aims along the offset's reverse (the camera's -x at the aircraft), its
  // up as near to the orientation's third column as it can be.
  virtual Matrix33 force_camera_to_look_at_plane();
  // The frame's placement: the offset (camera minus aircraft), the camera's
  // orientation, the line-of-sight speed (positive when the aircraft moves
  // away) and a distance. wrap is the shift the map's wrap gave the
  // aircraft this frame.
  virtual void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity,
                                  const Matrix33& orientation, QVec3& offset, Matrix33& camera_orientation,
                                  Fixpoint& los_speed, Fixpoint& distance, QVec3 wrap) = 0;
  // The model is being switched away from.
  virtual void clean_up() {}
  // The aircraft was moved abruptly (warp, reset, tape jump).
  virtual void tabbed() {}
  // The camera was found depth below its ground clearance.
  virtual void below_ground_check(Fixpoint /*depth*/, const QVec3& /*position*/) {}
  // The view inputs of one input step: the two view axes, whether any view
  // input is held, and the view button.
  virtual void input4(int /*horizontal*/, int /*vertical*/, unsigned char /*active*/, unsigned char /*button*/) {}

  // The frame loop's one call a frame while a model exists: first placement,
  // the model's placement, the distance, and the ground clearance (a camera
  // under it is raised and looks at the aircraft).
  void ComputeChasePlaneInfo(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                             QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                             QVec3 wrap);
  // Reads the view inputs and hands them to input4. The inputs act 30 times
  // a second of the frame's step (the fraction carried to the next frame),
  // so the cameras turn and zoom at the same pace at any frame rate; a
  // frame with no whole step still passes the held and button states.
  void input();
  // Stores a radius, capped at 30.0.
  void set_plane_radius(Fixpoint radius);

  // Makes the type current in cur: nothing when cur already reports it;
  // else the old model is cleaned up and destroyed and the type's model
  // built, its place in cam_modes stored as the camera preference (not
  // during a crash), its plane radius airplane_radius capped at 30.0.
  static void switch_to_model(ChasePlaneModel*& cur, ModelType type);
  // No external camera: the model (if any) is cleaned up and destroyed.
  static void switch_to_no_model(ChasePlaneModel*& cur);
  // The crash view: above 20.0 over the terrain the crash orbit, else the
  // crash fly-by.
  static void switch_to_next_crash_camera(ChasePlaneModel*& cur);
  // The next type in number order, (type + 1) modulo 11, 0 counting as 1.
  static void switch_to_next_model(ChasePlaneModel*& cur);

  int first_frame;           // 1: the next placement starts with init_for_aircraft
  Fixpoint plane_radius;     // nothing puts its camera nearer the aircraft
  Fixpoint last_time;        // of the previous placement
  QVec3 offset;              // camera minus aircraft
  QVec3 camera_position;
  Matrix33 orientation;      // the model's working orientation

 private:
  int32_t input_carry_ = 0;  // the input clock's fraction of a step, raw
};

// A camera on a spring behind a point that turns with the orientation:
// distance along its first column, the offset lagging by the aircraft's
// change of velocity.
class WingmanChasePlaneModel : public ChasePlaneModel {
 public:
  WingmanChasePlaneModel();
  WingmanChasePlaneModel(const Matrix33& orientation, Fixpoint distance);

  ModelType model_type() override { return MODEL_WINGMAN; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void below_ground_check(Fixpoint depth, const QVec3& position) override;
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  // time - last time, the frame's step when that is 0.
  Fixpoint placement_dt(Fixpoint time) const;

  QVec3 last_velocity;
  QVec3 desired_offset;
  Fixpoint distance;
  Fixpoint spring_rate;   // per second
  Fixpoint velocity_lead;
  Fixpoint gain;
};

// The random cut's orbit: a wingman that turns about its orientation's
// third column while no view input is held.
class OrbitalChasePlaneModel : public WingmanChasePlaneModel {
 public:
  OrbitalChasePlaneModel(const Matrix33& orientation, Fixpoint distance, Fixpoint rate);

  ModelType model_type() override { return MODEL_ORBITAL; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  Fixpoint orbit_rate;  // 1.0 is about a radian a second
  unsigned char auto_orbit;

 private:
  Fixpoint orbit_carry_;  // input units of orbit not yet turned
  int32_t orbit_clock_;   // the orbit clock's fraction of a tick, raw
};

// The player's wingman: placed by elevation, azimuth and roll, in world
// axes or in the aircraft's (aircraft-fixed), optionally orbiting.
class RelWingmanModel : public WingmanChasePlaneModel {
 public:
  RelWingmanModel(unsigned char aircraft_fixed, unsigned char orbit);

  ModelType model_type() override;
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  Fixpoint elevation;   // radians; negative is above
  Fixpoint azimuth;
  Fixpoint roll;
  Fixpoint orbit_rate;  // radians a second
  QVec3 relative_offset;
  Matrix33 relative_orientation;
  unsigned char aircraft_fixed;
  unsigned char orbit;
};

// After a crash: a wingman turned up by a quarter turn, as far off as the
// pieces are spread.
class CrashPanBack : public WingmanChasePlaneModel {
 public:
  CrashPanBack();

  ModelType model_type() override { return MODEL_CRASH_PAN_BACK; }
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
};

// A camera at the aircraft that keeps the last orientation.
class StationaryChasePlaneModel : public ChasePlaneModel {
 public:
  ModelType model_type() override { return MODEL_STATIONARY; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
};

// A camera set down where the aircraft will be in 0.5 to 1.5 s, so that it
// flies past; a new point every 2 s.
class FlyByChasePlaneModel : public ChasePlaneModel {
 public:
  FlyByChasePlaneModel();

  ModelType model_type() override { return MODEL_FLY_BY; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void tabbed() override { first_frame = 1; }

  Fixpoint start_time;  // when the point was chosen

 protected:
  // Offset, orientation and line-of-sight speed from the camera position.
  void aim(const QVec3& position, const QVec3& velocity, QVec3& offset, Matrix33& camera_orientation,
           Fixpoint& los_speed);
};

// The fly-by over the wreck: every 2 s, or at a press of the view button,
// a new point and another piece to watch.
class CrashFlyBy : public FlyByChasePlaneModel {
 public:
  CrashFlyBy();

  ModelType model_type() override { return MODEL_CRASH_FLY_BY; }
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void clean_up() override;
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  unsigned char edge;
};

// A camera on the line from the aircraft to a ground point 100 to the side
// of the flight path, at factor along it.
class FairGroundModel : public ChasePlaneModel {
 public:
  FairGroundModel();

  ModelType model_type() override { return MODEL_FAIRGROUND; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void tabbed() override { first_frame = 1; }
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  Fixpoint factor;  // 0 at the aircraft's near point, 1.0 on the anchor
  QVec3 anchor;
  QVec3 previous_camera_position;
  unsigned char edge;
};

// Circles the wreck at a radius and elevation the view inputs change.
class CrashOrbital : public ChasePlaneModel {
 public:
  CrashOrbital();

  ModelType model_type() override { return MODEL_CRASH_ORBITAL; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  Fixpoint orbit_rate;  // radians a second
  Fixpoint radius;
  Fixpoint elevation;
  Fixpoint height;
  Fixpoint horizontal;
  Fixpoint azimuth;
  unsigned char edge;
};

// Flies the aircraft's own path delay seconds behind it, with its attitude
// of that moment, from a history sampled every 0.1 s.
class FollowChasePlaneModel : public ChasePlaneModel {
 public:
  static constexpr int HISTORY = 50;

  FollowChasePlaneModel();

  ModelType model_type() override { return MODEL_FOLLOW; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void tabbed() override { first_frame = 1; }
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  Fixpoint delay;
  Fixpoint times[HISTORY];
  QVec3 positions[HISTORY];
  Matrix33 orientations[HISTORY];
  int write_index;
  unsigned char edge;
  int read_index;
};

// The director: every 2 s a wingman, an orbit, a fly-by or a follow camera
// at random. The sub-model lives in the shared camera buffer.
class MTVChasePlaneModel : public ChasePlaneModel {
 public:
  MTVChasePlaneModel();
  ~MTVChasePlaneModel() override;

  ModelType model_type() override { return MODEL_RANDOM_CUT; }
  void init_for_aircraft(Fixpoint time, const QVec3& position, const QVec3& velocity,
                         const Matrix33& orientation) override;
  void do_get_chase_plane(Fixpoint time, const QVec3& position, const QVec3& velocity, const Matrix33& orientation,
                          QVec3& offset, Matrix33& camera_orientation, Fixpoint& los_speed, Fixpoint& distance,
                          QVec3 wrap) override;
  void clean_up() override;
  void tabbed() override { first_frame = 1; }
  void input4(int horizontal, int vertical, unsigned char active, unsigned char button) override;

  // A new sub-model, the next change 2 s on.
  void change_model(Fixpoint time);

  ChasePlaneModel* sub_model;
  Fixpoint next_change_time;
};
