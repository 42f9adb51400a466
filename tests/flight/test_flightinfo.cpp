#include <gtest/gtest.h>

#include <cmath>

#include "airplane.h"
#include "flightinfo.h"
#include "flight_fixture.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"

namespace {

class FlightInfo : public FlightFixture {
 protected:
  // Body b level at a position, or turned by the angles (radians).
  static void place(int b, double x, double y, double z, double pitch = 0, double roll = 0, double yaw = 0) {
    S[b][0][0] = D(x);
    S[b][1][0] = D(y);
    S[b][2][0] = D(z);
    Fixpoint e[4];
    MOVRA_quaternion_of_angles(D(pitch), D(roll), D(yaw), e);
    for (int i = 0; i < 4; ++i)
      S[b][3 + i][0] = e[i];
  }

  flight_info_block info{};

  // The block after a frame in that relative wind (Vl).
  void update_in_air(double x, double y, double z) {
    Vl_X = D(x);
    Vl_Y = D(y);
    Vl_Z = D(z);
    flugbau_update_info(&info);
  }
};

}  // namespace

TEST_F(FlightInfo, SurfacesEngineAndLoad) {
  offsetx = R(0x1234);
  offsety = R(-0x2000);
  control_angle = R(0x777);
  S[0][11][0] = F(3);
  S[0][11][1] = F(200);
  G_load = F(10);
  struct Case {
    int type, setting;
    fix throttle, prop_speed;
  } cases[] = {
      {Extra300S, 0, 65151, 200 << 16},  // 127 x 0x201 = 0.994125
      {Extra300S, 128, -513, 200 << 16},
      {Grob103A, 127, 0, 0},             // the glider shows its throttle field
      {Grob103A, 0, 65151, 65151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(c.setting);
    MOVRA_plane = c.type;
    throttle_setting = F(c.setting);
    flugbau_update_info(&info);
    EXPECT_EQ(info.aileron.val, 0x1234);
    EXPECT_EQ(info.aileron_other.val, -0x1234);
    EXPECT_EQ(info.elevator.val, -0x2000);
    EXPECT_EQ(info.rudder.val, 0x777);
    EXPECT_EQ(info.throttle.val, c.throttle);
    EXPECT_EQ(info.prop_speed.val, c.prop_speed);
    EXPECT_EQ(info.prop_angle.val, 3 << 16);
    EXPECT_EQ(info.load.val, 1670);  // 10 x 0xa7
    EXPECT_EQ(info.on_tow, 0);
  }
}

TEST_F(FlightInfo, WindStreamer) {
  struct Exact {
    double x, y, z;  // Vl
    fix sx, sy, sz;
  } exact[] = {
      {0, 0, 0, 0, 0, 0x1999},      // still air
      {0, 1, 0, 0, 6552, 0},        // sideways: 3.0 x (0x1999 / 3.0 = raw 2184)
      {0, 0, 0.001, 0, 0, 0x1999},  // too little to show
  };
  for (const Exact& c : exact) {
    SCOPED_TRACE(c.y);
    SCOPED_TRACE(c.z);
    update_in_air(c.x, c.y, c.z);
    EXPECT_EQ(info.streamer.x.val, c.sx);
    EXPECT_EQ(info.streamer.y.val, c.sy);
    EXPECT_EQ(info.streamer.z.val, c.sz);
  }
  struct Direction {
    double x, y, z;     // Vl
    double ex, ey, ez;  // the streamer's direction
  } directions[] = {
      {10, 0, -5, 1, 0, 1},  // air from above is not shown
      {10, 0, 0, 1, 0, 1},
      {10, 0, 7.06985, 1, 0, 2},  // from below: lifted
      {20, -5, 0, 14.1397, -15, 14.1397},
  };
  for (const Direction& c : directions) {
    SCOPED_TRACE(c.x);
    SCOPED_TRACE(c.y);
    SCOPED_TRACE(c.z);
    update_in_air(c.x, c.y, c.z);
    const double n = std::sqrt(c.ex * c.ex + c.ey * c.ey + c.ez * c.ez) / 0.099991;
    EXPECT_NEAR(dbl(info.streamer.x), c.ex / n, 5e-4);
    EXPECT_NEAR(dbl(info.streamer.y), c.ey / n, 5e-4);
    EXPECT_NEAR(dbl(info.streamer.z), c.ez / n, 5e-4);
  }
}

TEST_F(FlightInfo, TowFieldsWhileOnTowAndAfter) {
  place(0, 10, 20, 30);
  h.tape_playing = true;
  h.tape_pos = QVec3(F(50), F(60), F(70));
  MOVRA_toe_plane = F(100);
  flugbau_update_info(&info);
  EXPECT_EQ(info.on_tow, 1);
  EXPECT_EQ(info.tow_hook.x.val, (10 << 16) - 202899);  // the hook under the nose
  EXPECT_EQ(info.tow_hook.y.val, 20 << 16);
  EXPECT_EQ(info.tow_hook.z.val, (30 << 16) - 13434);
  EXPECT_EQ(info.tow_plane, h.tape_pos);

  // Yawed a quarter turn left: the nose (and hook) point along -y.
  place(0, 10, 20, 30, 0, 0, M_PI / 2);
  flugbau_update_info(&info);
  EXPECT_NEAR(dbl(info.tow_hook.x), 10, 2e-3);
  EXPECT_NEAR(dbl(info.tow_hook.y), 20 - 3.095993, 2e-3);
  EXPECT_NEAR(dbl(info.tow_hook.z), 30 - 0.204987, 2e-3);
  const QVec3 hook = info.tow_hook;

  // Released: the flag drops, the vectors keep the last towed frame.
  MOVRA_toe_plane = R(0);
  place(0, 500, 500, 500);
  h.tape_pos = QVec3(F(1), F(2), F(3));
  flugbau_update_info(&info);
  EXPECT_EQ(info.on_tow, 0);
  EXPECT_EQ(info.tow_hook, hook);
  EXPECT_EQ(info.tow_plane, QVec3(F(50), F(60), F(70)));
}

TEST_F(FlightInfo, CrashObjectState) {
  dirac_frame out;
  place(0, 10, 20, 30);
  get_crash_object_state(0, out);
  EXPECT_EQ(out.position, QVec3(F(10), F(20), R((30 << 16) - 0xccc)));  // 29.950012
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(out.orientation.m[i][j].val, i == j ? 1 << 16 : 0);

  // Another body, turned: the columns are its axes in world axes.
  place(3, -5, 7, 2, 0.4, -0.7, 2.0);
  get_crash_object_state(3, out);
  EXPECT_EQ(out.position.x.val, -5 << 16);
  for (int j = 0; j < 3; ++j) {
    Fixpoint v[3] = {F(j == 0), F(j == 1), F(j == 2)};
    render_localize(v[0], v[1], v[2], 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(out.orientation.m[i][j].val, v[i].val);
  }
  const double cp = std::cos(0.4), sp = std::sin(0.4), cy = std::cos(2.0), sy = std::sin(2.0);
  EXPECT_NEAR(dbl(out.orientation.m[0][0]), cy * cp, 2e-3);  // the body's x axis
  EXPECT_NEAR(dbl(out.orientation.m[1][0]), sy * cp, 2e-3);
  EXPECT_NEAR(dbl(out.orientation.m[2][0]), -sp, 2e-3);
}
