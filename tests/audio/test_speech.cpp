// The one audio stream: the instructor's speech and the front end's clips.
#include <set>

#include "audio_fixture.h"
#include "movie.h"

namespace {

class SpeechTest : public AudioTest {
 protected:
  // The idle callback's share, every 10 ms, until the speech has ended;
  // answers the milliseconds it took.
  int talk_out(int limit_ms = 5000) {
    int ms = 0;
    while (instructor_is_talking() && ms < limit_ms) {
      advance_ms(10);
      ms += 10;
      SndService();
      instructor_loop_callback();
    }
    return ms;
  }

  struct Clips {
    std::vector<int> choices;  // from 1400..1415, in order
    std::vector<int> played;   // every clip that started, in order
    std::vector<int> chosen_when_played;
  };
  // The front end's upkeep every step_ms for seconds.
  Clips front_end(double seconds, uint32_t step_ms = 100) {
    Clips c;
    int last = fbo_last_clips[0];
    bool open = instructor_is_talking();
    for (double t = 0; t < seconds; t += step_ms / 1000.0) {
      advance_ms(step_ms);
      audio_fbo_call_me_often();
      if (fbo_last_clips[0] != last) c.choices.push_back(last = fbo_last_clips[0]);
      const bool now_open = instructor_is_talking();
      if (now_open && !open) {
        const SndParms* p = channel_of(AUDIO_CLASS_FBO_CLIP);
        c.played.push_back(p ? int(p->user_id) : -1);
        c.chosen_when_played.push_back(fbo_last_clips[0]);
      }
      open = now_open;
    }
    return c;
  }
};

}  // namespace

TEST_F(SpeechTest, ASecondCommentInTheSameFrameIsRefused) {
  EXPECT_TRUE(instructor_play(kSpeechShort));
  EXPECT_TRUE(instructor_is_talking());
  EXPECT_FALSE(instructor_play(kSpeechLong));
  const SndParms* p = channel_of(AUDIO_CLASS_SPEECH);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->user_id, uint32_t(kSpeechShort));
  EXPECT_EQ(p->pan, 64);
  EXPECT_EQ(p->volume, 127);
  const int ms = talk_out();
  EXPECT_FALSE(instructor_is_talking());
  EXPECT_GE(ms, 450);  // half a second of speech, and its end
  EXPECT_LT(ms, 1500);
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH), nullptr);
  // A stream locks nothing, so its end leaves nothing to unlock.
  EXPECT_TRUE(reslock_list.empty());
  EXPECT_EQ(lock_count(kSpeechShort), 0);
  EXPECT_TRUE(instructor_play(kSpeechLong));
  EXPECT_TRUE(instructor_is_talking());
}

TEST_F(SpeechTest, StopCutsASpeechShort) {
  ASSERT_TRUE(instructor_play(kSpeechLong));
  advance_ms(100);
  instructor_loop_callback();
  instructor_stop();
  EXPECT_FALSE(instructor_is_talking());
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH), nullptr);
  EXPECT_EQ(i_speech, nullptr);
  instructor_stop();  // nothing open: nothing happens
  audio_movie_stop();
}

TEST_F(SpeechTest, SpeechFollowsTheVoiceAndMasterKnobsAndThePause) {
  audio_set_knob(AUDIO_KNOB_VOICE, Fd(0.5));
  ASSERT_TRUE(instructor_play(kSpeechLong));
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH)->volume, 63);
  audio_set_knob(AUDIO_KNOB_MASTER, Fd(0.5));
  audio_recalc_vols();
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH)->volume, 31);
  audio_suspend();
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH)->volume, 0);
  audio_resume();
  EXPECT_EQ(channel_of(AUDIO_CLASS_SPEECH)->volume, 31);
}

TEST_F(SpeechTest, ASpeechThatCannotOpenPlaysNothingAndIsNoRefusal) {
  EXPECT_TRUE(instructor_play(7700));          // in no file
  EXPECT_TRUE(instructor_play(SFX_CRASH));     // a sample, no movie
  EXPECT_FALSE(instructor_is_talking());
  EXPECT_TRUE(instructor_play(kSpeechShort));  // the stream was never taken
}

TEST_F(SpeechTest, FirstClipTwoToTenSecondsAfterTheFrontEndStarts) {
  std::set<int> delays;  // tenths of a second
  for (uint32_t seed = 0; seed < 24; seed++) {
    audio_movie_stop();
    fbo_sound_due = Fx(0);
    host.tick_offset = seed * 7919;
    audio_prep_fbo();
    audio_fbo_call_me_often();  // the first upkeep schedules the clip
    const Fixpoint start = host.now();
    double delay = -1;
    for (int i = 0; i < 240 && delay < 0; i++) {
      advance_ms(50);
      audio_fbo_call_me_often();
      if (instructor_is_talking()) delay = (host.now() - start).to_double();
    }
    SCOPED_TRACE(seed);
    EXPECT_GT(delay, 2.0);
    EXPECT_LE(delay, 10.06);
    delays.insert(int(delay * 10));
  }
  EXPECT_GE(delays.size(), 4u);  // the wait is drawn, not fixed
}

TEST_F(SpeechTest, NoClipTwiceWithinThreeChoicesAndTheMissingOnesNeverSound) {
  audio_prep_fbo();
  const Clips c = front_end(600);
  ASSERT_GE(c.choices.size(), 60u);
  for (size_t i = 2; i < c.choices.size(); i++) {
    EXPECT_NE(c.choices[i], c.choices[i - 1]) << i;
    EXPECT_NE(c.choices[i], c.choices[i - 2]) << i;
  }
  std::set<int> chosen(c.choices.begin(), c.choices.end()), heard(c.played.begin(), c.played.end());
  EXPECT_EQ(chosen.size(), 16u);  // every clip number comes up
  for (int id : heard) EXPECT_TRUE((id >= 1400 && id <= 1402) || (id >= 1410 && id <= 1415)) << id;
  EXPECT_EQ(heard.size(), 9u);
  EXPECT_EQ(c.played, c.chosen_when_played);  // what sounds is the latest choice
}

TEST_F(SpeechTest, OnTheCoastSurfClipsComeUpAndAreNotRemembered) {
  host.location = 1;
  audio_prep_fbo();
  const Clips c = front_end(600);
  int surf = 0;
  for (int id : c.played) surf += id == 1416 || id == 1417;
  for (int id : c.choices) EXPECT_LT(id, 1416);
  EXPECT_GT(surf, 3);
  EXPECT_LT(surf, int(c.played.size()) / 2);  // 48 in 256
}

TEST_F(SpeechTest, AClipPlaysAtItsDrawnVolumeAndHoldsTheStream) {
  audio_prep_fbo();
  for (int i = 0; i < 300 && !instructor_is_talking(); i++) {
    advance_ms(50);
    audio_fbo_call_me_often();
  }
  ASSERT_TRUE(instructor_is_talking());
  const double knob = volknobs[AUDIO_KNOB_CLIPS].to_double();
  EXPECT_GE(knob, 0.30 - 1e-4);
  EXPECT_LE(knob, 1.0);
  EXPECT_NEAR(channel_of(AUDIO_CLASS_FBO_CLIP)->volume, int(knob * 127), 1);
  EXPECT_FALSE(instructor_play(kSpeechShort));  // busy until the clip ends
  audio_movie_stop();                            // entering the front end closes it
  EXPECT_FALSE(instructor_is_talking());
  EXPECT_TRUE(instructor_play(kSpeechShort));
}
