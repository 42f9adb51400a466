// Reads damaged cockpit layouts: "cokres.res" either the input itself or
// the sample pile's with the input's (2-byte position, value) pairs
// written over it. The layout of every aircraft at every resolution (and a
// graphics mode outside the table) is read as a cockpit reads it; each
// extent must be its item's rectangle as stored. A missing layout or item
// ends through the fatal route (caught here); nothing may fault.
// links: pelorcokpit
// pile: scrnpile
// seeds: genpile/cokres.res
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "cokpit.h"
#include "fuzzfile.h"
#include "qzbytes.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kModes[] = {0, 1, 12, 20, 22, 2, -1};
const ImageExtent Layout::*const kExtents[10] = {&Layout::e0, &Layout::e1, &Layout::e2, &Layout::e3, &Layout::e4,
                                                 &Layout::e5, &Layout::e6, &Layout::e7, &Layout::e8, &Layout::e9};

Bytes base;

bool start() {
  std::ifstream in(VELIVAR_GENPILE "/cokres.res", std::ios::binary);
  base.assign(std::istreambuf_iterator<char>(in), {});
  if (base.empty()) abort();
  char dir[] = "/tmp/fuzzcokXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  return true;
}

void put(const char* name, const Bytes& b) {
  FILE* f = fopen(name, "wb");
  if (!f || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) abort();
}

// Extent k of a layout read for the aircraft at the mode is its item's
// rectangle, right and bottom exclusive.
void check(const Layout& l, int mode, int aircraft) {
  const Id id = Id(COKPIT_LAYOUT_BASE + 4 * aircraft + cokpit_resolution_index(mode));
  for (int k = 0; k < 10; k++) {
    const Ref ref = MKREF(id, unsigned(cokpit_layout_item(k, aircraft)));
    const uint8_t* p = static_cast<const uint8_t*>(RefLockItem(ref));
    if (!p || RefItemSize(ref) < 8) abort();
    const int left = int16_t(GetLE16(p)), top = int16_t(GetLE16(p + 2));
    const int right = int16_t(GetLE16(p + 4)), bottom = int16_t(GetLE16(p + 6));
    ResUnlockData(id);
    if (!(l.*kExtents[k] == ImageExtent(left, top, right - left, bottom - top))) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 1) return 0;
  put("cokres.res", input_file(data, size, base, 2));
  const ResFileNum f = ResOpenResFile("cokres.res", ROM_READ);
  if (f >= 0) {
    for (int mode : kModes)
      for (int a = 0; a < 5; a++) {
        bool read = false;
        Layout l;
        guarded([&] {
          l = Cokpit::which_layout(mode, a);
          read = true;
        });
        if (read) check(l, mode, a);
      }
    ResCloseResFile(f);
  }
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
