/*
 * Start-up builds the settings table in a fixed order: table and switch rules first, then the file
 * at priority 6, then the command line, whose switches go to the library's own handler. The path
 * found at start-up is the only link to shutdown, which saves while the table still exists and
 * then closes it.
 */
#include "configfl.h"

#include <cstring>

#include "config.h"
#include "datapath.h"

char pelor_cfg_file[260] = "";

namespace {

// "fly" starts one run in free flight; it is never written back.
const CfgSwitchEntry kNeverWritten[] = {{"fly", 0}, {nullptr, 0}};
const CfgArgEntry kNoLetters[] = {{0, nullptr, 0}};

constexpr uint32_t kFilePriority = 6;

}  // namespace

uint32_t pelors_read_priority(const char*) { return kFilePriority; }

int should_pelor_write_you(const char* file, const char* key) {
  char source[260];
  if (CfgGetSource(key, source, sizeof source) != 0 || source[0] == 0) return CfgSwitchPriority(file, key);
  return CfgSourceIs(file, key) ? 1 : 0;
}

void init_config(int argc, char** argv) {
  CfgStartup();
  CfgSetSwitchTable(kNeverWritten);
  CfgSetArgTable(kNoLetters);
  cfg_default_priority = 1;
  Datapath here = {};
  char found[260];
  pelor_cfg_file[0] = 0;
  if (DatapathFind(&here, PELOR_CFG, found, sizeof found)) {
    std::strncpy(pelor_cfg_file, found, sizeof pelor_cfg_file - 1);
    // strncpy adds no terminator when the path fills all 259 characters it may copy.
    pelor_cfg_file[sizeof pelor_cfg_file - 1] = 0;
    CfgLoadFile(pelor_cfg_file, pelors_read_priority);
  }
  DatapathFree(&here);
  CfgParseArgs(argc, argv, CfgSwitchHandler);
}

void shutdown_config() {
  if (pelor_cfg_file[0]) CfgSaveFile(pelor_cfg_file, should_pelor_write_you);
  CfgShutdown();
}
