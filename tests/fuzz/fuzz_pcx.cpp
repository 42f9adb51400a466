// Reads a PCX file made of the input; what it reads is written again and
// must read back the same.
// links: vessa
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "exitmsg.h"
#include "image.h"

namespace {

struct Fatal {};
void throw_fatal(int) { throw Fatal{}; }

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

ByteImage* read_bytes(const void* data, size_t size) {
  File f(tmpfile(), fclose);
  if (!f) abort();
  if (size && fwrite(data, 1, size, f.get()) != size) abort();
  rewind(f.get());
  return ByteImage::read_pcx(f.get());
}

void round_trip(const ByteImage& img) {
  if (img.size > (1u << 20)) return;  // big pictures only cost time
  File f(tmpfile(), fclose);
  if (!f || img.write_pcx("fuzz.pcx", f.get()) != 0) abort();
  rewind(f.get());
  std::unique_ptr<ByteImage> back(ByteImage::read_pcx(f.get()));
  if (!back || back->width != img.width || back->height != img.height || back->frames != img.frames ||
      memcmp(back->data, img.data, img.size) != 0 || (back->palette == nullptr) != (img.palette == nullptr))
    abort();
  if (img.palette && memcmp(back->palette->data(), img.palette->data(), Palette::bytes) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fatal errors of the reader come back as exceptions; installing the hook
  // again ends the "exiting" state for the next input.
  SetExitHook(throw_fatal);
  try {
    std::unique_ptr<ByteImage> img(read_bytes(data, size));
    if (img) round_trip(*img);
  } catch (const Fatal&) {
  }
  return 0;
}
