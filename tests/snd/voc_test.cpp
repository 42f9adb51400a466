// The Creative Voice parser and writer, and a check against another program
// that reads and writes the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "snd.h"

namespace {

// A header whose first block starts at 26, then the given blocks.
std::vector<uint8_t> file(std::initializer_list<std::vector<uint8_t>> blocks) {
  // The 26 stored after the text and the 0x1A is this array's own size, so the blocks appended
  // below begin exactly where the header says the first one does.
  static const uint8_t head[26] = {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c',
                                   'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 26, 0, 0x0A, 0x01, 0x29, 0x11};
  std::vector<uint8_t> v(head, head + 26);
  // Blocks go in back to back with no terminator added. A case that wants one passes block(0, {}),
  // which comes out as four zero bytes.
  for (auto& b : blocks)
    for (uint8_t x : b) v.push_back(x);
  return v;
}

// The length is stored as three little-endian bytes after the type and counts only the body, so a
// five-byte body gives type, 5, 0, 0 and then the data. Bodies have to stay under 1 << 24 bytes.
std::vector<uint8_t> block(uint8_t type, std::vector<uint8_t> body) {
  uint32_t n = (uint32_t)body.size();
  std::vector<uint8_t> b = {type, (uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16)};
  for (uint8_t x : body) b.push_back(x);
  return b;
}

TEST(Voc, BlockTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool ok;
    uint32_t rate, format, offset, length;
  };
  // Rate 0x5622 = 22050, 16 bits, 2 channels and codec 4, then four zero bytes. That makes 12
  // bytes before the samples, so they start at 26 + 4 + 12 = 42.
  std::vector<uint8_t> nine = {0x22, 0x56, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  // For type 1 the rate is 1000000 / (256 - 166) = 11111, and samples start at 26 + 4 + 2 = 32. A
  // type 8 block adds 8 bytes, giving 40, and its rate must win over the time constant 0 in the
  // type 1 block behind it. The skipped blocks take 7 and 6 bytes, so data lands at 26 + 13 + 6 =
  // 45.
  Case cases[] = {
      {"type 1", file({block(1, {166, 0, 9, 9, 9}), block(0, {})}), true, 11111, 0, 32, 3},
      {"type 8 stereo + 1",
       file({block(8, {0x00, 0xD3, 0, 1}), block(1, {0, 0, 5, 5, 5, 5})}), true, 128000000 / (65536 - 0xD300),
       SND_STEREO, 40, 4},
      {"type 8 mono + 1", file({block(8, {0x00, 0xD3, 0, 0}), block(1, {0, 0, 5, 5})}), true,
       256000000 / (65536 - 0xD300), 0, 40, 2},
      {"type 9 16-bit stereo", file({block(9, nine)}), true, 22050, SND_16BIT | SND_STEREO, 42, 8},
      {"skipped blocks first", file({block(5, {'h', 'i', 0}), block(6, {1, 0}), block(1, {156, 0, 7})}), true,
       10000, 0, 45, 1},
      {"early end", file({block(0, {}), block(1, {166, 0, 9})}), false, 0, 0, 0, 0},
      {"no blocks", file({}), false, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    SndSampleInfo info{};
    ASSERT_EQ(SndParseVoc(c.data.data(), (uint32_t)c.data.size(), &info), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(info.rate, c.rate) << c.what;
    EXPECT_EQ(info.format, c.format) << c.what;
    // The result is expected to point into the input rather than at a copy, so the input must
    // outlive info.
    EXPECT_EQ(info.data - c.data.data(), (ptrdiff_t)c.offset) << c.what;
    EXPECT_EQ(info.length, c.length) << c.what;
  }
}

TEST(Voc, NeverReadsPastTheGivenSize) {
  // Each is parsed from an exact-size copy, so a read beyond it is caught by
  // the address checker.
  std::vector<uint8_t> whole = file({block(1, {166, 0, 1, 2, 3, 4, 5, 6})});
  // The whole file is 26 + 4 + 2 + 6 = 38 bytes. Cutting it inside the samples still parses, with
  // the length reduced to what is left: 36 bytes leave 4 samples and 33 leave 1. At 32 no sample
  // remains and the parse has to fail.
  struct {
    size_t keep;
    bool ok;
    uint32_t length;
  } cases[] = {{whole.size(), true, 6}, {whole.size() - 2, true, 4}, {33, true, 1}, {32, false, 0},
               {30, false, 0},          {20, false, 0},              {0, false, 0}};
  for (auto& c : cases) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + c.keep);
    SndSampleInfo info{};
    EXPECT_EQ(SndParseVoc(cut.data(), (uint32_t)cut.size(), &info), c.ok) << c.keep;
    if (c.ok) {
      EXPECT_EQ(info.length, c.length) << c.keep;
    }
  }
  // A block length that points far beyond the data, then a type 8 whose
  // partner block is missing, then an unknown codec.
  std::vector<uint8_t> far = file({block(5, {}), {}});
  // These are the low and middle length bytes of the type 5 block, which now claims 65535 bytes in
  // a file that ends right after its block header.
  far[27] = 0xFF, far[28] = 0xFF;
  EXPECT_FALSE(SndParseVoc(far.data(), (uint32_t)far.size(), nullptr));
  SndSampleInfo info{};
  EXPECT_FALSE(SndParseVoc(far.data(), (uint32_t)far.size(), &info));
  std::vector<uint8_t> lone8 = file({block(8, {0, 0xD3, 0, 0})});
  EXPECT_FALSE(SndParseVoc(lone8.data(), (uint32_t)lone8.size(), &info));
  // The block is complete and its length is right, so only the 4-bit samples and codec 1 give a
  // reason to refuse it.
  std::vector<uint8_t> adpcm = file({block(9, {0x22, 0x56, 0, 0, 4, 1, 1, 0, 0, 0, 0, 0, 9, 9})});
  EXPECT_FALSE(SndParseVoc(adpcm.data(), (uint32_t)adpcm.size(), &info));
}

TEST(Voc, WriterRoundTrip) {
  // Four bytes make whole frames in every case: four of 8-bit mono or one of 16-bit stereo.
  const uint8_t s8[] = {0x80, 0x90, 0xA0, 0x70};
  // A type 1 block holds the rate as a divisor of 1000000. 10000 fits exactly as 100, but 11025
  // would become 1000000 / 91 = 10989, so type 9 is expected there to keep it exact.
  struct {
    uint32_t rate, format, want_rate;
    uint8_t type;
  } cases[] = {{10000, 0, 10000, 1}, {11025, 0, 11025, 9}, {22050, SND_16BIT | SND_STEREO, 22050, 9}};
  for (auto& c : cases) {
    std::vector<uint8_t> v = SndBuildVoc(s8, sizeof s8, c.rate, c.format);
    ASSERT_GT(v.size(), 26u);
    EXPECT_EQ(v[26], c.type);
    SndSampleInfo info{};
    ASSERT_TRUE(SndParseVoc(v.data(), (uint32_t)v.size(), &info));
    EXPECT_EQ(info.rate, c.want_rate);
    EXPECT_EQ(info.format, c.format);
    // This has to stop the test on a mismatch, or the memcmp below could read past the samples.
    ASSERT_EQ(info.length, sizeof s8);
    EXPECT_EQ(memcmp(info.data, s8, sizeof s8), 0);
  }
}

bool have_sox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Reads unformatted bytes, so whitespace values survive. A file that cannot be opened gives an
// empty vector.
std::vector<uint8_t> slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(VocSox, OurFilesReadBack) {
  if (!have_sox()) GTEST_SKIP() << "sox is not installed";
  struct {
    const char* name;
    uint32_t rate, format;
    const char* raw_args;
  } cases[] = {
      {"snd_sox_a.voc", 8000, 0, "-e unsigned -b 8 -c 1"},
      {"snd_sox_b.voc", 22050, SND_16BIT | SND_STEREO, "-e signed -b 16 -c 2 -L"},
      {"snd_sox_c.voc", 11025, 0, "-e unsigned -b 8 -c 1"},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> s(800);
    // As 7 is odd the pattern repeats only after 256 bytes, so shifted, dropped or swapped bytes
    // show in the comparison.
    for (size_t i = 0; i < s.size(); i++) s[i] = (uint8_t)(i * 7 + 3);
    ASSERT_TRUE(SndWriteVoc(c.name, s.data(), (uint32_t)s.size(), c.rate, c.format));
    std::string raw = std::string(c.name) + ".raw";
    std::string cmd = std::string("sox ") + c.name + " -t raw " + c.raw_args + " " + raw + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(slurp(raw), s) << c.name;
    // std::system returns only a status, so the printed rate goes through a file.
    std::string rate_cmd = std::string("sox --i -r ") + c.name + " > " + raw + ".rate";
    ASSERT_EQ(std::system(rate_cmd.c_str()), 0);
    std::vector<uint8_t> r = slurp(raw + ".rate");
    EXPECT_EQ(std::stoul(std::string(r.begin(), r.end())), c.rate) << c.name;
    remove(c.name);
    remove(raw.c_str());
    remove((raw + ".rate").c_str());
  }
}

TEST(VocSox, TheirFilesParse) {
  if (!have_sox()) GTEST_SKIP() << "sox is not installed";
  struct {
    const char* args;
    uint32_t format, frame_bytes;
  } cases[] = {
      {"-r 11025 -c 1 -b 8 -e unsigned", 0, 1},
      {"-r 22050 -c 1 -b 16 -e signed", SND_16BIT, 2},
      {"-r 22050 -c 2 -b 16 -e signed", SND_16BIT | SND_STEREO, 4},
  };
  for (auto& c : cases) {
    const char* name = "snd_sox_in.voc";
    std::string cmd = std::string("sox -n ") + c.args + " " + name + " synth 0.1 sine 440 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> v = slurp(name);
    SndSampleInfo info{};
    ASSERT_TRUE(SndParseVoc(v.data(), (uint32_t)v.size(), &info)) << c.args;
    uint32_t want_rate = c.format & SND_16BIT ? 22050 : 11025;
    // A time constant only comes near the rate asked for.
    EXPECT_NEAR((double)info.rate, (double)want_rate, want_rate * 0.01) << c.args;
    EXPECT_EQ(info.format, c.format) << c.args;
    // Lengths are in bytes. A tenth of a second at 22050 is 2205 frames, and the half percent
    // allowed below is about 11 of them.
    uint32_t frames = info.length / c.frame_bytes;
    // Its block lengths may come a few frames short of what it wrote; ours
    // follows the length.
    EXPECT_NEAR((double)frames, want_rate * 0.1, want_rate * 0.1 * 0.005) << c.args;
    EXPECT_LE(info.data + info.length, v.data() + v.size());
    remove(name);
  }
}

}  // namespace

namespace {

// The second argument acts as milliseconds: 22050 * 0.1 gives the 2205 one-byte samples expected.
TEST(Voc, ToneIsAPlayableSample) {
  std::vector<uint8_t> v = SndBuildTone(440, 100);
  SndSampleInfo info{};
  ASSERT_TRUE(SndParseVoc(v.data(), (uint32_t)v.size(), &info));
  EXPECT_EQ(info.rate, 22050u);
  ASSERT_EQ(info.length, 2205u);
  EXPECT_EQ(info.data[0], 128);  // faded in
  EXPECT_GT(*std::max_element(info.data, info.data + info.length), 200);
}

}  // namespace
