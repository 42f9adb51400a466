// The aircraft flies: every type flown headless through the frame step and
// the services seam, checked for what a pilot would expect of it. Frames
// of raw 3932 (two whole sub-steps) keep simulated time exact.
#include <algorithm>
#include <cmath>

#include "air.h"
#include "flight_fixture.h"
#include "flightstep.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physics.h"
#include "readout.h"
#include "resets.h"

namespace {

const Fixpoint frame = R(3932);
const double frame_s = 3932 / 65536.0;
int frames(double seconds) { return static_cast<int>(std::lround(seconds / frame_s)); }

double pitch_rate() {
  Fixpoint b, a, g;
  MOVRA_body_rates(S[0], b, a, g);
  return dbl(a);
}
double roll_rate() { return dbl(MOVRA_roll_rate()); }
double yaw_rate() {
  Fixpoint b, a, g;
  MOVRA_body_rates(S[0], b, a, g);
  return dbl(g);
}
double height() { return dbl(S[0][2][0]); }
double climb() { return dbl(S[0][2][1]); }
// World z of the nose's direction (body -x) and of the right wing (+y).
double nose_up() { return -dbl(F(2) * (S[0][4][0] * S[0][6][0] - S[0][3][0] * S[0][5][0])); }
double wing_up() { return dbl(F(2) * (S[0][5][0] * S[0][6][0] + S[0][3][0] * S[0][4][0])); }

class Plausible : public FlightFixture {
 protected:
  // Type t in the air at speed v along its flight path gamma, the nose
  // alpha above it, at 800 m, elevator e and the throttle; the controls set by the
  // test directly (the head button holds the step's own).
  void air_start(int type, double v, double alpha = 0, double gamma = 0, double e = 0, int throttle = 128) {
    reset_flight_globals();  // controls, inputs and thermals of any flight before
    MOVRA_init(&h);
    FlugZeugBau(type);
    Fixpoint start[6][2] = {{F(0), D(-v * std::cos(gamma))}, {F(0), R(0)}, {F(800), D(v * std::sin(gamma))},
                            {D(alpha + gamma), R(0)},       {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    reset_airplane_internals();
    all_buttons = ALL_BUTTONS_HEAD;
    offsety = D(e);
    throttle_setting = F(throttle);
    MOVRA_update(frame);  // the read-outs of a first evaluation
  }
  // Type t at rest on level ground at 100 m, engine off and brakes on,
  // after the ground start's 10-second settling step.
  void ground_start(int type) {
    reset_flight_globals();
    h.calls.clear();
    h.base = F(100);
    MOVRA_init(&h);
    FlugZeugBau(type);
    Fixpoint start[6][2] = {{F(0), R(0)}, {F(0), R(0)}, {F(100) + main_wheel_height + D(0.05), R(0)},
                            {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    reset_airplane_internals();
    idle_airplane();
    key_lbrake = key_rbrake = 1;  // held while the engine is off
    MOVRA_update(F(10));
  }
  static double max_e() { return std::abs(127 * dbl(elevator_gear)); }
  static double max_a() { return std::abs(127 * dbl(aileron_gear)); }

  struct Window {
    double mean_q = 0, max_q = 0, mean_g = 0, alpha = 0, accel = 0;
  };
  // Flies t seconds at elevator e from the start above.
  Window fly_fixed(int type, double e, double alpha, double gamma, double t, int throttle) {
    air_start(type, 50, alpha, gamma, e, throttle);
    const double v0 = dbl(Vl_X);
    Window w;
    const int n = frames(t);
    for (int f = 0; f < n; ++f) {
      MOVRA_update(frame);
      const double q = pitch_rate();
      w.mean_q += q / n;
      w.max_q = std::max(w.max_q, std::abs(q));
      w.mean_g += dbl(G_meter()) / n;
      w.alpha += std::atan2(dbl(Vl_Z), dbl(Vl_X)) / n;
    }
    w.accel = (dbl(Vl_X) - v0) / t;
    return w;
  }

  struct Trim {
    double elevator, alpha, gamma;
    Window w;
  };
  // At 50 m/s and 800 m, full throttle unless asked: the elevator that holds the pitch
  // rate at 0 for 5 s, found by halving. Each round starts the aircraft
  // where the last one settled (its angle of attack, and the path along
  // which the speed holds), so that the window is flown in trim rather
  // than in the swing from a start out of trim.
  Trim trim(int type, int throttle = 128) {
    Trim t{0, 0, 0, {}};
    for (int round = 0; round < 4; ++round) {
      double lo = -max_e(), hi = max_e();
      for (int i = 0; i < 22; ++i) {
        const double mid = (lo + hi) / 2;
        (fly_fixed(type, mid, t.alpha, t.gamma, 5, throttle).mean_q > 0 ? hi : lo) = mid;
      }
      t.elevator = (lo + hi) / 2;
      t.w = fly_fixed(type, t.elevator, t.alpha, t.gamma, 5, throttle);
      if (round < 3) {
        t.alpha = t.w.alpha;
        t.gamma = std::asin(std::clamp(std::sin(t.gamma) + 0.7 * t.w.accel / 10, -0.9, 0.9));
      }
    }
    return t;
  }

  // Holds the height with the elevator (climb rate toward the height,
  // pitch rate toward the climb rate) and the wings level with the
  // ailerons; gains small enough for the frame rate.
  struct Hold {
    double z0, integral = 0;
    void operator()() {
      const double want_climb = std::clamp(0.2 * (z0 - height()), -5.0, 5.0);
      const double want_q = std::clamp(0.05 * (want_climb - climb()), -0.3, 0.3);
      const double err = want_q - pitch_rate();
      integral = std::clamp(integral + frame_s * 0.1 * err, -max_e(), max_e());
      offsety = D(std::clamp(integral + 0.05 * err, -max_e(), max_e()));
      offsetx = D(std::clamp(-0.2 * wing_up() - 0.03 * roll_rate(), -max_a(), max_a()));
    }
  };
};

const char* const names[] = {"Extra300S", "Decathlon", "Pitts", "SU31", "Grob103A"};

}  // namespace

// Set down on level ground with the engine off, every type settles in the
// ground start's 10-second step and stays: no vertical motion, no crash.
// The glider may lean onto a wing tip.
TEST_F(Plausible, RestOnTheGroundAfterSettling) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(names[type]);
    ground_start(type);
    EXPECT_NEAR(climb(), 0, 0.05);
    for (int f = 0; f < frames(3); ++f)
      MOVRA_update(frame);
    EXPECT_NEAR(climb(), 0, 0.05);
    EXPECT_LT(std::hypot(dbl(S[0][0][1]), dbl(S[0][1][1])), 0.5);  // the brakes hold against the idle
    EXPECT_NEAR(height(), 100 + dbl(main_wheel_height), 1.5);
    EXPECT_EQ(h.count("crash"), 0);
    EXPECT_EQ(MOVRA_global_do_crash, 0);
    EXPECT_LT(dbl(G_meter()), 1.2);
  }
}

// From rest on the runway, brakes off, full throttle and the stick held
// half back: every powered type rolls, lifts its wheels 3 m clear within
// 20 s and 500 m and does not crash; the same at half the frame length.
// (Held full back, the Decathlon sits on its tail wheel at 26 m/s.)
TEST_F(Plausible, PoweredTypesTakeOffWithTheStickHalfBack) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    if (type == Grob103A)
      continue;  // no engine: it goes up on the tow
    SCOPED_TRACE(names[type]);
    double at[2][2];  // per frame length: the seconds and metres to lift-off
    for (int half = 0; half < 2; ++half) {
      ground_start(type);
      key_lbrake = key_rbrake = 0;
      all_buttons = 0;
      motion[3] = -128;
      joy_elevator = 64;
      const Fixpoint step = half ? R(1966) : frame;
      const double step_s = dbl(step), x0 = dbl(S[0][0][0]), y0 = dbl(S[0][1][0]);
      at[half][0] = -1;
      for (double t = 0; t < 30 && at[half][0] < 0 && !crd_incrash; t += step_s) {
        MOVRA_update(step);
        if (height() - 100 - dbl(main_wheel_height) > 3) {
          at[half][0] = t;
          at[half][1] = std::hypot(dbl(S[0][0][0]) - x0, dbl(S[0][1][0]) - y0);
        }
      }
      EXPECT_GT(at[half][0], 2) << "a roll first";
      EXPECT_LT(at[half][0], 20);
      EXPECT_LT(at[half][1], 500);
      EXPECT_EQ(h.count("crash"), 0);
    }
    EXPECT_NEAR(at[1][0], at[0][0], 0.1);
    EXPECT_NEAR(at[1][1], at[0][1], 2);
  }
}

// Every type trims at 50 m/s and 800 m with full throttle: an elevator
// inside its limits holds the pitch rate near 0 for 5 s, and the g-meter
// reads about 1 (1.02 in level flight, gravity 10 against the meter's
// 9.8, times the cosine of a climb).
TEST_F(Plausible, TrimAtFiftyMetresASecond) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(names[type]);
    const Trim t = trim(type);
    EXPECT_LT(std::abs(t.elevator), 0.9 * max_e());
    EXPECT_LT(t.w.max_q, 0.05);
    EXPECT_NEAR(t.w.mean_g, 1.02 * std::cos(t.gamma), 0.1);
    EXPECT_LT(std::abs(t.w.accel), 0.5);
    EXPECT_EQ(h.count("crash"), 0);
    if (type == Grob103A) {
      EXPECT_LT(t.gamma, 0);  // a glider trims into a glide
    } else {
      EXPECT_GT(t.gamma, 0.1);  // the powered types climb on full power
    }
  }
}

// From trim, each control at full deflection either way through the stick
// and pedals: body rates of opposite signs about its own axis, well inside
// the integrator's bound. Stick back (joy_elevator positive) is nose up:
// a positive pitch rate about body y, the nose rising. Stick right rolls
// right (the right wing goes down), right pedal yaws right.
TEST_F(Plausible, ControlSigns) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(names[type]);
    const Trim t = trim(type);
    struct Axis {
      const char* name;
      int* joy;
      double (*rate)();
      double right;  // the rate's sign for stick back, stick right, right pedal
    } axes[] = {{"elevator", &joy_elevator, pitch_rate, 1},
                {"aileron", &joy_aileron, roll_rate, -1},
                {"rudder", &joy_rudder, yaw_rate, -1}};
    for (const Axis& a : axes) {
      SCOPED_TRACE(a.name);
      double rate[2], nose[2];
      for (int s = 0; s < 2; ++s) {
        air_start(type, 50, t.alpha, t.gamma, t.elevator);
        for (int f = 0; f < frames(1); ++f)
          MOVRA_update(frame);
        const double nose0 = nose_up();
        all_buttons = 0;
        motion[3] = -128;
        joy_elevator = static_cast<int>(std::lround(t.elevator / dbl(elevator_gear)));
        joy_aileron = joy_rudder = 0;
        *a.joy = s ? -127 : 127;
        double sum = 0, worst = 0;
        const int n = frames(0.5);
        for (int f = 0; f < n; ++f) {
          MOVRA_update(frame);
          sum += a.rate() / n;
          worst = std::max({worst, std::abs(pitch_rate()), std::abs(roll_rate()), std::abs(yaw_rate())});
        }
        rate[s] = sum;
        nose[s] = nose_up() - nose0;
        EXPECT_LT(worst, 10);
        EXPECT_EQ(MOVRA_global_do_crash, 0);
      }
      EXPECT_GT(rate[0] * a.right, 0.05);
      EXPECT_LT(rate[1] * a.right, -0.05);
      if (a.joy == &joy_elevator) {
        EXPECT_GT(nose[0], nose[1] + 0.1);  // stick back: the nose comes up
      }
    }
  }
}

// Full throttle, height held: the powered types settle to a steady speed
// below their structural limit.
TEST_F(Plausible, LevelFullThrottleSettles) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    if (type == Grob103A)
      continue;  // no engine
    SCOPED_TRACE(names[type]);
    air_start(type, 50);
    Hold hold{800};
    double speed_then = 0;
    for (int f = 0; f < frames(150); ++f) {
      hold();
      MOVRA_update(frame);
      if (f == frames(135))
        speed_then = dbl(Vl_X);
    }
    EXPECT_NEAR(dbl(Vl_X), speed_then, 0.3);
    EXPECT_NEAR(height(), 800, 5);
    Fixpoint lim[3];
    MOVRA_stress_limits(type, 0, lim);
    EXPECT_LT(dbl(indicated_airspeed_kts()), 0.85 * dbl(lim[2]));  // not even creaking
    EXPECT_GT(dbl(Vl_X), 60);
    EXPECT_EQ(h.count("crash") + h.count("creak"), 0);
  }
}

// The glider, trimmed at 50 m/s: it sinks in still air, sinks faster with
// the airbrakes out (throttle closed, trimmed again), and climbs in a
// thermal's lift.
TEST_F(Plausible, GliderSinksAndClimbsInAThermal) {
  auto glide = [&](int throttle, bool thermal) {
    const Trim t = trim(Grob103A, throttle);
    air_start(Grob103A, 50, t.alpha, t.gamma, t.elevator, throttle);
    h.calls.clear();
    if (thermal) {
      h.prefs[PREF_THERMALS] = 1;
      therm_count = 1;
      // Under the start, 100 m across the lift (radius 500 m), 4 m/s on
      // the axis.
      const Fixpoint th[5] = {F(-200), F(0), F(0), F(100), F(4)};
      std::copy(th, th + 5, Thermals[0]);
    }
    for (int f = 0; f < frames(5); ++f)
      MOVRA_update(frame);
    const double z0 = height();
    for (int f = 0; f < frames(10); ++f)
      MOVRA_update(frame);
    h.prefs[PREF_THERMALS] = 0;
    EXPECT_EQ(h.count("crash"), 0) << throttle << " " << thermal;
    return (height() - z0) / 10;
  };
  const double clean = glide(128, false), brakes = glide(0, false), lifted = glide(128, true);
  EXPECT_LT(clean, 0);
  EXPECT_LT(brakes, clean - 0.5);
  EXPECT_GT(lifted, 1);
}

// Beyond the structural limit the airframe breaks: a full pull near the
// speed limit overloads every type but the SU31 (whose elevator pulls some
// 14.4 g there against its 15.6), and flying faster than the speed limit
// breaks it by itself; a little below it, level, only creaks.
TEST_F(Plausible, BeyondTheStructuralLimitCrashes) {
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type) {
    SCOPED_TRACE(names[type]);
    FlugZeugBau(type);
    Fixpoint lim[3];
    MOVRA_stress_limits(type, 0, lim);
    const double v_limit = dbl(lim[2]) / 2.232;
    struct Case {
      double speed;  // of the limit
      bool pull, crash;
    } cases[] = {{0.99, true, type != SU31}, {1.03, false, true}, {0.95, false, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.speed);
      air_start(type, c.speed * v_limit);
      h.calls.clear();
      offsety = D(c.pull ? max_e() : 0);
      for (int f = 0; f < frames(2) && !crd_incrash; ++f)
        MOVRA_update(frame);
      EXPECT_EQ(h.count("crash"), c.crash ? 1 : 0);
      if (c.pull || !c.crash) {  // the load creaks on its way; 0.95 of the speed creaks
        EXPECT_GT(h.count("creak"), 0);
      }
      if (c.pull) {  // the load, not the speed, broke it
        EXPECT_LT(dbl(indicated_airspeed_kts()), dbl(lim[2]));
      }
    }
  }
}
