// The path builder holds itself to account: its attitudes are rotations,
// its velocity and acceleration are the derivatives of what it flies, its
// joins do not jump, and the judge's own formulas read back the pitch and
// bank it flew.
#include <cmath>

#include "judge_fixture.h"

using pathbuild::ArcOpts;
using pathbuild::Flight;
using pathbuild::LineOpts;
using pathbuild::Pose;
using pathbuild::Sampling;
using pathbuild::Start;
using pathbuild::Vec3;

namespace {

double dotp(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double len(Vec3 a) { return std::sqrt(dotp(a, a)); }
Vec3 crossp(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Every figure the tests fly, faults included.
struct Figure {
  const char* name;
  void (*build)(Flight&);
};

const Figure figures[] = {
    {"loop", [](Flight& f) { f.line(2).loop(50).line(2); }},
    {"roll", [](Flight& f) { f.line(1).roll(1.5, 2 * M_PI).line(1); }},
    {"level turn", [](Flight& f) { f.line(1).level_turn(150, M_PI).line(1); }},
    {"square loop", [](Flight& f) { f.line(1).square_loop(40, 1.5).line(1); }},
    {"egg loop", [](Flight& f) { f.line(1).loop(60, ArcOpts{.radius_after = 40}).line(1); }},
    {"plane swing", [](Flight& f) { f.line(1).loop(50, ArcOpts{.plane_swing = 0.8}).line(1); }},
    {"roll in loop", [](Flight& f) { f.line(1).loop(50, ArcOpts{.roll_angle = 2 * M_PI}).line(1); }},
    {"bank error", [](Flight& f) { f.line(3, LineOpts{.accel = 2, .bank_error = 0.2}); }},
    {"push over", [](Flight& f) { f.line(1).arc(70, 1.0, ArcOpts{.push = true}).line(1); }},
    {"spin", [](Flight& f) { f.spin(4); }},
    {"inverted spin", [](Flight& f) { f.spin(3, pathbuild::SpinOpts{.inverted = true}); }},
    {"pivot", [](Flight& f) { f.line(2, LineOpts{.accel = -20}).arc(4, M_PI, ArcOpts{.yaw = true}).line(1); }},
    {"tail slide",
     [](Flight& f) {
       f.line(1, LineOpts{.accel = -49.5});
       f.arc(0.05, M_PI, ArcOpts{.turn_body = true, .att_end = {.alpha = -M_PI}});
       f.line(1, LineOpts{.accel = 10, .att = {.alpha = -M_PI}});
       f.line(1, LineOpts{.accel = 10, .att = {.alpha = -M_PI}, .turn_body = true, .att_end = {.alpha = 0}});
     }},
    {"rolling turn", [](Flight& f) { f.line(1).turn(300, M_PI, pathbuild::TurnOpts{.roll_rate = 0.6}).line(1); }},
};

}  // namespace

TEST(PathBuild, AttitudesAreRotations) {
  for (const Figure& fig : figures) {
    SCOPED_TRACE(fig.name);
    Flight f;
    fig.build(f);
    for (double t = 0; t <= f.duration(); t += 0.037) {
      const Pose p = f.at(t);
      EXPECT_NEAR(len(p.x_axis), 1, 1e-9);
      EXPECT_NEAR(len(p.y_axis), 1, 1e-9);
      EXPECT_NEAR(len(p.z_axis), 1, 1e-9);
      EXPECT_NEAR(dotp(p.x_axis, p.z_axis), 0, 1e-9);
      const Vec3 y = crossp(p.z_axis, p.x_axis);
      EXPECT_NEAR(len(sub(y, p.y_axis)), 0, 1e-9);
    }
  }
}

// Central differences of position and velocity over a millisecond agree
// with the velocity and acceleration to 1% of their size (or 1 cm/s and
// 1 cm/s²), away from the joins where the bend may step.
TEST(PathBuild, RatesAreDerivatives) {
  const double d = 1e-3;
  for (const Figure& fig : figures) {
    SCOPED_TRACE(fig.name);
    Flight f;
    fig.build(f);
    const std::vector<double> joins = f.joins();
    for (double t = 0.01; t < f.duration() - 0.01; t += 0.029) {
      bool near_join = false;
      for (double j : joins) near_join |= std::abs(t - j) < 2 * d;
      if (near_join) continue;
      const Pose a = f.at(t - d), b = f.at(t), c = f.at(t + d);
      const Vec3 v = {(c.position.x - a.position.x) / (2 * d), (c.position.y - a.position.y) / (2 * d),
                      (c.position.z - a.position.z) / (2 * d)};
      const Vec3 acc = {(c.velocity.x - a.velocity.x) / (2 * d), (c.velocity.y - a.velocity.y) / (2 * d),
                        (c.velocity.z - a.velocity.z) / (2 * d)};
      EXPECT_LE(len(sub(v, b.velocity)), std::max(0.01, 0.01 * len(b.velocity))) << t;
      EXPECT_LE(len(sub(acc, b.acceleration)), std::max(0.01, 0.01 * len(b.acceleration))) << t;
    }
  }
}

// Position, attitude and speed run on through every join (a spin begins
// with its own path and attitude, so its flight is begun with it).
TEST(PathBuild, JoinsDoNotJump) {
  for (const Figure& fig : figures) {
    SCOPED_TRACE(fig.name);
    Flight f;
    fig.build(f);
    for (double j : f.joins()) {
      const Pose a = f.at(j - 1e-6), b = f.at(j);
      EXPECT_LT(len(sub(a.position, b.position)), 1e-3) << j;
      EXPECT_LT(len(sub(a.velocity, b.velocity)), 1e-3) << j;
      EXPECT_LT(len(sub(a.x_axis, b.x_axis)), 1e-3) << j;
      EXPECT_LT(len(sub(a.z_axis, b.z_axis)), 1e-3) << j;
    }
  }
}

// The judge's nose pitch and the recognisers' bank, atan2(y.z, z.z), read
// the pitch and bank the builder flew.
TEST(PathBuild, JudgeFormulasReadBackPitchAndBank) {
  auto state = [](const JudgeFrame& fr) {
    AircraftState s;
    FrameView v;
    v.frame = fr;
    s.stuff(fr.position, fr.orientation, fr.time_step, v);
    return s;
  };
  auto bank = [](const AircraftState& s) { return std::atan2(dbl(s.y_axis.z), dbl(s.z_axis.z)); };
  struct Case {
    double heading, pitch, bank;
  } cases[] = {{0, 0, 0}, {1.0, 0.5, 0}, {-2.0, -0.3, 0}, {2.5, -1.2, 0}, {-2.0, -0.3, 0.4}, {2.5, 0.2, -1.2},
               {0.3, 0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Start s;
    s.heading = c.heading;
    s.pitch = c.pitch;
    s.bank = c.bank;
    Flight f(s);
    f.line(1).roll(1.0, 0.5);
    const AircraftState first = state(f.frame_at(0.5, 0.1));
    // The nose pitch formula reads the pitch of level wings.
    if (c.bank == 0) {
      EXPECT_NEAR(dbl(first.o_pitch_pi()), c.pitch, 0.002);
    }
    EXPECT_NEAR(dbl(first.d_pitch_pi()), c.pitch, 0.002);
    EXPECT_NEAR(bank(first), c.bank, 0.002);
    // Rolled by half a radian about the path.
    if (c.pitch == 0) {
      const double rolled = bank(state(f.frame_at(f.duration(), 0.1))) - c.bank;
      EXPECT_NEAR(std::remainder(rolled - 0.5, 2 * M_PI), 0, 0.002);
    }
  }
  // A pull to the vertical reads a nose pitch of pi/2, over the top pi.
  Flight f;
  f.line(0.5).arc(50, M_PI / 2).arc(50, M_PI / 2);
  EXPECT_NEAR(dbl(state(f.frame_at(0.5 + M_PI / 2, 0.1)).o_pitch_pi()), M_PI / 2, 0.002);
  EXPECT_NEAR(std::abs(dbl(state(f.frame_at(f.duration(), 0.1)).o_pitch_pi())), M_PI, 0.002);
}

// The read-outs as the flight model forms them, and the body roll rate the
// recognisers see as minus their own roll rate.
TEST(PathBuild, ReadOuts) {
  Start s;
  s.position = {0, 0, 1000};
  Flight level(s);
  level.line(1).roll(1.0, 1.0);
  const JudgeFrame f = level.frame_at(0.5, 0.1);
  EXPECT_NEAR(dbl(f.airspeed_kts), 50 * dbl(R(0x23B64)), 0.01);
  EXPECT_NEAR(dbl(f.g_load), 10 * dbl(R(0x1A1F)), 0.001);
  EXPECT_NEAR(dbl(f.altitude_feet), 1000 * dbl(R(0x347AE)), 0.05);
  EXPECT_NEAR(dbl(level.frame_at(1.5, 0.1).roll_rate), 1.0, 0.001);

  Flight pull;
  pull.arc(50, 1.0);
  // 50 m/s on 50 m: 50 m/s² more along the canopy.
  EXPECT_NEAR(dbl(pull.frame_at(0, 0.1).g_load), 60 * dbl(R(0x1A1F)), 0.01);
  EXPECT_NEAR(dbl(pull.frame_at(0.3, 0.1).g_load), (50 + 10 * std::cos(0.3)) * dbl(R(0x1A1F)), 0.01);
  EXPECT_GT(dbl(pull.frame_at(0.3, 0.1).elevator), 0);
}

TEST(PathBuild, FrameSteps) {
  Flight f;
  f.line(2);
  Sampling s;
  s.step = 1.0 / 60;
  std::vector<JudgeFrame> fixed = f.frames(s);
  ASSERT_EQ(fixed.size(), 121u);
  for (size_t i = 1; i < fixed.size(); ++i) EXPECT_EQ(fixed[i].time_step.val, D(1.0 / 60).val);

  s.kind = pathbuild::StepKind::jittered;
  const std::vector<double> jt = f.frame_times(s);
  double lo = 1, hi = 0;
  for (size_t i = 1; i < jt.size(); ++i) {
    lo = std::min(lo, jt[i] - jt[i - 1]);
    hi = std::max(hi, jt[i] - jt[i - 1]);
  }
  EXPECT_GE(lo, 0.8 / 60 - 1e-12);
  EXPECT_LE(hi, 1.2 / 60 + 1e-12);
  EXPECT_GT(hi - lo, 0.2 / 60);

  s.kind = pathbuild::StepKind::whole_tick;
  s.step = 1.0 / 500;
  for (double t : f.frame_times(s)) EXPECT_NEAR(t * 280, std::round(t * 280), 1e-6);
}

// A spin helix: its radius, yaw rate and sink as asked, the nose below the
// horizon by the asked angle.
TEST(PathBuild, SpinHelix) {
  Flight f;
  pathbuild::SpinOpts o;
  f.spin(3, o);
  for (double t = 0; t < 3; t += 0.25) {
    const Pose p = f.at(t);
    EXPECT_NEAR(p.velocity.z, -o.descent, 1e-6);
    EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.y), o.radius * o.rate, 1e-6);
    EXPECT_NEAR(std::asin(-p.x_axis.z), -o.nose_down, 1e-6);
    EXPECT_NEAR(p.omega.z, o.rate, 1e-12);
  }
}

// On its back in a spin the canopy points down, the nose as high as the
// upright spin's.
TEST(PathBuild, InvertedSpinHelix) {
  Flight f;
  pathbuild::SpinOpts o;
  o.inverted = true;
  f.spin(3, o);
  for (double t = 0; t < 3; t += 0.25) {
    const Pose p = f.at(t);
    EXPECT_NEAR(p.velocity.z, -o.descent, 1e-6);
    EXPECT_NEAR(std::asin(-p.x_axis.z), -o.nose_down, 1e-6);
    EXPECT_LT(p.z_axis.z, -0.5);
  }
}

// A pivot turns the nose towards the left wing, about the canopy, which
// stays where it was; a turn of the body over a line turns the nose and
// not the path.
TEST(PathBuild, PivotsAndBodyTurns) {
  Flight f;
  f.line(1, LineOpts{.accel = -40});
  const Pose before = f.at(1);
  f.arc(2, M_PI / 2, ArcOpts{.yaw = true});
  const Pose after = f.at(f.duration());
  // The nose is minus x, the left wing minus y.
  EXPECT_NEAR(len(sub(after.x_axis, before.y_axis)), 0, 1e-4);
  EXPECT_NEAR(len(sub(after.z_axis, before.z_axis)), 0, 1e-4);

  Flight g;
  g.line(2, LineOpts{.turn_body = true, .att_end = {.alpha = M_PI / 2}});
  const Pose end = g.at(2);
  EXPECT_NEAR(end.velocity.z, 0, 1e-9);
  EXPECT_NEAR(end.x_axis.z, -1, 1e-6);  // the nose straight up
}
