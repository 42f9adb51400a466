// The software mixer under the sound library: levels, pan, rate and ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "pl_clock.h"
#include "pl_sound.h"

namespace {

// Opens the mixer silent on a clock the test sets, so playback moves only when a test advances the
// time and positions can be compared exactly.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_clock_set(5000);
    ASSERT_EQ(plat_snd_open(PLAT_SND_SILENT), 0);
  }
  void TearDown() override { plat_snd_close(); }

  // frames_data holds samples, not frames: in stereo two values make one frame, so 8 values are 4
  // frames. The lock starts at 0 and covers the whole buffer, so it can't wrap and the first span
  // takes all the data.
  static PlatSndBuffer* make16(uint16_t channels, std::vector<int16_t> frames_data, uint32_t rate = 44100) {
    uint32_t bytes = (uint32_t)frames_data.size() * 2;
    PlatSndBuffer* b = plat_snd_create(PlatSndFormat{channels, 16, rate}, bytes, 0xE0);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(plat_snd_lock(b, 0, bytes, &p1, &n1, &p2, &n2), 0);
    memcpy(p1, frames_data.data(), n1);
    plat_snd_unlock(b, p1, n1, p2, n2);
    return b;
  }
};

TEST_F(Mixer, LevelsAndPan) {
  struct {
    int32_t vol, pan, left, right;
  } cases[] = {
      {0, 0, 10000, 10000},     {-600, 0, 5012, 5012},  {-10000, 0, 0, 0},
      {0, -10000, 10000, 0},    {0, 2000, 1000, 10000}, {0, 10000, 0, 10000},
  };
  // Volume and pan are in hundredths of a decibel. -600 is -6 dB, a factor of 10^(-600/2000) =
  // 0.5012, so 10000 becomes 5012. A positive pan lowers the left side only: 2000 is -20 dB, which
  // leaves 1000.
  for (auto& c : cases) {
    PlatSndBuffer* b = make16(1, std::vector<int16_t>(64, 10000));
    plat_snd_set_volume(b, c.vol);
    plat_snd_set_pan(b, c.pan);
    plat_snd_play(b, true);
    int16_t out[8];
    // Four stereo frames fill the eight values, left and right in turn.
    plat_snd_mix(out, 4);
    EXPECT_NEAR(out[0], c.left, 2) << c.vol << "/" << c.pan;
    EXPECT_NEAR(out[1], c.right, 2) << c.vol << "/" << c.pan;
    // The buffer loops, so without the release it would be added into the next case's mix.
    plat_snd_release(b);
  }
}

TEST_F(Mixer, EightBitStereoAndClipping) {
  PlatSndBuffer* b = plat_snd_create(PlatSndFormat{2, 8, 44100}, 8, 0xE0);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(plat_snd_lock(b, 0, 8, &p1, &n1, &p2, &n2), 0);
  // Eight-bit samples are unsigned around 128: 0xFF becomes (255 - 128) * 256 = 32512 on the left,
  // 0x00 becomes -32768 on the right.
  memcpy(p1, "\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
  plat_snd_unlock(b, p1, n1, p2, n2);
  PlatSndBuffer* loud = make16(2, std::vector<int16_t>(8, 30000));
  plat_snd_play(b, true);
  plat_snd_play(loud, true);
  int16_t out[4];
  plat_snd_mix(out, 2);
  EXPECT_EQ(out[0], 32767);              // 32512 + 30000, held at the top
  EXPECT_EQ(out[1], 30000 - 32768);
}

TEST_F(Mixer, PositionsFollowTheClock) {
  PlatSndBuffer* b = make16(1, std::vector<int16_t>(22050), 22050);  // 1 s
  // Doubling the rate halves the second to 500 ms. After 250 ms 11025 frames have played, at 2
  // bytes each; at 499 ms the sound still runs, and at 500 it has ended.
  plat_snd_set_frequency(b, 44100);
  plat_snd_play(b, false);
  plat_clock_advance(250);
  uint32_t pos = 0, status = 0;
  plat_snd_get_position(b, &pos);
  EXPECT_EQ(pos, 2u * 11025);
  plat_clock_advance(249);
  plat_snd_get_status(b, &status);
  EXPECT_EQ(status, PLAT_SND_PLAYING);
  plat_clock_advance(1);
  plat_snd_get_status(b, &status);
  EXPECT_EQ(status, 0u);
  // Looping wraps.
  plat_snd_set_frequency(b, 0);
  plat_snd_set_position(b, 0);
  plat_snd_play(b, true);
  // Frequency 0 went back to the buffer's own 22050 Hz, so 1100 ms is 24255 frames, which wraps to
  // 2205.
  plat_clock_advance(1100);
  plat_snd_get_position(b, &pos);
  EXPECT_EQ(pos, 2u * 2205);
  plat_snd_get_status(b, &status);
  EXPECT_EQ(status, PLAT_SND_PLAYING | PLAT_SND_LOOPING);
}

TEST_F(Mixer, LockWrapsAndRefusesBadSpans) {
  PlatSndBuffer* b = plat_snd_create(PlatSndFormat{1, 8, 8000}, 10, 0xE2);
  void *p1, *p2;
  uint32_t n1, n2;
  // Seven bytes from offset 6 of 10: four reach the end, and the other three go on from the start.
  ASSERT_EQ(plat_snd_lock(b, 6, 7, &p1, &n1, &p2, &n2), 0);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 3u);
  memset(p1, 1, n1);
  memset(p2, 2, n2);
  EXPECT_EQ(plat_snd_lock(b, 0, 1, &p1, &n1, &p2, &n2), PLAT_SND_ERR);  // locked already
  plat_snd_unlock(b, p1, n1, p2, n2);
  ASSERT_EQ(plat_snd_lock(b, 0, 10, &p1, &n1, &p2, &n2), 0);
  // Bytes 3 to 5 were in neither span and still hold 0x80, the silent level of unsigned 8-bit
  // sound.
  const uint8_t want[10] = {2, 2, 2, 0x80, 0x80, 0x80, 1, 1, 1, 1};
  EXPECT_EQ(memcmp(p1, want, 10), 0);
  plat_snd_unlock(b, p1, n1, p2, n2);
  EXPECT_EQ(plat_snd_lock(b, 10, 1, &p1, &n1, &p2, &n2), PLAT_SND_ERR);
  EXPECT_EQ(plat_snd_lock(b, 0, 11, &p1, &n1, &p2, &n2), PLAT_SND_ERR);
  // Volume can only attenuate, so 0 is the highest value taken.
  EXPECT_EQ(plat_snd_set_volume(b, 1), PLAT_SND_ERR);
  EXPECT_EQ(plat_snd_set_frequency(b, 50), PLAT_SND_ERR);
  // A lost buffer refuses to play until it is restored.
  plat_snd_lose(b);
  EXPECT_EQ(plat_snd_play(b, false), PLAT_SND_LOST);
  EXPECT_EQ(plat_snd_restore(b), 0);
  EXPECT_EQ(plat_snd_play(b, false), 0);
  EXPECT_EQ(plat_snd_create(PlatSndFormat{3, 8, 8000}, 10, 0), nullptr);
}

}  // namespace

namespace {

// The device path: SDL's thread runs the mixer (CTest picks SDL's dummy
// driver, which pulls audio at the real rate).
TEST(MixerDevice, TheAudioThreadMovesPositions) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // never a real device from a test
  if (plat_snd_open(PLAT_SND_DEVICE) != PLAT_SND_OK) GTEST_SKIP() << "no audio driver";
  EXPECT_FALSE(plat_snd_is_silent());
  PlatSndBuffer* b = plat_snd_create(PlatSndFormat{1, 8, 22050}, 22050, 0xE0);
  ASSERT_NE(b, nullptr);
  plat_snd_play(b, true);
  uint32_t pos = 0;
  // The audio thread starts in its own time, so this polls for up to 200 * 10 ms = 2 s and stops
  // at the first movement.
  for (int i = 0; i < 200 && pos == 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat_snd_get_position(b, &pos);
  }
  EXPECT_GT(pos, 0u);
  // Work on the buffer while the thread plays it.
  for (int i = 0; i < 50; i++) {
    void *p1, *p2;
    uint32_t n1, n2;
    // The second half ends exactly at the buffer's 22050 bytes, so the lock doesn't wrap and p1
    // covers it all.
    ASSERT_EQ(plat_snd_lock(b, 11025, 11025, &p1, &n1, &p2, &n2), 0);
    memset(p1, 0x90, n1);
    plat_snd_unlock(b, p1, n1, p2, n2);
    plat_snd_set_volume(b, -100 * (i % 10));
  }
  // The buffer is still looping and unreleased here, so closing has to stop a mixer in use.
  plat_snd_close();
  EXPECT_FALSE(plat_snd_is_open());
}

}  // namespace
