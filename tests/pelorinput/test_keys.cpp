// The flight keys: the key table, the deflection ramp and the key bank.
#include <cmath>

#include "flightstep.h"
#include "input_fixture.h"
#include "pilot.h"

namespace {

using Keys = InputTest;

// A press (or a key-repeat press) at time s, then that frame's read.
void press_at(uint16_t code, double s, bool down = true) {
  sim_C_time = at_seconds(s);
  InputTest::key(code, down);
  input_all();
}

TEST_F(Keys, LeftArrowHeldRampsFromOneTowardTwo) {
  press_at(K_LEFT, 1.0);
  EXPECT_EQ(key_aileron.val, 0x10000);
  EXPECT_EQ(motion[AXIS_AILERON], -128);
  // Frames without a new press keep the deflection.
  for (double s = 1.05; s < 1.5; s += 0.05) {
    sim_C_time = at_seconds(s);
    input_all();
    EXPECT_EQ(key_aileron.val, 0x10000);
  }
  // The keyboard repeats the press every 0.1 s: each adds exp(-0.888 dt) / 4.
  press_at(K_LEFT, 1.6);
  EXPECT_NEAR(dbl(key_aileron), 1.0 + std::exp(-0.888 * 0.6) / 4, 2e-4);
  double last = dbl(key_aileron);
  for (double s = 1.7; s < 4.0; s += 0.1) {
    press_at(K_LEFT, s);
    EXPECT_GE(dbl(key_aileron), last);
    EXPECT_LE(key_aileron.val, 0x20000);
    last = dbl(key_aileron);
  }
  EXPECT_EQ(key_aileron.val, 0x20000);
}

TEST_F(Keys, AltOrAFullKeyGivesTwoAtOnce) {
  struct Case {
    const char* name;
    uint16_t code;
    Fixpoint* key;
    fix expect;
  } cases[] = {
      {"Alt+left arrow", uint16_t(K_LEFT | KB_FLAG_ALT), &key_aileron, 0x20000},
      {"Alt+up arrow", uint16_t(K_UP | KB_FLAG_ALT), &key_elevator, -0x20000},
      {"Home: rudder left in full", K_HOME, &key_rudder, 0x20000},
      {"Page Up: rudder right in full", K_PGUP, &key_rudder, -0x20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean();
    press_at(c.code, 1.0);
    EXPECT_EQ(c.key->val, c.expect);
    // Only this press: the key's later frames keep it, a new press of
    // another way is not full.
    EXPECT_EQ(key_full_deflection, 0);
  }
}

TEST_F(Keys, NumberPadEnterHoldsFullDeflection) {
  key(K_PAD_ENTER);
  press_at(K_DOWN, 1.0);
  EXPECT_EQ(key_elevator.val, 0x20000);
  press_at(K_DOWN, 1.5, false);
  // Its release also drops nose down.
  key(K_UP);
  EXPECT_EQ(key_directions & KEY_ELEVATOR, KEY_NOSE_DOWN);
  key(K_PAD_ENTER, false);
  EXPECT_EQ(key_full_deflection, 0);
  EXPECT_EQ(key_directions & KEY_ELEVATOR, 0);
}

TEST_F(Keys, ReversingStartsTheOtherWayAtOneHundredth) {
  press_at(K_LEFT, 1.0);
  press_at(K_RIGHT, 1.2);  // both held: centred
  EXPECT_EQ(motion[AXIS_AILERON], 0);
  EXPECT_EQ(ka.val, 0);
  press_at(K_LEFT, 1.3, false);
  EXPECT_EQ(key_aileron.val, -655);  // right, 0.01
  EXPECT_EQ(motion[AXIS_AILERON], 127);
  // The first press ever of an axis starts at 1.0.
  press_at(K_DOWN, 1.4);
  EXPECT_EQ(key_elevator.val, 0x10000);
}

TEST_F(Keys, ReleaseDecaysByExpMinusTimeOverFour) {
  press_at(K_UP, 1.0);
  press_at(K_UP, 1.5);
  const double held = dbl(last_elev.deflection);
  ASSERT_GT(held, 1.0);
  press_at(K_UP, 2.0, false);
  EXPECT_NEAR(dbl(last_elev.deflection), held * std::exp(-0.5 / 4), 2e-4);
  EXPECT_EQ(last_elev.time, 0);
  EXPECT_EQ(key_directions, 0);
  // A press again the same way goes on from there, at least 1.0; the step's
  // time counts from the decay, which left the time at 0.
  press_at(K_UP, 2.0);
  EXPECT_NEAR(-dbl(key_elevator), std::max(1.0, held * std::exp(-0.5 / 4) + std::exp(-0.888 * 2.0) / 4), 2e-4);
}

// Each key of the table sets its bit on the press and clears it on the
// release; the key bank follows.
TEST_F(Keys, KeyTable) {
  struct Case {
    uint16_t code;
    uint16_t direction;
    uint8_t look;
  } cases[] = {
      {K_UP, KEY_NOSE_DOWN, 0},     {0x2038, KEY_NOSE_DOWN, 0},   {0x2848, KEY_NOSE_DOWN, 0},
      {K_DOWN, KEY_NOSE_UP, 0},     {0x2032, KEY_NOSE_UP, 0},     {K_RIGHT, KEY_AIL_RIGHT, 0},
      {0x2036, KEY_AIL_RIGHT, 0},   {K_LEFT, KEY_AIL_LEFT, 0},    {0x2034, KEY_AIL_LEFT, 0},
      {'a', KEY_RUD_LEFT, 0},       {'A', KEY_RUD_LEFT, 0},       {0x84F, KEY_RUD_LEFT, 0},
      {0x2031, KEY_RUD_LEFT, 0},    {'d', KEY_RUD_RIGHT, 0},      {'D', KEY_RUD_RIGHT, 0},
      {0x851, KEY_RUD_RIGHT, 0},    {0x2033, KEY_RUD_RIGHT, 0},   {K_HOME, KEY_RUD_LEFT, 0},
      {0x2037, KEY_RUD_LEFT, 0},    {K_PGUP, KEY_RUD_RIGHT, 0},   {0x2039, KEY_RUD_RIGHT, 0},
      {K_PAD_SLASH, KEY_BUTTON_1, 0}, {K_PAD_STAR, KEY_BUTTON_2, 0}, {'i', 0, LOOK_UP},
      {'I', 0, LOOK_UP},            {'k', 0, LOOK_DOWN},          {'j', 0, LOOK_LEFT},
      {'L', 0, LOOK_RIGHT},         {'z', 0, LOOK_HOME_PITCH | LOOK_HOME_YAW},
      {K_INS, 0, BRAKE_LEFT},       {0x2030, 0, BRAKE_LEFT},      {K_DEL, 0, BRAKE_RIGHT},
      {0x202E, 0, BRAKE_RIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    clean();
    EXPECT_EQ(key(c.code), c.direction != 0);
    EXPECT_EQ(key_directions, c.direction);
    EXPECT_EQ(key_look, c.look);
    EXPECT_EQ(key(c.code, false), c.direction != 0);
    EXPECT_EQ(key_directions, 0);
    EXPECT_EQ(key_look, 0);
  }
  // Keys outside the table are not taken.
  for (uint16_t other : {uint16_t('q'), uint16_t('1'), uint16_t(0x84C), uint16_t(K_UP | KB_FLAG_CTRL)})
    EXPECT_FALSE(key(other)) << std::hex << other;
  EXPECT_EQ(key_directions, 0);
}

TEST_F(Keys, FrontEndContextAndAlt) {
  // In the front end 'a' and 'd' are no rudder, and nothing looks around.
  EXPECT_FALSE(key('a', true, 2));
  EXPECT_FALSE(key('d', true, 2));
  key('i', true, 2);
  EXPECT_EQ(key_look, 0);
  key(K_INS, true, 2);
  key('z', true, 2);
  EXPECT_EQ(key_look, BRAKE_LEFT | LOOK_HOME_PITCH | LOOK_HOME_YAW);
  EXPECT_TRUE(key(K_LEFT, true, 2));
  // A key with Alt clears the look bits too.
  clean();
  key('j');
  EXPECT_EQ(key_look, LOOK_LEFT);
  key(uint16_t(K_DOWN | KB_FLAG_ALT));
  EXPECT_EQ(key_look, 0);
}

TEST_F(Keys, KeyBank) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> keys;
    int axis;
    int bank;
  } cases[] = {
      {"up arrow: nose down", {K_UP}, AXIS_ELEVATOR, -128},
      {"down arrow: nose up", {K_DOWN}, AXIS_ELEVATOR, 127},
      {"left arrow", {K_LEFT}, AXIS_AILERON, -128},
      {"right arrow", {K_RIGHT}, AXIS_AILERON, 127},
      {"rudder left", {'a'}, AXIS_RUDDER, -128},
      {"rudder right", {'d'}, AXIS_RUDDER, 127},
      {"both rudder keys: centre", {'a', 'd'}, AXIS_RUDDER, 0},
      {"look up", {'i'}, AXIS_LOOK_PITCH, -128},
      {"look down", {'k'}, AXIS_LOOK_PITCH, 127},
      {"look up beats down", {'i', 'k'}, AXIS_LOOK_PITCH, -128},
      {"look right", {'l'}, AXIS_LOOK_YAW, 127},
      {"look left", {'j'}, AXIS_LOOK_YAW, -128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean();
    for (uint16_t k : c.keys) key(k);
    input_all();
    EXPECT_EQ(motion_bank[BANK_KEYS][c.axis], c.bank);
    EXPECT_EQ(motion[c.axis], c.bank);
  }
}

// The down arrow and stick back both pitch the nose up: both give a
// positive key_elevator / joy_elevator. Left keys deflect as the stick
// left does, and the right rudder key as the right pedal does.
TEST_F(Keys, SignsOfTheKeyDeflections) {
  struct Case {
    uint16_t code;
    Fixpoint* key;
    int sign;
  } cases[] = {{K_DOWN, &key_elevator, 1}, {K_UP, &key_elevator, -1}, {K_LEFT, &key_aileron, 1},
               {K_RIGHT, &key_aileron, -1}, {'a', &key_rudder, 1},     {'d', &key_rudder, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    clean();
    key(c.code);
    input_all();
    EXPECT_EQ(c.key->val, c.sign * 0x10000);
  }
}

TEST_F(Keys, BrakesButtonsAndCoordination) {
  input_all();
  EXPECT_EQ(key_lbrake + key_rbrake, 0);
  key(K_DEL);
  input_all();
  EXPECT_EQ(key_lbrake, 0);
  EXPECT_EQ(key_rbrake, 1);
  key('a');
  key('d');
  key(K_PAD_SLASH);
  input_all();
  EXPECT_EQ(set_autocoord, 1);
  EXPECT_EQ(all_buttons, BUTTON_1);
  EXPECT_EQ(key_rudder.val, 0);
}

TEST_F(Keys, HeadHomeKey) {
  pilot_pitch_control = F(1);
  pilot_yaw_control = F(1);
  key('z');
  input_all();
  EXPECT_EQ(pilot_pitch_control.val, 0);
  EXPECT_EQ(pilot_yaw_control.val, 0);
  // Looking up keeps the yaw home but turns the pitch.
  pilot_pitch_control = F(1);
  key('i');
  input_all();
  EXPECT_EQ(pilot_pitch_control.val, 0x10000);
  EXPECT_EQ(motion[AXIS_LOOK_PITCH], -128);
}

TEST_F(Keys, ClearMovekeys) {
  key(K_PAD_ENTER);
  press_at(K_UP, 1.0);
  ke = dke = F(1);
  clear_movekeys();
  EXPECT_EQ(key_directions, 0);
  EXPECT_EQ(key_full_deflection, 0);
  EXPECT_EQ(ke.val, 0);
  EXPECT_EQ(dke.val, 0);
}

}  // namespace
