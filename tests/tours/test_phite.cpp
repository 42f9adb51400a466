// The fighting game: keys during a move, the return to the attract state,
// the knock-out and the new bout, the figures' bounds over a long seeded
// run, the same bout from the same seed, and the drawing of the figures
// and the health bars into the machine's screen.
#include <gtest/gtest.h>

#include <vector>

#include "2d.h"
#include "gametest.h"
#include "phite.h"
#include "qzrand.h"

namespace {

class PhiteTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    phite_over();
    gr_init_bitmap(&screen_, pixels_.data(), BMT_FLAT8, 0, 64, 64);
    phite.screen = &screen_;
    phite.background.assign(pixels_.size(), 0);
    phite.state = PHITE_NEW_BOUT;
    phite.timer = 0;
    phite.engaged = 0;
    phite.half = 0;
    phite.red = 9;
    phite.white = 8;
    for (PhiteGuy& g : phite.guys) g = PhiteGuy{};
    qz_srand(7);
    phite_step();  // the first bout
  }
  void TearDown() override {
    phite_over();
    GameTest::TearDown();
  }
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(64 * 64, 0);
  grs_bitmap screen_{};
};

TEST_F(PhiteTest, TheFirstStepStartsABoutTheComputerFights) {
  EXPECT_EQ(phite.state, PHITE_ATTRACT);
  EXPECT_EQ(phite.guys[0].health, 100);
  EXPECT_EQ(phite.guys[1].health, 100);
  EXPECT_EQ(phite.guys[0].x, 8);
  EXPECT_EQ(phite.guys[1].x, 64 - 35);
  EXPECT_EQ(phite.guys[0].y, PHITE_GROUND);
}

// A key during a move only engages the player; at idle it starts its move;
// one key a step; keys 8 and 9 early in a jump give the jumping blows.
TEST_F(PhiteTest, KeysDuringAMoveOnlyEngageThePlayer) {
  PhiteGuy& me = phite.guys[0];
  me.pose = PHITE_PUNCH;
  me.posecount = 3;
  phite.key_allowed = 1;
  phite_process_key(1);
  EXPECT_EQ(phite.state, PHITE_PLAYER);
  EXPECT_EQ(phite.engaged, 1);
  EXPECT_EQ(phite.timer, 300);
  EXPECT_EQ(me.pose, PHITE_PUNCH);
  EXPECT_EQ(me.posecount, 3);
  static const struct {
    int key, move;
  } kKeys[] = {{1, PHITE_JUMP_UP}, {2, PHITE_MOVE_LEFT}, {3, PHITE_MOVE_RIGHT},
               {4, PHITE_BLOCK},   {8, PHITE_PUNCH},     {9, PHITE_KICK}};
  for (const auto& k : kKeys) {
    SCOPED_TRACE(k.key);
    me.pose = PHITE_IDLE;
    me.posecount = 0;
    phite.key_allowed = 1;
    phite_process_key(k.key);
    EXPECT_EQ(me.pose, k.move);
    // A second key in the same step is not taken.
    me.pose = PHITE_IDLE;
    phite_process_key(k.key);
    EXPECT_EQ(me.pose, PHITE_IDLE);
  }
  for (int frame : {0, 1, 2}) {
    for (int key : {8, 9}) {
      me.pose = PHITE_JUMP_UP;
      me.posecount = frame;
      phite.key_allowed = 1;
      phite_process_key(key);
      const int want = frame > 1 ? PHITE_JUMP_UP : key == 8 ? PHITE_JUMP_PUNCH : PHITE_JUMP_KICK;
      EXPECT_EQ(me.pose, want) << frame << " " << key;
    }
  }
  // Nothing while a new bout is pending.
  phite.state = PHITE_NEW_BOUT;
  phite.engaged = 0;
  phite.key_allowed = 1;
  phite_process_key(1);
  EXPECT_EQ(phite.engaged, 0);
}

// 300 steps after the player's last key the computer takes the left
// figure again.
TEST_F(PhiteTest, ThreeHundredStepsWithoutAKeyReturnToAttract) {
  phite.guys[0].pose = PHITE_IDLE;
  phite.key_allowed = 1;
  phite_process_key(4);
  for (int i = 0; i < 300; i++) {
    phite_step();
    ASSERT_EQ(phite.state, PHITE_PLAYER) << i;
  }
  phite_step();
  EXPECT_EQ(phite.state, PHITE_ATTRACT);
}

// A knock-out: the loser is hidden for 50 steps, the winner stunned; then
// only the fighter at zero health is reset.
TEST_F(PhiteTest, AKnockOutHidesTheLoserThenResetsOnlyIt) {
  PhiteGuy& l = phite.guys[0];
  PhiteGuy& r = phite.guys[1];
  l = PhiteGuy{PHITE_PUNCH, 4, 0, 12, PHITE_GROUND, 60};  // attack 4
  r = PhiteGuy{PHITE_IDLE, 0, 0, 20, PHITE_GROUND, 3};    // open, 5
  phite_contact();
  EXPECT_EQ(r.health, 0);
  EXPECT_EQ(l.health, 60);
  EXPECT_EQ(l.ouch, 10);
  EXPECT_EQ(r.ouch, 5 * 4 / 4 / 4 + 3);
  EXPECT_EQ(phite.state, PHITE_NEW_BOUT);
  EXPECT_EQ(phite.timer, 50);
  for (int i = 0; i < 50; i++) {
    phite_step();
    ASSERT_EQ(r.health, 0) << i;
    ASSERT_EQ(phite.state, PHITE_NEW_BOUT);
  }
  const int kept = l.health;
  phite_step();
  EXPECT_EQ(r.health, 100);
  EXPECT_EQ(r.x, 64 - 35);
  EXPECT_EQ(r.y, PHITE_GROUND);
  EXPECT_EQ(l.health, kept);
  EXPECT_NE(phite.state, PHITE_NEW_BOUT);
}

// Damage both ways at once: vulnerability times the other's attack over 4,
// a stun of a quarter of it plus 3; no blow, nothing.
TEST_F(PhiteTest, ContactDamageAndStun) {
  PhiteGuy& l = phite.guys[0];
  PhiteGuy& r = phite.guys[1];
  l = PhiteGuy{PHITE_KICK, 3, 0, 12, PHITE_GROUND, 100};  // attack 6, vulnerable 3
  r = PhiteGuy{PHITE_PUNCH, 4, 0, 24, PHITE_GROUND, 100};  // attack 4, vulnerable 3
  phite_contact();
  EXPECT_EQ(l.health, 100 - (3 * 4 >> 2));
  EXPECT_EQ(r.health, 100 - (3 * 6 >> 2));
  EXPECT_EQ(l.ouch, 3 / 4 + 3);
  EXPECT_EQ(r.ouch, 4 / 4 + 3);
  // Stunned figures in touch are pushed apart.
  phite_contact();
  EXPECT_EQ(l.x, 11);
  EXPECT_EQ(r.x, 25);
  l = PhiteGuy{PHITE_IDLE, 0, 0, 12, PHITE_GROUND, 100};
  r = PhiteGuy{PHITE_BLOCK, 3, 0, 20, PHITE_GROUND, 100};
  phite_contact();
  EXPECT_EQ(l.health, 100);
  EXPECT_EQ(r.health, 100);
  EXPECT_EQ(l.ouch, 0);
}

// The moves never take a figure outside x 4..33 and y 8..25, over 100,000
// seeded steps of the computer fighting itself.
TEST_F(PhiteTest, TheFiguresKeepToTheirBoundsByTheirOwnMoves) {
  qz_srand(12345);
  int bouts = 0;
  for (int i = 0; i < 100000; i++) {
    const uint8_t before = phite.state;
    // The step as phite_step has it, the bounds looked at after the moves.
    phite.key_allowed = 1;
    if (phite.timer > 0) {
      phite.timer--;
    } else {
      if (phite.state == PHITE_NEW_BOUT) reset_guys();
      phite.state = PHITE_ATTRACT;
    }
    phite.half ^= 1;
    if (phite.half) {
      phite_move_guys();
      for (const PhiteGuy& g : phite.guys) {
        ASSERT_GE(g.x, PHITE_X_MIN) << i;
        ASSERT_LE(g.x, PHITE_X_MAX) << i;
        ASSERT_GE(g.y, PHITE_Y_MIN) << i;
        ASSERT_LE(g.y, PHITE_Y_MAX) << i;
      }
    }
    phite_contact();
    if (before != PHITE_NEW_BOUT && phite.state == PHITE_NEW_BOUT) bouts++;
  }
  // The computer does fight: knock-outs happen.
  EXPECT_GT(bouts, 10);
}

// The same seed gives the same bout.
TEST_F(PhiteTest, TheSameSeedGivesTheSameBout) {
  auto bout = [] {
    for (PhiteGuy& g : phite.guys) g = PhiteGuy{};
    phite.state = PHITE_NEW_BOUT;
    phite.timer = 0;
    phite.half = 0;
    qz_srand(99);
    std::vector<int> seen;
    for (int i = 0; i < 5000; i++) {
      phite_step();
      for (const PhiteGuy& g : phite.guys) seen.insert(seen.end(), {g.pose, g.posecount, g.x, g.y, g.health});
    }
    return seen;
  };
  const std::vector<int> a = bout();
  EXPECT_EQ(bout(), a);
}

// The drawing: the background, each figure's sprite at its place (not a
// figure at zero health), the bars on row 3, red for health left.
TEST_F(PhiteTest, TheFiguresAndBarsAreDrawnIntoTheScreen) {
  TestScreen display;
  auto sprite = [](uint8_t c) {
    return frame_item(2, 2, Bytes{c, c, c, 0});
  };
  ASSERT_GE(ResPile()
                .compound(PHITE_SPRITES, {sprite(41), sprite(42), sprite(43), sprite(51), sprite(52), sprite(53)})
                .open("fight.res"),
            0);
  phite.background.assign(pixels_.size(), 3);
  phite.guys[0] = PhiteGuy{PHITE_IDLE, 0, 0, 10, 20, 50};
  phite.guys[1] = PhiteGuy{PHITE_IDLE, 0, 0, 30, 12, 100};
  phite_draw();
  auto px = [&](int x, int y) { return pixels_[size_t(y * 64 + x)]; };
  EXPECT_EQ(px(10, 20), 41);
  EXPECT_EQ(px(11, 21), 3) << "colour 0 shows what is under it";
  EXPECT_EQ(px(30, 12), 51);
  EXPECT_EQ(px(0, 0), 3);
  // Left bar 3..25: half red; right bar 37..59 all red.
  for (int x = 3; x < 26; x++) EXPECT_EQ(px(x, 3), x < 3 + 50 * 23 / 100 ? 9 : 8) << x;
  for (int x = 37; x < 60; x++) EXPECT_EQ(px(x, 3), 9) << x;
  EXPECT_EQ(px(26, 3), 3);
  EXPECT_EQ(px(2, 3), 3);
  // A figure knocked out is not drawn; the background comes back under it.
  phite.guys[1].health = 0;
  phite_draw();
  EXPECT_EQ(px(30, 12), 3);
  for (int x = 37; x < 60; x++) EXPECT_EQ(px(x, 3), 8) << x;
}

// Without its screen, sprites or palette the game stays off: no steps,
// keys ignored.
TEST_F(PhiteTest, WithoutItsResourcesTheGameIsOff) {
  phite_over();
  const uint8_t palette[768] = {};
  phite_prepare(palette, 3);
  EXPECT_EQ(phite.state, PHITE_OFF);
  phite_tick();
  phite.guys[0].pose = PHITE_IDLE;
  phite_process_key(1);
  EXPECT_EQ(phite.engaged, 0);
  EXPECT_EQ(phite.guys[0].pose, PHITE_IDLE);
}

}  // namespace
