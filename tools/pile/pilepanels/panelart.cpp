#include "panelart.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

struct Entry {
  const char* name;
  PanelArtWriter writer;
};

// A function's static, so registrations from other files' statics find it
// made whatever the order the files' statics run in.
std::vector<Entry>& writers() {
  static std::vector<Entry> list;
  return list;
}

}  // namespace

PanelArt::PanelArt(const char* name, PanelArtWriter writer) { writers().push_back({name, writer}); }

bool write_panel_art(ResFileNum out, const PanelArtPaths& paths) {
  std::vector<Entry> list = writers();
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return std::string(a.name) < b.name; });
  for (const Entry& e : list) {
    bool ok = false;
    try {
      ok = e.writer(out, paths);
    } catch (const std::exception& x) {
      std::fprintf(stderr, "panel art %s: %s\n", e.name, x.what());
    }
    if (!ok) {
      std::fprintf(stderr, "panel art %s: not written\n", e.name);
      return false;
    }
  }
  return true;
}
