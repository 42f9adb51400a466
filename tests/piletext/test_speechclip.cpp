// A lesson's speech as the build stores it in the language folder's string
// file: an audio-only movie the game's player plays through, whose sound an
// outside tool (sox) reads as 11,025 Hz 8-bit audio that is not silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrtab.h"
#include "movie.h"
#include "pl_clock.h"
#include "qzbytes.h"
#include "res.h"
#include "snd.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* program) {
  const std::string cmd = std::string(program) + " --version >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The sound bytes of an audio-only movie in index order; empty when an
// entry is other than sound.
std::vector<uint8_t> movie_sound(const std::vector<uint8_t>& m) {
  std::vector<uint8_t> sound;
  const uint32_t index = GetLE32(&m[8]);
  for (uint32_t e = 0; 8 * (e + 1) < index; e++) {
    const uint8_t* entry = &m[MOVIE_HEADER_SIZE + 8 * e];
    if (movie_entry_type(GetLE32(entry)) != MOVIE_CHUNK_AUDIO) return {};
    const uint32_t from = GetLE32(entry + 4), to = GetLE32(entry + 12);
    if (to < from || to > m.size()) return {};
    sound.insert(sound.end(), m.begin() + from, m.begin() + to);
  }
  return sound;
}

// 8-bit unsigned mono as a WAV file at the rate given.
void write_wav(const fs::path& p, const std::vector<uint8_t>& s, uint32_t rate) {
  std::vector<uint8_t> w(44);
  memcpy(&w[0], "RIFF", 4);
  PutLE32(&w[4], uint32_t(36 + s.size()));
  memcpy(&w[8], "WAVEfmt ", 8);
  PutLE32(&w[16], 16);
  PutLE16(&w[20], 1);  // PCM
  PutLE16(&w[22], 1);  // mono
  PutLE32(&w[24], rate);
  PutLE32(&w[28], rate);
  PutLE16(&w[32], 1);
  PutLE16(&w[34], 8);
  memcpy(&w[36], "data", 4);
  PutLE32(&w[40], uint32_t(s.size()));
  w.insert(w.end(), s.begin(), s.end());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size()));
}

// What sox's statistics say of a file: the length in seconds, the mean,
// RMS and largest amplitudes (full scale 1).
struct SoxSays {
  double seconds = -1, mean = 9, rms = -1, peak = -1;
};
SoxSays sox_read(const fs::path& file) {
  SoxSays s;
  const std::string cmd = "sox '" + file.string() + "' -n stat 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return s;
  char line[256];
  while (fgets(line, sizeof line, p)) {
    const char* colon = strchr(line, ':');
    if (!colon) continue;
    if (strncmp(line, "Length (seconds):", 17) == 0) s.seconds = atof(colon + 1);
    if (strncmp(line, "Mean    amplitude:", 18) == 0) s.mean = atof(colon + 1);
    if (strncmp(line, "RMS     amplitude:", 18) == 0) s.rms = atof(colon + 1);
    if (strncmp(line, "Maximum amplitude:", 18) == 0) s.peak = atof(colon + 1);
  }
  pclose(p);
  return s;
}

}  // namespace

// Lesson 0's introduction, as a first-time pilot hears it.
TEST(LessonSpeechClip, LessonZerosIntroductionIsAudibleAt11025Hz8Bit) {
  const char* set = getenv("VELIVAR_PILE_SPEECH");
  if (set && strcmp(set, "none") == 0) GTEST_SKIP() << "the build was asked for no speech";
  if (!have("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed, so the build made no speech";
  const uint16_t clip = intro_ids[0];
  ResStartup();
  ASSERT_GE(ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ), 0);
  ASSERT_TRUE(ResInUse(clip));
  // Stored whole, for the player streams it from the file as it lies.
  EXPECT_EQ(ResFlags(clip) & (RDF_LZW | RDF_COMPOUND), 0);
  const uint8_t* p = static_cast<const uint8_t*>(ResLockData(clip));
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> m(p, p + ResSize(clip));
  ResUnlockData(clip);
  ASSERT_GT(m.size(), MOVIE_HEADER_SIZE + 16);
  EXPECT_EQ(memcmp(m.data(), "MOVI", 4), 0);
  EXPECT_EQ(GetLE16(&m[24]), 0);  // no picture
  EXPECT_EQ(GetLE16(&m[32]), 1);  // one channel
  ASSERT_EQ(GetLE32(&m[36]), MOVIE_RATE_11K);
  const std::vector<uint8_t> sound = movie_sound(m);
  ASSERT_FALSE(sound.empty());
  // What it says: the introduction's text, in words.
  const char* said = static_cast<const char*>(RefLockItem(intro_text[0]));
  ASSERT_NE(said, nullptr);
  int words = 0;
  for (const char* c = said; *c; c++) words += (c == said || c[-1] == ' ') && *c != ' ';
  ResUnlockData(REFID(intro_text[0]));
  ASSERT_GT(words, 5);

  // The game's player plays it through to its end in about its length.
  plat_clock_set(1000);
  ASSERT_EQ(SndStartup(nullptr), 0);
  SndSetChannelCount(8);
  std::vector<uint8_t> staging[2] = {std::vector<uint8_t>(32768), std::vector<uint8_t>(32768)};
  MovieAudioBuffers = MovieAudioStaging{32768, {staging[0].data(), staging[1].data()}};
  std::vector<uint8_t> buffer(65536);
  Movie* movie = MovieOpenRes(clip, buffer.data(), uint32_t(buffer.size()), 8192);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->audio_on, 1);
  MovieStart(movie, nullptr);
  int ms = 0;
  for (; movie->playing && ms < 60000; ms += 20) {
    MovieService(movie);
    plat_clock_advance(20);
    SndService();
  }
  EXPECT_FALSE(movie->damaged);
  EXPECT_NEAR(ms / 1000.0, double(sound.size()) / 11025, 0.8);
  MovieClose(movie);
  MovieAudioBuffers = MovieAudioStaging{};
  SndShutdown();
  ResShutdown();

  // Its sound, as sox reads it: a few seconds of speech, not silence.
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  char dir[] = "/tmp/speechclipXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const fs::path wav = fs::path(dir) / "clip.wav";
  write_wav(wav, sound, 11025);
  const SoxSays says = sox_read(wav);
  fs::remove_all(dir);
  // Read at 11,025 Hz it lasts as long as saying the words takes (a wrong
  // rate stretches or squeezes it), unsigned 8-bit samples sit round the
  // middle (signed ones would read as a large offset), and it is loud
  // enough to hear.
  EXPECT_GT(says.seconds, 0.2 * words);
  EXPECT_LT(says.seconds, 0.7 * words);
  EXPECT_LT(std::abs(says.mean), 0.05);
  EXPECT_GT(says.rms, 0.02);
  EXPECT_GT(says.peak, 0.2);
}
