/*
 * Reads and edits INI text straight from the file on each call, with nothing cached in between.
 * Both readers go through lookup, which takes the first matching key; the writer loads the same
 * list of lines, changes one and writes the whole list back. Both paths classify lines with
 * section_of and key_of, so a change to either helper alters reading and writing together.
 */
#include "pl_profile.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) e--;
  return s.substr(b, e - b);
}

// Splits at '\n' alone, so a DOS line keeps its '\r', which the writer needs to give the line back
// unchanged. A last line without a newline still counts.
bool read_lines(const char* file, std::vector<std::string>* lines) {
  FILE* f = fopen(file, "rb");
  if (!f) return false;
  std::string cur;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      lines->push_back(cur);
      cur.clear();
    } else {
      cur.push_back((char)c);
    }
  }
  if (!cur.empty()) lines->push_back(cur);
  fclose(f);
  return true;
}

// "[name]" -> name; false for other lines.
bool section_of(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

// "key=value" -> key, value; false for comments and other lines.
bool key_of(const std::string& line, std::string* key, std::string* value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(t.substr(0, eq));
  if (value) *value = trim(t.substr(eq + 1));
  return !key->empty();
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Leaves *out alone when it answers false, so callers apply their own default. A null argument or
// a file that cannot be opened counts as a missing key.
bool lookup(const char* section, const char* key, const char* file, std::string* out) {
  std::vector<std::string> lines;
  if (!section || !key || !file || !read_lines(file, &lines)) return false;
  bool in = false;
  for (const std::string& l : lines) {
    std::string name, k, v;
    if (section_of(l, &name)) {
      in = same(name, section);
    } else if (in && key_of(l, &k, &v) && same(k, key)) {
      // One pair of surrounding quotes is not part of the value.
      if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
      *out = v;
      return true;
    }
  }
  return false;
}

}  // namespace

int plat_profile_get_int(const char* section, const char* key, int def, const char* file) {
  std::string v;
  if (!lookup(section, key, file, &v)) return def;
  // Leading decimal digits count; a value without any reads as 0.
  const char* p = v.c_str();
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  // Unsigned arithmetic lets a number that is too long wrap instead of overflowing a signed int.
  // "-12ab" gives n = 12 and answers -12.
  unsigned n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10u + (unsigned)(*p++ - '0');
  return (int)(neg ? 0u - n : n);
}

size_t plat_profile_get_string(const char* section, const char* key, const char* def, char* out,
                               size_t outsz, const char* file) {
  std::string v;
  if (!lookup(section, key, file, &v)) v = def ? def : "";
  if (!out || outsz == 0) return 0;
  // One byte is kept for the terminator: an 8-character value with outsz 8 copies 7 characters and
  // answers 7.
  size_t n = v.size() < outsz - 1 ? v.size() : outsz - 1;
  memcpy(out, v.data(), n);
  out[n] = 0;
  return n;
}

bool plat_profile_write_string(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !key || !file) return false;
  std::vector<std::string> lines;
  read_lines(file, &lines);  // a missing file starts empty
  // New lines follow the file's own line ends (DOS text for a new file).
  const char* eol = (lines.empty() || (!lines[0].empty() && lines[0].back() == '\r')) ? "\r" : "";

  bool in = false, found_section = false, done = false;
  // Moves past each key line, so a new key lands before the blank lines or comments that end a
  // section. For "[A]", "x=1", "", "[B]" it ends at 2, just below "x=1".
  size_t insert_at = std::string::npos;  // after the section's last key line
  for (size_t i = 0; i < lines.size() && !done; i++) {
    std::string name, k;
    if (section_of(lines[i], &name)) {
      if (in) break;  // left our section without finding the key
      in = same(name, section);
      if (in) {
        found_section = true;
        insert_at = i + 1;
      }
    } else if (in && key_of(lines[i], &k, nullptr)) {
      // The line is rebuilt with the file's spelling of the key and its own line end; spaces
      // around '=' are not kept.
      if (same(k, key)) {
        if (value)
          lines[i] = k + "=" + value + (!lines[i].empty() && lines[i].back() == '\r' ? "\r" : "");
        else
          lines.erase(lines.begin() + (long)i);
        done = true;
      } else {
        insert_at = i + 1;
      }
    }
  }
  if (!done && value) {
    if (found_section) {
      lines.insert(lines.begin() + (long)insert_at, std::string(key) + "=" + value + eol);
    } else {
      lines.push_back(std::string("[") + section + "]" + eol);
      lines.push_back(std::string(key) + "=" + value + eol);
    }
  } else if (!done) {
    // Nothing to change, so the file is not rewritten, nor created if it was missing.
    return true;  // deleting a missing key
  }

  std::string tmp = std::string(file) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const std::string& l : lines) {
    std::string row = l + "\n";
    if (fwrite(row.data(), 1, row.size(), f) != row.size()) ok = false;
  }
  if (fflush(f) != 0) ok = false;
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (ok && fsync(fileno(f)) != 0) ok = false;
  if (fclose(f) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), file) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}
