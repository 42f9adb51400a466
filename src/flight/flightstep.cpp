/*
 * Runs live flight a frame at a time. MOVRA_update turns stick and keys into deflections, tests
 * the airframe against ground contact and its stress limits, starts a crash or plays creaks, and
 * then integrates in sub-steps. The tests come before the integration, so they judge the state
 * left by earlier steps. Deflections and their sines are worked out once, ahead of the sub-steps,
 * so that they all fly on the same controls. The other functions read or reset parts of the same
 * globals.
 */
#include "flightstep.h"

#include "autopilot.h"
#include "crash.h"
#include "flugbau.h"
#include "forces.h"
#include "gear.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "pilot.h"
#include "readout.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
constexpr Fixpoint zero = R(0), one = F(1);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
Fixpoint sign(Fixpoint v) { return v.val < 0 ? -one : one; }
Fixpoint clamp(Fixpoint v, Fixpoint lim) { return v > lim ? lim : (v < -lim ? -lim : v); }

// A stick axis as the flight model takes it: a signed byte. Beyond that
// the cube wraps round to the other side.
int stick(int x) { return x > 127 ? 127 : x < -128 ? -128 : x; }

// The stick's cube: 127 gives 121.4.
Fixpoint shape(int x) {
  // Cubing softens the centre: x = 64 gives 2.495 cubed, about 15.5, so half the stick asks for an
  // eighth of the deflection.
  const Fixpoint a = R(2555) * fabs(F(x));
  const Fixpoint cube = a * a * a;
  return x < 0 ? -cube : cube;
}

// One axis of key-driven deflection: c the share of the maximum a key of
// magnitude 1 asks for, K the stiffness and root2K its 2 √K (critical
// damping) of the return to centre.
struct KeyAxis {
  Fixpoint c, K, root2K;
};
constexpr KeyAxis elevator_keys{R(0xccc), F(6), R(0x4e623)};  // 1/20, 6, 4.899
constexpr KeyAxis aileron_keys{R(0x1111), F(10), R(0x65316)};  // 1/15, 10, 6.325
constexpr KeyAxis rudder_keys{R(0x888), F(6), R(0x4e623)};     // 1/30, 6, 4.899
constexpr Fixpoint key_rate_limit = R(0x9999);                 // 0.6 per second

void key_deflection(const KeyAxis& a, Fixpoint key, Fixpoint max, Fixpoint dt, Fixpoint& k, Fixpoint& d) {
  if (key.val != 0) {
    // Up to magnitude 1 the share is key * c; above it a line runs from c at 1 to the full maximum
    // at 2. For the elevator, 1.5 gives 0.525.
    const Fixpoint frac = fabs(key) > one ? key * (one - a.c) + sign(key) * (F(2) * a.c - one) : key * a.c;
    // The rate that would reach the target in this one step, then held to the limit; dt must not
    // be zero here.
    d = (frac * max - k) / dt;
    d = clamp(d, key_rate_limit);
  } else {
    // With no key the deflection is a damped spring. The rate is advanced first and the new rate
    // moves k, so the order matters.
    d += dt * ((-a.root2K) * d - a.K * k);
  }
  k += dt * d;
}

// Holds v to ±max; a cut stops the key deflection's motion.
void limit(Fixpoint& v, Fixpoint max, Fixpoint& rate) {
  if (v > max || v < -max) {
    v = clamp(v, max);
    rate = zero;
  }
}

void controls(Fixpoint dt) {
  // The aileron and rudder gears are negative, so the magnitude is taken; an Extra300S elevator
  // reaches 127 * 0.0033, about 0.42 rad.
  const Fixpoint max_e = fabs(F(127) * elevator_gear);
  const Fixpoint max_a = fabs(F(127) * aileron_gear);
  const Fixpoint max_r = fabs(F(127) * rudder_gear);

  throttle_setting = F(motion[3] > 0 ? 0 : -motion[3]);
  offsetx = aileron_gear * shape(stick(joy_aileron));
  offsety = elevator_gear * F(stick(joy_elevator));
  control_angle = rudder_gear * shape(stick(joy_rudder));
  if (set_trim) {
    t_elevator = ke;
    t_aileron = ka;
    t_rudder = kr;
    set_trim = 0;
  }
  key_deflection(elevator_keys, key_elevator, max_e, dt, ke, dke);
  key_deflection(aileron_keys, key_aileron, max_a, dt, ka, dka);
  key_deflection(rudder_keys, key_rudder, max_r, dt, kr, dkr);
  control_angle += kr;
  offsetx += ka;
  offsety += ke;
  // Stick and keys are limited as a sum. Only the total is cut: ke, ka and kr keep their values
  // and lose their rates.
  limit(offsety, max_e, dke);
  limit(offsetx, max_a, dka);
  limit(control_angle, max_r, dkr);
  if (set_autocoord)
    rudder_autopilot();
  // Key values count for one frame, so the input must set them again before the next call.
  key_rudder = key_aileron = key_elevator = zero;
  set_autocoord = 0;
  set_trim = 0;
}

// The airframe's hard points (not the wheels) that the last evaluation
// found deep in the ground.
bool hard_contact() {
  for (int k = 3; k <= 7; ++k)
    if (powder_puff[k][3] < F(-1500))
      return true;
  return false;
}

// After a crash start, dust where the live bodies (the pieces) are. Slots
// beyond them hold the empty marker, not positions, so their records are
// cleared.
void crash_dust() {
  for (int b = 0; b < 8; ++b) {
    const bool live = MOVRA_live(S[b][0][0]);
    for (int j = 0; j < 3; ++j)
      powder_puff[b][j] = live ? S[b][j][0] : zero;
    // -1000 lies above the -1500 that hard_contact looks for, so the dust is not taken for another
    // hard contact.
    powder_puff[b][3] = live ? F(-1000) : zero;
  }
}

Fixpoint asin_radians(Fixpoint x) { return fixang_to_radians(fix_asin(x.val)); }
// acos answers 0 .. a half turn; taken unsigned so that the half turn
// stays +pi.
Fixpoint acos_radians(Fixpoint x) { return R(fix_acos(x.val)) * Fixpoint::two_pi; }

void place(Fixpoint x, Fixpoint y, Fixpoint z, int b) {
  S[b][0][0] = x;
  S[b][1][0] = y;
  S[b][2][0] = z;
}

void zero_keys() {
  ke = ka = kr = dke = dka = dkr = zero;
  t_elevator = t_aileron = t_rudder = zero;
}

}  // namespace

// The aircraft is built last because MOVRA_initialize empties the tables it is made in.
void MOVRA_init(PhysicsServices* services) {
  MOVRA_initialize();
  if (services)
    set_physics_services(services);
  FlugZeugBau(0);
}

void MOVRA_update(Fixpoint dt) {
  if (!(all_buttons & ALL_BUTTONS_HEAD))
    controls(dt);

  if (autopilot_target_height.val != 0)
    autopilot_return_value = autopilot(autopilot_target_height);

  MOVRA_sincos(-control_angle, sin_rudder, cos_rudder);
  MOVRA_sincos(-offsety, sin_elevator, cos_elevator);
  MOVRA_sincos(offsetx, sin_aileron, cos_aileron);

  bool crash = hard_contact();

  Fixpoint lim[3];
  MOVRA_stress_limits(MOVRA_plane, MOVRA_crash_mode, lim);
  Fixpoint r1 = zero, r2 = zero, r3 = zero;
  // A zero limit switches the test off and avoids the division. lim[1] is negative, so r2 is
  // positive only under negative g: with limits 15 and -15, 12 g gives r1 = 0.8 and r2 = -0.8.
  if (lim[0].val != 0 && lim[1].val != 0) {
    r1 = G_meter() / lim[0];
    r2 = G_meter() / lim[1];
  }
  if (r1 > one || r2 > one) {
    fudge_spin();
    crash = true;
  } else if (lim[2].val != 0) {
    r3 = indicated_airspeed_kts() / lim[2];
    if (r3 > one) {
      fudge_spin();
      crash = true;
    }
  }

  bool started = false;
  // During a crash no second one starts, and a request in MOVRA_global_do_crash stays set until
  // one can.
  if ((crash || MOVRA_global_do_crash) && !crd_incrash) {
    make_crash_happen();
    if (MOVRA_toe_plane.val > 0)
      MOVRA_tow_release = 100;
    MOVRA_global_do_crash = 0;
    started = true;
  } else if (!crash) {
    // The creak sets in at 0.6 and grows with the load: r1 = 0.8 gives 0.1 * 2 + 0.6 = 0.8. The
    // airspeed creak starts at 0.4 and reaches 1 at the limit.
    const Fixpoint onset = R(0xb333);  // 0.7
    Fixpoint c = zero;
    if (r1 > onset)
      c = (r1 - onset) * F(2) + R(0x9999);
    if (r2 > onset)
      c = (r2 - onset) * F(2) + R(0x9999);
    if (c.val > 0)
      physics_services().audio_do_creak(0, c);
    if (r3 > R(0xd999))  // 0.85
      physics_services().audio_do_creak(1, (r3 - R(0xd999)) * F(4) + R(0x6666));
  }

  update_physiology(dt);
  do_me_do_me = 0;

  // A dt of 0.1 s is raw 6553: three steps of 1966 leave 655, which is not above the threshold and
  // is dropped. Exactly 0.03 s skips the loop and runs as the remainder.
  while (dt > MOVRA_SUB_STEP) {
    soliton_lite(MOVRA_SUB_STEP);
    dt -= MOVRA_SUB_STEP;
  }
  if (dt > MOVRA_REMAINDER_DROPPED)
    soliton_lite(dt);

  // Done after the sub-steps, whose force evaluations write the same powder_puff records.
  if (started)
    crash_dust();
}

void MOVRA_get_Euler_angles(Fixpoint& pitch, Fixpoint& roll, Fixpoint& yaw, int b) {
  const Fixpoint e0 = S[b][3][0], e1 = S[b][4][0], e2 = S[b][5][0], e3 = S[b][6][0];
  const Fixpoint theta = asin_radians(F(2) * (e0 * e2 - e1 * e3));
  Fixpoint s, c;
  MOVRA_sincos(theta, s, c);
  // acos gives only the size of the angle; the sign comes from the matching quaternion products
  // below. Dividing by the cosine of theta takes the pitch out of the matrix element.
  roll = acos_radians((e0 * e0 - e1 * e1 - e2 * e2 + e3 * e3) / c);
  if ((e2 * e3 + e0 * e1).val < 0)
    roll = -roll;
  yaw = acos_radians((e0 * e0 + e1 * e1 - e2 * e2 - e3 * e3) / c);
  if ((e1 * e2 + e0 * e3).val < 0)
    yaw = -yaw;
  pitch = -theta;
  roll = -roll;
  yaw = -yaw;
}

Fixpoint MOVRA_roll_rate() {
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  return beta;
}

void MOVRA_reset_state(Fixpoint x, Fixpoint y, Fixpoint z) { place(x, y, z, 0); }

void MOVRA_reset_state_object(Fixpoint x, Fixpoint y, Fixpoint z, int b) { place(x, y, z, b); }

void reset_airplane_internals() {
  // controls works throttle_setting out again from motion[3] every time it runs, so both must
  // agree: -128 here and 128 below.
  motion[3] = -128;
  PELOR_current_throttle = 9;
  throttle_setting = F(128);
  S[0][11][1] = R(0xf25c41);  // 242.36 rad/s
  blood_level = zero;
  zero_keys();
  Vl_X = Vl_Y = Vl_Z = G_load = zero;
}

// Vl_X, Vl_Y, Vl_Z and G_load are left alone, unlike in reset_airplane_internals.
void idle_airplane() {
  motion[3] = 0;
  PELOR_current_throttle = 0;
  throttle_setting = zero;
  S[0][11][1] = zero;
  blood_level = zero;
  zero_keys();
}

extern "C" void set_airplane_trim(Fixpoint elevator, Fixpoint aileron, Fixpoint rudder) {
  t_elevator = elevator;
  t_aileron = aileron;
  t_rudder = rudder;
}

extern "C" void get_airplane_trim(Fixpoint* elevator, Fixpoint* aileron, Fixpoint* rudder) {
  *elevator = t_elevator;
  *aileron = t_aileron;
  *rudder = t_rudder;
}

void reset_key_elevator() { ke = dke = zero; }
void reset_key_aileron() { ka = dka = zero; }
void reset_key_rudder() { kr = dkr = zero; }
