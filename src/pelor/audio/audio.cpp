/*
 * Plays resource samples on the sound library's channels and keeps each channel's volume in step
 * with its class, the knobs and the mute. audio_play locks the resource, tags the channel with its
 * class in caller_value and starts it; when the sample ends, audio_EOS_callback queues the id and
 * audio_unlock_finished_samples gives the lock back. The knob setters only change a shared table,
 * and channels already playing follow once the volumes are reapplied. Until audio_startup has
 * succeeded plays answer -1, and without regular service calls finished samples stay locked.
 */
#include <algorithm>

#include "2d.h"
#include "audiohost.h"
#include "audioint.h"
#include "dbg.h"
#include "movie.h"
#include "res.h"
#include "wsshell.h"

// Indexed by sound class. With -1 only the master knob applies, as for class 0; speech (6) takes
// knob 0.
const signed char class_volumes[16] = {-1, 1, 1, 1, 1, 1, 0, -1, -1, 2, 4, 5, 6, 6, -1, -1};
// Class 7 stays at a quarter; the engine, wind and creak code rewrites its own entries as it runs.
Fixpoint base_volumes[AUDIO_CLASSES] = {F(1), F(1), F(1), F(1), F(1), F(1), F(1),
                                        R(0x4000), F(1), F(1), F(1), F(1), F(1), F(1)};
Fixpoint volknobs[AUDIO_KNOBS] = {F(1), F(1), F(1), F(1), F(1), F(1), F(1), F(1)};
// In 16.16 these are 0, 0.125, 0.375, 0.625, 0.8125 and 1.0.
const Fixpoint pvolumes[6] = {R(0), R(0x2000), R(0x6000), R(0xA000), R(0xD000), R(0x10000)};
const Fixpoint stress_pvolumes[6] = {R(0), R(0x6000), R(0xA000), R(0x10000), R(0x10000), R(0x10000)};

SndParms _tmp_sdp;
SndParms* const tmp_parms = &_tmp_sdp;

uint8_t audio_running = 0;
int8_t cur_digi_channels = 8;
int soundfx_file = -1, fbosound_file = -1;
int8_t susp_count = 0;
int audio_mute_factor = 1;
uint8_t audio_toggle_state = 0;
std::vector<uint16_t> reslock_list;

namespace {

constexpr uint16_t kStreamBufferSize = 32768;

uint8_t volume_byte(const SndParms* p) {
  const int c = static_cast<int>(p->caller_value);
  const bool known = c >= 0 && c < AUDIO_CLASSES;
  const int knob = known ? class_volumes[c] : -1;
  Fixpoint v = knob >= 0 ? volknobs[knob] : F(1);
  v = v * volknobs[AUDIO_KNOB_MASTER];
  if (c != AUDIO_CLASS_TEST && audio_mute_factor == 0) v = F(0);
  v = v * (known ? base_volumes[c] : F(1));
  const int byte = fix_int((v * F(127)).raw());
  return static_cast<uint8_t>(std::clamp(byte, 0, 127));
}

void service_and_reapply() {
  if (!audio_running) return;
  SndService();
  audio_reapply_volumes();
}

}  // namespace

void audio_fill_default(SndParms* p) {
  SndParmsDefault(p);
  // Read as signed this is -1, which audio_EOS_callback passes over, so a block without a resource
  // id unlocks nothing.
  p->user_id = 0xFFFFFFFFu;
  p->sample = nullptr;
  p->caller_value = 0;
  p->sample_size = 0xFFFFFFFFu;  // from the data
}

void audio_reapply_volumes() {
  for (int ch = 0; ch < cur_digi_channels; ch++) {
    SndParms* p = SndChannelParms(ch);
    if (p && p->buffer) compute_sdp_volume(p);
  }
}

SndParms* audio_first_playing(int sound_class) {
  for (int ch = 0; ch < cur_digi_channels; ch++) {
    SndParms* p = SndChannelParms(ch);
    if (p && SndIsPlaying(ch) == 2 && p->caller_value == static_cast<uint32_t>(sound_class)) return p;
  }
  return nullptr;
}

bool audio_startup() {
  audio_running = 1;
  snd_end_callback = audio_EOS_callback;
  ShellOSInfo info{};
  cWinShell* shell = ShellGetInstance();
  if (shell) shell->GetOSInfo(&info);
  const int started = SndStartup(shell ? &info : nullptr);
  // Opened whatever the device does, so that the numbers are always there
  // to close.
  soundfx_file = ResOpenResFile("soundfx.res", ROM_READ);
  fbosound_file = ResOpenResFile("fbosound.res", ROM_READ);
  // Both 0 and 256 count as started. After any other answer the files stay open until
  // audio_shutdown closes them.
  if (started != 0 && started != 256) {
    audio_running = 0;
    return false;
  }
  cur_digi_channels = 8;
  SndSetChannelCount(cur_digi_channels);
  audio_compute_engine_tables();
  for (uint8_t*& b : MovieAudioBuffers.buffer) {
    // Buffers from an earlier start are kept, so starting again does not allocate them twice.
    if (!b) b = static_cast<uint8_t*>(gr_malloc(kStreamBufferSize));
    if (!b) {
      DbgError(1, "Can't allocate enough real memory.\n");
      audio_running = 0;
      return false;
    }
  }
  MovieAudioBuffers.size = kStreamBufferSize;
  reslock_list.reserve(64);
  return audio_running != 0;
}

void audio_shutdown() {
  // The stream reads from a sound file: it goes before the files close.
  instructor_stop();
  if (audio_running) SndShutdown();
  audio_running = 0;
  // Every channel has ended now: their resources are the cache's again.
  audio_unlock_finished_samples();
  if (soundfx_file >= 0) ResCloseResFile(soundfx_file);
  if (fbosound_file >= 0) ResCloseResFile(fbosound_file);
  // With -1 in place a second shutdown does not close the same files again.
  soundfx_file = fbosound_file = -1;
}

bool audio_ok() { return audio_running != 0; }

// Each successful play holds one resource lock until the sample ends. The class, id and volume in
// the caller's block are overwritten; null borrows the shared block, refilled first.
int audio_play(uint16_t id, SndParms* parms, int sound_class) {
  if (!audio_running) return -1;
  if (!parms) {
    audio_fill_default(&_tmp_sdp);
    parms = &_tmp_sdp;
  }
  // volume_byte reads the class from this field, so the tag has to be set before the volume.
  parms->caller_value = static_cast<uint32_t>(sound_class);
  parms->user_id = id;
  // The block is not playing yet: the sound library applies it at the start.
  parms->volume = volume_byte(parms);
  void* data = ResLockData(id);
  if (!data) return -1;
  const int ch = SndPlaySample(id, ResSize(id), static_cast<const uint8_t*>(data), parms);
  // No channel took the sample, so no end callback will return the lock; it goes back here.
  if (ch < 0) {
    ResUnlockData(id);
    return -1;
  }
  return ch;
}

int audio_play_sfx(uint16_t id) { return audio_play(id, nullptr, AUDIO_CLASS_SFX); }

int audio_play_rate(uint16_t id, Fixpoint freq_factor, int sound_class) {
  audio_fill_default(&_tmp_sdp);
  _tmp_sdp.freq_factor = static_cast<uint32_t>(freq_factor.raw());
  return audio_play(id, &_tmp_sdp, sound_class);
}

int audio_play_exclusive(uint16_t id, SndParms* parms, int sound_class) {
  audio_end_class(sound_class);
  return audio_play(id, parms, sound_class);
}

void audio_end_class(int sound_class) {
  if (!audio_running) return;
  for (int ch = 0; ch < cur_digi_channels; ch++) {
    SndParms* p = SndChannelParms(ch);
    // Tests for a buffer, not for playing state 2 as audio_count_class does.
    if (p && p->buffer && p->caller_value == static_cast<uint32_t>(sound_class)) SndStopChannel(ch);
  }
}

int audio_count_class(int sound_class) {
  if (!audio_running) return 0;
  int n = 0;
  for (int ch = 0; ch < cur_digi_channels; ch++) {
    SndParms* p = SndChannelParms(ch);
    if (p && SndIsPlaying(ch) == 2 && p->caller_value == static_cast<uint32_t>(sound_class)) n++;
  }
  return n;
}

void audio_set_knob(int knob, Fixpoint value) {
  if (knob >= AUDIO_KNOBS) return;
  set_volknob(knob, value);
}

void set_volknob(int knob, Fixpoint value) {
  if (knob >= 0 && knob < AUDIO_KNOBS) volknobs[knob] = value;
}

void compute_sdp_volume(SndParms* parms) {
  parms->volume = volume_byte(parms);
  SndApplyParms(parms);
}

void audio_recalc_vols() { service_and_reapply(); }

// Suspensions nest, and only the step from 0 to 1 mutes. Samples started meanwhile are silent too,
// except class 10, because volume_byte reads the same factor.
void audio_suspend() {
  if (++susp_count != 1) return;
  audio_mute_factor = 0;
  if (!audio_running) return;
  service_and_reapply();
  audio_host().wait_ms(100);
}

// Each call needs an earlier suspend. After two suspends the count goes 2, 1, 0, so sound returns
// on the second resume.
void audio_resume() {
  if (--susp_count != 0) return;
  audio_mute_factor = 1;
  service_and_reapply();
}

// The service comes first, so samples it reports as ended are unlocked in the same call.
void audio_call_me_often() {
  SndService();
  audio_unlock_finished_samples();
}

bool audio_throttle_okay() { return audio_count_class(AUDIO_CLASS_ENGINE_START) == 0; }

// Ids of 16 and below are passed over. An id played twice is queued twice, which matches its two
// locks.
void audio_EOS_callback(SndParms* parms) {
  // Only samples were locked when they started; a stream's channel carries
  // its speech id too, but nothing of it is locked.
  if (!parms || static_cast<int32_t>(parms->user_id) <= 16 || !parms->sample) return;
  // Every sample that ends is kept, however many end between two services.
  reslock_list.push_back(static_cast<uint16_t>(parms->user_id));
}

void audio_unlock_finished_samples() {
  while (!reslock_list.empty()) {
    const uint16_t id = reslock_list.back();
    reslock_list.pop_back();
    ResUnlockData(id);
  }
}

// The flag gives the key a single place in the nested count: switching sound back on during
// another suspension leaves the game muted until that one ends too.
bool audio_toggle_func(uint16_t, uint32_t, void*) {
  if (!audio_toggle_state) {
    audio_suspend();
    audio_toggle_state = 1;
  } else {
    audio_resume();
    audio_toggle_state = 0;
  }
  return true;
}

namespace {
int pref_index(uint16_t value) { return value > 5 ? 5 : value; }
}  // namespace

// Value 3, for example, sets the engine knob to 0.625 and the stress knob to 1.0.
void audio_engine_pref(uint16_t value) {
  set_volknob(AUDIO_KNOB_ENGINE, pvolumes[pref_index(value)]);
  set_volknob(AUDIO_KNOB_STRESS, stress_pvolumes[pref_index(value)]);
}

void audio_master_pref(uint16_t value) { set_volknob(AUDIO_KNOB_MASTER, pvolumes[pref_index(value)]); }

void audio_voice_pref(uint16_t value) { set_volknob(AUDIO_KNOB_VOICE, pvolumes[pref_index(value)]); }
