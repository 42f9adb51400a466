#include <climits>
#include <cmath>
#include <vector>

#include "airplane.h"
#include "autopilot.h"
#include "flight_fixture.h"
#include "flightstep.h"
#include "flugbau.h"
#include "forces.h"
#include "gear.h"
#include "pelorobjs.h"
#include "movra.h"
#include "physics.h"
#include "readout.h"

namespace {

// The half steps body 0's derivative function saw, one per evaluation
// (two a step).
std::vector<fix> halves;
void record_step(int b) {
  halves.push_back(MOVRA_global_timestamp.val);
  for (int c = 0; c < MOVRA_COORDS; ++c)
    S[b][c][2] = R(0);
}

class FlightStep : public FlightFixture {
 protected:
  // Aircraft type t built and at rest in the air, its force model left out
  // so that only the step itself acts.
  void build(int type) {
    crd_incrash = 0;
    MOVRA_init(&h);
    FlugZeugBau(type);
    MOVRA_reset_state(F(0), F(0), F(800));
    airplane_forces = [](int) {};
  }
  static Fixpoint max_e() { return fabs(F(127) * elevator_gear); }
  static Fixpoint max_a() { return fabs(F(127) * aileron_gear); }
  static Fixpoint max_r() { return fabs(F(127) * rudder_gear); }
  static Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
  static double pitch_rate() {
    Fixpoint b, a, g;
    MOVRA_body_rates(S[0], b, a, g);
    return dbl(a);
  }
};

}  // namespace

TEST_F(FlightStep, InitEmptiesTheEngineAndBuildsTypeZero) {
  S[5][0][0] = F(3);  // a stale piece
  MOVRA_init(&h);
  EXPECT_EQ(&physics_services(), &h);
  EXPECT_EQ(MOVRA_plane, Extra300S);
  EXPECT_TRUE(MOVRA_live(S[0][0][0]));
  EXPECT_EQ(I[0][30].val, F(MOVRA_KIND_AIRCRAFT).val);
  EXPECT_FALSE(MOVRA_live(S[1][0][0]));
  EXPECT_FALSE(MOVRA_live(S[5][0][0]));
}

// Frame steps into sub-steps of raw 1966; a remainder above raw 655 is one
// more step, a smaller one is dropped.
TEST_F(FlightStep, SubSteps) {
  struct Case {
    fix dt;
    int full;
    fix rest;  // 0: none
  } cases[] = {
      {1966, 1, 0}, {2621, 1, 0}, {2622, 1, 656}, {655, 0, 0}, {656, 0, 656},
      {0, 0, 0},    {3932, 2, 0}, {10 << 16, 333, 682},  // the ground start's settling step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    build(Extra300S);
    idof_functions[0] = record_step;
    halves.clear();
    MOVRA_update(R(c.dt));
    std::vector<fix> want(2 * c.full, 1966 / 2);
    if (c.rest)
      want.insert(want.end(), 2, c.rest / 2);
    EXPECT_EQ(halves, want);
  }
}

TEST_F(FlightStep, ThrottleAndStick) {
  build(Pitts);
  struct Case {
    signed char motion;
    int throttle;
  } throttles[] = {{-128, 128}, {-1, 1}, {0, 0}, {5, 0}, {127, 0}};
  for (const Case& c : throttles) {
    motion[3] = c.motion;
    MOVRA_update(R(0));
    EXPECT_EQ(throttle_setting.val, F(c.throttle).val) << int(c.motion);
  }
  // The stick's cube gives 121.4 at full deflection, either way; the
  // elevator is linear.
  for (int s : {1, -1}) {
    joy_aileron = joy_rudder = joy_elevator = 127 * s;
    MOVRA_update(R(0));
    EXPECT_NEAR(dbl(offsetx / aileron_gear), 121.4 * s, 0.05);
    EXPECT_NEAR(dbl(control_angle / rudder_gear), 121.4 * s, 0.05);
    EXPECT_EQ(offsety.val, (F(127 * s) * elevator_gear).val);
  }
  joy_aileron = 64;
  MOVRA_update(R(0));
  EXPECT_NEAR(dbl(offsetx / aileron_gear), std::pow(64 * 2555 / 65536.0, 3), 0.02);
  // The surfaces' sines: aileron of offsetx, elevator and rudder of minus
  // their deflections.
  EXPECT_GT(sin_aileron.val * static_cast<int64_t>(offsetx.val), 0);
  EXPECT_LT(sin_elevator.val * static_cast<int64_t>(offsety.val), 0);
  EXPECT_LT(sin_rudder.val * static_cast<int64_t>(control_angle.val), 0);
  EXPECT_NEAR(dbl(sin_elevator), -std::sin(dbl(offsety)), 1e-3);
}

// A stick beyond the signed byte deflects as the byte's end does, never
// the other way.
TEST_F(FlightStep, StickBeyondAByteIsHeldThere) {
  build(Decathlon);
  struct Case {
    int in, as;
  } cases[] = {{128, 127}, {1000, 127}, {70000, 127}, {INT_MAX, 127},
               {-129, -128}, {-1000, -128}, {-70000, -128}, {INT_MIN, -128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    joy_aileron = joy_elevator = joy_rudder = c.as;
    MOVRA_update(R(0));
    const Fixpoint want[3] = {offsetx, offsety, control_angle};
    EXPECT_GT(c.as * static_cast<int64_t>((offsetx / aileron_gear).val), 0);
    joy_aileron = joy_elevator = joy_rudder = c.in;
    MOVRA_update(R(0));
    EXPECT_EQ(offsetx.val, want[0].val);
    EXPECT_EQ(offsety.val, want[1].val);
    EXPECT_EQ(control_angle.val, want[2].val);
  }
  joy_aileron = joy_elevator = joy_rudder = 0;
}

// A held key (the input layer hands it in every frame) drives its axis
// toward c × max at magnitude 1 and to max at 2, never faster than 0.6 a
// second, either way; released, the deflection comes back to 0 without
// passing it.
TEST_F(FlightStep, KeyDeflections) {
  struct Axis {
    const char* name;
    Fixpoint* key;
    Fixpoint* k;
    Fixpoint (*max)();
    double c;
  } axes[] = {
      {"elevator", &key_elevator, &ke, max_e, 1 / 20.0},
      {"aileron", &key_aileron, &ka, max_a, 1 / 15.0},
      {"rudder", &key_rudder, &kr, max_r, 1 / 30.0},
  };
  for (int type : {Extra300S, Grob103A})
    for (const Axis& a : axes)
      for (double dt : {1 / 30.0, 0.1})
        for (int s : {1, -1}) {
          SCOPED_TRACE(std::string(a.name) + " type " + std::to_string(type) + " dt " + std::to_string(dt) +
                       " sign " + std::to_string(s));
          build(type);
          const Fixpoint step = D(dt), max = a.max();
          auto hold = [&](Fixpoint key, int frames) {
            double worst = 0;
            for (int f = 0; f < frames; ++f) {
              const Fixpoint was = *a.k;
              *a.key = key;
              MOVRA_update(step);
              EXPECT_EQ(a.key->val, 0);  // consumed
              worst = std::max(worst, std::abs(dbl(*a.k - was)) / dt);
            }
            return worst;
          };
          EXPECT_LE(hold(F(s), 60), 0.6 + 1e-3);
          EXPECT_NEAR(dbl(*a.k), s * a.c * dbl(max), 2e-4);
          EXPECT_LE(hold(F(2 * s), 60), 0.6 + 1e-3);
          EXPECT_NEAR(dbl(*a.k), s * dbl(max), 2e-4);
          // Released: back to 0, monotonic, never across.
          double last = dbl(*a.k);
          for (int f = 0; f < 120; ++f) {
            MOVRA_update(step);
            const double now = dbl(*a.k);
            EXPECT_GE(now * s, -1e-4) << "frame " << f;
            EXPECT_LE(now * s, last * s + 1e-6) << "frame " << f;
            last = now;
          }
          EXPECT_LT(std::abs(last), 0.01 * dbl(max));
        }
}

// The sum of stick and keys is held to the surface's limit, and a cut stops
// the key deflection's motion.
TEST_F(FlightStep, LimitsStopTheKeys) {
  build(Decathlon);
  joy_elevator = 127;
  joy_aileron = -127;
  for (int f = 0; f < 10; ++f) {
    joy_elevator = 127;
    joy_aileron = -127;
    key_elevator = F(2);
    key_aileron = F(2);
    MOVRA_update(D(0.05));
  }
  EXPECT_EQ(offsety.val, max_e().val);
  EXPECT_EQ(dke.val, 0);
  EXPECT_GT(ke.val, 0);
  EXPECT_EQ(offsetx.val, max_a().val);  // the aileron gear is negative
  EXPECT_EQ(dka.val, 0);
  // Within the limit the rate stands.
  joy_rudder = 0;
  key_rudder = F(1);
  MOVRA_update(D(0.05));
  EXPECT_NE(dkr.val, 0);
}

// A zero frame step saturates the key rate, which the 0.6 limit cuts.
TEST_F(FlightStep, ZeroStepKeyRate) {
  build(Extra300S);
  key_elevator = F(2);
  MOVRA_update(R(0));
  EXPECT_EQ(dke.val, 0x9999);
  EXPECT_EQ(ke.val, 0);
}

// While the stick moves the head, nothing of the controls is read or
// consumed: throttle, deflections, key deflections, inputs and flags stay.
TEST_F(FlightStep, HeadButtonLeavesTheControlsAlone) {
  build(SU31);
  joy_elevator = 100;
  key_aileron = F(1);
  MOVRA_update(D(0.1));
  const Fixpoint thr = throttle_setting, x = offsetx, y = offsety, r = control_angle, k = ka, d = dka;

  all_buttons = ALL_BUTTONS_HEAD | 1;
  motion[3] = -100;
  joy_elevator = -127;
  joy_aileron = joy_rudder = 127;
  key_elevator = key_aileron = key_rudder = F(2);
  set_trim = set_autocoord = 1;
  Vl_Y = F(50);
  MOVRA_update(D(0.1));
  EXPECT_EQ(throttle_setting, thr);
  EXPECT_EQ(offsetx, x);
  EXPECT_EQ(offsety, y);
  EXPECT_EQ(control_angle, r);
  EXPECT_EQ(ka, k);
  EXPECT_EQ(dka, d);
  EXPECT_EQ(key_elevator.val | key_aileron.val | key_rudder.val, F(2).val);
  EXPECT_EQ(set_trim, 1);
  EXPECT_EQ(set_autocoord, 1);
  // The surfaces still turn by the deflections that stand.
  EXPECT_NEAR(dbl(sin_elevator), -std::sin(dbl(offsety)), 1e-3);

  all_buttons = 1;
  MOVRA_update(D(0.1));
  EXPECT_EQ(throttle_setting.val, F(100).val);
  EXPECT_EQ(set_trim | set_autocoord, 0);
  EXPECT_EQ(key_elevator.val | key_aileron.val | key_rudder.val, 0);
}

// Trim copies the key deflections (and is not applied); the automatic
// rudder follows the sideways air past the rudder's limit.
TEST_F(FlightStep, TrimAndAutoRudder) {
  build(Extra300S);
  for (int f = 0; f < 5; ++f) {
    key_elevator = F(1);
    key_rudder = F(-1);
    MOVRA_update(D(0.05));
  }
  const Fixpoint e = ke, r = kr;
  set_trim = 1;
  MOVRA_update(D(0.05));
  EXPECT_EQ(t_elevator, e);
  EXPECT_EQ(t_rudder, r);
  EXPECT_EQ(t_aileron.val, 0);
  EXPECT_EQ(set_trim, 0);
  Fixpoint te, ta, tr;
  get_airplane_trim(&te, &ta, &tr);
  EXPECT_EQ(te, e);
  set_airplane_trim(F(1), F(2), F(3));
  get_airplane_trim(&te, &ta, &tr);
  EXPECT_EQ(te.val + ta.val + tr.val, F(6).val);

  Vl_Y = F(100);
  set_autocoord = 1;
  MOVRA_update(R(0));
  EXPECT_EQ(control_angle.val, (R(0xccc) * F(100)).val);
  EXPECT_GT(control_angle, max_r());
  EXPECT_EQ(set_autocoord, 0);
}

TEST_F(FlightStep, ResetsAndKeyResets) {
  build(Pitts);
  ke = ka = kr = dke = dka = dkr = F(1);
  t_elevator = t_aileron = t_rudder = F(1);
  Vl_X = Vl_Y = Vl_Z = G_load = blood_level = F(3);
  reset_airplane_internals();
  EXPECT_EQ(motion[3], -128);
  EXPECT_EQ(PELOR_current_throttle, 9);
  EXPECT_EQ(throttle_setting.val, F(128).val);
  EXPECT_EQ(S[0][11][1].val, 0xf25c41);
  for (Fixpoint v : {ke, ka, kr, dke, dka, dkr, t_elevator, t_aileron, t_rudder, Vl_X, Vl_Y, Vl_Z, G_load,
                     blood_level})
    EXPECT_EQ(v.val, 0);

  ke = dka = t_rudder = blood_level = F(1);
  idle_airplane();
  EXPECT_EQ(motion[3], 0);
  EXPECT_EQ(PELOR_current_throttle, 0);
  EXPECT_EQ(throttle_setting.val | S[0][11][1].val | ke.val | dka.val | t_rudder.val | blood_level.val, 0);

  ke = dke = ka = dka = kr = dkr = F(1);
  reset_key_elevator();
  EXPECT_EQ(ke.val | dke.val, 0);
  EXPECT_EQ(ka.val & dka.val & kr.val & dkr.val, F(1).val);
  reset_key_aileron();
  reset_key_rudder();
  EXPECT_EQ(ka.val | dka.val | kr.val | dkr.val, 0);
}

TEST_F(FlightStep, PlacesAndRollRate) {
  build(Extra300S);
  S[0][0][1] = F(7);
  MOVRA_reset_state(F(1), F(2), F(3));
  EXPECT_EQ(S[0][0][0].val + S[0][1][0].val + S[0][2][0].val, F(6).val);
  EXPECT_EQ(S[0][0][1].val, F(7).val);
  MOVRA_reset_state_object(F(4), F(5), F(6), 3);
  EXPECT_EQ(S[3][2][0].val, F(6).val);
  EXPECT_EQ(S[0][2][0].val, F(3).val);

  MOVRA_set_attitude(R(0), R(0), R(0), D(0.1), D(-1.5), D(0.2));
  EXPECT_NEAR(dbl(MOVRA_roll_rate()), -1.5, 1e-3);
}

// Each angle alone comes back negated, as the read-out hands them over;
// level is all zero.
TEST_F(FlightStep, EulerAngles) {
  build(Extra300S);
  struct Case {
    double pitch, roll, yaw;
  } cases[] = {{0, 0, 0}, {0.3, 0, 0}, {-0.6, 0, 0}, {0, 0.3, 0}, {0, -2.5, 0}, {0, 0, 0.3}, {0, 0, -2}};
  for (const Case& c : cases) {
    MOVRA_set_attitude(D(c.pitch), D(c.roll), D(c.yaw), R(0), R(0), R(0));
    Fixpoint p, r, y;
    MOVRA_get_Euler_angles(p, r, y, 0);
    EXPECT_NEAR(dbl(p), -c.pitch, 3e-3) << c.pitch << " " << c.roll << " " << c.yaw;
    EXPECT_NEAR(dbl(r), -c.roll, 3e-3) << c.pitch << " " << c.roll << " " << c.yaw;
    EXPECT_NEAR(dbl(y), -c.yaw, 3e-3) << c.pitch << " " << c.roll << " " << c.yaw;
  }
}

// The structural boundaries: a load or speed ratio of exactly 1.0 holds
// (and creaks), the next raw unit above breaks the airframe, for every
// type at both strengths. The limits in g and m/s are the table's.
TEST_F(FlightStep, StructuralBoundaries) {
  struct Limits {
    double pos, neg, vl_x;  // g, g, m/s of Vl_X at normal strength
  } table[] = {{15, -15, 132.9}, {9, -7.5, 104.0}, {9, -6, 121.4}, {15.6, -15.6, 119.1}, {9.75, -7.95, 78.0}};
  for (int type = 0; type < MOVRA_NUM_TYPES; ++type)
    for (int mode : {0, 1, 7}) {
      SCOPED_TRACE("type " + std::to_string(type) + " mode " + std::to_string(mode));
      const double strong = mode == 1 ? (type == SU31 ? 1.6 / 1.3 : 1.8 / 1.5) : 1;
      build(type);
      MOVRA_crash_mode = mode;
      Fixpoint lim[3];
      MOVRA_stress_limits(type, mode, lim);
      EXPECT_NEAR(dbl(lim[0]), table[type].pos * strong, 0.01);
      EXPECT_NEAR(dbl(lim[1]), table[type].neg * strong, 0.01);
      EXPECT_NEAR(dbl(lim[2]) / 2.232, table[type].vl_x * strong, 0.15);

      struct Probe {
        Fixpoint* input;
        Fixpoint (*reading)();
        Fixpoint limit;
        int creak;
      } probes[] = {{&G_load, G_meter, lim[0], 0},
                    {&G_load, G_meter, lim[1], 0},
                    {&Vl_X, indicated_airspeed_kts, lim[2], 1}};
      for (const Probe& p : probes) {
        SCOPED_TRACE(dbl(p.limit));
        build(type);
        MOVRA_crash_mode = mode;
        G_load = Vl_X = R(0);
        // The last input whose ratio to the limit is 1.0, then the first
        // beyond it.
        const int dir = p.limit.val < 0 ? -1 : 1;
        *p.input = R(static_cast<fix>(p.limit.val / (p.reading == G_meter ? 0.10204 : 2.232))) - R(40 * dir);
        while (p.reading() / p.limit <= F(1))
          *p.input += R(dir);
        *p.input -= R(dir);
        ASSERT_EQ((p.reading() / p.limit).val, 0x10000);
        h.calls.clear();
        MOVRA_update(R(0));
        EXPECT_EQ(h.count("crash"), 0);
        // At ratio 1.0: 0.3 × 2 + 0.6 (load) or 0.15 × 4 + 0.4 (speed).
        const fix level = p.creak ? 4 * (0x10000 - 0xd999) + 0x6666 : 2 * (0x10000 - 0xb333) + 0x9999;
        ASSERT_EQ(h.count("creak"), 1);
        EXPECT_EQ(h.calls[0], "creak " + std::to_string(p.creak) + " " + std::to_string(level));

        *p.input += R(dir);
        h.calls.clear();
        S[0][3][1] = S[0][4][1] = S[0][5][1] = S[0][6][1] = R(0);
        MOVRA_update(R(0));
        EXPECT_EQ(h.count("crash"), 1);
        EXPECT_EQ(h.count("creak"), 0);
        EXPECT_GE(pitch_rate(), 0.49);  // the minimum tumble
      }
    }
}

// Creaks start above 0.7 of the load limit and 0.85 of the speed limit;
// the stronger of the two load ratios sets the level.
TEST_F(FlightStep, Creaks) {
  build(Extra300S);
  Fixpoint lim[3];
  MOVRA_stress_limits(Extra300S, 0, lim);
  auto creaks_at = [&](double g, double ias) {
    G_load = D(g / 0.10204);
    Vl_X = D(ias / 2.232);
    h.calls.clear();
    MOVRA_update(R(0));
    std::vector<std::string> creaks;
    for (const std::string& c : h.calls)
      if (c.compare(0, 5, "creak") == 0)
        creaks.push_back(c);
    return creaks;
  };
  EXPECT_TRUE(creaks_at(0.69 * dbl(lim[0]), 0.84 * dbl(lim[2])).empty());
  EXPECT_TRUE(creaks_at(0.69 * dbl(lim[1]), 0).empty());
  auto c = creaks_at(0.8 * dbl(lim[0]), 0);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(std::stoi(c[0].substr(8)) / 65536.0, 0.8, 0.003);  // (0.8 - 0.7) x 2 + 0.6
  c = creaks_at(-0.9 * dbl(lim[0]), 0.95 * dbl(lim[2]));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(std::stoi(c[0].substr(8)) / 65536.0, 1.0, 0.003);
  EXPECT_EQ(c[1].substr(0, 8), "creak 1 ");
  EXPECT_NEAR(std::stoi(c[1].substr(8)) / 65536.0, 0.8, 0.003);  // (0.95 - 0.85) x 4 + 0.4
}

// With a zero limit the test is skipped.
TEST_F(FlightStep, ZeroLimitSkipsTheTest) {
  build(Pitts);
  MOVRA_plane_stress[Pitts][1] = R(0);
  MOVRA_plane_stress[Pitts][2] = R(0);
  G_load = F(2000);
  Vl_X = F(1000);
  MOVRA_update(R(0));
  EXPECT_EQ(h.count("crash") + h.count("creak"), 0);
}

// Only the airframe's hard points, marked hard by the gear, crash.
TEST_F(FlightStep, HardContact) {
  struct Case {
    int record;
    fix marker;
    bool crash;
  } cases[] = {{3, -2000 << 16, true}, {7, -2000 << 16, true}, {5, (-1500 << 16) - 1, true},
               {5, -1500 << 16, false}, {1, -2000 << 16, false}, {2, -2000 << 16, false},
               {4, -1000 << 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    build(Decathlon);
    h.calls.clear();
    powder_puff[c.record][3] = R(c.marker);
    do_me_do_me = 1;
    MOVRA_update(R(0));
    EXPECT_EQ(h.count("crash"), c.crash ? 1 : 0);
    EXPECT_EQ(do_me_do_me, 0);
  }
}

// The crash start: the tow lets go, the integrator's request is taken, the
// pieces take the aircraft's place, and dust rises where they are; the
// records past them are cleared.
TEST_F(FlightStep, CrashStart) {
  InitObjSystem(4, 4);
  for (int pieces : {0, 3}) {
    SCOPED_TRACE(pieces);
    for (auto& items : h.crash_items)
      items.clear();
    for (int i = 0; i < pieces; ++i)
      h.crash_items[Grob103A].push_back(
          crash_item(QVec3(F(i), R(0), R(0)), QVec3(R(0x8000), R(0x8000), R(0x8000))));
    build(Grob103A);
    h.calls.clear();
    MOVRA_reset_state(F(10), F(20), F(30));
    MOVRA_toe_plane = F(100);
    MOVRA_tow_release = 0;
    MOVRA_global_do_crash = 100;
    for (int k = 0; k < 8; ++k)
      for (int j = 0; j < 4; ++j)
        powder_puff[k][j] = F(77);
    MOVRA_update(R(0));
    EXPECT_EQ(h.count("crash"), 1);
    EXPECT_EQ(crd_incrash, 1);
    EXPECT_EQ(MOVRA_tow_release, 100);
    EXPECT_EQ(MOVRA_global_do_crash, 0);
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(MOVRA_live(S[k][0][0]), k < pieces);
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(powder_puff[k][j].val, k < pieces ? S[k][j][0].val : 0);
      EXPECT_EQ(powder_puff[k][3].val, k < pieces ? F(-1000).val : 0);
    }
  }
  FreeObjSystem();
}

// While a crash runs no second one starts and the request stays; the
// creaks and the rest of the step go on.
TEST_F(FlightStep, NoSecondCrash) {
  build(Extra300S);
  crd_incrash = 1;
  MOVRA_global_do_crash = 100;
  powder_puff[6][3] = F(-2000);
  MOVRA_update(D(0.1));
  EXPECT_EQ(h.count("crash"), 0);
  EXPECT_EQ(MOVRA_global_do_crash, 100);
  EXPECT_EQ(h.count("creak"), 0);  // the flag stands: no creaks either
  EXPECT_EQ(h.count("grayout"), 1);
}

// The step runs the automatic pilot when it has a height to hold, and the
// pilot's physiology every frame.
TEST_F(FlightStep, AutopilotAndPhysiology) {
  build(Extra300S);
  autopilot_target_height = F(5000);  // feet, above the 2624 of 800 m
  joy_elevator = -127;
  MOVRA_update(R(0));
  EXPECT_NE(autopilot_return_value.val, 0);
  EXPECT_EQ(throttle_setting.val, F(128).val);  // the autopilot's full throttle
  EXPECT_GT(offsety.val, 0);                      // climbing toward the height
  EXPECT_EQ(h.count("grayout"), 1);

  autopilot_target_height = R(0);
  autopilot_return_value = F(5);
  G_load = F(100);
  MOVRA_update(F(1));
  EXPECT_EQ(autopilot_return_value.val, F(5).val);
  EXPECT_GT(blood_level.val, 0);
}
