/*
 * Turns DOS-style names into paths that exist on a case-sensitive file system, and opens files
 * through them. qz_resolve_path first tries the name as written and only then searches folder by
 * folder; qz_fopen and qz_open resolve into a stack buffer before calling the system.
 * qz_name_is_safe looks at the text alone and is not called by the others, so callers must ask it
 * themselves.
 */
#include "qzpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {
bool exists(const std::string& p) {
  struct stat st;
  // lstat does not follow links, so a link with a missing target still counts as existing.
  return lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name matches part without regard to case; the
// first by byte order when several do. Empty when none.
std::string find_nocase(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, part.c_str()) == 0 && (best.empty() || strcmp(e->d_name, best.c_str()) < 0))
      best = e->d_name;
  }
  closedir(d);
  return best;
}
}  // namespace

bool qz_resolve_path(const char* name, char* out, size_t outsz) {
  if (outsz > 0 && out) out[0] = 0;
  if (!name || !out) return false;
  size_t len = strlen(name);
  if (len >= outsz) return false;
  std::string want(name, len);
  for (char& c : want)
    if (c == '\\') c = '/';
  if (!exists(want)) {
    // Walk the name part by part; past the first missing part the rest
    // stays as written.
    std::string got;
    size_t i = 0;
    bool lost = false;
    while (i < want.size()) {
      if (want[i] == '/') {
        got += '/';
        ++i;
        continue;
      }
      size_t j = want.find('/', i);
      if (j == std::string::npos) j = want.size();
      std::string part = want.substr(i, j - i);
      // got is empty or ends in a slash here. With want "DATA/a.txt" and a folder "data", got
      // becomes "data", then "data/", and a.txt is looked up inside it.
      if (!lost && !exists(got + part)) {
        std::string m = find_nocase(got, part);
        if (!m.empty())
          part = m;
        else
          lost = true;
      }
      got += part;
      i = j;
    }
    want = got;
  }
  // Fits: a match by strcasecmp has the length of the part it replaces, so want is still len bytes
  // long, below outsz.
  memcpy(out, want.c_str(), want.size() + 1);
  return true;
}

FILE* qz_fopen(const char* name, const char* mode) {
  char path[QZ_PATH_MAX];
  if (!qz_resolve_path(name, path, sizeof path)) {
    // A null name ends here too, with the same errno.
    errno = ENAMETOOLONG;
    return nullptr;
  }
  return fopen(path, mode);
}

int qz_open(const char* name, int flags, int mode) {
  char path[QZ_PATH_MAX];
  if (!qz_resolve_path(name, path, sizeof path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return open(path, flags, mode);
}

bool qz_name_is_safe(const char* name) {
  if (!name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name[0] && name[1] == ':') return false;
  const char* p = name;
  while (*p) {
    size_t n = strcspn(p, "/\\");
    // Only a whole part of two dots is refused; "a..b" passes.
    if (n == 2 && p[0] == '.' && p[1] == '.') return false;
    p += n;
    if (*p) ++p;
  }
  return true;
}
