// Engine loops, Doppler and distance, the start-up and wind-down scripts,
// wind and creaks.
#include <cmath>

#include "airplane.h"
#include "audio_fixture.h"
#include "config.h"

namespace {

// The factor is 16.16 fixed point, so 65536 reads as 1.0. A missing channel gives -1, which no
// expected pitch matches.
double factor(const SndParms* p) { return p ? int32_t(p->freq_factor) / 65536.0 : -1; }
// The sound library sets the rate from the factor to 1/256.
double rate_slack(double pitch) { return pitch * kFixtureRate / 256 + 1; }

// Drives the layer as a flight does, one callback for each 50 ms frame, or as the post-flight
// screen does, with the shutdown callback instead. A test sets los, dist and the host's fields,
// runs frames and then reads the channels.
class EngineTest : public AudioTest {
 protected:
  // Line-of-sight speed in m/s and camera distance in metres. They are handed to the callback by
  // address on each frame, so a value stays in force until a test changes it.
  Fixpoint los = Fx(0), dist = Fx(0);

  // One frame of 50 ms with the engine value.
  void frame(int engine) {
    // Frame count and clock both move before the callback, so each state it records has a later
    // time than the one before.
    host.frame++;
    advance_ms(50);
    EXPECT_TRUE(audio_frame_callback(&los, &dist, engine));
  }
  void frames(int n, int engine) {
    for (int i = 0; i < n; i++) frame(engine);
  }
  // Frames until the host clock has moved on by seconds since base.
  void fly_until(Fixpoint base, double seconds, int engine) {
    while ((host.now() - base).to_double() < seconds) frame(engine);
  }
  // Frames of the post-flight screen.
  void screen_until(Fixpoint base, double seconds) {
    // The check comes before each 50 ms step, so the clock can end up to a step beyond the target;
    // the tolerances of the callers allow for that.
    while ((host.now() - base).to_double() < seconds) {
      advance_ms(50);
      audio_engine_shutdown_callback();
    }
  }
  static int volume(int sound_class) {
    const SndParms* p = channel_of(sound_class);
    // -1 tells a missing channel from one that plays silently at 0.
    return p ? p->volume : -1;
  }
};

}  // namespace

TEST_F(EngineTest, GliderStartsNoEngineAndItsWindRisesWithAirspeed) {
  audio_set_plane(AUDIO_GLIDER);
  audio_wind_on();
  audio_engine_startup(true);
  EXPECT_FALSE(engine_on);
  EXPECT_EQ(hack_interp_state, 0);
  for (int c : {AUDIO_CLASS_ENGINE_START, AUDIO_CLASS_ENGINE_LOW, AUDIO_CLASS_ENGINE_HIGH})
    EXPECT_EQ(channel_of(c), nullptr) << c;
  // The expected pitch is 0.8 plus 0.002 for each knot, so 50 knots give 0.9. An airspeed of -100
  // gives the same 1.0 as 100.
  const struct {
    int knots;
    double pitch;
  } cases[] = {{0, 0.8}, {100, 1.0}, {50, 0.9}, {-100, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.knots);
    host.airspeed = Fx(c.knots);
    // Several frames with one value let both stored states take it, so nothing of the previous
    // case is left in the glide between them.
    frames(4, 400);
    EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_WIND)), c.pitch, 1e-4);
    EXPECT_NEAR(mixer_hz(AUDIO_CLASS_WIND), c.pitch * kFixtureRate, rate_slack(c.pitch));
  }
  audio_engine_wind_shutdown();
  EXPECT_EQ(channel_of(AUDIO_CLASS_WIND), nullptr);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_START), nullptr);  // no stop sample either
  EXPECT_EQ(hack_interp_state, 0);
}

TEST_F(EngineTest, WindLoudnessFollowsAirspeedToFullAt300Knots) {
  audio_wind_on();
  // The byte grows in proportion to airspeed, 150 of 300 knots giving about half of 127, and stays
  // at 127 beyond 300. The chase case scales that by 3000 / 60 = 50 percent.
  const struct {
    int knots;
    bool chase;
    int volume;  // the wind channel's byte
  } cases[] = {{0, false, 0}, {150, false, 62}, {300, false, 127}, {600, false, 127},
               // from 60 m away, closing: half as loud
               {300, true, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.knots);
    host.airspeed = Fx(c.knots);
    host.chase = c.chase;
    dist = Fx(60);
    los = Fx(-10);
    frames(4, 400);
    EXPECT_NEAR(volume(AUDIO_CLASS_WIND), c.volume, 1);
    EXPECT_EQ(channel_of(AUDIO_CLASS_WIND)->freq_factor, 0u);  // powered: the sample's own rate
  }
}

TEST_F(EngineTest, ChaseCameraDistanceAndDopplerTable) {
  audio_engine_on();
  // With the chase camera the volume is 3000 / distance percent, at most 100: 100 m gives 30.
  // Without line-of-sight speed it is cut to 80 percent of that, as at 20 m, where 100 becomes 80.
  // The pitch is 1 - los / 500, held within 0.5 and 2: 100 m/s gives 0.8, while -800 would give
  // 2.6 and stops at 2.
  const struct {
    bool chase;
    double distance, los;
    int volume;    // 0..100 as heard
    double pitch;  // the low loop's factor at the idle engine value
  } cases[] = {
      {false, 500, 100, 100, 1.0},  // cockpit: full and unshifted
      {true, 20, 10, 100, 0.98},    // 3000 / 20 = 150, clamped
      {true, 60, 10, 50, 0.98},
      {true, 20, 0, 80, 1.0},  // a camera with no line-of-sight speed
      {true, 3, 0, 80, 1.0},   // nearer than 8 m counts as 8
      {true, 100, 100, 30, 0.8},
      {true, 100, 250, 30, 0.5},
      {true, 100, 400, 30, 0.5},  // the pitch stops at 0.5
      {true, 100, -200, 30, 1.4},
      {true, 100, -800, 30, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m, " << c.los << " m/s");
    host.chase = c.chase;
    dist = Fd(c.distance);
    los = Fd(c.los);
    // An engine value of 400 plays the low loop at a factor of 400 / 400 = 1, so the measured
    // factor is the Doppler shift alone.
    frames(4, 400);
    // Below the cross-fade window the low loop is at its full 50 times the
    // volume; the high loop is silent.
    EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_LOW), 50 * c.volume / 100, 1);
    EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_HIGH), 0);
    EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), c.pitch, 2e-3);
    EXPECT_NEAR(mixer_hz(AUDIO_CLASS_ENGINE_LOW), c.pitch * kFixtureRate, rate_slack(c.pitch));
  }
}

TEST_F(EngineTest, CrossFadeBelowInsideAndAboveTheWindow) {
  // For type 0 the fade runs from 715 to 1885. At its middle, 1300, both loops are at three
  // quarters of their full bytes: 37 of 50 and 67 of 90. Outside the window one loop is full and
  // the other silent.
  const struct {
    int type, engine;
    int low, high;  // volume bytes
  } cases[] = {
      {0, 700, 50, 0},    {0, 715, 50, 0},   {0, 1300, 37, 67}, {0, 1885, 0, 90}, {0, 2400, 0, 90},
      {1, 900, 100, 0},   {1, 1300, 75, 67}, {1, 1700, 0, 90},  {2, 960, 110, 0}, {2, 1640, 0, 75},
      {3, 1300, 48, 75},  {3, 3000, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " engine " << c.engine);
    audio_set_plane(c.type);
    audio_engine_on();
    // Sets the engine directly instead of through frames, so no glide between states blurs the
    // values.
    audio_set_engine(c.engine, 0, 100, 1000);
    audio_recalc_vols();
    EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_LOW), c.low, 1);
    EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_HIGH), c.high, 1);
    EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), c.engine / 400.0, 1e-3);
    // The high loop never plays below 0.75: at 1300 the quotient is 0.59 and gets raised, at 3000
    // it is 1.36 and stands.
    EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_HIGH)), std::max(c.engine / 2200.0, 0.75), 1e-3);
  }
}

TEST_F(EngineTest, HighLoopFactorIsRaisedAtTheNextVolumePass) {
  audio_engine_on();
  // At 400 the high loop is silent but keeps its channel, so its rate can still be read.
  frames(3, 400);
  // 400 / 2200 of the sample's rate would be 0.18; it plays at 0.75.
  EXPECT_NEAR(mixer_hz(AUDIO_CLASS_ENGINE_HIGH), 0.75 * kFixtureRate, rate_slack(0.75));
  EXPECT_NEAR(mixer_hz(AUDIO_CLASS_ENGINE_LOW), kFixtureRate, rate_slack(1));
}

TEST_F(EngineTest, AlternativeLoopsWhenTheConfigurationAsksForThem) {
  CfgStartup();
  CfgSetValue("woof", 0, CfgText("1"));
  EXPECT_TRUE(woof());
  audio_engine_on();
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_LOW)->user_id, uint32_t(SFX_WOOF_LOW));
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_HIGH)->user_id, uint32_t(SFX_WOOF_HIGH));
  // With the configuration shut, woof() turns false, and the next audio_engine_on goes back to the
  // loops of the plane, 1213 and 1214 for type 3.
  CfgShutdown();
  EXPECT_FALSE(woof());
  audio_set_plane(3);
  audio_engine_on();
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_LOW)->user_id, 1213u);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_HIGH)->user_id, 1214u);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_ENGINE_LOW), 1);  // the loops replaced, not added
}

TEST_F(EngineTest, StatesGlideFromTheLastToTheNewestOverOneInterval) {
  audio_new_frame(1000, 50, 100, 1000, Fx(10));
  audio_new_frame(2000, 150, 50, 800, Fx(11));
  ASSERT_EQ(new_frame_call_count, 2);
  // The glide starts at the newest state's time, 11, and lasts as long as the gap between the two
  // states, one second. At 11.5 each value is half way, such as engine 1500. At 11.75 the volume
  // is 62.5, kept as 62. Before 11 the older state holds, after 12 the newer.
  const struct {
    double t;
    int engine, airspeed, volume, pitch;
  } cases[] = {{9, 1000, 50, 100, 1000},    {11, 1000, 50, 100, 1000}, {11.5, 1500, 100, 75, 900},
               {11.75, 1750, 125, 62, 850}, {12, 2000, 150, 50, 800},  {20, 2000, 150, 50, 800}};
  for (const auto& c : cases) {
    const Audio_state s = interpolate_state(audio_state_last, audio_state_next, Fd(c.t));
    EXPECT_EQ(s.engine, c.engine) << c.t;
    EXPECT_EQ(s.airspeed, c.airspeed) << c.t;
    EXPECT_EQ(s.volume, c.volume) << c.t;
    EXPECT_EQ(s.pitch, c.pitch) << c.t;
  }
}

TEST_F(EngineTest, TwoStatesOfOneMomentGiveTheNewer) {
  audio_new_frame(1000, 50, 100, 1000, Fx(10));
  audio_new_frame(2000, 150, 50, 800, Fx(10));
  // Equal times leave no interval to divide by, so the newer state must win at any moment asked
  // for, even one before both.
  for (double t : {9.0, 10.0, 11.0}) {
    const Audio_state s = interpolate_state(audio_state_last, audio_state_next, Fd(t));
    EXPECT_EQ(s.engine, 2000) << t;
    EXPECT_EQ(s.volume, 50) << t;
  }
  // Out of order too.
  audio_new_frame(3000, 150, 50, 800, Fx(9));
  // The last two states now lie at 10 and 9, a negative interval, and the one given last still
  // wins.
  EXPECT_EQ(interpolate_state(audio_state_last, audio_state_next, Fx(12)).engine, 3000);
}

TEST_F(EngineTest, InACrashTheStateIsEngineZeroAt60Knots) {
  audio_engine_on();
  host.chase = true;
  dist = Fx(300);
  host.crash = true;
  // The engine value passed in is overridden by the crash, and so is the distance: 300 m would
  // otherwise give a volume of 10 percent.
  frame(2000);
  EXPECT_EQ(audio_state_next.engine, 0);
  EXPECT_EQ(audio_state_next.airspeed, 60);
  EXPECT_EQ(audio_state_next.volume, 100);
  EXPECT_EQ(audio_state_next.pitch, 1);
}

TEST_F(EngineTest, StartUpScriptFadesTheLoopsInAfterTheStarter) {
  audio_set_plane(0);  // T 4.5 s, L 2.625 s, L2 3 s
  // A non-zero value, so that the check below shows the start-up resetting it.
  MOVRA_engine_idle = Fx(7);
  audio_engine_startup(true);
  const Fixpoint base = host.now();
  EXPECT_EQ(hack_interp_state, 1);
  EXPECT_EQ(MOVRA_engine_idle, Fx(0));
  ASSERT_NE(channel_of(AUDIO_CLASS_ENGINE_START), nullptr);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_START)->user_id, uint32_t(SFX_ENGINE_START));
  EXPECT_FALSE(audio_throttle_okay());
  const int engine = 2500;  // above the window: in the end only the high loop
  fly_until(base, 1.0, engine);
  EXPECT_EQ(hack_interp_state, 2);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_LOW), 0);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_HIGH), 0);
  fly_until(base, 4.4, engine);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_LOW), 0);  // silent all through the starter
  // 1.3125 s into the 2.625 s fade: the low loop has reached 25 of its 50 while the starter's base
  // volume has dropped to 0.5.
  fly_until(base, 4.5 + 2.625 / 2, engine);
  EXPECT_EQ(hack_interp_state, 3);
  EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), 1.0, 1e-3);  // at the idle pitch
  EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_LOW), 25, 3);                   // half way in
  EXPECT_NEAR(base_volumes[AUDIO_CLASS_ENGINE_START].to_double(), 0.5, 0.03);  // the starter half way out
  // Half way through the last 3 s the engine value has climbed from 400 to 1450 on its way to
  // 2500, a factor of about 3.6.
  fly_until(base, 4.5 + 2.625 + 1.5, engine);
  EXPECT_EQ(hack_interp_state, 4);
  EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), (400 + 2100 * 0.5) / 400.0, 0.15);  // rising
  fly_until(base, 4.5 + 2.625 + 3.2, engine);
  EXPECT_EQ(hack_interp_state, 0);
  // The script ends at 10.125 s; from here the loops follow the live engine value, 2500 / 400 =
  // 6.25 for the silent low loop.
  frames(2, engine);
  EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), engine / 400.0, 1e-3);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_LOW), 0);
  EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_HIGH), 90, 1);
}

TEST_F(EngineTest, AirStartHasNoScript) {
  audio_engine_startup(false);
  EXPECT_TRUE(engine_on);
  EXPECT_EQ(hack_interp_state, 0);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_START), nullptr);
  // 600 lies below the cross-fade window of type 0, so the low loop is at its full 50 without any
  // fade-in.
  frames(3, 600);
  EXPECT_NEAR(volume(AUDIO_CLASS_ENGINE_LOW), 50, 1);
}

TEST_F(EngineTest, WindDownLowersThePitchThenCrossFadesToTheStopSample) {
  audio_wind_on();
  audio_engine_startup(false);
  frames(4, 2200);
  ASSERT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), 5.5, 1e-3);
  audio_engine_wind_shutdown();
  const Fixpoint base = host.now();
  EXPECT_EQ(channel_of(AUDIO_CLASS_WIND), nullptr);
  EXPECT_FALSE(wind_on);
  EXPECT_EQ(hack_interp_state, 1);
  // The pitch falls evenly from 2200 to the idle 400 within 3 s, so at 1.5 s it stands at 1300 /
  // 400 = 3.25.
  screen_until(base, 1.5);
  EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), (2200 - 1800 * 0.5) / 400.0, 0.1);
  screen_until(base, 3.0);
  EXPECT_NEAR(factor(channel_of(AUDIO_CLASS_ENGINE_LOW)), 1.0, 0.05);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_START), nullptr);
  screen_until(base, 3.06);
  EXPECT_EQ(hack_interp_state, 2);
  ASSERT_NE(channel_of(AUDIO_CLASS_ENGINE_START), nullptr);
  EXPECT_EQ(channel_of(AUDIO_CLASS_ENGINE_START)->user_id, uint32_t(SFX_ENGINE_STOP));
  // The loudness the cross-fade starts from; the checks that follow are shares of it, as both
  // sounds are scaled to this level and not to full volume.
  const double orig = engine_origvol.to_double();
  EXPECT_NEAR(orig, 50 / 127.0, 0.01);  // the low loop at idle, below the window
  screen_until(base, 3.5);
  // In the middle of the one-second cross-fade both sounds are at three quarters of the original
  // level, about 0.295, not at a half.
  EXPECT_NEAR(base_volumes[AUDIO_CLASS_ENGINE_START].to_double(), 0.75 * orig, 0.03);
  EXPECT_NEAR(base_volumes[AUDIO_CLASS_ENGINE_LOW].to_double(), 0.75 * orig, 0.03);
  screen_until(base, 3.95);
  EXPECT_GT(base_volumes[AUDIO_CLASS_ENGINE_START].to_double(), 0.95 * orig);
  EXPECT_LT(base_volumes[AUDIO_CLASS_ENGINE_LOW].to_double(), 0.1 * orig);
  screen_until(base, 4.1);
  EXPECT_EQ(hack_interp_state, 0);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_LOW), 0);
  EXPECT_EQ(volume(AUDIO_CLASS_ENGINE_HIGH), 0);
  EXPECT_GT(volume(AUDIO_CLASS_ENGINE_START), 40);  // the stop sample plays on
  audio_engine_shutdown_callback();                 // finished: nothing more
  EXPECT_EQ(hack_interp_state, 0);
}

TEST_F(EngineTest, WindDownAfterACrashStopsTheEngineAtOnce) {
  audio_wind_on();
  audio_engine_startup(false);
  frames(2, 1500);
  // The crash flag is set before the wind-down is asked for, so the script is skipped and the
  // loops end without a stop sample.
  host.crash = true;
  audio_engine_wind_shutdown();
  EXPECT_FALSE(engine_on);
  EXPECT_EQ(hack_interp_state, 0);
  for (int c : {AUDIO_CLASS_ENGINE_LOW, AUDIO_CLASS_ENGINE_HIGH, AUDIO_CLASS_WIND}) EXPECT_EQ(channel_of(c), nullptr);
}

TEST_F(EngineTest, CreakLevelsAreScaledAndClamped) {
  // Plane 0 scales the airframe creak by 1.13 and leaves the stress creak as it is; plane 4 uses
  // 0.9 and 0.7. The result is then held within 0 and 1, so 2.0 becomes 1.0 and -0.3 becomes 0.
  // The level is written back through the pointer.
  const struct {
    int plane, which;
    double in, out;
  } cases[] = {{0, 0, 0.5, 0.565}, {0, 1, 0.5, 0.5}, {0, 0, 2.0, 1.0},  {0, 1, -0.3, 0.0},
               {4, 0, 0.5, 0.45},  {4, 1, 0.5, 0.35}, {4, 1, 3.0, 1.0}};
  for (const auto& c : cases) {
    audio_set_plane(c.plane);
    Fixpoint level = Fd(c.in);
    audio_do_creak(c.which, &level);
    EXPECT_NEAR(level.to_double(), c.out, 1e-4) << c.plane << " " << c.which << " " << c.in;
    audio_maint_creak(1, nullptr);
  }
}

TEST_F(EngineTest, AirframeCreakRestartsOnlyForAHarderCreak) {
  Fixpoint level = Fd(0.5), dt = Fd(0.05);
  audio_do_creak(0, &level);
  const SndParms* p = channel_of(AUDIO_CLASS_CREAK);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->user_id, uint32_t(SFX_CREAK));
  audio_maint_creak(0, &dt);
  // Looks the channel up on each call, since a restarted creak need not keep its old buffer.
  auto position = [] {
    uint32_t pos = 0;
    plat_snd_get_position(channel_of(AUDIO_CLASS_CREAK)->buffer, &pos);
    return pos;
  };
  // Half a second into the 2 s sample, so a restart shows as a drop in position. The clock then
  // stands still, and only a restart can move the position back.
  advance_ms(500);
  host.frame++;
  const uint32_t before = position();
  ASSERT_GT(before, 0u);
  level = Fd(0.4);  // 0.452 after scaling: not above 0.565
  audio_do_creak(0, &level);
  EXPECT_GE(position(), before);
  level = Fd(0.6);  // harder, but this frame's creak is set already
  audio_do_creak(0, &level);
  EXPECT_GE(position(), before);
  audio_maint_creak(0, &dt);
  host.frame++;
  level = Fd(0.8);  // 0.904, above the 0.678 playing
  audio_do_creak(0, &level);
  EXPECT_LT(position(), before);  // started again
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_CREAK), 1);
}

TEST_F(EngineTest, StressCreakLoopsUntilItHasDecayedBelowAFiftieth) {
  Fixpoint level = Fd(0.5), dt = Fd(0.05);
  audio_do_creak(1, &level);
  // A loop count of 0 repeats without end, which the creak needs to outlast its 2 s sample.
  EXPECT_EQ(channel_of(AUDIO_CLASS_STRESS_CREAK)->loops, 0u);
  double expect = 0.5;
  int frames = 0;
  // The limit of 1000 ends the loop even if the creak never fades.
  while (creak_vals[1].active && frames < 1000) {
    // The frame must move on before the upkeep, because a creak does not decay within the frame
    // that set it.
    host.frame++;
    advance_ms(50);
    SndService();
    EXPECT_EQ(audio_count_class(AUDIO_CLASS_STRESS_CREAK), 1) << frames;
    audio_maint_creak(0, &dt);
    // Each pass takes off 0.05 s x 0.95 of the level, so the first goes from 0.5 to 0.47625.
    expect -= expect * 0.05 * 0.95;
    if (creak_vals[1].active) {
      EXPECT_NEAR(creak_vals[1].level.to_double(), expect, 0.002);
      EXPECT_NEAR(base_volumes[AUDIO_CLASS_STRESS_CREAK].to_double(), expect, 0.002);
    }
    frames++;
  }
  // 0.5 x (1 - 0.0475)^n falls below 0.05 after 48 frames (2.4 s of 2 s
  // sample: it went round).
  EXPECT_NEAR(frames, 48, 1);
  EXPECT_LT(expect, 0.05);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_STRESS_CREAK), 0);
}

TEST_F(EngineTest, ACreakSetThisFrameDoesNotDecay) {
  Fixpoint level = Fd(0.5), dt = Fd(0.1);
  audio_do_creak(1, &level);
  // With decay this 0.1 s step would have lowered the level to 0.4525.
  audio_maint_creak(0, &dt);
  EXPECT_EQ(creak_vals[1].level, Fd(0.5));
  EXPECT_EQ(creak_vals[1].set, 0);
}

TEST_F(EngineTest, BothCreaksStopInACrash) {
  Fixpoint a = Fd(0.5), b = Fd(0.5), dt = Fd(0.05);
  audio_do_creak(0, &a);
  audio_do_creak(1, &b);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_CREAK), 1);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_STRESS_CREAK), 1);
  host.crash = true;
  // One ordinary step would only weaken the stress creak to about 0.476; the crash must end both
  // at once.
  audio_maint_creak(0, &dt);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_CREAK), 0);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_STRESS_CREAK), 0);
  EXPECT_FALSE(creak_vals[0].active);
  EXPECT_FALSE(creak_vals[1].active);
}

TEST_F(EngineTest, ASoundlessLayerIgnoresCreaks) {
  audio_shutdown();
  Fixpoint level = Fd(2.0);
  audio_do_creak(0, &level);
  // The level keeps its 2.0, neither scaled nor clamped to 1.
  EXPECT_EQ(level, Fd(2.0));
  EXPECT_FALSE(creak_vals[0].active);
  // Starts the layer again so that TearDown has a running one to shut down.
  ASSERT_TRUE(audio_startup());
}
