/*
 * Keeps one process-wide choice of loop services, starting with a built-in headless object, and
 * offers file helpers beside it. The copy helper reports a failed write through whichever services
 * are installed at that moment.
 */
#include "loopserv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dbg.h"
#include "qzpath.h"

namespace {
HeadlessLoop headless;
LoopServices* current = &headless;
}  // namespace

LoopServices& loop_services() { return *current; }
// The pointer is stored without taking ownership, so the object must outlive its use here.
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
  bool read = true, written = true;
  for (;;) {
    const size_t n = fread(buffer, 1, block, in);
    // A short block means end of file or an error, and ferror tells them apart. A 40,000-byte file
    // reads as 16,384, 16,384 and 7,232.
    if (n < block && ferror(in)) read = false;
    if (n > 0 && fwrite(buffer, 1, n, out) != n) written = false;
    total += long(n);
    if (!read || !written || n < block) break;
  }
  // Saved now because the closes and the deletion below may overwrite errno.
  const int read_error = errno;
  fclose(in);
  // The last block may stay in the stream's buffer until the close.
  if (fclose(out) != 0) written = false;
  if (!read || !written) del_file(target);  // half a copy is no copy
  if (!written) {
    loop_services().disk_full();
    return false;
  }
  if (!read) {
    // The source went bad, not the disk: the caller goes on without the copy.
    DbgWarning("copy_file(): cannot read %s: %s\n", source, strerror(read_error));
    return false;
  }
  if (length) *length = int(total);
  return true;
}

// The result is true even if the path does not resolve or the removal fails.
bool del_file(const char* name) {
  char path[QZ_PATH_MAX];
  if (qz_resolve_path(name, path, sizeof path)) remove(path);
  return true;
}
