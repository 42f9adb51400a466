// The sample pile as the game reads it: every file the game opens is there,
// and each holds every resource the game asks it for (compound ones with
// the items read), so no run meets a missing piece of data.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "res.h"

namespace {

struct Ids {
  int first, last;  // inclusive
  int items = 0;    // at least this many items (compound); 0 for any resource
};

struct PileFile {
  const char* name;  // relative to the game folder
  std::vector<Ids> ids;
};

std::string game(const std::string& name) { return std::string(VELIVAR_GAME_DIR) + "/" + name; }

// Resource files and what the game reads from each.
const std::vector<PileFile>& resource_files() {
  static const std::vector<PileFile> files = {
      {"genpile/cokres.res",
       {{10151, 10170, 11}, {10171, 10190, 5}, {10091, 10110}, {10111, 10130}, {10051, 10070}, {10071, 10090},
        {10131, 10150, 4}, {10191, 10210}, {10040, 10044}, {7551, 7570, 1}, {10050, 10050, 1}, {7546, 7550, 1},
        {1118, 1118, 24}}},
      {"genpile/modelres.res",
       {{6800, 6804, 1}, {6805, 6809, 1}, {6825, 6829, 1}, {6810, 6814, 1}, {6815, 6819, 1}, {6851, 6854},
        {6855, 6855}}},
      {"genpile/panel4.res",
       {{919, 932}, {493, 493}, {483, 483, 1}, {1101, 1105, 1}, {1107, 1111}, {1121, 1125}, {1127, 1131}, {1133, 1137},
        {1139, 1143}, {1145, 1149}, {6250, 6251, 1}, {6257, 6261}, {6263, 6268}, {7591, 7593, 1}}},
      {"genpile/scrnres.res", {{7400, 7400}, {7401, 7401, 1}, {1563, 1563, 1}, {1585, 1589, 1}, {1501, 1512, 1}, {1514, 1548, 1}}},
      {"genpile/terr4.res", {{155, 155}, {160, 160}, {290, 293}, {10000, 10000, 1}, {10001, 10001, 6}}},
      {"genpile/lessres.res", {{650, 655}, {657, 658}}},
      {"genpile/fontres.res", {{150, 150}}},
      {"genpile/layres.res", {}},
      {"genpile/demo.res", {{10340, 10341, 1}}},
      {"genpile/grschool.res", {{1112, 1117}, {1600, 1634}, {1635, 1669}, {1670, 1670, 35}}},
      {"genpile/soundfx.res", {{1200, 1215}, {1216, 1218}, {1224, 1224}, {1241, 1241}}},
      {"genpile/fbosound.res", {{1234, 1234}, {1245, 1252}}},
      {"engpile/strings.res",
       {{550, 550}, {554, 561}, {563, 598}, {600, 602}, {604, 606}, {7450, 7450}}},
  };
  return files;
}

// Plain files the game opens by name.
std::vector<std::string> plain_files() {
  std::vector<std::string> names;
  for (int l = 0; l <= 10; l++) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "genpile/towplane.%d", l);
    names.push_back(buf);
    std::snprintf(buf, sizeof buf, "genpile/super.%c", '0' + l);
    names.push_back(buf);
    std::snprintf(buf, sizeof buf, "genpile/cat%02dsm.res", l);
    names.push_back(buf);
    std::snprintf(buf, sizeof buf, "genpile/cat%02dbg.res", l);
    names.push_back(buf);
    std::snprintf(buf, sizeof buf, "genpile/fborec%02d.raw", l);
    names.push_back(buf);
  }
  // The location files, named by the location in two octal digits.
  for (const char* n : {"00", "01", "02", "03", "04", "05", "06", "07", "10", "11", "12"})
    names.push_back(std::string("genpile/fbo") + n + "res.res");
  // Hoop courses: groups 0..3, indices 0..3 (octal names), four with the
  // best run's tape.
  for (int g = 0; g < 4; g++)
    for (int i = 0; i < 4; i++) names.push_back("genpile/hoop" + std::to_string(g) + "0" + std::to_string(i) + ".dat");
  for (const char* n : {"000", "101", "202", "303"}) names.push_back(std::string("genpile/hoop") + n + "G.rec");
  names.push_back("logs/pilot007.log");
  for (int f = 1; f <= 5; f++) names.push_back("record/rec" + std::to_string(f) + ".7");
  return names;
}

TEST(PileInventory, EveryResourceTheGameReadsIsInItsFile) {
  for (const PileFile& f : resource_files()) {
    SCOPED_TRACE(f.name);
    ResStartup();
    const ResFileNum n = ResOpenResFile(game(f.name).c_str(), ROM_READ);
    ASSERT_GE(n, 0) << "cannot open it";
    for (const Ids& r : f.ids)
      for (int id = r.first; id <= r.last; id++) {
        EXPECT_TRUE(ResInUse(Id(id))) << "no resource " << id;
        if (!ResInUse(Id(id)) || r.items == 0) continue;
        ASSERT_TRUE(ResIsCompound(Id(id))) << id << " is not compound";
        const auto* table = static_cast<const uint16_t*>(ResLockData(Id(id)));
        ASSERT_NE(table, nullptr) << id;
        EXPECT_GE(int(table[0]), r.items) << "items of " << id;
        ResUnlockData(Id(id));
      }
    ResCloseResFile(n);
    ResShutdown();
  }
}

TEST(PileInventory, EveryPlainFileTheGameOpensIsThere) {
  for (const std::string& name : plain_files()) {
    std::error_code e;
    const auto size = std::filesystem::file_size(game(name), e);
    EXPECT_FALSE(e) << name << " is missing";
    EXPECT_GT(size, 0u) << name << " is empty";
  }
}

}  // namespace
