/*
 * Collects typed, timed chunks in memory, lays them out as one movie image, saves that image to
 * disk, and packs bit streams. Index entries and chunk data both follow the order in which chunks
 * were added, so callers add them in stored order. Saving builds the image afresh and leaves the
 * writer unchanged.
 */
#include "moviewrite.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qzbytes.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { PutLE16(&b[at], v); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { PutLE32(&b[at], v); }

}  // namespace

void MovieWriterAdd(MovieWriter* w, uint32_t type, uint32_t subtype, uint32_t time, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Null data stands for size zero bytes.
  w->chunks.push_back(MovieWriterChunk{time, uint8_t(type), uint8_t(subtype),
                                       p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>(size)});
}

void MovieWriterAddAudio(MovieWriter* w, const uint8_t* samples, size_t size, uint32_t chunk_bytes) {
  // A step of zero would keep the loop below from ever advancing.
  if (chunk_bytes == 0) return;
  for (size_t at = 0; at < size; at += chunk_bytes) {
    // 20,000 samples at 8,192 a chunk give 8,192, 8,192 and 3,616.
    size_t n = size - at < chunk_bytes ? size - at : chunk_bytes;
    MovieWriterAdd(w, MOVIE_CHUNK_AUDIO, 0, 0, samples + at, n);
  }
}

std::vector<uint8_t> MovieWriterBuild(const MovieWriter& w) {
  const size_t n = w.chunks.size();
  const size_t index_size = 8 * (n + 1);
  size_t data = 0;
  for (const MovieWriterChunk& c : w.chunks) data += c.data.size();
  std::vector<uint8_t> out(MOVIE_HEADER_SIZE + index_size, 0);
  memcpy(out.data(), "MOVI", 4);
  put32(out, 8, uint32_t(index_size));
  put32(out, 12, uint32_t(data));
  put16(out, 24, uint16_t(w.width));
  put16(out, 26, uint16_t(w.height));
  put16(out, 30, w.has_palette ? 1 : 0);
  put16(out, 32, uint16_t(w.audio_channels));
  put32(out, 36, w.rate_field);
  memcpy(out.data() + 256, w.palette, 768);
  uint32_t offset = 0;
  for (size_t i = 0; i < n; i++) {
    const MovieWriterChunk& c = w.chunks[i];
    put32(out, MOVIE_HEADER_SIZE + 8 * i, movie_entry_word(c.time, c.type, c.subtype));
    // Offsets count from the first byte of chunk data, not from the start of the file.
    put32(out, MOVIE_HEADER_SIZE + 8 * i + 4, offset);
    offset += uint32_t(c.data.size());
  }
  const uint32_t last = n ? w.chunks.back().time : 0;
  put32(out, MOVIE_HEADER_SIZE + 8 * n, movie_entry_word(last, MOVIE_CHUNK_END, 0));
  // The end marker's offset is the total data size, so the last chunk's length is also the
  // difference of two neighbouring offsets.
  put32(out, MOVIE_HEADER_SIZE + 8 * n + 4, offset);
  out.reserve(out.size() + data);
  for (const MovieWriterChunk& c : w.chunks) out.insert(out.end(), c.data.begin(), c.data.end());
  return out;
}

bool MovieWriterSave(const MovieWriter& w, const char* path) {
  const std::vector<uint8_t> bytes = MovieWriterBuild(w);
  const std::string temp = std::string(path) + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Each call stands before "&& ok" so that it runs even after a failure; the file is then closed
  // on every path.
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path) != 0) {
    remove(temp.c_str());
    return false;
  }
  return true;
}

void B4BitWriter::put(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; i--) {
    acc = (acc << 1) | ((value >> i) & 1);
    if (++bits == 8) {
      bytes.push_back(uint8_t(acc));
      acc = 0;
      bits = 0;
    }
  }
}

void B4BitWriter::flush() {
  // Three waiting bits get five zeros; on a byte boundary nothing is added.
  if (bits) put(0, 8 - bits);
}
