// The sample pile's sounds. Every effect, loop and front-end sound is
// synthesised in code from a seed of its own, as 8-bit unsigned mono at
// 11,025 Hz: samples go into the resource files as Creative Voice files of
// one type-9 block, the front end's ambient clips as audio-only movies.
// The speech stage speaks texts through espeak-ng into the same form, for
// the string files' writer to store beside the texts.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr uint32_t PILE_SOUND_RATE = 11025;
inline constexpr uint32_t PILE_MOVIE_CHUNK = 4096;  // bytes of sound per movie chunk

enum class PileSoundFile { SoundFx, FboSound };

struct PileSound {
  uint16_t id;
  PileSoundFile file;
  bool movie;       // an ambient clip: an audio-only movie, else a VOC sample
  bool loop;        // played looping: it holds whole periods
  uint32_t frames;  // its length
  const char* what;
};

// Every sound of the two files, in id order within each file.
const std::vector<PileSound>& pilesound_table();
// The table's row for an id, null when none.
const PileSound* pilesound_find(uint16_t id);
// The row's samples, made afresh (the same every time).
std::vector<uint8_t> pilesound_samples(const PileSound& s);
// The row as its resource body.
std::vector<uint8_t> pilesound_resource(const PileSound& s);
// Samples at 11,025 Hz as an audio-only movie in chunks of PILE_MOVIE_CHUNK.
std::vector<uint8_t> pilesound_movie(const std::vector<uint8_t>& samples);
// Samples at 11,025 Hz as a VOC file of one type-9 block.
std::vector<uint8_t> pilesound_voc(const std::vector<uint8_t>& samples);
// Writes the rows of one file as a new resource file at path (the resource
// library started); false when it cannot be written.
bool pilesound_write(const char* path, PileSoundFile file);

// --- the speech stage -----------------------------------------------------

enum class PileSpeechForm { Movie, Sample };

struct PileSpeechLine {
  uint16_t id;
  std::string text;
  PileSpeechForm form = PileSpeechForm::Movie;
};

struct PileSpeechOptions {
  // Spoken lines are kept here by a hash of what was said and how; empty:
  // nothing kept.
  std::string cache_dir;
  std::string program = "espeak-ng";
};

// Which lines the build speaks (VELIVAR_PILE_SPEECH): none, a subset (the
// default, as in CI) or all.
enum class PileSpeechSet { None, Subset, Full };
PileSpeechSet pilesound_speech_set(const char* value);

// The options panel's voice test sample.
PileSpeechLine pilesound_voice_test_line();

// Each line spoken: its resource body by id, a movie or a VOC sample as the
// line asks. Lines with no text give nothing. Without espeak-ng nothing is
// spoken: the answer is empty and a message says so on stderr.
std::map<uint16_t, std::vector<uint8_t>> pilesound_speech(const std::vector<PileSpeechLine>& lines,
                                                          const PileSpeechOptions& options);

// The pieces of the stage. A WAV file's 16-bit PCM (stereo mixed down) and
// its rate; false when it is no such file.
bool pilesound_parse_wav(const std::vector<uint8_t>& wav, std::vector<int16_t>* pcm, uint32_t* rate);
// 16-bit PCM at rate to 8-bit unsigned at 11,025 Hz.
std::vector<uint8_t> pilesound_to_8bit(const std::vector<int16_t>& pcm, uint32_t rate);
