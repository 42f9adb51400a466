// The controls flown: the frame's read of stick and keys, then the flight
// model's step, headless. Stick back and the down arrow raise the nose;
// the rudder keys deflect the rudder as the pedals do.
#include "flightstep.h"
#include "flightvars.h"
#include "flugbau.h"
#include "forces.h"
#include "input_fixture.h"
#include "movra.h"
#include "physserv.h"
#include "resets.h"

namespace {

const Fixpoint frame = R(3932);  // two whole sub-steps
constexpr int two_seconds = 33;

class Flying : public InputTest {
 protected:
  HeadlessPhysics h;
  PhysicsServices* was = nullptr;

  void SetUp() override {
    InputTest::SetUp();
    MOVRA_reset_globals();
    was = set_physics_services(&h);
  }
  void TearDown() override {
    set_physics_services(was);
    MOVRA_reset_globals();
    InputTest::TearDown();
  }
  // The Extra in level flight at 50 m/s and 800 m, full throttle on the
  // keys.
  void air_start() {
    MOVRA_init(&h);
    FlugZeugBau(0);
    Fixpoint start[6][2] = {{F(0), F(-50)}, {F(0), R(0)}, {F(800), R(0)}, {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    reset_airplane_internals();
    slam_throttle(-127);
  }
  // World z of the nose's direction (body -x).
  static double nose_up() { return -dbl(F(2) * (S[0][4][0] * S[0][6][0] - S[0][3][0] * S[0][5][0])); }
  // Frames of the loop's order: controls, then motion.
  void fly(int frames) {
    for (int f = 0; f < frames; f++) {
      sim_C_time += frame.val;
      input_all();
      MOVRA_update(frame);
    }
  }
};

TEST_F(Flying, StickBackRaisesTheNose) {
  stick.caps = 0;
  attach();
  air_start();
  fly(1);
  const double before = nose_up();
  stick.y = joy_pos(228);  // back
  move();
  fly(two_seconds);
  EXPECT_EQ(joy_elevator, 127);
  EXPECT_GT(nose_up(), before + 0.1);
  EXPECT_EQ(MOVRA_global_do_crash, 0);
}

TEST_F(Flying, DownArrowRaisesTheNose) {
  air_start();
  fly(1);
  const double before = nose_up();
  key(K_DOWN);
  for (int f = 0; f < two_seconds; f++) {
    key(K_DOWN);  // the keyboard's repeat
    fly(1);
  }
  EXPECT_GT(nose_up(), before + 0.1);
  EXPECT_EQ(MOVRA_global_do_crash, 0);
}

TEST_F(Flying, RudderKeysTurnTheRudderAsThePedalsDo) {
  const struct {
    uint16_t key;
    int pedal;
  } cases[] = {{'d', 127}, {'a', -127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pedal);
    clean();
    MOVRA_reset_globals();
    air_start();
    joy_rudder = c.pedal;
    MOVRA_update(frame);
    const fix pedal = control_angle.val;
    clean();
    MOVRA_reset_globals();
    air_start();
    key(c.key);
    input_all();
    MOVRA_update(frame);
    ASSERT_NE(pedal, 0);
    EXPECT_EQ(control_angle.val > 0, pedal > 0);
  }
}

}  // namespace
