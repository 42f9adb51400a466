/*
 * Drives the slew mode's key handler and its per-frame motion step, and checks the results in raw
 * 16.16 fixed point where they must be exact. Key presses only change four shared globals, the
 * three turn rates and the velocity; slew_update_motion then applies these to a position and an
 * orientation matrix passed in by the caller. Because the globals outlast a single press, cases
 * that need a known start call slew_reset or assign them first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flight_fixture.h"
#include "slew.h"

namespace {

// ORed into a key code to form its second variant; the handler must treat both variants alike.
constexpr uint16_t DOWN = 0x100;
constexpr uint16_t NUMPAD_PLUS = 0x202b, NUMPAD_MINUS = 0x202d;

class Slew : public FlightFixture {
 protected:
  // The handler returns false for every key sent through here, including the ones it doesn't act
  // on.
  static void press(uint16_t key, int times = 1) {
    for (int i = 0; i < times; ++i)
      EXPECT_FALSE(slew_func(key, 0x14, nullptr));
  }
  static IdentityMatrix33 identity() { return IdentityMatrix33(); }
  // The aircraft's axes are the matrix columns, so the row index varies here: column 0 points to
  // the tail, column 1 to the right wing.
  static QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
};

}  // namespace

TEST_F(Slew, TurnKeys) {
  struct Case {
    uint16_t key;
    int yaw, pitch, roll;  // steps of 1/64 after one press
  } cases[] = {
      {'1', 1, 0, 0},     {0x2031, 1, 0, 0},  {0x84f, 1, 0, 0},
      {'3', -1, 0, 0},    {0x2033, -1, 0, 0}, {0x851, -1, 0, 0},
      {'2', 0, 1, 0},     {0x2032, 0, 1, 0},  {0x850, 0, 1, 0},  {0x2850, 0, 1, 0},
      {'8', 0, -1, 0},    {0x2038, 0, -1, 0}, {0x848, 0, -1, 0}, {0x2848, 0, -1, 0},
      {'6', 0, 0, 1},     {0x2036, 0, 0, 1},  {0x84d, 0, 0, 1},  {0x284d, 0, 0, 1},
      {'4', 0, 0, -1},    {0x2034, 0, 0, -1}, {0x84b, 0, 0, -1}, {0x284b, 0, 0, -1},
      // Not slew keys: extended forms other than the arrows, other flags.
      {0x284f, 0, 0, 0},  {0x2851, 0, 0, 0},  {0x1031, 0, 0, 0}, {0x0231, 0, 0, 0},
      {'9', 0, 0, 0},     {0x84e, 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (uint16_t down : {uint16_t(0), DOWN}) {
      SCOPED_TRACE(c.key | down);
      slew_reset();
      // A nonzero speed shows that turn keys leave it alone.
      velocity = F(2);
      press(c.key | down);
      // One step is 1/64, which is 65536 / 64 = 1024 raw.
      EXPECT_EQ(yaw_rate.val, c.yaw * 1024);
      EXPECT_EQ(pitch_rate.val, c.pitch * 1024);
      EXPECT_EQ(roll_rate.val, c.roll * 1024);
      EXPECT_EQ(velocity.val, 2 << 16);
    }
  }
}

TEST_F(Slew, StopKeys) {
  struct Case {
    uint16_t key;
    bool rates, speed;  // what the key stops
  } cases[] = {
      {'5', true, false}, {0x2035, true, false}, {0x84c | DOWN, true, false},
      {'7', true, true},  {0x2037, true, true},  {0x847, true, true},
      {'0', false, true}, {0x2030, false, true}, {0x852 | DOWN, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Every rate and the speed start nonzero, so a key that stops too much shows up as well as one
    // that stops too little.
    yaw_rate = pitch_rate = roll_rate = R(3000);
    velocity = F(3);
    press(c.key);
    for (Fixpoint r : {yaw_rate, pitch_rate, roll_rate})
      EXPECT_EQ(r.val, c.rates ? 0 : 3000);
    EXPECT_EQ(velocity.val, c.speed ? 0 : 3 << 16);
  }
}

TEST_F(Slew, SpeedKeysAndTheHeldKeyClamp) {
  // From rest the first press gives 0.5, then each press multiplies by 1.25.
  const fix up[] = {0x8000, 0xa000, 0xc800};  // 0.5, 0.625, 0.78125
  for (fix v : up) {
    press(NUMPAD_PLUS | DOWN);
    EXPECT_EQ(velocity.val, v);
  }
  const fix down[] = {0xa000, 0x8000, 0};  // back down, 0 once at 0.5
  for (fix v : down) {
    press(NUMPAD_MINUS);
    EXPECT_EQ(velocity.val, v);
  }
  // Through zero the steps mirror: 0 to -0.5, then -0.625, and two presses the other way return to
  // 0.
  press(NUMPAD_MINUS, 2);
  EXPECT_EQ(velocity.val, -0xa000);
  press(NUMPAD_PLUS, 2);
  EXPECT_EQ(velocity.val, 0);

  // A held key repeats: the speed stops at the limit, either way, and never
  // wraps.
  Fixpoint last = R(0);
  // At a quarter more per press, 0.5 would pass 32768 after about 50 presses, so 300 go far beyond
  // the clamp; a wrap would show as a drop below the last value.
  for (int i = 0; i < 300; ++i) {
    press(NUMPAD_PLUS | DOWN);
    ASSERT_GE(velocity, last);
    last = velocity;
  }
  EXPECT_EQ(velocity, SLEW_MAX_VELOCITY);
  // Twice as many presses, since the speed must first come down from the positive limit before it
  // grows to the negative one.
  press(NUMPAD_MINUS | DOWN, 600);
  EXPECT_EQ(velocity, -SLEW_MAX_VELOCITY);
  press(NUMPAD_MINUS | DOWN);
  EXPECT_EQ(velocity, -SLEW_MAX_VELOCITY);
}

TEST_F(Slew, CallbacksAndReset) {
  slew_install_callbacks();
  ASSERT_EQ(h.count("hotkey"), 3);
  EXPECT_EQ(h.calls[0], "hotkey 0x212d 20");
  EXPECT_EQ(h.calls[1], "hotkey 0x952 20");
  EXPECT_EQ(h.calls[2], "hotkey 0x94c 20");
  yaw_rate = pitch_rate = roll_rate = velocity = F(1);
  slew_reset();
  for (Fixpoint v : {yaw_rate, pitch_rate, roll_rate, velocity})
    EXPECT_EQ(v.val, 0);
}

TEST_F(Slew, StillRatesRenormaliseAndMoveAlongTheNose) {
  QVec3 p(F(10), F(20), F(30));
  Matrix33 m = identity();
  velocity = F(2);
  slew_update_motion(p, m);
  EXPECT_EQ(p, QVec3(F(8), F(20), F(30)));  // the nose points along -x
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(m.m[i][j].val, i == j ? 1 << 16 : 0);

  // Columns of other lengths come back to unit length; a zero one stays.
  m = Matrix33(F(2), R(0), R(0), R(0), R(0x8000), R(0), R(0), R(0), R(0));
  // With no speed, this call only exercises the renormalising.
  velocity = R(0);
  slew_update_motion(p, m);
  EXPECT_EQ(column(m, 0), QVec3(F(1), R(0), R(0)));
  EXPECT_EQ(column(m, 1), QVec3(R(0), F(1), R(0)));
  EXPECT_EQ(column(m, 2), QVec3(R(0), R(0), R(0)));
}

TEST_F(Slew, KeysTurnTheAircraft) {
  struct Case {
    uint16_t key;
    const char* what;
  } cases[] = {{'2', "nose up"}, {'8', "nose down"}, {'6', "right wing down"},
               {'4', "right wing up"}, {'1', "nose left"}, {'3', "nose right"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slew_reset();
    // Eight presses add up to 8/64 rad, and four frames of that make the half radian.
    press(c.key | DOWN, 8);  // 1/8 rad per frame
    press(NUMPAD_PLUS);      // 0.5 m per frame
    QVec3 p(F(0), F(0), F(100));
    Matrix33 m = identity();
    for (int frame = 0; frame < 4; ++frame)
      slew_update_motion(p, m);
    // Half a radian turned, the axes still unit and square.
    for (int j = 0; j < 3; ++j) {
      // Pairing each column with the next, wrapping at the third, covers all three right angles.
      const QVec3 a = column(m, j), b = column(m, (j + 1) % 3);
      EXPECT_NEAR(dbl(a.x * a.x + a.y * a.y + a.z * a.z), 1, 3e-3);
      EXPECT_NEAR(dbl(a.x * b.x + a.y * b.y + a.z * b.z), 0, 3e-3);
    }
    const QVec3 nose = -column(m, 0), right = column(m, 1);
    const double s = std::sin(0.5);
    switch (c.key) {
      case '2': EXPECT_NEAR(dbl(nose.z), s, 3e-3); break;
      case '8': EXPECT_NEAR(dbl(nose.z), -s, 3e-3); break;
      case '6': EXPECT_NEAR(dbl(right.z), -s, 3e-3); break;
      case '4': EXPECT_NEAR(dbl(right.z), s, 3e-3); break;
      case '1': EXPECT_NEAR(dbl(nose.y), -s, 3e-3); break;  // facing -x, left is -y
      case '3': EXPECT_NEAR(dbl(nose.y), s, 3e-3); break;
    }
    // Four 0.5 m moves, each along that frame's nose: 2 m straight while
    // rolling, along the chord of the arc while the nose turns.
    const bool rolls = c.key == '6' || c.key == '4';
    // Four equal steps, each turned 1/8 rad from the last, sum to 0.5 * sin(4/16) / sin(1/16),
    // about 1.98 m; the tolerance is tight enough to tell this from a straight 2 m.
    const double moved = rolls ? 2 : 0.5 * std::sin(0.25) / std::sin(0.0625);
    EXPECT_NEAR(std::hypot(dbl(p.x), dbl(p.y), dbl(p.z) - 100), moved, 2e-3);
  }
}
