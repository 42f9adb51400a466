// The joystick bank, the throttle's focus between lever, keys and slam,
// and the joystick's type and calibration in the configuration.
#include <string>

#include "input_fixture.h"

namespace {

using Joystick = InputTest;
using Throttle = InputTest;

// A raw key event of the main row (scan 2..11) through the root handler.
bool digit_key(uint16_t scan) {
  uiEvent ev = uiMakeRawKeyEvent(Point{0, 0}, scan, true);
  return main_kb_callback(&ev, &root_region, nullptr);
}

TEST_F(Joystick, DevicesFromTheAxes) {
  struct Case {
    const char* name;
    uint32_t caps;
    int type;
    int pots;
    unsigned char inpdev;
  } cases[] = {
      {"stick only", 0, 0, 2, INPDEV_STICK},
      {"stick and pedals", PLAT_JOYCAPS_HASR, 0, 3, INPDEV_STICK | INPDEV_PEDALS},
      {"stick, pedals and lever", PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, 0, 4,
       INPDEV_STICK | INPDEV_PEDALS | INPDEV_THROTTLE},
      {"joystick off: unchanged", PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, 3, 0, 0x55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean();
    inpdev = 0x55;
    stick.caps = c.caps;
    EXPECT_EQ(attach(c.type), c.pots);
    EXPECT_EQ(inpdev, c.inpdev);
  }
  // Three axes whose fourth the layer finds present: stick and lever.
  joy_axis_missing[3] = 0;
  EXPECT_EQ(input_devices_for(3), INPDEV_STICK | INPDEV_THROTTLE);
  joy_axis_missing[3] = 1;
  EXPECT_EQ(input_devices_for(3), INPDEV_STICK | INPDEV_PEDALS);
}

TEST_F(Joystick, StickAndPedalsIntoTheBank) {
  attach();
  stick.x = joy_pos(228);  // right
  stick.y = joy_pos(30);   // forward
  stick.r = joy_pos(30);   // left pedal
  move();
  settle();
  EXPECT_EQ(joy_aileron, 127);
  EXPECT_EQ(joy_elevator, -128);
  EXPECT_EQ(joy_rudder, -128);
  EXPECT_EQ(motion[AXIS_AILERON], 127);
  EXPECT_EQ(motion[AXIS_ELEVATOR], -128);
  EXPECT_EQ(motion[AXIS_RUDDER], -128);
  // Stick and key the same way: the sum is held to a signed byte.
  key(K_UP);
  input_all();
  EXPECT_EQ(motion[AXIS_ELEVATOR], -128);
  key(K_UP, false);
  key(K_DOWN);
  input_all();
  EXPECT_EQ(motion[AXIS_ELEVATOR], -1);
  // Without pedals the rudder axis is not read.
  clean();
  stick.caps = 0;
  stick.r = joy_pos(30);
  attach();
  settle();
  EXPECT_EQ(motion[AXIS_RUDDER], 0);
  EXPECT_EQ(joy_rudder, 0);
}

TEST_F(Joystick, ButtonTwoLooksAround) {
  stick.buttons = 2;
  attach();
  stick.x = joy_pos(228);
  stick.y = joy_pos(30);
  move();
  settle();
  EXPECT_EQ(all_buttons, BUTTON_2);
  EXPECT_EQ(motion[AXIS_LOOK_PITCH], -128);  // the elevator's
  EXPECT_EQ(motion[AXIS_LOOK_YAW], 127);     // the aileron's
  EXPECT_EQ(motion[AXIS_AILERON], 0);
  EXPECT_EQ(motion[AXIS_ELEVATOR], 0);
  // The third button is the first two together.
  stick.buttons = 4;
  move();
  input_all();
  EXPECT_EQ(all_buttons, BUTTON_1 | BUTTON_2);
  EXPECT_EQ(joy_buttons & 7, 3);
  // Button 2 of the keys (number pad '*') does the same for the key axes.
  clean();
  key(K_PAD_STAR);
  key(K_LEFT);
  input_all();
  EXPECT_EQ(motion[AXIS_LOOK_YAW], -128);
  EXPECT_EQ(motion[AXIS_AILERON], 0);
}

TEST_F(Joystick, HatGivesFullLookDeflection) {
  struct Case {
    uint32_t pov;
    int axis;
    int value;
  } cases[] = {{0, AXIS_LOOK_PITCH, -128}, {9000, AXIS_LOOK_YAW, 127}, {18000, AXIS_LOOK_PITCH, 127},
               {27000, AXIS_LOOK_YAW, -128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pov);
    clean();
    stick.caps |= PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR;
    attach(2);
    stick.pov = c.pov;
    move();
    input_all();
    EXPECT_EQ(motion[c.axis], c.value);
    EXPECT_EQ(motion[c.axis == AXIS_LOOK_PITCH ? AXIS_LOOK_YAW : AXIS_LOOK_PITCH], 0);
    EXPECT_EQ(all_buttons, 0u);
  }
}

TEST_F(Joystick, NoJoystickReadsNothing) {
  stick.buttons = 3;
  plat_joy_script(&stick);
  input_pots_reset(3);
  ASSERT_EQ(inp_pots, 0);
  input_all();
  EXPECT_EQ(all_buttons, 0u);
  for (int a = 0; a < 4; a++) EXPECT_EQ(motion_raw[a], 0);
}

TEST_F(Joystick, TypeKeepsItsHighBits) {
  CfgSetValue("joystick", CFG_INT, CfgInt(0x52));
  EXPECT_EQ(input_get_joy_type(), 0x52);
  EXPECT_EQ(input_get_basic_joy_type(), 2);
  input_set_basic_joy_type(3);
  CfgValue v;
  ASSERT_TRUE(CfgGetValue("joystick", CFG_INT, &v));
  EXPECT_EQ(v.num, 0x53);
  EXPECT_EQ(inp_pots, 0);  // type 3: off
  CfgDeleteKey("joystick");
  EXPECT_EQ(input_get_joy_type(), 0);
}

TEST_F(Joystick, CalibrationReadsBackAsSaved) {
  attach();
  const JoyRange ranges[4] = {{40, 220}, {35, 230}, {20, 240}, {480, 910}};
  const int16_t centres[4] = {128, 126, 130, 700};
  const int16_t middles[4] = {170, 440, 700, 980};
  for (int a = 0; a < 4; a++) {
    joy_range[a] = ranges[a];
    joy_centre[a] = centres[a];
    thrustmaster_middles[a] = middles[a];
  }
  input_save_calibration_values();
  char text[80];
  ASSERT_TRUE(CfgGetString("joyrange", text, sizeof text));
  EXPECT_STREQ(text, "40 220 35 230 20 240 480 910");
  // A new start of the joystick reads them over its defaults.
  input_pots_reset(0);
  EXPECT_EQ(joy_range[3].min, 480);
  EXPECT_EQ(joy_centre[3], 700);
  for (int a = 0; a < 4; a++) {
    joy_range[a] = JoyRange{0, 0};
    joy_centre[a] = 0;
    thrustmaster_middles[a] = 0;
  }
  input_read_calibration_values();
  for (int a = 0; a < 4; a++) {
    SCOPED_TRACE(a);
    EXPECT_EQ(joy_range[a].min, ranges[a].min);
    EXPECT_EQ(joy_range[a].max, ranges[a].max);
    EXPECT_EQ(joy_centre[a], centres[a]);
    EXPECT_EQ(thrustmaster_middles[a], middles[a]);
  }
}

TEST_F(Joystick, ShortCalibrationKeys) {
  const int16_t middles[4] = {165, 435, 705, 975};
  for (int i = 0; i < 4; i++) thrustmaster_middles[i] = middles[i];
  joy_range[0] = JoyRange{1, 2};
  joy_range[1] = JoyRange{3, 4};
  joy_centre[2] = 9;
  CfgSetValue("joythrusthat", CFG_TEXT, CfgText("1 2 3"));
  CfgSetValue("joyrange", CFG_TEXT, CfgText("50 60 70"));
  CfgSetValue("joycenter", CFG_TEXT, CfgText("11 12"));
  input_read_calibration_values();
  // Fewer than four hat thresholds leave them.
  for (int i = 0; i < 4; i++) EXPECT_EQ(thrustmaster_middles[i], middles[i]);
  // Ranges and centres take what is given, whole pairs of the ranges only.
  EXPECT_EQ(joy_range[0].min, 50);
  EXPECT_EQ(joy_range[0].max, 60);
  EXPECT_EQ(joy_range[1].min, 3);
  EXPECT_EQ(joy_range[1].max, 4);
  EXPECT_EQ(joy_centre[0], 11);
  EXPECT_EQ(joy_centre[1], 12);
  EXPECT_EQ(joy_centre[2], 9);
}

TEST_F(Joystick, DeadZonePreference) {
  const struct {
    uint16_t v;
    int32_t percent;
  } cases[] = {{0, 15}, {1, 25}, {2, 40}, {3, 15}, {0xFFFF, 15}};
  for (const auto& c : cases) {
    joy_dead_zone = 7;
    deadzone_pref(c.v);
    EXPECT_EQ(joy_dead_zone, c.percent) << c.v;
  }
}

TEST_F(Throttle, NotchKeysAndTheLeverTakeTurns) {
  attach();
  settle();
  // The lever (500..900 raw) at 700 reads -1: throttle -64.
  EXPECT_EQ(throt_focus, THROT_LEVER);
  EXPECT_EQ(motion[AXIS_THROTTLE], -64);
  EXPECT_TRUE(digit_key(6));  // '5': notch 4
  EXPECT_EQ(PELOR_current_throttle, 4);
  EXPECT_EQ(throt_focus, THROT_KEYS);
  input_all();
  EXPECT_EQ(motion[AXIS_THROTTLE], -60);
  EXPECT_EQ(motion_bank[BANK_JOYSTICK][AXIS_THROTTLE], 0);
  // A lever move of 3 leaves the keys in charge; more takes it back.
  stick.z = joy_pos(710);
  move();
  settle();
  EXPECT_EQ(throt_focus, THROT_KEYS);
  EXPECT_EQ(motion[AXIS_THROTTLE], -60);
  stick.z = joy_pos(720);
  move();
  settle();
  EXPECT_EQ(throt_focus, THROT_LEVER);
  EXPECT_EQ(motion[AXIS_THROTTLE], -58);
  EXPECT_EQ(motion_bank[BANK_KEYS][AXIS_THROTTLE], 0);
  // The lever's ends: full and idle.
  stick.z = joy_pos(500);
  move();
  settle();
  EXPECT_EQ(motion[AXIS_THROTTLE], -128);
  stick.z = joy_pos(900);
  move();
  settle();
  EXPECT_EQ(motion[AXIS_THROTTLE], 0);
}

TEST_F(Throttle, DigitsAreNotches) {
  for (uint16_t scan = 2; scan <= 11; scan++) {
    EXPECT_TRUE(digit_key(scan));
    EXPECT_EQ(PELOR_current_throttle, scan - 2);
    input_all();
    EXPECT_EQ(motion[AXIS_THROTTLE], -input_throttle_notches[scan - 2]);
  }
  EXPECT_EQ(motion[AXIS_THROTTLE], -127);
  // Only in flight, and only the main row.
  HotkeyContext = 2;
  EXPECT_FALSE(digit_key(3));
  HotkeyContext = 4 | 16;
  EXPECT_FALSE(digit_key(12));
  EXPECT_EQ(PELOR_current_throttle, 9);
}

TEST_F(Throttle, SlamZeroHoldsUntilAKeyOrTheLever) {
  PELOR_current_throttle = 5;
  slam_throttle(0);
  for (int f = 0; f < 3; f++) {
    input_all();
    EXPECT_EQ(motion[AXIS_THROTTLE], 0);
    EXPECT_EQ(key_lbrake, 1);
    EXPECT_EQ(key_rbrake, 1);
  }
  throttle_key_set_func(0, 4, reinterpret_cast<void*>(intptr_t(-1)));
  EXPECT_EQ(enable_throttle, 1);
  EXPECT_EQ(throt_focus, THROT_KEYS);
  input_all();
  EXPECT_EQ(motion[AXIS_THROTTLE], -input_throttle_notches[6]);
  EXPECT_EQ(key_lbrake + key_rbrake, 0);

  // With a lever: its move takes over from the slam.
  clean();
  attach();
  settle();
  slam_throttle(0);
  EXPECT_EQ(last_pot_throt, -64);  // where the lever stands
  stick.z = joy_pos(710);
  move();
  settle();
  EXPECT_EQ(motion[AXIS_THROTTLE], 0);
  EXPECT_EQ(key_lbrake, 1);
  stick.z = joy_pos(800);
  move();
  settle();
  EXPECT_EQ(throt_focus, THROT_LEVER);
  EXPECT_EQ(enable_throttle, 1);
  EXPECT_LT(motion[AXIS_THROTTLE], 0);
  EXPECT_EQ(key_lbrake, 0);
}

TEST_F(Throttle, AirStartSlamIsFullThrottle) {
  slam_throttle(-127);
  input_all();
  EXPECT_EQ(motion[AXIS_THROTTLE], -127);
  EXPECT_EQ(key_lbrake + key_rbrake, 0);
}

TEST_F(Throttle, StepsStayWithinTheNotches) {
  struct Case {
    int from;
    intptr_t data;
    int to;
  } cases[] = {{9, -1, 9}, {0, -2, 0}, {4, -1, 5}, {4, -7, 3}, {4, 0, 0}, {4, 9, 9}, {4, 12, 9}};
  for (const Case& c : cases) {
    PELOR_current_throttle = static_cast<unsigned char>(c.from);
    EXPECT_TRUE(throttle_key_set_func(0, 4, reinterpret_cast<void*>(c.data)));
    EXPECT_EQ(PELOR_current_throttle, c.to) << c.from << " " << c.data;
  }
}

}  // namespace
