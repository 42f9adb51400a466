// Reads the engine's image resources out of a resource file made of the
// input: either the input itself, or a small catalogue written by the engine
// with the input's (position, value) pairs written over it. Every picture and
// level is read whole and in slices.
// links: vessa
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "exitmsg.h"
#include "fuzzfile.h"
#include "res.h"
#include "resimage.h"

namespace {

ScratchResFile file("fuzzresimage");
std::vector<uint8_t> base;  // the engine's catalogue

ByteImage* pattern(unsigned w, unsigned h) {
  ByteImage* img = new ByteImage(w, h);
  for (unsigned i = 0; i < img->size; i++) img->data[i] = static_cast<uint8_t>(i * 7 + (i >> 5));
  return img;
}

void make_base() {
  const int f = ResOpenResFile(file.path(), ROM_CREATE, true);
  if (f < 0) abort();
  ResImage::set_catresfileid(f);
  Texture sky(pattern(16, 16), 1), level(pattern(64, 64), 0), small(pattern(8, 4), 0);
  ResImage::write_compound(sky, 2054);
  ResImage::write_compound(small, 2057);
  ResImage::write_raw(level, 2320);
  ResImage::write_raw(small, 2321);
  if (ResCloseResFile(f) != 0) abort();
  ResImage::set_catresfileid(-1);
  base = file.read();
}

void exercise(const uint8_t* data, size_t size) {
  Texture level(new ByteImage(64, 64), 0), other(new ByteImage(8, 4), 0);
  for (unsigned id = ID_MIN; id <= resDescMax; ++id) {
    if (!ResInUse(Id(id))) continue;
    guarded([&] { delete ResImage::read_texture(int(id)); });
    guarded([&] { ResImage::read(level, int(id)); });
    guarded([&] { ResImage::read(other, int(id)); });
    // Slices from the input's last bytes, also ones that pass either end.
    for (size_t k = 0; k + 4 <= size && k < 16; k += 4) {
      const int offset = int(int16_t(data[size - 1 - k] | data[size - 2 - k] << 8));
      const int count = int(data[size - 3 - k] | data[size - 4 - k] << 8);
      guarded([&] { ResImage::read(level, int(id), offset, count); });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (file.start()) make_base();
  if (size < 1) return 0;
  file.write(input_file(data, size, base, 2));
  const ResFileNum f = ResOpenResFile(file.path(), ROM_READ);
  if (f < 0) return 0;
  ResImage::set_catresfileid(f);
  exercise(data, size);
  ResImage::set_catresfileid(-1);
  ResCloseResFile(f);
  ResCompactDescTable();
  SetExitHook(nullptr);
  return 0;
}
