// A headless flight heard through the sound layer and the sample pile's
// sounds: the flight model flown frame by frame with the throttle opening,
// the frame loop's sound steps after each frame, and what the sound
// library's channels were given.
#include <algorithm>
#include <cmath>

#include "audio_fixture.h"
#include "flight_fixture.h"
#include "flugbau.h"
#include "forces.h"
#include "flightstep.h"
#include "movra.h"
#include "physics.h"
#include "readout.h"
#include "res.h"
#include "resets.h"

namespace {

// The airspeed from the flight model, as the game's own host answers it.
class FlightHost : public TestHost {
 public:
  Fixpoint airspeed_kts() override { return AudioHost::airspeed_kts(); }
};

struct Heard {
  int engine;
  double low_factor;  // the low loop's frequency factor
  int low, high;      // the loops' volume bytes
};

class FlightSoundTest : public AudioTest {
 protected:
  std::string sound_folder() override { return VELIVAR_GENPILE; }
  void SetUp() override {
    AudioTest::SetUp();
    set_audio_host(&flight_host);
    MOVRA_reset_globals();
    was_ = set_physics_services(&physics);
  }
  void TearDown() override {
    set_physics_services(was_);
    MOVRA_reset_globals();
    AudioTest::TearDown();
  }

  // The aircraft at 3,000 m and 50 m/s, level, throttle closed.
  void air_start(int type) {
    MOVRA_init(&physics);
    FlugZeugBau(type);
    Fixpoint start[6][2] = {{F(0), F(-50)}, {F(0), R(0)}, {F(3000), R(0)}, {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    reset_airplane_internals();
    all_buttons = ALL_BUTTONS_HEAD;
    throttle_setting = F(0);
  }

  // One frame of raw 3932 (two whole sub-steps), then the frame loop's
  // sound steps from the cockpit.
  Heard frame() {
    const Fixpoint dt = R(3932);
    MOVRA_update(dt);
    advance_ms(60);
    flight_host.frame++;
    Fixpoint los = R(0), dist = R(0);
    const int engine = fix_int(engine_RPM().raw()) + 400;
    EXPECT_TRUE(audio_frame_callback(&los, &dist, engine));
    Fixpoint step = dt;
    audio_maint_creak(0, &step);
    const SndParms* lo = channel_of(AUDIO_CLASS_ENGINE_LOW);
    const SndParms* hi = channel_of(AUDIO_CLASS_ENGINE_HIGH);
    return Heard{engine, lo ? int32_t(lo->freq_factor) / 65536.0 : 0, lo ? lo->volume : -1, hi ? hi->volume : -1};
  }

  FlightHost flight_host;
  HeadlessPhysics physics;

 private:
  PhysicsServices* was_ = nullptr;
};

}  // namespace

TEST_F(FlightSoundTest, LowLoopRisesWithTheThrottleAndFadesIntoTheHighLoop) {
  air_start(0);
  audio_set_plane(0);
  audio_wind_on();
  audio_engine_startup(false);
  ASSERT_EQ(channel_of(AUDIO_CLASS_ENGINE_LOW)->sample_size, ResSize(SFX_ENGINE_LOW));  // the pile's own loop
  // 3.5 s closed for the engine to settle at idle, 10 s opening to full,
  // 2 s at full.
  const int settle = 59, open = 167, n = settle + open + 34;
  std::vector<Heard> heard;
  for (int i = 0; i < n; i++) {
    throttle_setting = F(std::clamp((i - settle) * 128 / open, 0, 128));
    heard.push_back(frame());
  }
  ASSERT_EQ(physics.count("crash"), 0);
  const Heard& idle = heard[settle];
  const Heard& full = heard.back();
  EXPECT_LT(idle.engine, 900);   // near the bottom of the cross-fade window
  EXPECT_GT(full.engine, 1885);  // above its top
  // The loop's pitch follows the engine, one frame behind, and rises as the
  // throttle opens.
  for (int i = settle; i < n; i++) {
    SCOPED_TRACE(i);
    const int moved = std::abs(heard[i].engine - heard[i - 1].engine);
    EXPECT_NEAR(heard[i].low_factor, heard[i - 1].engine / 400.0, 0.01 + moved / 400.0);
    if (i > settle + 2) {
      EXPECT_GE(heard[i].low_factor, heard[i - 1].low_factor - 0.01);
    }
  }
  EXPECT_GT(full.low_factor, 3 * idle.low_factor);
  // Mostly the low loop at idle, only the high loop at full throttle, and
  // both as the engine passes through the window.
  EXPECT_NEAR(idle.low, 49, 2);
  EXPECT_LT(idle.high, idle.low / 2);
  EXPECT_EQ(full.low, 0);
  EXPECT_NEAR(full.high, 90, 1);
  EXPECT_TRUE(std::any_of(heard.begin() + settle, heard.end(),
                          [](const Heard& h) { return h.low > 20 && h.high > 40; }));
  for (int i = settle + 2; i < n; i++) {
    EXPECT_LE(heard[i].low, heard[i - 1].low + 1) << i;
    EXPECT_GE(heard[i].high, heard[i - 1].high - 1) << i;
  }
  // The wind follows the airspeed the flight model reports.
  EXPECT_NEAR(channel_of(AUDIO_CLASS_WIND)->volume, fix_int(indicated_airspeed_kts().raw()) * 127 / 300, 3);
}
