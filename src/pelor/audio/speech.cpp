/*
 * Plays one movie stream at a time, held in i_speech and shared by speech and the random clips; a
 * second request does not interrupt it. audio_fbo_call_me_often services the stream, closes it
 * once it has ended, then times and draws the next clip. While fbo_new_sound is set the gap is
 * still to be drawn, and fbo_sound_due is when a drawn gap ends.
 */
#include "audiohost.h"
#include "audioint.h"
#include "movie.h"
#include "qzrand.h"

Movie* i_speech = nullptr;
uint8_t movie_buffer[AUDIO_MOVIE_BUFFER];
int fbo_new_sound = 1;
Fixpoint fbo_sound_due = R(0);
int fbo_last_clips[2] = {0, 0};

namespace {

constexpr int kPrefLocation = 19;
constexpr int kSurfLocation = 1;
constexpr uint16_t kSurfClip = 1416;
constexpr int kSilentFirst = 1403, kSilentLast = 1409;

// Opens a movie resource as the stream, its channel set up for the class.
Movie* open_stream(uint16_t id, int sound_class) {
  Movie* m = MovieOpenRes(id, movie_buffer, AUDIO_MOVIE_BUFFER, AUDIO_MOVIE_BLOCK);
  if (!m) return nullptr;
  if (SndParms* p = m->channel >= 0 ? SndChannelParms(m->channel) : nullptr) {
    p->pan = 64;
    p->caller_value = static_cast<uint32_t>(sound_class);
    p->user_id = id;
    compute_sdp_volume(p);
  }
  MovieStart(m, nullptr);
  return m;
}

void service_stream() {
  if (!i_speech) return;
  MovieService(i_speech);
  if (!i_speech->playing) instructor_stop();
}

}  // namespace

// False means only that a stream is already open; true also covers audio being off and a resource
// that failed to open.
bool instructor_play(uint16_t speech_id) {
  if (!audio_running) return true;
  if (i_speech) return false;
  i_speech = open_stream(speech_id, AUDIO_CLASS_SPEECH);
  return true;
}

void instructor_stop() {
  if (!i_speech) return;
  MovieClose(i_speech);
  i_speech = nullptr;
}

bool instructor_is_talking() { return i_speech != nullptr; }

void instructor_loop_callback() { service_stream(); }

void audio_movie_stop() { instructor_stop(); }

void audio_prep_fbo() {
  if (!audio_running) return;
  fbo_new_sound = 1;
  qz_srand(audio_host().ticks());
}

void audio_fbo_call_me_often() {
  if (!audio_running) return;
  SndService();
  audio_unlock_finished_samples();
  service_stream();
  AudioHost& host = audio_host();
  const Fixpoint now = host.now();
  // The next clip follows 2 to 10 s after the last one has ended.
  if (fbo_new_sound && !i_speech && now > fbo_sound_due) {
    fbo_sound_due = now + F(2 + qz_rand() % 9);
    fbo_new_sound = 0;
  }
  if (now <= fbo_sound_due || fbo_new_sound) return;
  int clip;
  if (host.get_pref(kPrefLocation) == kSurfLocation && qz_rand() % 256 < 48) {
    clip = kSurfClip + qz_rand() % 2;
  } else {
    // At most two of the 16 clips are barred, so a free one always remains.
    do {
      clip = SFX_FBO_CLIP_FIRST + qz_rand() % 16;
    } while (clip == fbo_last_clips[0] || clip == fbo_last_clips[1]);
    fbo_last_clips[1] = fbo_last_clips[0];
    fbo_last_clips[0] = clip;
  }
  // fbo_new_sound is still 0 and the due time has passed, so the next call draws again without a
  // new gap.
  if (clip >= kSilentFirst && clip <= kSilentLast) return;  // chosen again next time
  set_volknob(AUDIO_KNOB_CLIPS, F(30 + qz_rand() % 71) / F(100));
  if (!i_speech) i_speech = open_stream(static_cast<uint16_t>(clip), AUDIO_CLASS_FBO_CLIP);
  // Set even when nothing opened, so a failed clip is followed by a fresh gap, not by a retry on
  // every call.
  fbo_new_sound = 1;
}
