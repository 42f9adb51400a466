/*
 * Finds free numbered file names, tests whether files exist and reads whole files into memory. A
 * name counts as taken when it opens for reading along the path, and fopen_gen builds on that
 * search to create its file.
 */
#include "pelortools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memall.h"
#include "pelorglob.h"
#include "qzpath.h"

namespace {

bool opens(Datapath* path, const char* name) {
  const int fd = DatapathOpen(path, name, O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

char* next_number_dpath_fname(Datapath* path, char* name) {
  // In dump0000.pcx the run is the four zeros, which gives 8^4 = 4096 names. A name without a zero
  // has width 0 and is tried once as it stands.
  char* end = strrchr(name, '0');
  char* run = end;
  if (run)
    while (run > name && run[-1] == '0') run--;
  const int width = run ? int(end - run) + 1 : 0;
  // Beyond 21 octal digits the count itself would not fit; no one asks.
  const uint64_t names = width <= 21 ? uint64_t(1) << (3 * width) : uint64_t(1) << 63;
  for (uint64_t n = 0; n < names; n++) {
    uint64_t v = n;
    // Digits are filled from the right, three bits each, so n = 10 gives 0012.
    for (int i = width - 1; i >= 0; i--, v >>= 3) run[i] = char('0' + (v & 7));
    if (!opens(path, name)) return name;
  }
  if (run) memset(run, '0', size_t(width));
  return nullptr;
}

FILE* fopen_gen(const char* name, const char* mode) {
  Datapath gen = {};
  gen.noplain = 1;
  DatapathAddOne(&gen, "gen");
  if (const char* more = getenv("GEN_DIR")) DatapathAdd(&gen, more);
  char numbered[DATAPATH_NAME_MAX];
  snprintf(numbered, sizeof numbered, "%s", name);
  FILE* f = nullptr;
  if (next_number_dpath_fname(&gen, numbered)) f = qz_fopen((std::string("gen/") + numbered).c_str(), mode);
  DatapathFree(&gen);
  return f;
}

bool file_exists(const char* name) { return opens(&pelorDatapath, name); }

void* load_file(const char* name, int* length) {
  FILE* f = qz_fopen(name, "rb");
  if (!f) return nullptr;
  long size = 0;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  rewind(f);
  // A failed size query counts as an empty file, and a file longer than *length is cut to it.
  const size_t want = size_t(std::max<long>(0, std::min<long>(size, *length)));
  // At least one byte is asked for, so an empty file still gives a block and null keeps meaning
  // failure.
  void* block = MemAlloc(want ? want : 1);
  if (block) *length = int(fread(block, 1, want, f));
  fclose(f);
  return block;
}
