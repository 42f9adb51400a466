/*
 * Builds a flight from segments joined end to end and samples it as poses and judge frames. Each
 * manoeuvre fills in a segment and passes it to append, which integrates path frame and position
 * from the current end and stores a node per step. The end state (frame, position, speed, time) is
 * shared, so a manoeuvre starts from what the one before left and the order of calls shapes the
 * flight. Sampling goes through at, which integrates on from the nearest earlier node and changes
 * nothing stored; it needs at least one segment.
 */
#include "pathbuild.h"

#include <algorithm>
#include <cmath>

namespace pathbuild {

namespace {

constexpr double gravity = 10.0;    // the flight model's
constexpr double grid = 1.0 / 1024;  // integration step

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 unit(Vec3 a) {
  const double n = std::sqrt(dot(a, a));
  // A zero vector comes back as it is, which avoids dividing by zero.
  return n > 0 ? (1 / n) * a : a;
}

// Columns kept orthonormal: f first, l made square to it, u their cross.
Frame3 orthonormal(const Frame3& q) {
  Frame3 r;
  r.f = unit(q.f);
  r.l = unit(q.l - dot(q.l, r.f) * r.f);
  r.u = cross(r.f, r.l);
  return r;
}

// One straight-line step of each column by w x column. The result is no longer quite orthonormal,
// so it serves just for the trial frames inside advance.
Frame3 rotated(const Frame3& q, Vec3 w, double h) {
  return {q.f + h * cross(w, q.f), q.l + h * cross(w, q.l), q.u + h * cross(w, q.u)};
}

// The body axes of a path frame and attitude.
void body_axes(const Frame3& q, const Attitude& a, Vec3& x, Vec3& y, Vec3& z) {
  // Alpha lifts the nose from the path towards u, then beta swings it towards l. The body x axis
  // points out of the tail, so with both angles zero x is -f, y is -l and z is u.
  Vec3 nose = std::cos(a.alpha) * q.f + std::sin(a.alpha) * q.u;
  const Vec3 canopy = -std::sin(a.alpha) * q.f + std::cos(a.alpha) * q.u;
  nose = std::cos(a.beta) * nose + std::sin(a.beta) * q.l;
  x = -1 * nose;
  // The canopy direction was taken before beta was applied, so its part along x has to come out to
  // keep the axes square.
  z = unit(canopy - dot(canopy, x) * x);
  y = cross(z, x);
}

Frame3 start_frame(double heading, double pitch, double bank) {
  Frame3 q;
  q.f = {std::cos(pitch) * std::cos(heading), std::cos(pitch) * std::sin(heading), std::sin(pitch)};
  q.l = {-std::sin(heading), std::cos(heading), 0};
  q.u = cross(q.f, q.l);
  // Bank about the body x axis, -f: l and u turn about -f.
  const Vec3 l = std::cos(bank) * q.l - std::sin(bank) * q.u;
  const Vec3 u = std::sin(bank) * q.l + std::cos(bank) * q.u;
  q.l = l;
  q.u = u;
  return q;
}

// 15-bit steps of a small generator, for the jittered frame times.
struct Jitter {
  uint32_t s;
  double next() {
    // Unsigned wrap-around is part of the generator. Fifteen bits are scaled to -1 to 1, and equal
    // seeds give equal sequences.
    s = s * 1103515245u + 12345u;
    return ((s >> 16) & 0x7FFF) / 32767.0 * 2 - 1;
  }
};

}  // namespace

Fixpoint to_fix(double d) { return Fixpoint::from_double(d); }
QVec3 to_fix(const Vec3& v) { return QVec3(to_fix(v.x), to_fix(v.y), to_fix(v.z)); }

Flight::Flight(const Start& s) : q_(start_frame(s.heading, s.pitch, s.bank)), p_(s.position), v_(s.speed) {
  // The node for time 0 gives at a state to start from within the first step.
  nodes_.push_back({0, q_, p_});
}

// Sums the turning rates in world axes. Pulling turns f towards u, since -l x f is u; with yaw set
// it turns f towards l instead. Swing and turn rates act about the world vertical, so they keep
// the climb angle.
Vec3 Flight::omega_of(const Segment& s, double tau, const Frame3& q) {
  Vec3 w{0, 0, 0};
  const double v = speed_of(s, tau);
  if (s.kind == Segment::ARC) {
    const double r = (s.radius_after > 0 && tau >= s.step_time) ? s.radius_after : s.radius;
    w = w + (s.pull * v / r) * (s.yaw ? q.u : -1 * q.l);
    w = w + Vec3{0, 0, s.swing_rate};
  } else if (s.kind == Segment::TURN || s.kind == Segment::SPIN) {
    w = w + Vec3{0, 0, s.yaw_rate};
  }
  // The roll window includes its start and excludes its end. A positive rate lowers l, the same
  // sense as a positive bank in start_frame.
  if (s.roll_rate != 0 && tau >= s.roll_from && tau < s.roll_to) w = w + (-s.roll_rate) * q.f;
  return w;
}

void Flight::advance(const Segment& s, double tau, double h, Frame3& q, Vec3& p) {
  // Fourth-order steps of the frame and the position together.
  auto deriv = [&](double t, const Frame3& f, Vec3& wout) {
    wout = omega_of(s, t, f);
    return speed_of(s, t) * f.f;
  };
  Vec3 w1, w2, w3, w4;
  const Vec3 k1 = deriv(tau, q, w1);
  const Frame3 q2 = rotated(q, w1, h / 2);
  const Vec3 k2 = deriv(tau + h / 2, q2, w2);
  const Frame3 q3 = rotated(q, w2, h / 2);
  const Vec3 k3 = deriv(tau + h / 2, q3, w3);
  const Frame3 q4 = rotated(q, w3, h);
  const Vec3 k4 = deriv(tau + h, q4, w4);
  // Weights the four slopes 1, 2, 2, 1, each taken with the trial column its turning rate was
  // worked out for. It reads w1 to w4, which deriv fills in as a side effect, so it must run after
  // all four stages.
  auto col = [&](Vec3 c, Vec3 c2, Vec3 c3, Vec3 c4) {
    return c + (h / 6) * (cross(w1, c) + 2 * cross(w2, c2) + 2 * cross(w3, c3) + cross(w4, c4));
  };
  Frame3 n;
  n.f = col(q.f, q2.f, q3.f, q4.f);
  n.l = col(q.l, q2.l, q3.l, q4.l);
  n.u = col(q.u, q2.u, q3.u, q4.u);
  p = p + (h / 6) * (k1 + 2 * k2 + 2 * k3 + k4);
  // Integration lets the columns drift in length and angle; squaring them up after each step stops
  // the error from building up over a long flight.
  q = orthonormal(n);
}

void Flight::append(const Segment& seg_in) {
  Segment seg = seg_in;
  seg.t0 = end_;
  segs_.push_back(seg);
  double tau = 0;
  // The small tolerance prevents an extra sliver of a step when the summed steps round to just
  // below the duration.
  while (tau < seg.duration - 1e-12) {
    // The last step is cut to land on the segment's end: 0.0025 s is flown as two steps of 1/1024
    // s and one of about 0.00055 s.
    const double h = std::min(grid, seg.duration - tau);
    advance(seg, tau, h, q_, p_);
    tau += h;
    nodes_.push_back({seg.t0 + tau, q_, p_});
  }
  end_ = seg.t0 + seg.duration;
  // The next segment takes this as its entry speed, and arcs and turns divide by it to get their
  // duration.
  v_ = speed_of(seg, seg.duration);
}

const Flight::Segment& Flight::segment_at(double t) const {
  // Searching from the back gives a join's exact time to the segment that starts there.
  for (size_t i = segs_.size(); i-- > 0;)
    if (t >= segs_[i].t0) return segs_[i];
  return segs_.front();
}

std::vector<double> Flight::joins() const {
  std::vector<double> j;
  for (size_t i = 1; i < segs_.size(); ++i) j.push_back(segs_[i].t0);
  return j;
}

Pose Flight::at(double t) const {
  // Times outside the flight give its first or last pose.
  t = std::clamp(t, 0.0, end_);
  const Segment& s = segment_at(t);
  // The last node at or before t; where a spin sets its own frame the
  // later of two nodes of one time is its entry.
  auto it = std::upper_bound(nodes_.begin(), nodes_.end(), t, [](double v, const Node& n) { return v < n.t; });
  const Node& n = *(it == nodes_.begin() ? it : it - 1);
  Frame3 q = n.q;
  Vec3 p = n.p;
  // Rounding can leave the last node a hair before this segment's start; local time must not go
  // negative.
  const double tau0 = std::max(0.0, n.t - s.t0);
  // Works on copies of the node's frame and position, so the stored path stays as it was.
  if (t > n.t) advance(s, tau0, t - n.t, q, p);
  const double tau = t - s.t0;
  Pose r;
  r.speed = speed_of(s, tau);
  r.position = p;
  r.velocity = r.speed * q.f;
  r.omega = omega_of(s, tau, q);
  // The change of speed along the path plus the turning of the path. Roll adds nothing here,
  // because it turns about f itself.
  r.acceleration = s.accel * q.f + r.speed * cross(r.omega, q.f);
  Attitude att = s.att;
  if (s.turn_body && s.duration > 0) {
    // The attitude moves evenly with time: alpha going from 0 to -180 degrees stands at -90
    // halfway through.
    const double k = tau / s.duration;
    att.alpha += k * (s.att_end.alpha - s.att.alpha);
    att.beta += k * (s.att_end.beta - s.att.beta);
  }
  body_axes(q, att, r.x_axis, r.y_axis, r.z_axis);
  return r;
}

Flight& Flight::line(double seconds, const LineOpts& o) {
  Segment s;
  s.kind = Segment::LINE;
  s.duration = seconds;
  s.v0 = v_;
  s.accel = o.accel;
  s.att = o.att;
  s.turn_body = o.turn_body;
  s.att_end = o.att_end;
  // A bank error takes precedence over a roll rate. It is rolled in over the first second, or over
  // the whole of a shorter line: 0.1 rad on a 0.5 s line rolls at 0.2 rad/s.
  if (o.bank_error != 0) {
    const double t = std::min(1.0, seconds);
    s.roll_rate = o.bank_error / t;
    s.roll_to = t;
  } else if (o.roll_rate != 0) {
    s.roll_rate = o.roll_rate;
    s.roll_to = seconds;
  }
  append(s);
  return *this;
}

Flight& Flight::roll(double rate, double angle, const Attitude& att) {
  LineOpts o;
  // The sign of the angle alone sets the direction. The rate gives just the speed of the roll and
  // must not be zero.
  o.roll_rate = angle < 0 ? -std::abs(rate) : std::abs(rate);
  o.att = att;
  return line(std::abs(angle / rate), o);
}

Flight& Flight::arc(double radius, double angle, const ArcOpts& o) {
  Segment s;
  s.kind = Segment::ARC;
  s.v0 = v_;
  s.radius = radius;
  s.pull = o.push ? -1 : 1;
  s.yaw = o.yaw;
  s.att = o.att;
  s.turn_body = o.turn_body;
  s.att_end = o.att_end;
  if (o.radius_after > 0) {
    s.radius_after = o.radius_after;
    // step_at is a fraction of the angle, not of the time. A full loop of radius 90 tightening to
    // 54 at 0.35 flies about 198 units of path, then about 221, both timed at the entry speed.
    s.step_time = o.step_at * angle * radius / v_;
    s.duration = s.step_time + (1 - o.step_at) * angle * o.radius_after / v_;
  } else {
    s.duration = angle * radius / v_;
  }
  s.swing_rate = o.plane_swing / s.duration;
  if (o.roll_angle != 0) {
    s.roll_rate = o.roll_angle < 0 ? -std::abs(o.roll_rate) : std::abs(o.roll_rate);
    // The option is a fraction of the arc, the segment field is in seconds. A roll that would
    // outlast the arc stops with it.
    s.roll_from = o.roll_from * s.duration;
    s.roll_to = s.roll_from + std::abs(o.roll_angle / o.roll_rate);
  }
  append(s);
  return *this;
}

Flight& Flight::turn(double radius, double angle, const TurnOpts& o) {
  Segment s;
  s.kind = Segment::TURN;
  s.v0 = v_;
  s.duration = angle * radius / v_;
  // A positive yaw rate turns left. Nothing here banks the wings; level_turn adds that.
  s.yaw_rate = (o.right ? -1 : 1) * v_ / radius;
  s.att = o.att;
  if (o.roll_rate != 0) {
    // The roll lasts the whole turn: at 4 * v / radius, a full circle of 2 pi * radius / v seconds
    // holds four rolls.
    s.roll_rate = o.roll_rate;
    s.roll_to = s.duration;
  }
  append(s);
  return *this;
}

Flight& Flight::spin(double seconds, const SpinOpts& o) {
  const double vh = o.radius * std::abs(o.rate);
  const double gamma = std::atan2(o.descent, vh);
  // On a near-vertical path f has hardly any horizontal part to give a heading, so it is taken
  // from l turned a quarter to the right.
  const Vec3 h = std::abs(q_.f.z) < 0.999 ? Vec3{q_.f.x, q_.f.y, 0} : Vec3{q_.l.y, -q_.l.x, 0};
  const double heading = std::atan2(h.y, h.x);
  // On its back the path's frame is turned over about the path, the nose
  // the same angle above it.
  q_ = start_frame(heading, -gamma, o.inverted ? M_PI : 0);
  // The path direction jumps here while the position runs on. This second node at the same time
  // makes at start the spin from the new frame.
  nodes_.push_back({end_, q_, p_});
  // The helix's own speed replaces the entry speed and carries on into the next segment.
  v_ = std::hypot(vh, o.descent);
  Segment s;
  s.kind = Segment::SPIN;
  s.duration = seconds;
  s.v0 = v_;
  s.yaw_rate = o.rate;
  // The path points gamma below the horizon and the nose nose_down below it: 80 and 60 degrees
  // need an alpha of 20. Inverted, u points the other way, hence the sign.
  s.att.alpha = (o.inverted ? -1 : 1) * (gamma - o.nose_down);
  append(s);
  return *this;
}

Flight& Flight::loop(double radius, const ArcOpts& o, double exit_error) {
  // Pulling on past the whole turn would bring the nose up: a nose-down exit
  // stops short of it.
  return arc(radius, 2 * M_PI - exit_error, o);
}

Flight& Flight::square_loop(double radius, double leg) {
  for (int i = 0; i < 4; ++i) {
    arc(radius, M_PI / 2);
    // No leg follows the last corner, so from level flight the figure ends level at its entry
    // height, one leg behind where it began.
    if (i < 3) line(leg);
  }
  return *this;
}

Flight& Flight::level_turn(double radius, double angle, double roll_rate, bool right) {
  // The bank that balances the turn at entry speed: speed 50 and radius 250 give atan(1), 45
  // degrees.
  const double bank = std::atan(v_ * v_ / (gravity * radius));
  // A left turn banks left wing down: y (the right wing) rises, a positive bank.
  roll(roll_rate, right ? -bank : bank);
  TurnOpts o;
  o.right = right;
  turn(radius, angle, o);
  // Both rolls are flown along a straight path, so the heading changes by just the angle asked
  // for.
  return roll(roll_rate, right ? bank : -bank);
}

JudgeFrame Flight::frame_at(double t, double step) const {
  const Pose p = at(t);
  JudgeFrame f;
  f.time_step = to_fix(step);
  f.position = to_fix(p.position);
  f.orientation = Matrix33(to_fix(p.x_axis), to_fix(p.y_axis), to_fix(p.z_axis));
  f.velocity = to_fix(p.velocity);
  f.acceleration = to_fix(p.acceleration);
  f.roll_rate = to_fix(dot(p.omega, p.x_axis));
  // Pulling reads as a positive deflection, in proportion to the pitch rate.
  f.elevator = to_fix(0.05 * dot(p.omega, p.y_axis));
  // The read-outs as the flight model forms them.
  const Fixpoint vl_x = to_fix(-dot(p.velocity, p.x_axis));
  f.airspeed_kts = vl_x * Fixpoint::from_raw(0x23B64);
  // Steady level flight gives 10 before scaling, and the same flight inverted gives -10.
  const Fixpoint g_load = to_fix(dot(p.acceleration, p.z_axis) + gravity * p.z_axis.z);
  f.g_load = g_load * Fixpoint::from_raw(0x1A1F);
  f.altitude_feet = Fixpoint::from_raw(0x347AE) * to_fix(p.position.z);
  return f;
}

std::vector<double> Flight::frame_times(const Sampling& s) const {
  std::vector<double> t;
  Jitter j{s.seed};
  double nominal = s.from;
  // The tolerance keeps a frame that falls on the flight's end despite rounding. The step must be
  // positive for the loop to finish.
  for (int i = 0; nominal <= end_ + 1e-9; ++i) {
    switch (s.kind) {
      case StepKind::fixed:
        // Multiplying from the start, rather than adding steps, keeps rounding errors from piling
        // up.
        t.push_back(s.from + i * s.step);
        nominal = s.from + (i + 1) * s.step;
        break;
      case StepKind::jittered:
        t.push_back(nominal);
        // Step 0.02 with jitter 0.25 gives gaps from 0.015 to 0.025 s; a jitter below 1 keeps the
        // times rising.
        nominal += s.step * (1 + s.jitter * j.next());
        break;
      case StepKind::whole_tick:
        // The 280 Hz clock: a frame sees the last whole tick.
        t.push_back(std::floor((s.from + i * s.step) * 280 + 1e-9) / 280);
        nominal = s.from + (i + 1) * s.step;
        break;
    }
  }
  return t;
}

std::vector<JudgeFrame> Flight::frames(const Sampling& s) const {
  const std::vector<double> t = frame_times(s);
  std::vector<JudgeFrame> out;
  out.reserve(t.size());
  // The first frame has no predecessor and takes the nominal step; later ones carry the real gap
  // between their times.
  for (size_t i = 0; i < t.size(); ++i) out.push_back(frame_at(t[i], i == 0 ? s.step : t[i] - t[i - 1]));
  return out;
}

}  // namespace pathbuild
