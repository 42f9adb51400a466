// Reading and writing configuration files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "cfgint.h"
#include "errtype.h"
#include "qzpath.h"

CfgLine cfg_split_line(const std::string& line) {
  CfgLine l;
  size_t semi = line.find(';');
  size_t end = semi == std::string::npos ? line.size() : semi;
  if (semi != std::string::npos) {
    l.has_comment = true;
    l.comment = line.substr(semi + 1);
  }
  size_t p = 0;
  while (p < end && cfg_is_space(line[p])) p++;
  size_t k = p;
  while (p < end && !cfg_is_space(line[p]) && line[p]) p++;
  if (p == k) return l;
  l.has_key = true;
  l.key = line.substr(k, p - k);
  while (p < end && cfg_is_space(line[p])) p++;
  l.value = line.substr(p, end - p);
  return l;
}

namespace {

// Lines of a text file, whatever its line ending: a carriage return before
// the line feed (or at the very end) is not part of the line.
struct LineReader {
  FILE* f;
  bool crlf = false;      // the first line ended in CR LF
  bool seen_end = false;  // a line ending was seen

  bool next(std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = getc(f)) != EOF) {
      any = true;
      if (c == '\n') {
        bool cr = !line->empty() && line->back() == '\r';
        if (cr) line->pop_back();
        if (!seen_end) crlf = cr;
        seen_end = true;
        return true;
      }
      line->push_back(char(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
  }
};

// A line too long to be read whole is read by its head; the rest of it is
// not a line of its own.
std::string head_of(const std::string& line) {
  return line.size() > size_t(CFG_LINE_MAX) ? line.substr(0, CFG_LINE_MAX) : line;
}

std::string cut_value(const std::string& v) {
  return v.size() > size_t(CFG_VALUE_MAX) ? v.substr(0, CFG_VALUE_MAX) : v;
}

}  // namespace

int CfgLoadFile(const char* name, CfgLoadFilter filter) {
  if (!cfg_started) return ERR_NOTSTARTED;
  if (!name) return ERR_FILE;
  FILE* f = qz_fopen(name, "rb");
  if (!f) return ERR_FILE;
  // A folder opens for reading but has no lines: it is no file loaded.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(f);
    return ERR_FILE;
  }
  // Without memory for the shared name, values load without a source.
  CfgSource* source = cfg_source_new(name);
  LineReader r{f};
  std::string line;
  while (r.next(&line)) {
    CfgLine l = cfg_split_line(head_of(line));
    uint32_t pri = filter ? filter(l.has_key ? l.key.c_str() : nullptr) : CFG_PRI_FILE;
    if (pri != 0 && l.has_key) cfg_set_from_file(l.key.c_str(), l.value.c_str(), pri, source);
  }
  fclose(f);
  cfg_source_release(source);
  return ERR_NONE;
}

namespace {

// Writes through stdio and remembers any write that fell short.
struct Writer {
  FILE* f;
  bool ok = true;
  void put(const std::string& s) {
    if (fwrite(s.data(), 1, s.size(), f) != s.size()) ok = false;
  }
};

// The table as it was before the save, with its own references to the
// source names, so that a filter that changes the table cannot leave it
// changed.
struct TableBackup {
  Hashtable copy{};
  int take() {
    int err = hash_copy(&copy, &cfg_table);
    if (err) return err;
    for (int s = 0; s < copy.size; s++)
      if (copy.status[s] == HASH_FULL) cfg_source_take(static_cast<CfgEntry*>(hash_elem(&copy, s))->source);
    return ERR_NONE;
  }
  void restore() {
    cfg_release_all(&cfg_table);
    hash_destroy(&cfg_table);
    cfg_table = copy;
  }
};

std::string lower_key(const std::string& key) {
  std::string k = key.substr(0, CFG_KEY_MAX);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return k;
}

// The lines of the old file, rewritten with the current values of their
// keys; the keys so written leave the working table.
bool copy_lines(FILE* in, Writer* w, Hashtable* work, std::string* eol) {
  LineReader r{in};
  std::string line;
  std::vector<std::string> lines;
  while (r.next(&line)) lines.push_back(line);
  if (ferror(in)) return false;
  *eol = r.crlf ? "\r\n" : "\n";
  // Keys written so far, with their values: a later line of the same key
  // takes the same value, or it would win over it at the next load.
  std::map<std::string, std::string> written;
  for (const std::string& raw : lines) {
    CfgLine l = cfg_split_line(head_of(raw));
    const std::string* value = nullptr;
    if (l.has_key) {
      auto done = written.find(lower_key(l.key));
      if (done != written.end()) {
        value = &done->second;
      } else {
        CfgKey k(l.key.c_str());
        void* found;
        hash_lookup(work, k.text, &found);
        CfgEntry* e = static_cast<CfgEntry*>(found);
        if (e && e->priority != 0) {
          value = &written.emplace(lower_key(l.key), e->value).first->second;
          hash_delete(work, k.text);
        }
      }
    }
    if (!value) {
      w->put(raw + *eol);
    } else if (raw.size() > size_t(CFG_LINE_MAX) && *value == cut_value(l.value)) {
      // Over-long lines are kept whole while their setting is unchanged.
      w->put(raw + *eol);
    } else {
      CfgLine whole = raw.size() > size_t(CFG_LINE_MAX) ? cfg_split_line(raw) : l;
      std::string out = l.key + " " + *value;
      if (whole.has_comment) out += ";" + whole.comment;
      w->put(out + *eol);
    }
  }
  return true;
}

}  // namespace

int CfgSaveFile(const char* name, CfgSaveFilter filter) {
  if (!cfg_started) return ERR_NOTSTARTED;
  if (!name) return ERR_FILE;
  char path[QZ_PATH_MAX];
  if (!qz_resolve_path(name, path, sizeof path)) return ERR_FILE;

  TableBackup backup;
  int err = backup.take();
  if (err) return err;
  Hashtable work;
  err = hash_copy(&work, &cfg_table);
  if (err) {
    backup.restore();
    return err;
  }

  // The new file is made beside the old one and renamed over it only when
  // all of it was written, so the old file is never left half-written.
  std::string target = path;
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tmpl = folder + "." + file + ".XXXXXX";
  std::vector<char> tmpname(tmpl.begin(), tmpl.end());
  tmpname.push_back(0);

  bool ok = false;
  int fd = mkstemp(tmpname.data());
  FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out) {
    if (fd >= 0) {
      close(fd);
      unlink(tmpname.data());
    }
  } else {
    Writer w{out};
    std::string eol = "\n";
    bool read_ok = true;
    FILE* in = fopen(target.c_str(), "rb");
    struct stat st;
    if (in) {
      if (fstat(fileno(in), &st) == 0) fchmod(fd, st.st_mode & 07777);
      read_ok = copy_lines(in, &w, &work, &eol);
      fclose(in);
    } else if (errno != ENOENT) {
      // A file that is there but cannot be read must not be replaced by
      // what is left of the table.
      read_ok = false;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }

    // Snapshot first: the filter may change the table while we walk it.
    std::vector<CfgEntry> rest;
    for (int s = 0; s < work.size; s++) {
      if (work.status[s] != HASH_FULL) continue;
      const CfgEntry* e = static_cast<const CfgEntry*>(hash_elem(&work, s));
      if (e->priority != 0 && e->priority != CFG_PRI_ARGS) rest.push_back(*e);
    }
    auto append = [&](const std::vector<CfgEntry>& entries) {
      for (const CfgEntry& e : entries)
        if (!filter || filter(name, e.key)) w.put(std::string(e.key) + " " + e.value + eol);
    };
    if (read_ok) {
      append(rest);
      // Keys the filter itself set (a cleared switch's marker sets its key
      // to 0) are appended after the others, once.
      rest.clear();
      for (int s = 0; s < cfg_table.size; s++) {
        if (cfg_table.status[s] != HASH_FULL) continue;
        const CfgEntry* e = static_cast<const CfgEntry*>(hash_elem(&cfg_table, s));
        void* before;
        hash_lookup(&backup.copy, e->key, &before);
        if (!before && e->priority != 0 && e->priority != CFG_PRI_ARGS) rest.push_back(*e);
      }
      append(rest);
    }

    if (fflush(out) != 0 || fsync(fd) != 0) w.ok = false;
    if (fclose(out) != 0) w.ok = false;
    ok = read_ok && w.ok && rename(tmpname.data(), target.c_str()) == 0;
    if (!ok) unlink(tmpname.data());
  }

  hash_destroy(&work);
  backup.restore();
  return ok ? ERR_NONE : ERR_FILE;
}
