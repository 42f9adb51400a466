// The movie player: "MOVI" streams (a 1,024-byte header, an index of timed
// chunks, the chunks' data in index order) read from a file or from a
// resource stored uncompressed, through a ring in the caller's buffer.
// The program pulls it: MovieService once a frame, or MovieDecodeNext to step.
#pragma once
#include <cstdint>

#include "2d.h"
#include "res.h"

inline constexpr uint32_t MOVIE_HEADER_SIZE = 1024;
inline constexpr uint32_t MOVIE_WRAP_AREA = 32768;
inline constexpr uint32_t MOVIE_RATE_11K = 0x2B770000;  // header rate field for 11,025 Hz

enum : uint32_t {
  MOVIE_CHUNK_END = 0,
  MOVIE_CHUNK_PICTURE = 1,
  MOVIE_CHUNK_AUDIO = 2,
  MOVIE_CHUNK_DATA = 3,
  MOVIE_CHUNK_PALETTE = 4,
  MOVIE_CHUNK_CODEC = 5,
};
inline constexpr uint32_t MOVIE_PICTURE_CODEC = 15;  // picture subtype of block-codec frames
inline constexpr uint32_t MOVIE_PAL_CLEAR = 8;       // palette subtype bit: clear the canvas first
inline constexpr uint32_t MOVIE_PAL_BLACK = 1;

// Index entry word 0.
inline constexpr uint32_t movie_entry_time(uint32_t w) { return w & 0xFFFFFF; }
inline constexpr uint32_t movie_entry_type(uint32_t w) { return (w >> 24) & 7; }
inline constexpr uint32_t movie_entry_subtype(uint32_t w) { return (w >> 27) & 15; }
inline constexpr uint32_t MOVIE_ENTRY_PLAYED = 0x80000000u;
inline constexpr uint32_t movie_entry_word(uint32_t time, uint32_t type, uint32_t subtype) {
  return (time & 0xFFFFFF) | ((type & 7) << 24) | ((subtype & 15) << 27);
}

struct CircBuff {
  uint8_t* start;
  uint8_t* end;
  uint8_t* put;
  uint8_t* get;
};
void CircBuffInit(CircBuff* cb, uint8_t* start, uint32_t size);
void CircBuffReset(CircBuff* cb);
uint32_t CircBuffRoom(const CircBuff* cb);  // one byte always stays free
uint32_t CircBuffUsed(const CircBuff* cb);
void CircBuffAdvancePut(CircBuff* cb, uint32_t n);
void CircBuffAdvanceGet(CircBuff* cb, uint32_t n);
bool CircBuffBetween(const uint8_t* p, const uint8_t* a, const uint8_t* b);

// Staging for the stream's two halves, filled by the program before movies
// with sound are opened; size 0: movies play without sound.
struct MovieAudioStaging {
  uint16_t size;
  uint8_t* buffer[2];
};
extern MovieAudioStaging MovieAudioBuffers;

struct Movie;
typedef void (*MovieFrameCallback)(Movie* m, int phase);  // 0 before, 1 after a picture
typedef void (*MovieDataCallback)(Movie* m, const uint8_t* data, uint32_t size);

struct Movie {
  uint8_t* header;
  uint8_t* index;
  int file;
  uint32_t file_offset;
  grs_canvas* canvas;
  int32_t start_time;
  CircBuff ring;
  uint32_t block_size;
  uint32_t wrap_area;
  uint32_t current;        // entry number
  uint32_t still_to_read;
  int audio_on;
  int16_t half_state;      // -1 none waiting, 0 or 1 to fill next, 2 end sent
  int16_t channel;
  uint8_t* block_map;
  uint32_t block_map_size;
  uint8_t* codec_tables;
  uint32_t codec_tables_size;
  MovieFrameCallback frame_callback;
  MovieDataCallback data_callback;
  uint8_t playing;
  uint8_t chunks_remain;
  uint8_t user_byte;
  uint8_t clip;
  // Where the next read comes from, and the end of what may be read (the
  // resource's end; none for a plain file).
  uint64_t read_pos;
  uint64_t read_limit;
  uint32_t entries;        // up to and including the end marker
  uint32_t index_size;
  uint32_t stream;         // SndStreamSerial of its stream while audio is on
  // 1 when the movie ended on damage (data that cannot be read or placed,
  // codec tables that cannot be expanded) rather than at its end marker.
  uint8_t damaged;
};

// At the start of an open file (read with positioned reads, so the file's
// own position does not matter): a Movie, or null for no memory, a bad
// buffer or block size, a wrong magic or an index that does not fit or
// make sense.
Movie* MovieOpen(int file, uint8_t* buffer, uint32_t buffer_size, uint32_t block_size);
// The same for a resource stored whole and uncompressed in an open resource
// file; null too when it lies in no file.
Movie* MovieOpenRes(Id id, uint8_t* buffer, uint32_t buffer_size, uint32_t block_size);
void MovieStart(Movie* m, grs_canvas* canvas);
void MovieService(Movie* m);
void MovieDecodeNext(Movie* m);
void MovieRewind(Movie* m);
void MovieClose(Movie* m);
void MovieSkipChunk(Movie* m);
bool MovieChunkReady(const Movie* m, uint32_t entry);

// Index entries in the caller's buffer.
uint32_t MovieEntryWord(const Movie* m, uint32_t entry);
uint32_t MovieEntryOffset(const Movie* m, uint32_t entry);
