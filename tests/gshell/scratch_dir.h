// Each test that touches files runs in a fresh folder of its own.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Moves the whole process into a new folder under /tmp for the object's lifetime, so relative
// names given to write and read land there. Nested objects must end in reverse order.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/velivar-gshell-XXXXXX";
    path_ = mkdtemp(tmpl);
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (chdir(path_.c_str()) != 0) abort();
  }
  ~ScratchDir() {
    // Leaves before deleting, so the process does not stay in a removed folder.
    if (chdir(old_.c_str()) != 0) abort();
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) perror("rm");
  }
  const std::string& path() const { return path_; }
  static void write(const char* name, const std::string& text) {
    FILE* f = fopen(name, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  static std::string read(const char* name) {
    std::string s;
    FILE* f = fopen(name, "rb");
    // Tells an absent file from an empty one, which reads as "".
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
  }

 private:
  std::string path_, old_;
};
