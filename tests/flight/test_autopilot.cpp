#include <gtest/gtest.h>

#include <cmath>

#include "airplane.h"
#include "autopilot.h"
#include "flight_fixture.h"
#include "forces.h"
#include "movra.h"
#include "readout.h"

namespace {

class Autopilot : public FlightFixture {
 protected:

  // Body 0 at a height with an attitude (radians).
  static void place(double z, double pitch, double roll) {
    S[0][2][0] = D(z);
    MOVRA_set_attitude(D(pitch), D(roll), R(0), R(0), R(0), R(0));
  }
};

}  // namespace

TEST_F(Autopilot, RudderFollowsTheSidewaysAir) {
  struct Case {
    fix vl_y, rudder;
  } cases[] = {{2 << 16, 0x1998}, {-(2 << 16), -0x1998}, {0, 0}, {1 << 16, 0xccc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vl_y);
    control_angle = F(3);  // more than any rudder limit: overwritten
    Vl_Y = R(c.vl_y);
    rudder_autopilot();
    EXPECT_EQ(control_angle.val, c.rudder);
  }
}

TEST_F(Autopilot, ClimbCommandAndLevelling) {
  place(100, 0, 0);
  const Fixpoint here = altitude_feet();
  struct Case {
    double off, climb;  // target above the aircraft (ft)
  } cases[] = {{0, 0}, {10, 0.2}, {-10, -0.2}, {25, 0.5}, {26, 0.5}, {300, 0.5}, {-26, -0.5}, {-300, -0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    offsetx = offsety = control_angle = F(1);
    throttle_setting = R(0);
    const Fixpoint ret = autopilot(here + D(c.off));
    EXPECT_NEAR(dbl(offsety), c.climb, 1e-3);  // level: up is straight up
    EXPECT_LE(std::fabs(dbl(offsety)), 0.5);
    EXPECT_EQ(offsetx.val, 0);
    EXPECT_EQ(control_angle.val, 0);
    EXPECT_EQ(throttle_setting.val, 128 << 16);
    EXPECT_EQ(ret.val, offsety.val);
  }
  // Beyond 25 ft the command is held exactly at the limit.
  autopilot(here + F(40));
  EXPECT_EQ(offsety.val, 0x8000);
  autopilot(here - F(40));
  EXPECT_EQ(offsety.val, -0x8000);

  // Banked and pitched at the target height: up in body axes is
  // (-sin pitch, sin roll cos pitch, ...); the ailerons take -up.y
  // and the elevator 1.4 up.x.
  for (double roll : {0.3, -0.3}) {
    for (double pitch : {0.0, 0.2}) {
      SCOPED_TRACE(roll);
      SCOPED_TRACE(pitch);
      place(100, pitch, roll);
      const Fixpoint ret = autopilot(altitude_feet());
      const double up_x = -std::sin(pitch), up_y = std::sin(roll) * std::cos(pitch);
      EXPECT_NEAR(dbl(offsetx), -up_y, 2e-3);
      EXPECT_NEAR(dbl(offsety), 1.4 * up_x, 3e-3);
      EXPECT_NEAR(dbl(ret), 10 * up_y, 2e-2);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(autopilot_quat[i].val, S[0][3 + i][0].val);
    }
  }
}

TEST_F(Autopilot, KillAndNudges) {
  autopilot_target_height = F(1000);
  kill_autopilot();
  EXPECT_EQ(autopilot_target_height.val, 0);
  EXPECT_EQ(autopilot_return_value.val, 999 << 16);

  const Fixpoint d = R(0x1000);
  struct Case {
    void (*nudge)(Fixpoint, int);
    int direction;
    fix x, y, rudder;  // offsetx, offsety, control_angle after
  } cases[] = {
      {auto_elevator, 1, 0, 0x1000, 0}, {auto_elevator, 2, 0, -0x1000, 0}, {auto_elevator, 3, 0, 0, 0},
      {auto_aileron, 3, 0x1000, 0, 0},  {auto_aileron, 4, -0x1000, 0, 0},  {auto_aileron, 1, 0, 0, 0},
      {auto_rudder, 3, 0, 0, 0x1000},   {auto_rudder, 4, 0, 0, -0x1000},   {auto_rudder, 2, 0, 0, 0},
      {auto_stick, 1, 0, 0x1000, 0},    {auto_stick, 4, -0x1000, 0, 0},    {auto_stick, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    offsetx = offsety = control_angle = R(0);
    c.nudge(d, c.direction);
    EXPECT_EQ(offsetx.val, c.x);
    EXPECT_EQ(offsety.val, c.y);
    EXPECT_EQ(control_angle.val, c.rudder);
  }
}
