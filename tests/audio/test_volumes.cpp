// Sound classes, knobs and volumes, playing and ending samples, muting.
#include "audio_fixture.h"
#include "movie.h"
#include "pl_clock.h"
#include "res.h"

namespace {

// The volume byte a class gets now.
int volume_of(int sound_class) {
  // Only caller_value is filled in, since that is where the class number travels. Nothing is
  // played, so the answer comes from the base volume, knobs and mute factor as they stand.
  SndParms p{};
  p.caller_value = uint32_t(sound_class);
  compute_sdp_volume(&p);
  return p.volume;
}

}  // namespace

TEST_F(AudioTest, EachClassFollowsItsKnobAndTheMaster) {
  // The knob of each class; -1 none.
  const int knob_of[AUDIO_CLASSES] = {-1, 1, 1, 1, 1, 1, 0, -1, -1, 2, 4, 5, 6, 6};
  for (int c = 0; c < AUDIO_CLASSES; c++) {
    SCOPED_TRACE(c);
    const int full = c == AUDIO_CLASS_CRASH ? 31 : 127;  // crash pieces start at a quarter
    EXPECT_EQ(volume_of(c), full);
    // One knob at a time is halved and put back to one, so a change can only come from knob k.
    // Halves round down: 127 gives 63, and a crash piece's 31 gives 15.
    for (int k = 0; k < AUDIO_KNOBS; k++) {
      audio_set_knob(k, Fd(0.5));
      const bool follows = k == knob_of[c] || k == AUDIO_KNOB_MASTER;
      EXPECT_EQ(volume_of(c), follows ? full / 2 : full) << "knob " << k;
      audio_set_knob(k, Fx(1));
    }
  }
}

TEST_F(AudioTest, MasterAtZeroSilencesEveryClassTheTestSoundToo) {
  audio_set_knob(AUDIO_KNOB_MASTER, Fx(0));
  // The master also reaches the classes that have no knob of their own, the -1 entries in the test
  // above.
  for (int c = 0; c < AUDIO_CLASSES; c++) EXPECT_EQ(volume_of(c), 0) << c;
}

TEST_F(AudioTest, MutedOnlyTheTestSoundStillSounds) {
  audio_mute_factor = 0;
  // Unlike the master knob, the mute factor spares the test class, which keeps its full 127.
  for (int c = 0; c < AUDIO_CLASSES; c++) EXPECT_EQ(volume_of(c), c == AUDIO_CLASS_TEST ? 127 : 0) << c;
}

TEST_F(AudioTest, BaseVolumeAboveOneStopsAt127) {
  const struct {
    Fixpoint base;
    int volume;
  } cases[] = {{Fd(1.5), 127}, {Fx(40), 127}, {Fd(0.5), 63}, {Fx(0), 0}, {Fx(-1), 0}};
  for (const auto& c : cases) {
    // The product is cut down to a whole number and held within 0..127: 0.5 gives 63.5 and so 63,
    // 1.5 would give 190 and stops at 127, and -1 stops at 0.
    base_volumes[AUDIO_CLASS_WIND] = c.base;
    EXPECT_EQ(volume_of(AUDIO_CLASS_WIND), c.volume) << c.base.to_double();
  }
}

TEST_F(AudioTest, KnobEightAndAboveChangeNothing) {
  Fixpoint before[AUDIO_KNOBS];
  std::copy(volknobs, volknobs + AUDIO_KNOBS, before);
  audio_set_knob(8, Fx(0));
  audio_set_knob(200, Fx(0));
  // The whole table is compared, so an out-of-range index that landed on some other knob would
  // show. Index 7 below is the highest one accepted.
  for (int k = 0; k < AUDIO_KNOBS; k++) EXPECT_EQ(volknobs[k], before[k]) << k;
  audio_set_knob(7, Fx(0));
  EXPECT_EQ(volknobs[7], Fx(0));
}

TEST_F(AudioTest, PreferenceSettersTakeTheirTables) {
  const struct {
    uint16_t value;
    double knob, stress;
  } cases[] = {{0, 0, 0}, {1, 0.125, 0.375}, {2, 0.375, 0.625}, {3, 0.625, 1}, {4, 0.8125, 1}, {5, 1, 1}, {9, 1, 1}};
  // A setting past the table, such as 9, acts like 5. Stress is louder than the engine for
  // settings 1 to 4 and equal to it at 0 and 5. The knob values are sixteenths, exact in fixed
  // point, so they can be compared for equality.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    audio_engine_pref(c.value);
    EXPECT_EQ(volknobs[AUDIO_KNOB_ENGINE], Fd(c.knob));
    EXPECT_EQ(volknobs[AUDIO_KNOB_STRESS], Fd(c.stress));
    audio_master_pref(c.value);
    EXPECT_EQ(volknobs[AUDIO_KNOB_MASTER], Fd(c.knob));
    audio_voice_pref(c.value);
    EXPECT_EQ(volknobs[AUDIO_KNOB_VOICE], Fd(c.knob));
  }
  // Each setter reaches only its own knobs.
  audio_engine_pref(0);
  // The three settings differ, so a setter that wrote to another's knob would be caught. Knobs 2,
  // 4, 5 and 7 belong to none of them and must still be at one.
  audio_master_pref(5);
  audio_voice_pref(2);
  EXPECT_EQ(volknobs[AUDIO_KNOB_ENGINE], Fx(0));
  EXPECT_EQ(volknobs[AUDIO_KNOB_MASTER], Fx(1));
  EXPECT_EQ(volknobs[AUDIO_KNOB_VOICE], Fd(0.375));
  for (int k : {2, 4, 5, 7}) EXPECT_EQ(volknobs[k], Fx(1)) << k;
}

TEST_F(AudioTest, PlayingLocksTheResourceUntilTheNextServiceAfterItsEnd) {
  const int ch = audio_play_sfx(SFX_VCR_CLICK);
  ASSERT_GE(ch, 0);
  EXPECT_EQ(SndChannelParms(ch)->caller_value, uint32_t(AUDIO_CLASS_SFX));
  EXPECT_EQ(SndChannelParms(ch)->user_id, uint32_t(SFX_VCR_CLICK));
  EXPECT_EQ(lock_count(SFX_VCR_CLICK), 1);
  advance_ms(100);  // the 50 ms click is over
  SndService();     // ends it: still locked, the id is pending
  EXPECT_EQ(SndIsPlaying(ch), 1);
  EXPECT_EQ(lock_count(SFX_VCR_CLICK), 1);
  // The end of a sample only puts its id on reslock_list; this upkeep call empties the list and
  // gives the locks back.
  audio_call_me_often();
  EXPECT_EQ(lock_count(SFX_VCR_CLICK), 0);
  EXPECT_TRUE(reslock_list.empty());
}

TEST_F(AudioTest, FortySamplesEndingBetweenServicesAreAllUnlocked) {
  int plays = 0;
  // There are eight channels, so each round of eight ids must be ended before the next can start.
  // Every id is then pending five times, and the list has to keep the duplicates: one entry per id
  // would leave four locks behind.
  for (int round = 0; round < 5; round++) {
    for (uint16_t id = 1220; id < 1228; id++) plays += audio_play(id, nullptr, AUDIO_CLASS_CRASH) >= 0;
    audio_end_class(AUDIO_CLASS_CRASH);
  }
  ASSERT_EQ(plays, 40);
  EXPECT_EQ(reslock_list.size(), 40u);
  for (uint16_t id = 1220; id < 1228; id++) EXPECT_EQ(lock_count(id), 5) << id;
  audio_call_me_often();
  for (uint16_t id = 1220; id < 1228; id++) EXPECT_EQ(lock_count(id), 0) << id;
}

TEST_F(AudioTest, PlaysThatCannotStartLeaveNothingLocked) {
  EXPECT_EQ(audio_play_sfx(1190), -1);  // in no file
  // Every channel busy at a priority no lower than the new sound's.
  SndParms high{};
  for (int i = 0; i < 8; i++) {
    SndParmsDefault(&high);
    high.priority = 100;
    ASSERT_GE(audio_play(uint16_t(1230 + i), &high, AUDIO_CLASS_SFX), 0);
  }
  EXPECT_EQ(audio_play_sfx(1240), -1);
  // A refused sample never ends, so nothing would later queue its unlock. Id 1240 is not among the
  // eight playing, so its count shows this play alone.
  EXPECT_EQ(lock_count(1240), 0);
}

TEST_F(AudioTest, ClassesEndCountAndPlayExclusively) {
  ASSERT_GE(audio_play(1220, nullptr, AUDIO_CLASS_VCR), 0);
  ASSERT_GE(audio_play(1221, nullptr, AUDIO_CLASS_VCR), 0);
  ASSERT_GE(audio_play(1222, nullptr, AUDIO_CLASS_CRASH), 0);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_VCR), 2);
  // Playing exclusively first ends both VCR samples, taking the count from 2 to 1, and leaves the
  // crash class alone.
  const int ch = audio_play_exclusive(1223, nullptr, AUDIO_CLASS_VCR);
  ASSERT_GE(ch, 0);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_VCR), 1);
  EXPECT_EQ(SndChannelParms(ch)->user_id, 1223u);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_CRASH), 1);
  audio_end_class(AUDIO_CLASS_CRASH);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_CRASH), 0);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_VCR), 1);
}

TEST_F(AudioTest, PlayRateSetsTheFrequencyFactor) {
  const int ch = audio_play_rate(1225, Fd(1.5), AUDIO_CLASS_CRASH);
  ASSERT_GE(ch, 0);
  uint32_t hz = 0;
  // The rate is read from the platform's buffer, which shows that the factor got as far as the
  // mixer.
  ASSERT_EQ(plat_snd_get_frequency(SndChannelParms(ch)->buffer, &hz), PLAT_SND_OK);
  EXPECT_NEAR(hz, 1.5 * kFixtureRate, 2);
  EXPECT_EQ(SndChannelParms(ch)->volume, 31);  // the crash class's quarter
}

TEST_F(AudioTest, ThrottleWaitsForTheStartAndStopSamples) {
  EXPECT_TRUE(audio_throttle_okay());
  ASSERT_GE(audio_play(SFX_ENGINE_START, nullptr, AUDIO_CLASS_ENGINE_START), 0);
  EXPECT_FALSE(audio_throttle_okay());
  advance_ms(2100);
  // Passing time is not enough: the sample's channel is released only when the service runs.
  SndService();
  EXPECT_TRUE(audio_throttle_okay());
}

TEST_F(AudioTest, NestedSuspendsMuteUntilTheOutermostResume) {
  const int sfx = audio_play_sfx(1230);
  const int test = audio_play(1231, nullptr, AUDIO_CLASS_TEST);
  ASSERT_GE(sfx, 0);
  ASSERT_GE(test, 0);
  int32_t db = 0, loud = 0;
  // Taken before the mute, as the level the last resume must bring back.
  plat_snd_get_volume(SndChannelParms(sfx)->buffer, &loud);
  audio_suspend();
  audio_suspend();
  EXPECT_EQ(host.waits, std::vector<uint32_t>{100});  // only the outermost waits
  // Two suspends less one resume leave a depth of one, so the sound stays muted.
  audio_resume();
  EXPECT_EQ(audio_mute_factor, 0);
  EXPECT_EQ(SndChannelParms(sfx)->volume, 0);
  EXPECT_EQ(SndChannelParms(test)->volume, 127);
  plat_snd_get_volume(SndChannelParms(sfx)->buffer, &db);
  EXPECT_EQ(db, PLAT_SND_VOLUME_MIN);  // the mixer has it silent
  audio_resume();
  EXPECT_EQ(audio_mute_factor, 1);
  EXPECT_EQ(SndChannelParms(sfx)->volume, 127);
  plat_snd_get_volume(SndChannelParms(sfx)->buffer, &db);
  EXPECT_EQ(db, loud);
  // If the level had been silent from the start, matching it after the resume would prove nothing.
  EXPECT_GT(loud, -100);
}

TEST_F(AudioTest, SoundOffKeySharesTheSuspensionDepth) {
  const int sfx = audio_play_sfx(1230);
  ASSERT_GE(sfx, 0);
  // The key counts as one suspend: depth 1 here, 2 with the pause, back to 1 at the second press
  // and 0 at the resume, where the sound returns.
  EXPECT_TRUE(audio_toggle_func(AUDIO_TOGGLE_KEY, AUDIO_TOGGLE_CONTEXT, nullptr));
  EXPECT_EQ(SndChannelParms(sfx)->volume, 0);
  EXPECT_EQ(host.waits.size(), 1u);
  audio_suspend();  // a pause while the sound is off
  EXPECT_TRUE(audio_toggle_func(AUDIO_TOGGLE_KEY, AUDIO_TOGGLE_CONTEXT, nullptr));
  EXPECT_EQ(audio_mute_factor, 0);  // the pause still holds it
  audio_resume();
  EXPECT_EQ(audio_mute_factor, 1);
  EXPECT_EQ(SndChannelParms(sfx)->volume, 127);
  EXPECT_EQ(audio_toggle_state, 0);
}

TEST_F(AudioTest, RecalcAppliesChangedKnobsToPlayingChannels) {
  const int ch = audio_play(1230, nullptr, AUDIO_CLASS_GAME_MACHINE);
  ASSERT_GE(ch, 0);
  audio_set_knob(AUDIO_KNOB_GAME_MACHINE, Fd(0.25));
  EXPECT_EQ(SndChannelParms(ch)->volume, 127);  // setting a knob applies nothing
  // Channels already playing keep their volume until this call; 0.25 of 127 is 31.75, cut to 31.
  audio_recalc_vols();
  EXPECT_EQ(SndChannelParms(ch)->volume, 31);
}

TEST_F(AudioTest, StartupMakesTheStreamBuffersAndEightChannels) {
  EXPECT_TRUE(audio_ok());
  EXPECT_EQ(cur_digi_channels, 8);
  EXPECT_EQ(MovieAudioBuffers.size, 32768);
  EXPECT_NE(MovieAudioBuffers.buffer[0], nullptr);
  EXPECT_NE(MovieAudioBuffers.buffer[1], nullptr);
  EXPECT_EQ(snd_end_callback, &audio_EOS_callback);
  // The cross-fade windows: 715..1885 for the first type, 975..1625 else.
  EXPECT_NEAR(audio[0].low.to_double(), 715, 0.05);
  // Both windows are centred on 1300, the first type's reaching 585 to each side and the others'
  // 325. The tolerance takes up fixed-point rounding.
  EXPECT_NEAR(audio[0].high.to_double(), 1885, 0.05);
  for (int t = 1; t < 5; t++) {
    EXPECT_NEAR(audio[t].low.to_double(), 975, 0.05) << t;
    EXPECT_NEAR(audio[t].high.to_double(), 1625, 0.05) << t;
  }
}

// No device: the layer stays off and every operation is inert, the sound
// files still opened and closed.
TEST(AudioNoDevice, EverythingIsInert) {
  const std::string& dir = audio_fixture_dir();
  plat_clock_set(1000);
  reset_audio_globals();
  TestHost host;
  set_audio_host(&host);
  ResStartup();
  ResAddSearchPath(dir.c_str());
  // Has to come before audio_startup, which is why this test does its own setup instead of using
  // the fixture.
  plat_snd_fail_next_open();
  EXPECT_FALSE(audio_startup());
  EXPECT_FALSE(audio_ok());
  EXPECT_GE(soundfx_file, 0);
  EXPECT_GE(fbosound_file, 0);
  EXPECT_EQ(audio_play_sfx(1230), -1);
  EXPECT_EQ(lock_count(1230), 0);
  EXPECT_EQ(audio_count_class(AUDIO_CLASS_SFX), 0);
  EXPECT_TRUE(audio_throttle_okay());
  // True although nothing sounds: false is kept for a stream that is busy.
  EXPECT_TRUE(instructor_play(kSpeechShort));
  EXPECT_FALSE(instructor_is_talking());
  Fixpoint los = Fx(0), dist = Fx(30);
  EXPECT_FALSE(audio_frame_callback(&los, &dist, 1000));
  audio_suspend();
  EXPECT_TRUE(host.waits.empty());  // nothing to let reach the speakers
  audio_resume();
  audio_shutdown();
  EXPECT_EQ(soundfx_file, -1);
  EXPECT_EQ(fbosound_file, -1);
  // Slot 0 is handed out again only if the shutdown really closed the files.
  EXPECT_EQ(ResOpenResFile("soundfx.res", ROM_READ), 0);  // its slot is free again
  ResShutdown();
  // The host is a local object, so the layer must let go of it before the test returns. The end
  // callback is global too and would carry over into later tests.
  set_audio_host(nullptr);
  snd_end_callback = nullptr;
}
