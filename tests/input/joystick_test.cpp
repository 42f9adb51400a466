/*
 * Drives the joystick code with a scripted platform stick. A test changes the script and hands it
 * over with plat_joy_script(), JoyInit() finds the device type, centres and ranges, and JoyRead()
 * returns four scaled axes after a filter that shows a change one reading late. The axis tables
 * are globals, so tests inspect or set them directly, and the fixture resets them around a test.
 */
#include "joystick.h"

#include <gtest/gtest.h>

#include <array>

#include "pl_joystick.h"

namespace {

// The platform position that reads as the raw value r.
uint32_t pos(int r) { return (uint32_t)(r + 128) * 128; }

class Joy : public ::testing::Test {
 protected:
  // The sticks and rudder rest at raw 127; z, the throttle, reads 200.
  PlatJoyScript s{true, PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, pos(127), pos(127), pos(200), pos(127), 0,
                  PLAT_JOY_POVCENTERED};
  void SetUp() override {
    joy_reset();
    plat_joy_script(&s);
  }
  void TearDown() override {
    // The script is a member of the fixture, so it is taken away before the fixture goes.
    plat_joy_script(nullptr);
    joy_reset();
  }
  // Moves x and y only; z, r and the buttons keep what the script last held.
  void stick(int x, int y) {
    s.x = pos(x);
    s.y = pos(y);
    plat_joy_script(&s);
  }
  static std::array<int, 4> read() {
    int8_t o[4];
    JoyRead(o);
    return {o[0], o[1], o[2], o[3]};
  }
  // Two readings, so the filter passes the value.
  static std::array<int, 4> settle() {
    read();
    return read();
  }
};

TEST_F(Joy, BeforeInitAndWhenDisabled) {
  EXPECT_EQ(read(), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(JoyReadButtons(), 0);
  ASSERT_EQ(JoyInit(0), JOY_HAS_Z);
  stick(228, 127);
  EXPECT_EQ(settle()[0], 127);
  // Mode 3 turns the joystick off: the type is 0 and no buttons are read.
  EXPECT_EQ(JoyInit(3), 0);
  EXPECT_EQ(JoyReadButtons(), 0);
  stick(30, 127);  // no new reading is taken: the last one is scaled
  EXPECT_EQ(settle()[0], 127);
}

// Z outranks R when a stick has both. The absent stick must stay the last case, as the checks
// after the loop rely on it.
TEST_F(Joy, DeviceTypes) {
  struct {
    bool present;
    uint32_t caps;
    int16_t type;
  } cases[] = {{true, 0, JOY_TWO_AXES},
               {true, PLAT_JOYCAPS_HASR, JOY_HAS_R},
               {true, PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, JOY_HAS_Z},
               {false, 0, JOY_NONE}};
  for (auto& c : cases) {
    s.caps = c.caps;
    plat_joy_script(c.present ? &s : nullptr);
    EXPECT_EQ(JoyInit(0), c.type) << c.caps;
  }
  // No stick: every axis missing and reading 0, no buttons.
  for (int a = 0; a < 4; a++) EXPECT_EQ(joy_axis_missing[a], 1) << a;
  EXPECT_EQ(settle(), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(JoyReadButtons(), 0);
}

TEST_F(Joy, DefaultRanges) {
  ASSERT_EQ(JoyInit(0), JOY_HAS_Z);
  for (int a = 0; a < 3; a++) {
    EXPECT_EQ(joy_range[a].min, 30) << a;  // half 101, 26 raised to 30
    EXPECT_EQ(joy_range[a].max, 228) << a;
  }
  EXPECT_EQ(joy_range[3].min, 500);
  EXPECT_EQ(joy_range[3].max, 900);
  // Raw 200 lies below the throttle's minimum of 500, so it scales to the low end.
  EXPECT_EQ(settle()[3], -128);  // a responding throttle before calibration
  struct {
    int16_t centre, min, max;
  } cases[] = {{1500, 700, 2300}, {1250, 250, 2250}, {20, 30, 36}};
  // The half width is four fifths of the centre for 1250 (1000) and 20 (16), but 800 for 1500.
  // Centre 20 would give a minimum of 4, which is raised to 30; its maximum is 36.
  for (auto& c : cases) {
    joy_centre[0] = c.centre;
    JoyDefaultRange(0);
    EXPECT_EQ(joy_range[0].min, c.min) << c.centre;
    EXPECT_EQ(joy_range[0].max, c.max) << c.centre;
  }
}

TEST_F(Joy, MissingAxes) {
  s.r = pos(5);  // rudder held hard over at start
  plat_joy_script(&s);
  // Must be cleared before JoyInit, which works out the missing axes.
  joy_axis_enabled[3] = 0;  // and no throttle wanted
  JoyInit(0);
  EXPECT_EQ(joy_axis_missing[0], 0);
  EXPECT_EQ(joy_axis_missing[2], 1);
  EXPECT_EQ(joy_axis_missing[3], 1);
  s.r = pos(228);
  plat_joy_script(&s);
  EXPECT_EQ(settle()[2], 0);  // until the next JoyInit
}

TEST_F(Joy, ScalingAndDeadZone) {
  JoyInit(0);
  // Scaling runs from the dead zone's edge to the end of the range: 181 gives (181 - 134) / (228 -
  // 134) * 127 = 63.5, so 63. Inside the zone the output is 0 and the raw value is moved to the
  // nearer edge, 134 or 121. Raw 0 gives 0, not -128, while values beyond the range are clamped
  // only in the output.
  struct {
    int raw, out, written_back;
  } cases[] = {
      {228, 127, 228}, {30, -128, 30}, {181, 63, 181}, {130, 0, 134},  // hi edge 127 + 7
      {124, 0, 121},   {0, 0, 0},      {-60, -128, -60}, {383, 127, 383},
  };
  for (auto& c : cases) {
    stick(c.raw, 127);
    EXPECT_EQ(settle()[0], c.out) << c.raw;
    EXPECT_EQ(joy_raw[0], c.written_back) << c.raw;
  }
  joy_dead_zone = 40;  // hi = 127 + 40
  stick(160, 127);
  EXPECT_EQ(settle()[0], 0);
  EXPECT_EQ(joy_raw[0], 167);
}

TEST_F(Joy, TwoReadingFilter) {
  JoyInit(0);
  stick(228, 127);
  // Both readings the filter works from now hold 228, so the next change starts from a known
  // state.
  settle();
  stick(30, 127);
  EXPECT_EQ(read()[0], 127);  // one reading late
  EXPECT_EQ(read()[0], -128);
  EXPECT_EQ(read()[0], -128);
  stick(228, 127);  // a one-reading spike
  EXPECT_EQ(read()[0], -128);
  stick(30, 127);
  EXPECT_EQ(read()[0], -128);
  EXPECT_EQ(read()[0], -128);
}

TEST_F(Joy, GlitchesAndUnplugging) {
  JoyInit(0);
  stick(200, 100);
  // A null buffer still takes a reading, which becomes the one to fall back on.
  JoyReadRaw(nullptr);
  // Static so that the captureless lambda can use it.
  static int16_t fake = 7000;
  joy_read_pots = [](int16_t* r) { r[0] = fake, r[1] = 50, r[2] = r[3] = 1; };
  int16_t out[4];
  JoyReadRaw(out);
  // 7000 on one axis drops the whole reading, so axis 1 stays 100 rather than 50; 6999 is still
  // accepted.
  EXPECT_EQ(out[0], 200);  // dropped for the reading before
  EXPECT_EQ(out[1], 100);
  fake = 6999;
  JoyReadRaw(out);
  EXPECT_EQ(out[0], 6999);
  // Initialising again puts the platform reader back in place of the lambda.
  JoyInit(0);
  s.buttons = 1;
  stick(150, 90);
  JoyReadRaw(nullptr);
  s.attached = false;
  // Moved while unplugged, to show that the new position is not picked up.
  s.x = pos(10);
  plat_joy_script(&s);
  JoyReadRaw(out);
  EXPECT_EQ(out[0], 150);  // the last good reading goes on
  EXPECT_EQ(JoyReadButtons(), 0);
}

TEST_F(Joy, ButtonsAndHats) {
  s.buttons = 0x1FF;
  plat_joy_script(&s);
  JoyInit(0);
  EXPECT_EQ(JoyReadButtons(), 0xFF);  // no hook: buttons 1-8
  // Angles are in hundredths of a degree. A four-way hat answers only to the exact quarter turns;
  // a continuous one is split into quarters centred on them, so 4499 is still the first direction,
  // 4500 the second, and 31500 the first again.
  struct {
    uint32_t caps, pov;
    uint8_t want;
  } cases[] = {
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR, 0, 0x10},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR, 9000, 0x20},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR, 18000, 0x30},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR, 27000, 0x40},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR, 4500, 0x00},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, 4499, 0x10},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, 4500, 0x20},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, 22499, 0x30},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, 31499, 0x40},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, 31500, 0x10},
      {PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POVCTS, PLAT_JOY_POVCENTERED, 0x00},
      {PLAT_JOYCAPS_HASPOV, 0, 0x00},
  };
  for (auto& c : cases) {
    s.caps = c.caps;
    s.pov = c.pov;
    // With the hook, the low four bits stay buttons (0x35 leaves 0x05) and the high four hold the
    // hat's direction.
    s.buttons = 0x35;
    plat_joy_script(&s);
    JoyInit(1);
    EXPECT_EQ(JoyReadButtons(), 0x05 | c.want) << c.caps << " " << c.pov;
  }
  s.caps = 0;  // a hook but no hat at all
  plat_joy_script(&s);
  JoyInit(2);
  EXPECT_EQ(JoyReadButtons(), 0);
  // Without a Z axis the hook zeroes the throttle.
  stick(127, 127);
  read();
  EXPECT_EQ(joy_raw[3], 0);
}

TEST_F(Joy, Calibration) {
  JoyInit(0);
  // Beginning shrinks the range to the centre, and each JoyCalibrateAxis call can only widen it.
  JoyCalibrateBegin();
  EXPECT_EQ(joy_range[0].min, 127);
  EXPECT_EQ(joy_range[0].max, 127);
  stick(40, 300);
  JoyCalibrateAxis(0);
  JoyCalibrateAxis(1);
  stick(100, 200);  // inside what was seen: nothing narrows
  JoyCalibrateAxis(0);
  JoyCalibrateAxis(1);
  JoyCalibrateEnd();
  EXPECT_EQ(joy_range[0].min, 40);
  // Axis 0 was never seen above its centre, so that end stays at 127.
  EXPECT_EQ(joy_range[0].max, 127);
  EXPECT_EQ(joy_range[1].min, 127);
  EXPECT_EQ(joy_range[1].max, 300);
  // Axes 2 and 3 were not moved through calibration.
  EXPECT_EQ(joy_range[2].min, 30);  // defaults for the rest
  EXPECT_EQ(joy_range[3].max, 900);
}

TEST_F(Joy, HatCalibration) {
  JoyInit(0);
  s.z = pos(100);
  plat_joy_script(&s);
  hatcal_init();
  s.z = pos(900);
  plat_joy_script(&s);
  hatcal_calib();
  // The span from 100 to 900 is cut into steps of 200: vals[2] is 100 + 2 * 200 = 500, and the
  // first and last middles lie half a step inside the ends, at 200 and 800.
  EXPECT_EQ(vals[2], 500);
  EXPECT_EQ(thrustmaster_middles[0], 200);
  EXPECT_EQ(thrustmaster_middles[3], 800);
}

}  // namespace
