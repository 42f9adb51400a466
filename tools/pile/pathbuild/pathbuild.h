// Flights flown by construction: a list of primitives (lines, arcs in the
// pitch plane, rolls about the path, banked turns, spin helices) joined
// continuously in position, attitude and speed, with faults planted on
// request, sampled into frames of the judge's view. The tests judge these
// flights against the figure they are known to be; the demonstration tapes
// are flown from them too.
//
// Angles are radians, lengths metres, times seconds. The path frame is
// (f, l, u): f along the velocity, l to the left wing, u = f x l. The body
// axes are the physics ones: x minus the nose, z the canopy, y = z x x; with
// no angle of attack or sideslip x = -f, y = -l, z = u. A positive roll
// turns the body about its x axis and raises the bank atan2(y.z, z.z).
#pragma once

#include <cstdint>
#include <vector>

#include "judgeview.h"

namespace pathbuild {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Columns f, l, u.
struct Frame3 {
  Vec3 f{1, 0, 0}, l{0, 1, 0}, u{0, 0, 1};
};

// Where and how a flight begins: heading measured from +x towards +y, the
// path's pitch above the horizon, the bank.
struct Start {
  Vec3 position{0, 0, 800};
  double heading = 0, pitch = 0, bank = 0, speed = 50;
};

// The aircraft's state at one instant.
struct Pose {
  Vec3 position, velocity, acceleration;
  Vec3 x_axis, y_axis, z_axis;  // body axes in world axes
  Vec3 omega;                   // the body's angular velocity, world axes
  double speed = 0;
};

// Body attitude against the path for stalls, snaps and spins.
struct Attitude {
  double alpha = 0;  // nose above the path
  double beta = 0;   // sideslip: nose to the left of the path
};

struct LineOpts {
  double accel = 0;       // speed change per second
  double roll_rate = 0;   // rolling about the path the whole line
  double bank_error = 0;  // fault: a roll of this much over the line's first second
  Attitude att = {};
  bool turn_body = false;  // the attitude turns from att to att_end over the line
  Attitude att_end = {};
};

struct ArcOpts {
  bool push = false;         // push over instead of pulling
  double radius_after = 0;   // fault: the radius from step_at on (0: none)
  double step_at = 0.5;      // fraction of the arc's angle where the radius steps
  double plane_swing = 0;    // fault: the arc's plane turned about the vertical by this much
  double roll_angle = 0;     // fault: a roll about the path inside the arc
  double roll_rate = 1.5;    // its rate
  double roll_from = 0.25;   // fraction of the arc where the roll starts
  bool yaw = false;          // a flat arc in the wing plane, towards the left wing (push: the right)
  Attitude att = {};
  bool turn_body = false;    // the attitude turns from att to att_end over the arc
  Attitude att_end = {};
};

struct TurnOpts {
  bool right = false;  // towards -l (clockwise seen from above)
  double roll_rate = 0;  // rolling about the path the whole turn
  Attitude att = {};
};

struct SpinOpts {
  double radius = 3;           // of the helix
  double rate = 2.5;           // yaw rate (rad/s), positive counter-clockwise from above
  double descent = 40;         // sink speed (m/s)
  double nose_down = 0.9;      // nose below the horizon
  bool inverted = false;       // on its back, the canopy outwards (the path's frame turned over)
};

enum class StepKind { fixed, jittered, whole_tick };

struct Sampling {
  double step = 0.1;
  StepKind kind = StepKind::fixed;
  double jitter = 0.2;   // jittered: each step within step x (1 +- jitter)
  uint32_t seed = 1;
  double from = 0;       // first frame's time
};

class Flight {
 public:
  explicit Flight(const Start& start = {});

  // Primitives, each joined to the state the flight has reached.
  Flight& line(double seconds, const LineOpts& o = {});
  Flight& arc(double radius, double angle, const ArcOpts& o = {});
  Flight& roll(double rate, double angle, const Attitude& att = {});
  Flight& turn(double radius, double angle, const TurnOpts& o = {});
  // The helix begins at the flight's position and heading; its path and
  // attitude are the spin's own from the first instant.
  Flight& spin(double seconds, const SpinOpts& o = {});

  // Figures.
  // A loop from level flight: a full arc with the faults of opts, exiting
  // nose-down by exit_error (nose-up when negative).
  Flight& loop(double radius, const ArcOpts& o = {}, double exit_error = 0);
  // Quarter loops of the radius joined by legs of leg seconds.
  Flight& square_loop(double radius, double leg);
  // Roll into the bank a level turn of this radius needs, turn, roll out.
  Flight& level_turn(double radius, double angle, double roll_rate = 1.0, bool right = false);

  double duration() const { return end_; }
  // Times at which primitives join.
  std::vector<double> joins() const;
  Pose at(double t) const;

  // The frame the judge's view holds at time t for a frame of the step.
  JudgeFrame frame_at(double t, double step) const;
  // Frames from s.from to the flight's end.
  std::vector<JudgeFrame> frames(const Sampling& s) const;
  // The frames' times, as frames() samples them.
  std::vector<double> frame_times(const Sampling& s) const;

 private:
  struct Segment {
    enum Kind { LINE, ARC, TURN, SPIN } kind = LINE;
    double t0 = 0, duration = 0;
    double v0 = 0, accel = 0;
    double roll_rate = 0, roll_from = 0, roll_to = 0;  // a roll inside the segment
    double radius = 0, radius_after = 0, step_time = 0, pull = 1, swing_rate = 0;
    bool yaw = false;
    double yaw_rate = 0;  // turns and spins: about the vertical
    Attitude att;
    bool turn_body = false;
    Attitude att_end;
  };
  struct Node {
    double t;
    Frame3 q;
    Vec3 p;
  };
  void append(const Segment& seg);
  const Segment& segment_at(double t) const;
  static Vec3 omega_of(const Segment& s, double tau, const Frame3& q);
  static double speed_of(const Segment& s, double tau) { return s.v0 + s.accel * tau; }
  static void advance(const Segment& s, double tau, double h, Frame3& q, Vec3& p);

  std::vector<Segment> segs_;
  std::vector<Node> nodes_;  // the state on a fine grid, for evaluation anywhere
  Frame3 q_;
  Vec3 p_;
  double v_;
  double end_ = 0;
};

// Converters between the builder's doubles and 16.16.
Fixpoint to_fix(double d);
QVec3 to_fix(const Vec3& v);

}  // namespace pathbuild
