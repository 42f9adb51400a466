// piletext TEXTS FILE: writes the string file FILE (a compound resource per
// string file of the folder TEXTS, an item per text, each terminated). The
// file appears whole or not at all.
#include <cstdio>
#include <string>

#include "piletext.h"
#include "res.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s TEXTS FILE\n", argv[0]);
    return 2;
  }
  std::vector<PiletextResource> resources;
  std::string error;
  if (!piletext_read_folder(argv[1], &resources, &error)) {
    fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  const std::string temp = std::string(argv[2]) + ".new";
  ResStartup();
  const ResFileNum f = ResOpenResFile(temp.c_str(), ROM_CREATE);
  bool ok = f >= 0;
  for (const PiletextResource& r : resources) {
    if (!ok) break;
    ok = ResMakeCompound(Id(r.id), 0, f, 0);
    for (size_t i = 0; ok && i < r.items.size(); i++)
      ok = ResAddRef(MKREF(Id(r.id), unsigned(i)), r.items[i].c_str(), uint32_t(r.items[i].size() + 1));
    ok = ok && ResWrite(Id(r.id)) >= 0;
  }
  if (f >= 0 && ResCloseResFile(f) != 0) ok = false;
  ResShutdown();
  if (!ok || std::rename(temp.c_str(), argv[2]) != 0) {
    std::remove(temp.c_str());
    fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
