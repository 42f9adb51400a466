// The fixtures the game's tests share do what they say.
#include "gametest.h"
#include "pelorglob.h"

namespace {

class Fixtures : public GameTest {};

// The second play passes no parameters, yet its id is recorded too: ids() reads the user id from
// the record the library hands to the watch, not from the caller's.
TEST_F(Fixtures, TheSoundRecorderWritesDownEveryStart) {
  SoundRecorder sound;
  ASSERT_TRUE(sound.started);
  const Bytes tone = SndBuildTone(440, 50);
  SndParms p{};
  SndParmsDefault(&p);
  p.caller_value = 7;
  p.loops = 1;
  EXPECT_GE(SndPlaySample(1224, uint32_t(tone.size()), tone.data(), &p), 0);
  EXPECT_GE(SndPlaySample(1241, uint32_t(tone.size()), tone.data(), nullptr), 0);
  EXPECT_EQ(SndPlaySample(1242, 3, tone.data(), nullptr), -1);  // no sample: not written down
  EXPECT_EQ(sound.ids(), (std::vector<uint32_t>{1224, 1241}));
  EXPECT_EQ(sound.plays[0].parms.caller_value, 7u);
}

// The empty item in the middle of the compound resource keeps its place: the count is 3 and item 2
// still holds the byte 3.
TEST_F(Fixtures, ResourcePilesPlainCompoundAndCompressed) {
  Bytes big(5000);
  // Values 0 to 6 over and over give LZW repeats to compress.
  for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i % 7);
  const int f = ResPile()
                    .plain(3000, big, RDF_LZW)
                    .compound(3001, {Bytes{1, 2}, Bytes{}, Bytes{3}}, RDF_LZW)
                    .strings(3002, {"one", "two"})
                    .open("pile.res");
  ASSERT_GE(f, 0);
  ASSERT_EQ(ResSize(3000), 5000u);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(ResLockData(3000)), static_cast<uint8_t*>(ResLockData(3000)) + 5000), big);
  EXPECT_EQ(RefItemCount(3001), 3);
  EXPECT_EQ(*static_cast<uint8_t*>(RefGetItem(MKREF(3001, 2))), 3);
  EXPECT_STREQ(static_cast<const char*>(RefGetItem(MKREF(3002, 1))), "two");
}

// 279 and 280 lie on either side of one second at 280 ticks per second, and 15000000 is the top of
// set_ticks' range.
TEST_F(Fixtures, TheClockAnswersTheTicksItWasSetTo) {
  TestClock clock;
  for (uint32_t t : {0u, 1u, 279u, 280u, 32768u, 15000000u}) {
    clock.set_ticks(t);
    EXPECT_EQ(gpGameShell->GetTime(), t);
  }
}

}  // namespace
