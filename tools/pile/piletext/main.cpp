// piletext TEXTS FILE [LESSONS LESSRES]: writes the string file FILE (a
// compound resource per string file of the folder TEXTS, an item per text,
// each terminated). With LESSONS, the folder of the 35 lesson scripts, it
// also writes their tables into LESSRES and their titles into FILE as
// string resource 554. Each file appears whole or not at all.
#include <cstdio>
#include <functional>
#include <string>

#include "lessons.h"
#include "piletext.h"
#include "res.h"

namespace {

constexpr int kTitles = 554;

// The file written under another name and moved into place whole.
bool write_file(const std::string& name, const std::function<bool(ResFileNum)>& body) {
  const std::string temp = name + ".new";
  const ResFileNum f = ResOpenResFile(temp.c_str(), ROM_CREATE);
  bool ok = f >= 0 && body(f);
  if (f >= 0 && ResCloseResFile(f) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    std::remove(temp.c_str());
    fprintf(stderr, "piletext: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

bool write_strings(ResFileNum f, const std::vector<PiletextResource>& resources) {
  for (const PiletextResource& r : resources) {
    bool ok = ResMakeCompound(Id(r.id), 0, f, 0);
    for (size_t i = 0; ok && i < r.items.size(); i++)
      ok = ResAddRef(MKREF(Id(r.id), unsigned(i)), r.items[i].c_str(), uint32_t(r.items[i].size() + 1));
    if (!ok || ResWrite(Id(r.id)) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: %s TEXTS FILE [LESSONS LESSRES]\n", argv[0]);
    return 2;
  }
  std::vector<PiletextResource> resources;
  std::vector<LessonScript> lessons;
  std::string error;
  if (!piletext_read_folder(argv[1], &resources, &error) ||
      (argc == 5 && !lesson_read_folder(argv[3], &lessons, &error))) {
    fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  if (argc == 5) {
    for (const PiletextResource& r : resources)
      if (r.id == kTitles) {
        fprintf(stderr, "%s: the titles (%d) come from the lesson scripts, not from %s\n", argv[0], kTitles, argv[1]);
        return 1;
      }
    PiletextResource titles{kTitles, {}};
    for (const LessonScript& s : lessons) titles.items.push_back(s.title);
    resources.push_back(titles);
  }
  ResStartup();
  bool ok = write_file(argv[2], [&](ResFileNum f) { return write_strings(f, resources); });
  if (ok && argc == 5) ok = write_file(argv[4], [&](ResFileNum f) { return lesson_write(f, lessons); });
  ResShutdown();
  return ok ? 0 : 1;
}
