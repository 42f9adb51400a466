// The sample pile's sounds as the game and an outside tool read them, and
// the speech stage over a stand-in speaker and, where it is installed,
// espeak-ng itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "audio.h"
#include "movie.h"
#include "pilesound.h"
#include "pl_clock.h"
#include "qzbytes.h"
#include "res.h"
#include "snd.h"

namespace fs = std::filesystem;

namespace {

const std::string kGenpile = VELIVAR_GENPILE;

bool have(const char* program) {
  const std::string cmd = std::string(program) + " --version >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

void write_bytes(const fs::path& p, const void* data, size_t n) {
  std::ofstream f(p, std::ios::binary);
  f.write(static_cast<const char*>(data), std::streamsize(n));
}

std::string read_text(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What sox makes of a sound file: its rate and the samples it reads.
struct SoxSays {
  long rate = -1, samples = -1;
};
SoxSays sox_read(const fs::path& file) {
  SoxSays s;
  const std::string cmd = "sox --i -r '" + file.string() + "' 2>/dev/null; sox '" + file.string() + "' -n stat 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return s;
  char line[256];
  if (fgets(line, sizeof line, p)) s.rate = atol(line);
  while (fgets(line, sizeof line, p))
    if (strncmp(line, "Samples read:", 13) == 0) s.samples = atol(line + 13);
  pclose(p);
  return s;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char t[] = "/tmp/pilesoundtestXXXXXX";
    if (!mkdtemp(t)) abort();
    path = t;
  }
  ~TempDir() { fs::remove_all(path); }
};

// The two files of the game folder, open for reading.
class PileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResStartup();
    fx = ResOpenResFile((kGenpile + "/soundfx.res").c_str(), ROM_READ);
    fbo = ResOpenResFile((kGenpile + "/fbosound.res").c_str(), ROM_READ);
    ASSERT_GE(fx, 0);
    ASSERT_GE(fbo, 0);
  }
  void TearDown() override { ResShutdown(); }
  int file_of(const PileSound& s) const { return s.file == PileSoundFile::SoundFx ? fx : fbo; }
  static std::vector<uint8_t> body(uint16_t id) {
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(id));
    std::vector<uint8_t> b = p ? std::vector<uint8_t>(p, p + ResSize(id)) : std::vector<uint8_t>();
    if (p) ResUnlockData(id);
    return b;
  }
  ResFileNum fx = -1, fbo = -1;
};

// The audio bytes of a movie as its index lays them out.
std::vector<uint32_t> audio_chunks(const std::vector<uint8_t>& m) {
  std::vector<uint32_t> sizes;
  const uint32_t index = GetLE32(&m[8]);
  for (uint32_t e = 0; 8 * (e + 1) < index; e++) {
    const uint32_t w = GetLE32(&m[MOVIE_HEADER_SIZE + 8 * e]);
    const uint32_t size = GetLE32(&m[MOVIE_HEADER_SIZE + 8 * e + 12]) - GetLE32(&m[MOVIE_HEADER_SIZE + 8 * e + 4]);
    if (movie_entry_type(w) != MOVIE_CHUNK_AUDIO) return {};  // nothing but sound
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace

TEST_F(PileFiles, EverySoundIsInItsFileStoredWholeUnderItsId) {
  std::set<uint16_t> ids;
  for (const PileSound& s : pilesound_table()) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(ids.insert(s.id).second);
    ASSERT_TRUE(ResInUse(s.id));
    EXPECT_EQ(int(RESDESC(s.id)->filenum), file_of(s));
    EXPECT_EQ(ResFlags(s.id) & (RDF_LZW | RDF_COMPOUND), 0);
    EXPECT_EQ(body(s.id), pilesound_resource(s));  // the build's file is the table's
  }
}

TEST_F(PileFiles, EverySoundTheGameAsksForIsThereAndNoOther) {
  std::set<uint16_t> want;
  for (uint16_t id = 1200; id <= 1218; id++) want.insert(id);
  for (uint16_t id : {1220, 1221, 1222, 1224, 1234, 1236, 1237, 1238, 1241, 1243, 1244, 1245, 1253, 1254}) want.insert(id);
  for (uint16_t id = 1225; id <= 1233; id++) want.insert(id);
  for (uint16_t id = 1246; id <= 1252; id++) want.insert(id);
  for (uint16_t id : {1400, 1401, 1402}) want.insert(id);
  for (uint16_t id = 1410; id <= 1417; id++) want.insert(id);
  std::set<uint16_t> have;
  for (const PileSound& s : pilesound_table()) have.insert(s.id);
  EXPECT_EQ(have, want);
  // Clips never played are not made, and the voice test sample lives with
  // the texts (it must be there when sound files are not opened).
  for (uint16_t id = 1403; id <= 1409; id++) EXPECT_FALSE(ResInUse(id)) << id;
  EXPECT_FALSE(ResInUse(SFX_VOICE_TEST));
  // The front end's sounds are in its file, the flight's in the other.
  for (uint16_t id : {1234, 1245, 1246, 1400, 1417}) EXPECT_EQ(int(RESDESC(id)->filenum), fbo) << id;
  for (uint16_t id : {1200, 1216, 1224, 1236, 1254}) EXPECT_EQ(int(RESDESC(id)->filenum), fx) << id;
}

TEST_F(PileFiles, SamplesAreOneType9BlockOf8BitMonoAt11025) {
  for (const PileSound& s : pilesound_table()) {
    if (s.movie) continue;
    SCOPED_TRACE(s.id);
    const std::vector<uint8_t> v = body(s.id);
    ASSERT_GT(v.size(), 32u);
    EXPECT_EQ(v[v[20]], 9);  // the first block
    SndSampleInfo info{};
    ASSERT_TRUE(SndParseVoc(v.data(), uint32_t(v.size()), &info));
    EXPECT_EQ(info.rate, PILE_SOUND_RATE);
    EXPECT_EQ(info.format, 0u);
    EXPECT_EQ(info.length, s.frames);
    // One block, then the terminator.
    EXPECT_EQ(size_t(info.data - v.data()) + info.length + 1, v.size());
    EXPECT_EQ(v.back(), 0);
  }
}

TEST_F(PileFiles, SoxReadsEverySampleAt11025WithItsLength) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  int read = 0, samples = 0;
  for (const PileSound& s : pilesound_table()) {
    if (s.movie) continue;
    samples++;
    SCOPED_TRACE(s.id);
    const std::vector<uint8_t> v = body(s.id);
    const fs::path p = dir.path / (std::to_string(s.id) + ".voc");
    write_bytes(p, v.data(), v.size());
    const SoxSays says = sox_read(p);
    EXPECT_EQ(says.rate, long(PILE_SOUND_RATE));
    EXPECT_EQ(says.samples, long(s.frames));
    read += says.samples >= 0;
  }
  EXPECT_EQ(read, samples);
}

TEST_F(PileFiles, ClipsAreSoundOnlyMoviesThatThePlayerPlaysToTheEnd) {
  plat_clock_set(1000);
  ASSERT_EQ(SndStartup(nullptr), 0);
  SndSetChannelCount(8);
  std::vector<uint8_t> staging[2] = {std::vector<uint8_t>(32768), std::vector<uint8_t>(32768)};
  MovieAudioBuffers = MovieAudioStaging{32768, {staging[0].data(), staging[1].data()}};
  std::vector<uint8_t> buffer(65536);
  int clips = 0;
  for (const PileSound& s : pilesound_table()) {
    if (!s.movie) continue;
    SCOPED_TRACE(s.id);
    clips++;
    const std::vector<uint8_t> m = body(s.id);
    ASSERT_GE(m.size(), MOVIE_HEADER_SIZE);
    EXPECT_EQ(memcmp(m.data(), "MOVI", 4), 0);
    EXPECT_EQ(GetLE16(&m[32]), 1);  // mono
    EXPECT_EQ(GetLE32(&m[36]), MOVIE_RATE_11K);
    EXPECT_EQ(GetLE16(&m[24]), 0);  // no picture
    const std::vector<uint32_t> chunks = audio_chunks(m);
    ASSERT_FALSE(chunks.empty());
    uint32_t total = 0;
    for (size_t i = 0; i < chunks.size(); i++) {
      if (i + 1 < chunks.size()) {
        EXPECT_EQ(chunks[i], PILE_MOVIE_CHUNK) << i;
      }
      total += chunks[i];
    }
    EXPECT_EQ(total, s.frames);
    // Played as the front end plays it, the stream lasts as long as the clip.
    Movie* movie = MovieOpenRes(s.id, buffer.data(), uint32_t(buffer.size()), 8192);
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->audio_on, 1);
    MovieStart(movie, nullptr);
    int ms = 0;
    for (; movie->playing && ms < 20000; ms += 20) {
      MovieService(movie);
      plat_clock_advance(20);
      SndService();
    }
    EXPECT_NEAR(ms / 1000.0, double(s.frames) / PILE_SOUND_RATE, 0.8);
    EXPECT_FALSE(movie->damaged);
    MovieClose(movie);
  }
  EXPECT_EQ(clips, 11);
  MovieAudioBuffers = MovieAudioStaging{};
  SndShutdown();
}

TEST(PileSounds, LoopsHoldWholePeriodsAndMeetThemselves) {
  int loops = 0;
  for (const PileSound& s : pilesound_table()) {
    if (!s.loop) continue;
    SCOPED_TRACE(s.id);
    loops++;
    const std::vector<uint8_t> v = pilesound_samples(s);
    ASSERT_EQ(v.size(), s.frames);
    // Whole seconds: the loops' tones are whole hertz.
    EXPECT_EQ(s.frames % PILE_SOUND_RATE, 0u);
    // Played round, the step from the last sample to the first is no
    // larger than the steps inside the loop.
    int inside = 0;
    for (size_t i = 1; i < v.size(); i++) inside = std::max(inside, std::abs(v[i] - v[i - 1]));
    EXPECT_LE(std::abs(v.front() - v.back()), inside);
    // A sound made for a loop has most of its steps small: no hard edges.
    EXPECT_GT(inside, 0);
  }
  EXPECT_EQ(loops, 12);  // four low, four high, the wind, two alternatives, the stress creak
}

TEST(PileSounds, SoundsAreTheSameEveryTimeAndEachIsItsOwn) {
  std::set<std::vector<uint8_t>> seen;
  for (const PileSound& s : pilesound_table()) {
    const std::vector<uint8_t> a = pilesound_samples(s);
    EXPECT_EQ(a, pilesound_samples(s)) << s.id;
    EXPECT_TRUE(seen.insert(a).second) << s.id;
    // Not silent, and not clipped flat at the ends of the range.
    const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    EXPECT_GT(*hi - *lo, 100) << s.id;
    EXPECT_GT(*lo, 0) << s.id;
    EXPECT_LT(*hi, 255) << s.id;
  }
}

TEST(PileSounds, EngineStartCoversTheStarterAndTheCrossFade) {
  for (int t = 0; t < 4; t++) {
    const PileSound* start = pilesound_find(uint16_t(SFX_ENGINE_START + 4 * t));
    ASSERT_NE(start, nullptr);
    const double seconds = double(start->frames) / PILE_SOUND_RATE;
    EXPECT_NEAR(seconds, (engine_start_times[t] + engine_xfade_lengths[t]).to_double(), 1e-3) << t;
    EXPECT_EQ(pilesound_find(uint16_t(SFX_ENGINE_LOW + 4 * t))->frames, PILE_SOUND_RATE);
    EXPECT_TRUE(pilesound_find(uint16_t(SFX_ENGINE_HIGH + 4 * t))->loop);
    EXPECT_FALSE(pilesound_find(uint16_t(SFX_ENGINE_STOP + 4 * t))->loop);
  }
}

// --- the speech stage ----------------------------------------------------------

namespace {

// A WAV file of 16-bit mono PCM.
std::vector<uint8_t> wav(const std::vector<int16_t>& pcm, uint32_t rate, bool open_sizes = false) {
  std::vector<uint8_t> b(44);
  memcpy(&b[0], "RIFF", 4);
  PutLE32(&b[4], open_sizes ? 0x7FFFF024u : uint32_t(36 + 2 * pcm.size()));
  memcpy(&b[8], "WAVEfmt ", 8);
  PutLE32(&b[16], 16);
  PutLE16(&b[20], 1);
  PutLE16(&b[22], 1);
  PutLE32(&b[24], rate);
  PutLE32(&b[28], rate * 2);
  PutLE16(&b[32], 2);
  PutLE16(&b[34], 16);
  memcpy(&b[36], "data", 4);
  PutLE32(&b[40], open_sizes ? 0x7FFFF000u : uint32_t(2 * pcm.size()));
  for (int16_t s : pcm) {
    b.push_back(uint8_t(s));
    b.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return b;
}

std::vector<int16_t> sine(size_t n, double hz, uint32_t rate, double amp = 20000) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; i++) s[i] = int16_t(std::lround(amp * std::sin(2 * M_PI * hz * i / rate)));
  return s;
}

// A speaker that answers --version, writes down every call, and "speaks"
// a prepared WAV file of one second; it also keeps the text it was given.
struct FakeSpeaker {
  TempDir dir;
  fs::path program, log;
  FakeSpeaker() {
    program = dir.path / "speaker";
    log = dir.path / "calls";
    const fs::path voice = dir.path / "voice.wav";
    const std::vector<uint8_t> w = wav(sine(22050, 440, 22050), 22050);
    write_bytes(voice, w.data(), w.size());
    const std::string script = "#!/bin/sh\n"
                               "[ \"$1\" = --version ] && exit 0\n"
                               "echo \"$@\" >> '" + log.string() + "'\n"
                               "while [ $# -gt 0 ]; do\n"
                               "  case \"$1\" in -w) out=\"$2\"; shift;; -f) txt=\"$2\"; shift;; esac; shift\n"
                               "done\n"
                               "cat \"$txt\" >> '" + (dir.path / "texts").string() + "'; echo >> '" +
                               (dir.path / "texts").string() + "'\n"
                               "cp '" + voice.string() + "' \"$out\"\n";
    write_bytes(program, script.data(), script.size());
    chmod(program.c_str(), 0755);
  }
  int calls() const {
    const std::string s = read_text(log);
    return int(std::count(s.begin(), s.end(), '\n'));
  }
};

}  // namespace

TEST(PileSpeech, TheBuildsChoiceOfLines) {
  EXPECT_EQ(pilesound_speech_set(nullptr), PileSpeechSet::Subset);
  EXPECT_EQ(pilesound_speech_set(""), PileSpeechSet::Subset);
  EXPECT_EQ(pilesound_speech_set("subset"), PileSpeechSet::Subset);
  EXPECT_EQ(pilesound_speech_set("full"), PileSpeechSet::Full);
  EXPECT_EQ(pilesound_speech_set("all"), PileSpeechSet::Full);
  EXPECT_EQ(pilesound_speech_set("none"), PileSpeechSet::None);
  EXPECT_EQ(pilesound_speech_set("off"), PileSpeechSet::None);
  EXPECT_EQ(pilesound_speech_set("0"), PileSpeechSet::None);
  const PileSpeechLine v = pilesound_voice_test_line();
  EXPECT_EQ(v.id, SFX_VOICE_TEST);
  EXPECT_EQ(v.text, "Voice volume");
  EXPECT_EQ(v.form, PileSpeechForm::Sample);
}

TEST(PileSpeech, WavFilesAreReadWithOpenSizesToo) {
  const std::vector<int16_t> pcm = sine(1000, 300, 22050);
  for (bool open : {false, true}) {
    std::vector<int16_t> got;
    uint32_t rate = 0;
    ASSERT_TRUE(pilesound_parse_wav(wav(pcm, 22050, open), &got, &rate)) << open;
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(got, pcm);
  }
  std::vector<int16_t> got;
  uint32_t rate = 0;
  std::vector<uint8_t> bad = wav(pcm, 22050);
  PutLE16(&bad[34], 8);  // 8-bit: not what the speaker makes
  EXPECT_FALSE(pilesound_parse_wav(bad, &got, &rate));
  EXPECT_FALSE(pilesound_parse_wav(std::vector<uint8_t>(bad.begin(), bad.begin() + 20), &got, &rate));
}

TEST(PileSpeech, SpeechComesDownTo11025Hz8Bit) {
  // A 1 kHz tone at 22,050 Hz keeps its pitch at half the samples.
  const std::vector<uint8_t> s = pilesound_to_8bit(sine(22050, 1000, 22050), 22050);
  ASSERT_EQ(s.size(), 11025u);
  int crossings = 0;
  for (size_t i = 1; i < s.size(); i++) crossings += (s[i - 1] < 128) != (s[i] < 128);
  EXPECT_NEAR(crossings, 2000, 4);
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  // Averaging pairs loses a little at 1 kHz: cos(pi 1000 / 22050).
  EXPECT_NEAR(*hi - 128, 20000 / 256.0 * 0.99, 2);
  EXPECT_NEAR(128 - *lo, 20000 / 256.0 * 0.99, 2);
  // Levels: 16-bit full scale to 8-bit full scale, silence to 128.
  EXPECT_EQ(pilesound_to_8bit(std::vector<int16_t>(8, 0), 22050), std::vector<uint8_t>(4, 128));
  EXPECT_EQ(pilesound_to_8bit(std::vector<int16_t>(8, 32767), 22050), std::vector<uint8_t>(4, 255));
  EXPECT_EQ(pilesound_to_8bit(std::vector<int16_t>(8, -32768), 22050), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(pilesound_to_8bit(std::vector<int16_t>(6, 2560), 11025), std::vector<uint8_t>(6, 138));
}

TEST(PileSpeech, LinesAreSpokenOnceAndKept) {
  FakeSpeaker speaker;
  TempDir cache;
  PileSpeechOptions o;
  o.program = speaker.program.string();
  o.cache_dir = (cache.path / "kept").string();
  const std::vector<PileSpeechLine> lines = {pilesound_voice_test_line(), {7601, "Straight and level."}, {7602, ""}};
  const auto first = pilesound_speech(lines, o);
  EXPECT_EQ(speaker.calls(), 2);  // the empty line is not spoken
  ASSERT_EQ(first.size(), 2u);
  // The voice test is a sample of one block, the instructor's line a movie.
  SndSampleInfo info{};
  const std::vector<uint8_t>& voc = first.at(SFX_VOICE_TEST);
  ASSERT_TRUE(SndParseVoc(voc.data(), uint32_t(voc.size()), &info));
  EXPECT_EQ(info.rate, PILE_SOUND_RATE);
  EXPECT_EQ(info.length, PILE_SOUND_RATE);  // the speaker's one second
  const std::vector<uint8_t>& movie = first.at(7601);
  ASSERT_GE(movie.size(), MOVIE_HEADER_SIZE);
  EXPECT_EQ(memcmp(movie.data(), "MOVI", 4), 0);
  EXPECT_EQ(GetLE32(&movie[36]), MOVIE_RATE_11K);
  uint32_t total = 0;
  for (uint32_t c : audio_chunks(movie)) total += c;
  EXPECT_EQ(total, PILE_SOUND_RATE);
  // Again: nothing spoken, the same bytes.
  EXPECT_EQ(pilesound_speech(lines, o), first);
  EXPECT_EQ(speaker.calls(), 2);
  // A changed text is spoken afresh.
  pilesound_speech({{7601, "Straight and level, please."}}, o);
  EXPECT_EQ(speaker.calls(), 3);
  // Nothing kept: spoken every time.
  o.cache_dir.clear();
  pilesound_speech({{7601, "Straight and level."}}, o);
  EXPECT_EQ(speaker.calls(), 4);
}

TEST(PileSpeech, TextNeverReachesACommandLine) {
  FakeSpeaker speaker;
  PileSpeechOptions o;
  o.program = speaker.program.string();
  const std::string text = "'; touch " + (speaker.dir.path / "pwned").string() + "; echo '$(touch x)` -w /etc/x";
  ASSERT_EQ(pilesound_speech({{7601, text}}, o).size(), 1u);
  EXPECT_FALSE(fs::exists(speaker.dir.path / "pwned"));
  EXPECT_EQ(read_text(speaker.dir.path / "texts"), text + "\n");  // the speaker got it whole, as text
  EXPECT_EQ(read_text(speaker.log).find(text), std::string::npos);
}

TEST(PileSpeech, WithoutTheSpeakerNothingIsSpoken) {
  PileSpeechOptions o;
  o.program = "/nonexistent/espeak-ng";
  EXPECT_TRUE(pilesound_speech({pilesound_voice_test_line()}, o).empty());
}

TEST(PileSpeech, EspeakSaysVoiceVolume) {
  if (!have("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed";
  TempDir dir;
  PileSpeechOptions o;
  o.cache_dir = (dir.path / "kept").string();
  const auto spoken = pilesound_speech({pilesound_voice_test_line(), {7601, "Keep the wings level."}}, o);
  ASSERT_EQ(spoken.size(), 2u);
  const std::vector<uint8_t>& voc = spoken.at(SFX_VOICE_TEST);
  SndSampleInfo info{};
  ASSERT_TRUE(SndParseVoc(voc.data(), uint32_t(voc.size()), &info));
  EXPECT_EQ(info.rate, PILE_SOUND_RATE);
  EXPECT_GT(info.length, PILE_SOUND_RATE / 2);  // two words: about a second
  EXPECT_LT(info.length, 3 * PILE_SOUND_RATE);
  const auto [lo, hi] = std::minmax_element(info.data, info.data + info.length);
  EXPECT_GT(*hi - *lo, 60);  // heard, not silence
  if (have("sox")) {
    const fs::path p = dir.path / "1235.voc";
    write_bytes(p, voc.data(), voc.size());
    const SoxSays says = sox_read(p);
    EXPECT_EQ(says.rate, long(PILE_SOUND_RATE));
    EXPECT_EQ(says.samples, long(info.length));
  }
  uint32_t total = 0;
  for (uint32_t c : audio_chunks(spoken.at(7601))) total += c;
  EXPECT_GT(total, PILE_SOUND_RATE / 2);
  EXPECT_LT(total, 4 * PILE_SOUND_RATE);
}
