#include <algorithm>

#include "snd_fixture.h"

std::vector<uint32_t> SndTest::ended;

namespace {

TEST_F(SndTest, StartupAnswers) {
  EXPECT_EQ(SndStartup(nullptr), 256);
  SndShutdown();
  plat_snd_fail_next_open();
  EXPECT_EQ(SndStartup(nullptr), 3);
  EXPECT_EQ(SndPlaySample(1, 0, nullptr, nullptr), -1);
  EXPECT_EQ(SndStartup(nullptr), 0);
  EXPECT_EQ(SndNoOp(77), 77);
}

TEST_F(SndTest, StealingByPriority) {
  auto v = voc(2205);
  SndParms p63 = parms(63, 0);
  for (uint32_t i = 0; i < 8; i++) ASSERT_EQ(play(v, 100 + i, &p63), (int)i);
  EXPECT_EQ(play(v, 200, &p63), -1);  // equal priority takes nothing
  EXPECT_TRUE(ended.empty());
  SndParms p64 = parms(64);
  EXPECT_EQ(play(v, 201, &p64), 0);
  ASSERT_EQ(ended, std::vector<uint32_t>{100});
  EXPECT_EQ(SndChannelParms(0)->user_id, 201u);
  // No record: steals as 64, plays at the default 63.
  EXPECT_EQ(play(v, 202, nullptr), 1);
  EXPECT_EQ(SndChannelParms(1)->priority, 63);
  EXPECT_EQ(SndIsPlaying(1), 2);
  EXPECT_EQ(SndFindChannel(255, true), -1);
}

// The watch sees each sample that starts, with the record the channel
// plays it with, and nothing for one that found no channel or no data.
TEST_F(SndTest, PlayWatchSeesEveryStart) {
  static std::vector<std::pair<int, uint32_t>> seen;
  seen.clear();
  snd_play_watch = [](int ch, const SndParms* p) { seen.push_back({ch, p->user_id}); };
  auto v = voc(2205);
  SndParms p63 = parms(63, 0);
  for (uint32_t i = 0; i < 8; i++) ASSERT_EQ(play(v, 100 + i, &p63), (int)i);
  EXPECT_EQ(play(v, 200, &p63), -1);
  EXPECT_EQ(SndPlaySample(201, 3, v.data(), nullptr), -1);  // not a sample
  snd_play_watch = nullptr;
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[3], std::make_pair(3, 103u));
}

TEST_F(SndTest, AttenuationTable) {
  struct {
    int index;
    int32_t want;
  } cases[] = {{0, -10000}, {1, -9000}, {2, -8100}, {3, -7290}, {5, -5904}, {62, -10}, {63, -9}};
  for (auto& c : cases) EXPECT_EQ(SndAttenuation(c.index), c.want) << c.index;
}

TEST_F(SndTest, VolumeAndPanMapping) {
  auto v = voc(2205);
  struct {
    uint8_t volume, pan;
    int32_t att, pan_db;
  } cases[] = {
      {127, 64, -9, 9},     {127, 63, -9, -9},      {127, 0, -9, -10000}, {127, 127, -9, 10000},
      {2, 64, -9000, 9},    {64, 96, -339, 377},      {0, 0, -10000, 0},  // volume 0 leaves the pan alone
  };
  for (auto& c : cases) {
    SndParms p = parms(63);
    p.volume = c.volume;
    p.pan = c.pan;
    int ch = play(v, 1, &p);
    ASSERT_GE(ch, 0);
    int32_t att = 1, pan = 1;
    ASSERT_EQ(plat_snd_get_volume(SndChannelParms(ch)->buffer, &att), 0);
    ASSERT_EQ(plat_snd_get_pan(SndChannelParms(ch)->buffer, &pan), 0);
    EXPECT_EQ(att, c.att) << int(c.volume) << "/" << int(c.pan);
    EXPECT_EQ(pan, c.pan_db) << int(c.volume) << "/" << int(c.pan);
    SndStopChannel(ch);
  }
}

TEST_F(SndTest, FrequencyFactors) {
  auto v = voc(2205);  // 0.1 s at 22,050 Hz
  struct {
    uint32_t factor, hz, ends_ms;
  } cases[] = {{0, 22050, 100}, {0x20000, 44100, 50}, {0x8000, 11025, 200}};
  for (auto& c : cases) {
    SndParms p = parms(63);
    p.freq_factor = c.factor;
    int ch = play(v, c.factor, &p);
    ASSERT_GE(ch, 0);
    uint32_t hz = 0;
    plat_snd_get_frequency(SndChannelParms(ch)->buffer, &hz);
    EXPECT_EQ(hz, c.hz);
    EXPECT_EQ(SndChannelParms(ch)->rate, 22050u * 256);
    plat_clock_advance(c.ends_ms - 2);
    SndService();
    EXPECT_EQ(SndIsPlaying(ch), 2) << c.factor;
    plat_clock_advance(3);
    SndService();
    EXPECT_EQ(SndIsPlaying(ch), 1) << c.factor;
    EXPECT_EQ(ended.back(), c.factor);
  }
}

TEST_F(SndTest, OneShotEndsAreReapedOnce) {
  auto v = voc(2205);
  int ch = play(v, 7, nullptr);
  ASSERT_EQ(ch, 0);
  plat_clock_advance(500);
  EXPECT_TRUE(ended.empty());  // only the service reports
  SndService();
  SndService();
  EXPECT_EQ(ended, std::vector<uint32_t>{7});
  EXPECT_EQ(SndChannelParms(0)->buffer, nullptr);
  SndStopChannel(0);  // free already: nothing to report
  EXPECT_EQ(ended.size(), 1u);
  // A looping sound goes on.
  SndParms loop = parms(63, 0);
  ASSERT_EQ(play(v, 8, &loop), 0);
  plat_clock_advance(1000);
  SndService();
  EXPECT_EQ(SndIsPlaying(0), 2);
}

TEST_F(SndTest, ChangingTheChannelCountStopsEveryChannel) {
  auto v = voc(2205);
  SndParms p = parms(63, 0);
  for (uint32_t i = 0; i < 8; i++) ASSERT_EQ(play(v, i, &p), (int)i);
  SndSetChannelCount(4);
  EXPECT_EQ(ended, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SndChannelParms(4), nullptr);
  for (int i = 0; i < 4; i++) EXPECT_EQ(SndIsPlaying(i), 1);
  SndSetChannelCount(40);  // at most 16
  EXPECT_NE(SndChannelParms(15), nullptr);
  EXPECT_EQ(SndChannelParms(16), nullptr);
}

TEST_F(SndTest, SamplesWithoutSoundAreRefused) {
  std::vector<uint8_t> empty = voc(10);
  empty[26] = 0;  // the first block is the end
  EXPECT_EQ(play(empty, 1, nullptr), -1);
  EXPECT_EQ(SndPlaySample(1, 0, nullptr, nullptr), -1);
}

TEST_F(SndTest, StreamHalves) {
  SndSampleInfo info{11025, 0, 0, nullptr, 2205};  // 0.1 s per half
  int ch = SndOpenStream(&info);
  ASSERT_EQ(ch, 0);
  EXPECT_EQ(SndGetChannel(ch)->half_size, 1102u);
  std::vector<uint8_t> data(1102, 0xA0);
  EXPECT_EQ(SndStreamPosCheck(ch), 0);
  SndStreamFill(ch, 0, data.data(), 1102);
  EXPECT_EQ(SndIsPlaying(ch), 2);  // the first fill starts it, looping
  EXPECT_EQ(SndStreamPosCheck(ch), 1);
  SndStreamFill(ch, 1, data.data(), 1102);
  EXPECT_EQ(SndStreamPosCheck(ch), -1);
  plat_clock_advance(50);
  EXPECT_EQ(SndStreamPosCheck(ch), -1);
  plat_clock_advance(60);  // into half 1
  EXPECT_EQ(SndStreamPosCheck(ch), 0);
  EXPECT_EQ(SndStreamPosCheck(ch), -1);
  SndService();  // a stream without an end goes on
  EXPECT_EQ(SndIsPlaying(ch), 2);
  // Half 0 gets 300 bytes, then the end: the stream stops after them.
  SndStreamFill(ch, 0, data.data(), 300);
  plat_clock_advance(100);  // wrapped into half 0
  EXPECT_EQ(SndStreamPosCheck(ch), 1);
  SndStreamFill(ch, 1, nullptr, 0);
  SndService();
  EXPECT_EQ(SndIsPlaying(ch), 2);
  plat_clock_advance(15);  // position 275 of 300
  SndService();
  EXPECT_EQ(SndIsPlaying(ch), 2);
  plat_clock_advance(5);
  SndService();
  EXPECT_EQ(SndIsPlaying(ch), 1);
  EXPECT_EQ(ended, std::vector<uint32_t>{0});
}

TEST_F(SndTest, StreamFillPadsAndSurvivesALostBuffer) {
  SndSampleInfo info{11025, 0, 0, nullptr, 16};
  int ch = SndOpenStream(&info);
  ASSERT_GE(ch, 0);
  PlatSndBuffer* b = SndChannelParms(ch)->buffer;
  SndStreamPosCheck(ch);
  plat_snd_lose(b);
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i + 1);
  SndStreamFill(ch, 1, data.data(), 100);  // more than a half: cut to the half
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(plat_snd_lock(b, 8, 8, &p1, &n1, &p2, &n2), 0);
  const uint8_t* q = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[7], 8);
  plat_snd_unlock(b, p1, n1, p2, n2);
  SndStreamFill(ch, 0, data.data(), 2);
  ASSERT_EQ(plat_snd_lock(b, 0, 8, &p1, &n1, &p2, &n2), 0);
  q = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(q[1], 2);
  EXPECT_EQ(q[2], 0x7F);
  EXPECT_EQ(q[7], 0x7F);
  plat_snd_unlock(b, p1, n1, p2, n2);
}

// A sample that takes a stream's channel is the channel's sound from then on:
// the stream calls on that channel leave it alone.
TEST_F(SndTest, StreamCallsLeaveASampleThatTookTheirChannel) {
  SndSetChannelCount(1);
  SndSampleInfo info{11025, 0, 0, nullptr, 2205};
  const int ch = SndOpenStream(&info);
  ASSERT_EQ(ch, 0);
  const uint32_t stream = SndStreamSerial(ch);
  EXPECT_NE(stream, 0u);
  std::vector<uint8_t> data(1102, 0xA0);
  EXPECT_EQ(SndStreamPosCheck(ch), 0);
  SndStreamFill(ch, 0, data.data(), 1102);
  SndParms loud = parms(200, 0);  // looping
  auto v = voc(4410, 22050, 0, 0x33);
  ASSERT_EQ(play(v, 7, &loud), ch);
  EXPECT_EQ(SndStreamSerial(ch), 0u);
  PlatSndBuffer* b = SndChannelParms(ch)->buffer;
  for (int i = 0; i < 3; i++) EXPECT_EQ(SndStreamPosCheck(ch), -1) << i;
  SndStreamFill(ch, 0, data.data(), 1102);
  SndStreamFill(ch, 1, nullptr, 0);  // an end of stream would make it a one-shot
  SndSetStreamRate(ch, 8000);
  SndSetStreamFormat(ch, SND_STEREO);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(plat_snd_lock(b, 0, 4410, &p1, &n1, &p2, &n2), 0);
  const uint8_t* q = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(std::count(q, q + n1, 0x33), 4410);
  plat_snd_unlock(b, p1, n1, p2, n2);
  PlatSndFormat f{};
  plat_snd_get_format(b, &f);
  EXPECT_EQ(f.rate, 22050u);
  EXPECT_EQ(f.channels, 1);
  plat_clock_advance(1000);  // far past the sample's 0.2 s: it loops on
  SndService();
  EXPECT_EQ(SndIsPlaying(ch), 2);
  EXPECT_EQ(SndChannelParms(ch)->user_id, 7u);
  // A new stream on the channel is another stream.
  SndStopChannel(ch);
  ASSERT_EQ(SndOpenStream(&info), ch);
  EXPECT_NE(SndStreamSerial(ch), 0u);
  EXPECT_NE(SndStreamSerial(ch), stream);
}

TEST_F(SndTest, StreamFormatAndRate) {
  SndSampleInfo info{11025, 0, 0, nullptr, 4000};
  int ch = SndOpenStream(&info);
  ASSERT_GE(ch, 0);
  SndSetStreamFormat(ch, SND_16BIT | SND_STEREO);
  SndSetStreamRate(ch, 22050);
  PlatSndFormat f{};
  plat_snd_get_format(SndChannelParms(ch)->buffer, &f);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.bits, 16);
  EXPECT_EQ(f.rate, 22050u);
}

}  // namespace
