/*
 * Turns names in the game folder into full paths and does the file work that replacing a log
 * needs. A replacement is written under a temporary name, flushed, then renamed over the old file,
 * in that order. An empty path means the name could not be resolved, and the functions here that
 * take one treat it as failure.
 */
#include "logfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "dbg.h"
#include "exitmsg.h"
#include "loopserv.h"
#include "pelorglob.h"
#include "qzpath.h"

std::string game_path(const char* name) {
  char path[QZ_PATH_MAX];
  return qz_resolve_path(name, path, sizeof path) ? std::string(path) : std::string();
}

bool make_logs_folder() {
  const std::string path = game_path(LOGS_FOLDER);
  struct stat st;
  if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // mkdir also fails when something other than a folder already has the name.
  if (path.empty() || mkdir(path.c_str(), 0777) != 0) {
    DbgWarning("Can't make the folder %s\n", LOGS_FOLDER);
    return false;
  }
  return true;
}

bool log_file_exists(const char* name) {
  const std::string path = game_path(name);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool rename_log_file(const char* from, const char* to) {
  const std::string a = game_path(from), b = game_path(to);
  return !a.empty() && !b.empty() && rename(a.c_str(), b.c_str()) == 0;
}

void delete_log_file(const char* name) { del_file(name); }

bool sync_log_file(const char* name) {
  const std::string path = game_path(name);
  // A read-only descriptor is enough for fsync, which flushes the file and not just what this
  // descriptor wrote.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = fsync(fd) == 0;
  ::close(fd);
  return done;
}

std::string temp_name_of(const char* name) { return std::string(name) + ".tmp"; }

bool replace_log_file(const char* temp, const char* name) {
  // Flushing comes before the rename, or a crash could leave the new name on contents that had not
  // reached the disk.
  if (!sync_log_file(temp)) {
    // Nothing replaced: the disk could not take the copy.
    delete_log_file(temp);
    ExitWithMessage(1, pelor_space_message());
    return false;
  }
  // rename swaps the name in one step, so name refers to either the old file or the finished copy.
  if (rename_log_file(temp, name)) return true;
  DbgWarning("Can't rename %s to %s\n", temp, name);
  delete_log_file(temp);
  return false;
}

bool copy_log_file(const char* source, const char* target) {
  const std::string temp = temp_name_of(target);
  if (!log_file_exists(source)) return false;
  const std::string path = game_path(temp.c_str());
  // Creating the temporary file first separates a name that cannot be created, reported by that
  // name, from a failure during the copy itself.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    char text[QZ_PATH_MAX + 32];
    snprintf(text, sizeof text, "Can't create %s\n", temp.c_str());
    ExitWithMessage(1, text);
    return false;
  }
  ::close(fd);
  // A copy that does not write through has ended the program already.
  if (!copy_file(source, temp.c_str())) {
    delete_log_file(temp.c_str());
    return false;
  }
  return replace_log_file(temp.c_str(), target);
}
