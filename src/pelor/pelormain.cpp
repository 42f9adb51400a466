// The process's entry: the shell's entry with the command tail as the system
// would give it (the words after the program's name, joined by blanks).
#include <cstdio>
#include <string>

#include "dbg.h"
#include "exitmsg.h"
#include "pelorhooks.h"
#include "pl_env.h"
#include "pl_msgbox.h"
#include "wsshared.h"
#include "wsshell.h"

namespace {

void exit_box(const char* text) {
  // Standard error has the text already; a box only where one can be seen.
  if (plat_backend() == PLAT_BACKEND_SDL) plat_message_box(text, nullptr, PLAT_MB_OK);
}

// The libraries' warnings on standard error, where a player or a script
// sees them; a fatal error's text comes at exit.
int report(int severity, const char* text) {
  if (severity != DSEV_ERROR) fprintf(stderr, "%s", text);
  return 0;
}

}  // namespace

int pelor_program(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; i++) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  SetExitMessageBox(exit_box);
  DbgSetMessageHook(report);
  DebugLogStartup();
  static int instance;  // stands for the module instance
  return ShellWinMain(&instance, nullptr, tail.c_str(), 1);
}
