#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "pl_clock.h"
#include "snd.h"

// A started library on 8 channels against a fixed clock, recording ends.
class SndTest : public ::testing::Test {
 protected:
  static std::vector<uint32_t> ended;  // user ids, in order
  static void on_end(SndParms* p) { ended.push_back(p->user_id); }

  void SetUp() override {
    plat_clock_set(1000);
    ended.clear();
    snd_end_callback = on_end;
    ASSERT_EQ(SndStartup(nullptr), 0);
    ASSERT_TRUE(plat_snd_is_silent());
    SndSetChannelCount(8);
    ended.clear();
  }
  void TearDown() override {
    SndShutdown();
    snd_end_callback = nullptr;
  }

  // An 8-bit mono sample of frames at rate, as a whole file.
  static std::vector<uint8_t> voc(uint32_t frames, uint32_t rate = 22050, uint32_t format = 0, uint8_t fill = 0x90) {
    uint32_t bytes = frames * ((format & SND_16BIT) ? 2 : 1) * ((format & SND_STEREO) ? 2 : 1);
    std::vector<uint8_t> s(bytes, fill);
    return SndBuildVoc(s.data(), bytes, rate, format);
  }
  static int play(const std::vector<uint8_t>& v, uint32_t id, const SndParms* p) {
    return SndPlaySample(id, (uint32_t)v.size(), v.data(), p);
  }
  static SndParms parms(uint8_t pri, uint32_t loops = 1) {
    SndParms p{};
    SndParmsDefault(&p);
    p.priority = pri;
    p.loops = loops;
    return p;
  }
};
