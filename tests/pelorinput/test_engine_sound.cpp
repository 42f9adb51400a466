// The engine's start and stop sounds hold the throttle back: while one
// plays, neither a throttle key nor the lever takes a slammed throttle.
#include "audio_fixture.h"
#include "input_fixture.h"

namespace {

class EngineSound : public AudioTest {
 protected:
  PlatJoyScript lever{true, PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, joy_pos(127), joy_pos(127), joy_pos(700),
                      joy_pos(127), 0, PLAT_JOY_POVCENTERED};
  void SetUp() override {
    AudioTest::SetUp();
    InputTest::clean();
  }
  void TearDown() override {
    InputTest::clean();
    AudioTest::TearDown();
  }
  void starting() { ASSERT_GE(audio_play(SFX_ENGINE_START, nullptr, AUDIO_CLASS_ENGINE_START), 0); }
  void started() {
    advance_ms(2100);
    SndService();
    ASSERT_TRUE(audio_throttle_okay());
  }
};

TEST_F(EngineSound, ThrottleKeyWaitsForTheStart) {
  slam_throttle(0);
  starting();
  throttle_key_set_func(0, 4, reinterpret_cast<void*>(intptr_t(5)));
  EXPECT_EQ(PELOR_current_throttle, 5);  // the notch is kept
  EXPECT_EQ(throt_focus, THROT_SLAM);
  EXPECT_EQ(enable_throttle, 0);
  input_all();
  EXPECT_EQ(motion[AXIS_THROTTLE], 0);
  started();
  throttle_key_set_func(0, 4, reinterpret_cast<void*>(intptr_t(5)));
  EXPECT_EQ(throt_focus, THROT_KEYS);
  EXPECT_EQ(enable_throttle, 1);
  input_all();
  EXPECT_EQ(motion[AXIS_THROTTLE], -input_throttle_notches[5]);
}

TEST_F(EngineSound, LeverWaitsForTheStart) {
  plat_joy_script(&lever);
  input_pots_reset(0);
  InputTest::settle();
  slam_throttle(0);
  starting();
  lever.z = joy_pos(800);
  plat_joy_script(&lever);
  InputTest::settle();
  EXPECT_EQ(throt_focus, THROT_SLAM);
  EXPECT_EQ(motion[AXIS_THROTTLE], 0);
  started();
  // The lever must move again past its hysteresis.
  InputTest::settle();
  EXPECT_EQ(throt_focus, THROT_SLAM);
  lever.z = joy_pos(600);
  plat_joy_script(&lever);
  InputTest::settle();
  EXPECT_EQ(throt_focus, THROT_LEVER);
  EXPECT_EQ(enable_throttle, 1);
  EXPECT_LT(motion[AXIS_THROTTLE], -64);
}

}  // namespace
