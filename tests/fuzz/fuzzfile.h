// The resource file a fuzz target reads: a scratch file made on the first
// input, with the resource library started (and its memory capped)
// alongside it, written over with each input's file.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exitmsg.h"
#include "res.h"

// A file the target starts from (a pile file) whole; the target cannot
// run without it.
inline std::vector<uint8_t> read_whole(const std::string& name) {
  std::vector<uint8_t> b;
  if (FILE* f = fopen(name.c_str(), "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
    fclose(f);
  }
  if (b.empty()) abort();
  return b;
}

// A scratch file written whole.
inline void put(const char* name, const std::vector<uint8_t>& b) {
  FILE* f = fopen(name, "wb");
  if (!f || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) abort();
}

// A fatal error, thrown by the exit hook so that the target goes on.
struct Fatal {};
inline void throw_fatal(int) { throw Fatal{}; }

// Runs fn with that hook: a fatal error ends fn, not the target. Setting
// the hook also ends the exiting state the last fatal error began.
template <class Fn>
void guarded(Fn fn) {
  SetExitHook(throw_fatal);
  try {
    fn();
  } catch (const Fatal&) {
  }
}

class ScratchResFile {
 public:
  // The file is made in /tmp with a name that begins with stem.
  explicit ScratchResFile(const char* stem) : path_(std::string("/tmp/") + stem + "XXXXXX") {}

  // Makes the file and starts the library on the first call; answers
  // whether it did.
  bool start() {
    if (fd_ >= 0) return false;
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) abort();
    ResStartup();
    ResSetMemoryCap(64u << 20);
    return true;
  }

  const char* path() const { return path_.c_str(); }

  // The file's bytes as they are now.
  std::vector<uint8_t> read() const {
    std::vector<uint8_t> b(size_t(lseek(fd_, 0, SEEK_END)));
    if (pread(fd_, b.data(), b.size(), 0) != ssize_t(b.size())) abort();
    return b;
  }

  void write(const uint8_t* data, size_t size) const {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) abort();
  }
  void write(const std::vector<uint8_t>& b) const { write(b.data(), b.size()); }

 private:
  std::string path_;
  int fd_ = -1;
};

// The file an input stands for, given a base file of the target's own: the
// input after its first byte when that byte is odd, else the base with the
// input's (position, value) pairs written over it, each position
// position_bytes long, least significant byte first, taken modulo the size.
inline std::vector<uint8_t> input_file(const uint8_t* data, size_t size, const std::vector<uint8_t>& base,
                                       int position_bytes) {
  if (data[0] & 1) return std::vector<uint8_t>(data + 1, data + size);
  std::vector<uint8_t> file = base;
  const size_t n = size_t(position_bytes);
  for (size_t k = 1; k + n < size; k += n + 1) {
    size_t at = 0;
    for (size_t i = 0; i < n; i++) at |= size_t{data[k + i]} << (8 * i);
    file[at % file.size()] = data[k + n];
  }
  return file;
}
