// The sound layer's tests: a started layer over the silent mixer and a
// fixed clock, two sound files of small samples and clips made in code,
// and a host whose crash, camera, airspeed, frame and location the test sets.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio.h"
#include "audiohost.h"

inline Fixpoint Fx(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint Fr(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint Fd(double d) { return Fixpoint::from_double(d); }

// The rate of every fixture sample.
inline constexpr uint32_t kFixtureRate = 11025;
// Speech movies of the fixture (0.5 s and 1 s), beside the clips 1400..1417
// (0.5 s each); every sound id 1200..1254 is a 2 s sample but the click
// 1243 (50 ms).
inline constexpr uint16_t kSpeechShort = 7601, kSpeechLong = 7602;

class TestHost : public AudioHost {
 public:
  uint32_t ticks() override;
  Fixpoint now() override;
  void wait_ms(uint32_t ms) override { waits.push_back(ms); }
  bool in_crash() override { return crash; }
  bool chase_camera() override { return chase; }
  Fixpoint airspeed_kts() override { return airspeed; }
  int frame_count() override { return frame; }
  int get_pref(int n) override { return n == 19 ? location : 0; }

  std::vector<uint32_t> waits;
  bool crash = false, chase = false;
  Fixpoint airspeed = Fixpoint::from_raw(0);
  int frame = 0, location = 3;
  uint32_t tick_offset = 0;  // moves the seed the front end takes
};

// The resource's lock count.
int lock_count(uint16_t id);
// Every global of the layer at its load value.
void reset_audio_globals();
// The folder holding the fixture's soundfx.res and fbosound.res.
const std::string& audio_fixture_dir();

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Where the sound files are found: the fixture's unless a test says.
  virtual std::string sound_folder() { return audio_fixture_dir(); }

  // Moves the one clock the mixer and the host share.
  static void advance_ms(uint32_t ms);
  // The channel's live parameters of the first channel of the class in use
  // (playing or not), null when none.
  static SndParms* channel_of(int sound_class);
  // The frequency the mixer plays the class's first channel at, 0 for none.
  static uint32_t mixer_hz(int sound_class);

  TestHost host;
};
