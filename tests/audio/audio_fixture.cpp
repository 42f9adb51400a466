/*
 * Runs the sound layer on made-up data: builds a folder of two resource files of sine tones once
 * per process, then starts and stops the layer around each test. Time comes from the platform
 * clock alone, which SetUp sets to a fixed value and advance_ms moves, so a test decides exactly
 * how much time passes. The host answers from its public fields, and the channel helpers read the
 * library's live parameters back for checking.
 */
#include "audio_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "movie.h"
#include "moviewrite.h"
#include "pl_clock.h"
#include "res.h"

// Milliseconds become 280 ticks a second; the 64-bit product keeps the multiplication from
// wrapping after some four hours. The offset is added here only, so changing it leaves now()
// alone.
uint32_t TestHost::ticks() { return uint32_t(uint64_t(plat_tick_count()) * 280 / 1000) + tick_offset; }

Fixpoint TestHost::now() { return audio_ticks_to_seconds(uint32_t(uint64_t(plat_tick_count()) * 280 / 1000)); }

namespace {

std::vector<uint8_t> tone(uint32_t frames, double hz) {
  std::vector<uint8_t> s(frames);
  // Unsigned 8-bit samples rest at 128 and swing between 68 and 188.
  for (uint32_t i = 0; i < frames; i++) s[i] = uint8_t(std::lround(128 + 60 * std::sin(2 * M_PI * hz * i / kFixtureRate)));
  return s;
}

void put(Id id, const std::vector<uint8_t>& bytes, ResFileNum f) {
  void* p = ResMalloc(bytes.size());
  memcpy(p, bytes.data(), bytes.size());
  if (!ResMake(id, p, uint32_t(bytes.size()), 0, f, 0) || ResWrite(id) < 0) abort();
}

std::vector<uint8_t> clip(uint32_t frames, double hz) {
  MovieWriter mw;
  mw.audio_channels = 1;
  mw.rate_field = MOVIE_RATE_11K;
  const std::vector<uint8_t> s = tone(frames, hz);
  MovieWriterAddAudio(&mw, s.data(), s.size(), 4096);
  return MovieWriterBuild(mw);
}

std::string make_fixture() {
  char dir[] = "/tmp/audiotestXXXXXX";
  if (!mkdtemp(dir)) abort();
  ResStartup();
  const std::string fx = std::string(dir) + "/soundfx.res", fbo = std::string(dir) + "/fbosound.res";
  ResFileNum f = ResOpenResFile(fx.c_str(), ROM_CREATE);
  if (f < 0) abort();
  for (Id id = 1200; id <= 1254; id++) {
    // The click gets 11025 / 20 = 551 frames, the others 22050. Each id has its own pitch: 1213
    // sounds at 330 Hz.
    const uint32_t frames = id == SFX_VCR_CLICK ? kFixtureRate / 20 : 2 * kFixtureRate;
    const std::vector<uint8_t> s = tone(frames, 200 + (id - 1200) * 10);
    put(id, SndBuildVoc(s.data(), frames, kFixtureRate, 0), f);
  }
  if (ResCloseResFile(f) != 0) abort();
  f = ResOpenResFile(fbo.c_str(), ROM_CREATE);
  if (f < 0) abort();
  for (Id id = 1400; id <= 1417; id++) put(id, clip(kFixtureRate / 2, 300 + (id - 1400) * 20), f);
  put(kSpeechShort, clip(kFixtureRate / 2, 500), f);
  put(kSpeechLong, clip(kFixtureRate, 600), f);
  if (ResCloseResFile(f) != 0) abort();
  ResShutdown();
  return dir;
}

}  // namespace

const std::string& audio_fixture_dir() {
  static const std::string dir = make_fixture();
  // Registered after dir is constructed, so at exit it runs before dir is destroyed and can still
  // read the path.
  static const bool removed_at_exit = std::atexit([] { std::filesystem::remove_all(audio_fixture_dir()); }) == 0;
  (void)removed_at_exit;
  return dir;
}

void reset_audio_globals() {
  for (Fixpoint& b : base_volumes) b = Fx(1);
  // Raw 0x4000 is 0.25 in 16.16 fixed point.
  base_volumes[AUDIO_CLASS_CRASH] = Fr(0x4000);
  for (Fixpoint& k : volknobs) k = Fx(1);
  susp_count = 0;
  audio_mute_factor = 1;
  audio_toggle_state = 0;
  reslock_list.clear();
  audio_state_last = audio_state_next = Audio_state{};
  new_frame_call_count = 0;
  audio_plane = 0;
  engine_on = wind_on = 0;
  hack_interp_state = 0;
  creak_vals[0] = creak_vals[1] = CreakVal{};
  fbo_new_sound = 1;
  fbo_sound_due = Fr(0);
  fbo_last_clips[0] = fbo_last_clips[1] = 0;
}

void AudioTest::SetUp() {
  // Must come before ResStartup: the first call may build the fixture, which starts and shuts the
  // resource system itself.
  const std::string dir = sound_folder();
  plat_clock_set(1000);
  reset_audio_globals();
  ResStartup();
  ResAddSearchPath(dir.c_str());
  set_audio_host(&host);
  ASSERT_TRUE(audio_startup());
  ASSERT_GE(soundfx_file, 0);
  ASSERT_GE(fbosound_file, 0);
}

void AudioTest::TearDown() {
  // The layer shuts down while its host and resource files still exist.
  audio_shutdown();
  set_audio_host(nullptr);
  ResShutdown();
  snd_end_callback = nullptr;
}

void AudioTest::advance_ms(uint32_t ms) { plat_clock_advance(ms); }

SndParms* AudioTest::channel_of(int sound_class) {
  for (int ch = 0; ch < cur_digi_channels; ch++) {
    SndParms* p = SndChannelParms(ch);
    if (p && p->buffer && p->caller_value == uint32_t(sound_class)) return p;
  }
  return nullptr;
}

uint32_t AudioTest::mixer_hz(int sound_class) {
  SndParms* p = channel_of(sound_class);
  uint32_t hz = 0;
  if (!p || plat_snd_get_frequency(p->buffer, &hz) != PLAT_SND_OK) return 0;
  // A frequency of 0 stands for the sample's own rate.
  return hz ? hz : kFixtureRate;
}

int lock_count(uint16_t id) { return ResIdValid(id) ? int(RESDESC(id)->lock) : -1; }
