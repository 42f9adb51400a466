// Writes "MOVI" movies and encodes pictures for the block video codec: the
// ground-school films and the instructor's speeches of the sample pile are
// made with it, and the player's tests play what it makes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie.h"

struct MovieWriterChunk {
  uint32_t time;  // 1/65,536 s from the start
  uint8_t type, subtype;
  std::vector<uint8_t> data;
};

struct MovieWriter {
  int16_t width = 0, height = 0;
  bool has_palette = false;
  uint8_t palette[768] = {};
  int16_t audio_channels = 0;  // 0 none, 1 mono, 2 stereo
  uint32_t rate_field = 0;     // MOVIE_RATE_11K for 11,025 Hz, else 22,050 Hz
  std::vector<MovieWriterChunk> chunks;
};

void MovieWriterAdd(MovieWriter* w, uint32_t type, uint32_t subtype, uint32_t time, const void* data, size_t size);
// Raw 8-bit samples cut into audio chunks of chunk_bytes (the last shorter).
void MovieWriterAddAudio(MovieWriter* w, const uint8_t* samples, size_t size, uint32_t chunk_bytes);
// The whole movie: header, index closed by its end marker, chunk data.
std::vector<uint8_t> MovieWriterBuild(const MovieWriter& w);
// Written to a temporary file beside path, then renamed over it.
bool MovieWriterSave(const MovieWriter& w, const char* path);

// A bit stream written most significant bit first.
struct B4BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int bits = 0;
  void put(uint32_t value, int n);
  void flush();  // pads the last byte with zeros
};

// Packed table words (entry + repeat count in the high byte) for expanded
// 3-byte entries, runs of equal entries joined.
std::vector<uint8_t> Enc4x4PackTables(const std::vector<uint32_t>& entries);

struct Enc4x4Movie {
  std::vector<uint8_t> block_map;           // codec set-up subtype 0
  std::vector<uint8_t> tables;              // codec set-up subtype 1: expanded size, packed words
  std::vector<std::vector<uint8_t>> frames;  // pictures of the codec's subtype
};

// Encodes pictures of w x h pixels (row by row, w bytes a row) shown one
// after another; blocks unchanged since the picture before are skipped, the
// others filled, painted in two colours or from a colour set, so playback
// gives the pictures back exactly (the whole 4 x 4 blocks of them). False when
// the pictures are wider than 640 pixels or outgrow what the format addresses.
bool Enc4x4Encode(const std::vector<std::vector<uint8_t>>& pictures, int w, int h, Enc4x4Movie* out);
// The set-up chunks at time 0, then frame i at first + i * step.
void Enc4x4AddToMovie(const Enc4x4Movie& e, MovieWriter* w, uint32_t first, uint32_t step);
