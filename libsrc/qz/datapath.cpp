/*
 * Builds a list of folders and tries a file name against it, stopping at the first attempt that
 * succeeds. Opening and finding share one search, which takes the actual attempt as a callable;
 * that callable leaves its handle or resolved name in the caller's variable. The two open calls
 * also note in last which folder answered, for DatapathLastDir.
 */
#include "datapath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstring>

#include "memall.h"
#include "qzpath.h"

namespace {
// Folder + name into the 128-byte buffer; false when it does not fit.
bool join(char* buf, const char* folder, const char* name) {
  size_t a = strlen(folder), b = strlen(name);
  if (a + b >= DATAPATH_NAME_MAX) return false;
  memcpy(buf, folder, a);
  memcpy(buf + a, name, b + 1);
  return true;
}

// The shared search: the plain name unless flagged, then every folder in
// order. try_one answers true on success. Answers 0 for the plain name,
// index + 1 for a folder, -1 when nothing was found.
template <class F>
int search(const Datapath* dp, const char* name, F try_one) {
  if (!name) return -1;
  if (!dp->noplain && try_one(name)) return 0;
  char buf[DATAPATH_NAME_MAX];
  for (int i = 0; i < dp->count && i < DATAPATH_MAX_FOLDERS; ++i) {
    // A folder whose joined name is too long is passed over and the search goes on.
    if (dp->folders[i] && join(buf, dp->folders[i], name) && try_one(buf)) return i + 1;
  }
  return -1;
}
}  // namespace

bool DatapathAddOne(Datapath* dp, const char* folder) {
  // An empty folder would turn into "\", the root.
  if (!dp || !folder || !*folder || dp->count >= DATAPATH_MAX_FOLDERS) return false;
  size_t n = strlen(folder);
  char e = folder[n - 1];
  bool sep = e == '\\' || e == '/' || e == ':';
  // Two spare bytes: one for a separator that may be added, one for the zero.
  char* copy = static_cast<char*>(MemAlloc(n + 2));
  if (!copy) return false;
  memcpy(copy, folder, n);
  if (!sep) copy[n++] = '\\';
  copy[n] = 0;
  dp->folders[dp->count++] = copy;
  return true;
}

// True when at least one piece was added: "a+;b/" skips the empty middle piece and adds "a\" and
// "b/".
bool DatapathAdd(Datapath* dp, const char* list) {
  if (!list) return false;
  bool any = false;
  const char* p = list;
  while (*p) {
    size_t n = strcspn(p, "+;");
    if (n > 0 && n < DATAPATH_NAME_MAX) {
      char piece[DATAPATH_NAME_MAX];
      memcpy(piece, p, n);
      piece[n] = 0;
      if (DatapathAddOne(dp, piece)) any = true;
    }
    p += n;
    if (*p) ++p;
  }
  return any;
}

FILE* DatapathFopen(Datapath* dp, const char* name, const char* mode) {
  dp->last = 0;
  FILE* f = nullptr;
  int at = search(dp, name, [&](const char* n) { return (f = qz_fopen(n, mode)) != nullptr; });
  if (at > 0) dp->last = uint8_t(at);
  return f;
}

int DatapathOpen(Datapath* dp, const char* name, int flags, ...) {
  int perm = 0;
  // The permission may be read only when the caller passed one, which O_CREAT implies.
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    perm = va_arg(ap, int);
    va_end(ap);
  }
  dp->last = 0;
  int fd = -1;
  int at = search(dp, name, [&](const char* n) { return (fd = qz_open(n, flags, perm)) >= 0; });
  if (at > 0) dp->last = uint8_t(at);
  return fd;
}

// Leaves last alone. A file whose resolved name does not fit outsz counts as not found.
bool DatapathFind(Datapath* dp, const char* name, char* out, size_t outsz) {
  char found[QZ_PATH_MAX];
  int at = search(dp, name, [&](const char* n) {
    struct stat st;
    return qz_resolve_path(n, found, sizeof found) && stat(found, &st) == 0 && S_ISREG(st.st_mode);
  });
  size_t len = at >= 0 ? strlen(found) : 0;
  if (at >= 0 && len < outsz) {
    memcpy(out, found, len + 1);
    return true;
  }
  if (out && outsz > 0) out[0] = 0;
  return false;
}

const char* DatapathLastDir(const Datapath* dp) {
  if (dp->last == 0 || dp->last > dp->count) return "";
  return dp->folders[dp->last - 1];
}

// Frees through the current allocator set, so that set must be able to free what DatapathAddOne
// allocated. The record is then an empty path again, with noplain cleared too.
void DatapathFree(Datapath* dp) {
  for (int i = 0; i < dp->count && i < DATAPATH_MAX_FOLDERS; ++i) MemFree(dp->folders[i]);
  memset(dp, 0, sizeof *dp);
}
