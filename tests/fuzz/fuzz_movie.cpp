// Plays the input as a movie from a file, stepping and servicing it with the
// clock and the silent mixer running, on an 8-bit or a 16-bit canvas with a
// stream for its sound; or draws it as one codec frame over tables expanded
// from its first part. Two more forms reach deeper: a movie built around the
// input's chunks, and a movie of pictures made by the encoder from the input
// and then damaged by it.
// links: afile moviewrite_core
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "2d.h"
#include "draw4x4.h"
#include "movie.h"
#include "moviewrite.h"
#include "pl_clock.h"
#include "snd.h"

namespace {

char path[] = "/tmp/fuzzmovieXXXXXX";
int fileFd = -1;
uint8_t staging[2][32768];
std::vector<uint8_t> buffer(262144);
std::vector<uint8_t> pixels8(320 * 200), pixels16(2 * 160 * 100);
grs_canvas canvas8, canvas16;

void PlayBytes(const std::vector<uint8_t>& bytes, uint8_t opts) {
  const size_t size = bytes.size();
  if (ftruncate(fileFd, 0) != 0 || pwrite(fileFd, bytes.data(), size, 0) != ssize_t(size)) abort();
  const uint32_t bufsize = (opts & 2) ? 65536 : 262144;
  const uint32_t block = (opts & 4) ? 4096 : 8192;
  Movie* m = MovieOpen(fileFd, buffer.data(), bufsize, block);
  if (!m) return;
  grs_canvas* c = (opts & 8) ? &canvas16 : &canvas8;
  gr_set_canvas(c);
  m->data_callback = [](Movie*, const uint8_t* d, uint32_t n) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < n; i++) sink = sink ^ d[i];
  };
  MovieStart(m, (opts & 16) ? nullptr : c);
  for (int i = 0; i < 3000 && m->playing; i++) {
    if (opts & 32) MovieDecodeNext(m);
    MovieService(m);
    plat_clock_advance(20);
    SndService();
    if (i == 1000 && (opts & 64)) {
      MovieRewind(m);
      MovieStart(m, c);
    }
  }
  MovieClose(m);
}

void PlayMovie(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // Most runs get past the magic so that the rest is explored.
  if (size >= 5 && (data[4] & 1)) memcpy(bytes.data(), "MOVI", 4);
  PlayBytes(bytes, size ? data[size - 1] : 0);
}

// Header fields, then chunks of {type and subtype, time, u16 length, bytes}.
void PlayChunks(const uint8_t* data, size_t size) {
  if (size < 6) return;
  MovieWriter w;
  w.width = int16_t(data[0] % 100 * 4);
  w.height = int16_t(data[1] % 60 * 4);
  w.has_palette = data[2] & 1;
  w.audio_channels = int16_t(data[2] >> 6);
  w.rate_field = (data[2] & 2) ? MOVIE_RATE_11K : 0;
  const uint8_t opts = data[3];
  size_t at = 4;
  while (at + 4 <= size) {
    const uint8_t kind = data[at], time = data[at + 1];
    size_t n = size_t(data[at + 2]) | (size_t(data[at + 3]) << 8);
    at += 4;
    if (n > size - at) n = size - at;
    MovieWriterAdd(&w, kind & 7, kind >> 3, time < 128 ? 0 : uint32_t(time) << 12, data + at, n);
    at += n;
  }
  PlayBytes(MovieWriterBuild(w), opts);
}

// Pictures of 16 x 8 from the input, encoded, then bytes of the movie
// changed at places the input's tail names.
void PlayEncoded(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const size_t pics = (size_t(data[0]) % 4) + 1, damage = data[1] % 8;
  std::vector<std::vector<uint8_t>> p(pics, std::vector<uint8_t>(128));
  for (size_t k = 0; k < pics; k++)
    for (size_t i = 0; i < 128; i++) p[k][i] = data[(2 + k * 128 + i) % size] & (data[1] >> 4 ? 0xFF : 0x07);
  Enc4x4Movie e;
  if (!Enc4x4Encode(p, 16, 8, &e)) abort();  // always fits
  MovieWriter w;
  w.width = 16;
  w.height = 8;
  Enc4x4AddToMovie(e, &w, 0, 0);
  std::vector<uint8_t> bytes = MovieWriterBuild(w);
  for (size_t d = 0; d < damage && 3 + 3 * d < size; d++) {
    size_t where = (size_t(data[size - 1 - 3 * d]) << 8 | data[size - 2 - 3 * d]) % bytes.size();
    bytes[where] ^= data[size - 3 - 3 * d];
  }
  PlayBytes(bytes, data[2]);
}

void DrawFrame(const uint8_t* data, size_t size) {
  if (size < 4) return;
  uint32_t packed = (uint32_t(data[0]) | (uint32_t(data[1]) << 8)) % uint32_t(size - 3);
  static std::vector<uint8_t> tables(3 * (4096 + 4096));
  const uint32_t entries = 4096 + (data[2] % 16) * 256;
  HuffExpandFlashTables(tables.data(), 3 * entries, data + 4, packed, 3);
  const uint8_t* map = data + 2;
  gr_set_canvas((data[3] & 1) ? &canvas16 : &canvas8);
  Draw4x4Reset(map, uint32_t(packed), tables.data(), 3 * entries);
  const uint8_t* frame = data + 4 + packed;
  const size_t n = size - 4 - packed;
  const int w = (data[3] >> 1) * 4 % 700, h = (data[2] >> 4) * 16;
  Draw4x4(frame, w, h, uint32_t(n));
  Draw4x4Forget(map, tables.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fileFd < 0) {
    setenv("VELIVAR_VIDEO", "headless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fileFd = mkstemp(path);
    if (fileFd < 0) abort();
    unlink(path);
    plat_clock_set(1000);
    if (SndStartup(nullptr) != 0) abort();
    SndSetChannelCount(8);
    MovieAudioBuffers = MovieAudioStaging{32768, {staging[0], staging[1]}};
    gr_init_canvas(&canvas8, pixels8.data(), BMT_FLAT8, 320, 200);
    gr_init_canvas(&canvas16, pixels16.data(), BMT_FLAT16, 160, 100);
  }
  if (size > 0 && data[0] == 0xD4) {
    DrawFrame(data + 1, size - 1);
    return 0;
  }
  plat_clock_set(1000);
  if (size > 0 && data[0] == 0xC7) PlayChunks(data + 1, size - 1);
  else if (size > 0 && data[0] == 0xE5) PlayEncoded(data + 1, size - 1);
  else PlayMovie(data, size);
  SndStopAll();
  return 0;
}
