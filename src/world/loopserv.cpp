#include "loopserv.h"

#include <cstdio>

#include "dbg.h"
#include "qzpath.h"

namespace {
HeadlessLoop headless;
LoopServices* current = &headless;
}  // namespace

LoopServices& loop_services() { return *current; }
void set_loop_services(LoopServices* s) { current = s ? s : &headless; }

bool HeadlessLoop::find_data_file(const char* name, std::string& found) {
  char out[DATAPATH_NAME_MAX];
  if (!DatapathFind(&path, name, out, sizeof out)) return false;
  found = out;
  return true;
}

void HeadlessLoop::disk_full() { DbgError(1, "Disk full\n"); }

bool copy_file(const char* source, const char* target, int* length) {
  constexpr size_t block = 16384;
  if (length) *length = 0;
  FILE* in = qz_fopen(source, "rb");
  if (!in) return false;
  FILE* out = qz_fopen(target, "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  unsigned char buffer[block];
  long total = 0;
  bool whole = true;
  for (;;) {
    const size_t n = fread(buffer, 1, block, in);
    if (n < block && ferror(in)) whole = false;
    if (n > 0 && fwrite(buffer, 1, n, out) != n) whole = false;
    total += long(n);
    if (!whole || n < block) break;
  }
  fclose(in);
  // The last block may stay in the stream's buffer until the close.
  if (fclose(out) != 0) whole = false;
  if (!whole) {
    del_file(target);
    loop_services().disk_full();
    return false;
  }
  if (length) *length = int(total);
  return true;
}

bool del_file(const char* name) {
  char path[QZ_PATH_MAX];
  if (qz_resolve_path(name, path, sizeof path)) remove(path);
  return true;
}
