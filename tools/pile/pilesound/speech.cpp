// The speech stage: each line spoken by espeak-ng into a WAV file, brought
// to 11,025 Hz 8-bit and kept by a hash of what was said and how, so that a
// build speaks a line only once. The text goes to espeak-ng in a file of its
// own and the program is started without a shell, so no text can change
// what is run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pilesound.h"
#include "qzbytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What a kept line was made with: a change here speaks every line afresh.
constexpr char kHow[] = "pilesound speech 1; -v en -s 150";
const std::vector<std::string> kVoiceArgs = {"-v", "en", "-s", "150"};
constexpr char kKeptMagic[4] = {'V', 'S', 'P', 'K'};

uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string kept_name(const std::string& text) {
  char name[32];
  snprintf(name, sizeof name, "%016llx.spk", static_cast<unsigned long long>(fnv1a(std::string(kHow) + '\0' + text)));
  return name;
}

bool read_file(const fs::path& p, std::vector<uint8_t>* out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// Written beside its place and renamed over it, so a cut-short build never
// leaves half a line kept.
bool write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  const fs::path temp = p.string() + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temp, p, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

// A kept line: the magic, the text's length and the text (a hash alone
// could meet another text), then the samples.
bool read_kept(const fs::path& p, const std::string& text, std::vector<uint8_t>* samples) {
  std::vector<uint8_t> b;
  if (!read_file(p, &b) || b.size() < 8 || memcmp(b.data(), kKeptMagic, 4) != 0) return false;
  const uint32_t len = GetLE32(&b[4]);
  if (len != text.size() || b.size() - 8 < len || memcmp(&b[8], text.data(), len) != 0) return false;
  samples->assign(b.begin() + 8 + len, b.end());
  return !samples->empty();
}

bool write_kept(const fs::path& p, const std::string& text, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> b(kKeptMagic, kKeptMagic + 4);
  b.resize(8);
  PutLE32(&b[4], uint32_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  b.insert(b.end(), samples.begin(), samples.end());
  return write_file(p, b);
}

// The program's exit status, or -1 when it could not be started. Its own
// output is not ours to show.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool speak(const std::string& text, const PileSpeechOptions& o, const fs::path& work, std::vector<uint8_t>* out) {
  const fs::path txt = work / "line.txt", wav = work / "line.wav";
  if (!write_file(txt, std::vector<uint8_t>(text.begin(), text.end()))) return false;
  std::vector<std::string> args{o.program};
  args.insert(args.end(), kVoiceArgs.begin(), kVoiceArgs.end());
  args.insert(args.end(), {"-w", wav.string(), "-f", txt.string()});
  std::vector<uint8_t> bytes;
  std::vector<int16_t> pcm;
  uint32_t rate = 0;
  if (run(args) != 0 || !read_file(wav, &bytes) || !pilesound_parse_wav(bytes, &pcm, &rate)) return false;
  *out = pilesound_to_8bit(pcm, rate);
  return !out->empty();
}

}  // namespace

PileSpeechSet pilesound_speech_set(const char* value) {
  const std::string v = value ? value : "";
  if (v == "none" || v == "off" || v == "0") return PileSpeechSet::None;
  if (v == "full" || v == "all") return PileSpeechSet::Full;
  return PileSpeechSet::Subset;
}

PileSpeechLine pilesound_voice_test_line() { return PileSpeechLine{1235, "Voice volume", PileSpeechForm::Sample}; }

bool pilesound_parse_wav(const std::vector<uint8_t>& wav, std::vector<int16_t>* pcm, uint32_t* rate) {
  if (wav.size() < 12 || memcmp(wav.data(), "RIFF", 4) != 0 || memcmp(wav.data() + 8, "WAVE", 4) != 0) return false;
  int channels = 0, bits = 0;
  uint32_t hz = 0;
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    const uint8_t* c = wav.data() + at;
    // A streamed file leaves its sizes open: the data then runs to the end.
    const size_t size = std::min<size_t>(GetLE32(c + 4), wav.size() - at - 8);
    if (memcmp(c, "fmt ", 4) == 0 && size >= 16) {
      const uint16_t format = GetLE16(c + 8);
      if (format != 1 && format != 0xFFFE) return false;
      channels = GetLE16(c + 10);
      hz = GetLE32(c + 12);
      bits = GetLE16(c + 22);
    } else if (memcmp(c, "data", 4) == 0) {
      if (bits != 16 || channels < 1 || hz == 0) return false;
      const size_t frames = size / (2 * size_t(channels));
      pcm->resize(frames);
      for (size_t i = 0; i < frames; i++) {
        int32_t sum = 0;
        for (int k = 0; k < channels; k++) sum += int16_t(GetLE16(c + 8 + 2 * (i * channels + k)));
        (*pcm)[i] = int16_t(sum / channels);
      }
      *rate = hz;
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

std::vector<uint8_t> pilesound_to_8bit(const std::vector<int16_t>& pcm, uint32_t rate) {
  if (rate == 0 || pcm.empty()) return {};
  // Each output sample is the mean of the span of input it covers.
  const double r = double(rate) / PILE_SOUND_RATE;
  const size_t m = size_t(double(pcm.size()) / r);
  std::vector<uint8_t> out(m);
  for (size_t j = 0; j < m; j++) {
    const double a = j * r, b = a + r;
    double sum = 0;
    for (size_t i = size_t(a); i < pcm.size() && double(i) < b; i++) {
      const double overlap = std::min(b, double(i + 1)) - std::max(a, double(i));
      sum += pcm[i] * overlap;
    }
    out[j] = uint8_t(std::clamp(std::lround(sum / r / 256.0) + 128, 0L, 255L));
  }
  return out;
}

std::map<uint16_t, std::vector<uint8_t>> pilesound_speech(const std::vector<PileSpeechLine>& lines,
                                                          const PileSpeechOptions& options) {
  std::map<uint16_t, std::vector<uint8_t>> spoken;
  if (lines.empty()) return spoken;
  if (run({options.program, "--version"}) != 0) {
    fprintf(stderr, "pilesound: %s cannot be run; the spoken lines are left out\n", options.program.c_str());
    return spoken;
  }
  std::error_code ec;
  if (!options.cache_dir.empty()) fs::create_directories(options.cache_dir, ec);
  char work_template[] = "/tmp/pilespeechXXXXXX";
  if (!mkdtemp(work_template)) {
    fprintf(stderr, "pilesound: no folder to speak in; the spoken lines are left out\n");
    return spoken;
  }
  const fs::path work = work_template;
  for (const PileSpeechLine& line : lines) {
    if (line.text.empty()) continue;
    std::vector<uint8_t> samples;
    const fs::path kept = options.cache_dir.empty() ? fs::path() : fs::path(options.cache_dir) / kept_name(line.text);
    if (kept.empty() || !read_kept(kept, line.text, &samples)) {
      if (!speak(line.text, options, work, &samples)) {
        fprintf(stderr, "pilesound: line %u could not be spoken; left out\n", unsigned(line.id));
        continue;
      }
      if (!kept.empty() && !write_kept(kept, line.text, samples))
        fprintf(stderr, "pilesound: line %u could not be kept in %s\n", unsigned(line.id), options.cache_dir.c_str());
    }
    spoken[line.id] = line.form == PileSpeechForm::Movie ? pilesound_movie(samples) : pilesound_voc(samples);
  }
  fs::remove_all(work, ec);
  return spoken;
}
