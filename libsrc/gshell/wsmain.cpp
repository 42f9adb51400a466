/*
 * Starts the program: checks that a block of memory can be had, shows a reminder unless it is
 * switched off, creates the shell for the configured kind and hands the split command line to
 * GameMain. Failure of the memory check or of shell creation ends the start with 0; otherwise
 * ShellWinMain returns 1 whatever the game returned. The shell is deleted at exit, not straight
 * after the game.
 */
#include <cstdlib>
#include <cstring>

#include "dynfunc.h"
#include "pl_msgbox.h"
#include "pl_profile.h"
#include "wsshell.h"

uint32_t gShellMemoryProbeSize = 10485760;

namespace {

void* probe_malloc(uint32_t size) { return malloc(size); }
ShellProbeAlloc gProbeAlloc = probe_malloc;

const char kReminderCaption[] = "Velivar for Windows 95";
const char kReminderText[] =
    "Please make sure all other applications have been closed.\n\n"
    "Running other applications while playing Velivar, or playing on a machine which does not meet "
    "the minimum requirements of Velivar, will decrease game performance.";
const char kReminderCheck[] = "&Don't show me this message again.";

}  // namespace

// The probed block is released with free, so a replacement allocator must return memory that free
// accepts.
void ShellSetProbeAllocator(ShellProbeAlloc alloc) { gProbeAlloc = alloc ? alloc : probe_malloc; }

// argv needs SHELL_MAX_ARGS + 1 slots, the last for the closing null. Only spaces separate words;
// quotes have no effect.
int ShellSplitCommandTail(const char* tail, char* buf, int bufsz, char** argv) {
  int argc = 0;
  if (!buf || bufsz < 1) return 0;
  buf[0] = 0;
  argv[argc++] = buf;  // the empty first word
  int pos = 1;
  const char* p = tail ? tail : "";
  while (argc < SHELL_MAX_ARGS) {
    while (*p == ' ') p++;
    if (!*p) break;
    size_t n = strcspn(p, " ");
    if (pos + (int)n + 1 > bufsz) break;  // no room: later words are dropped
    memcpy(buf + pos, p, n);
    buf[pos + n] = 0;
    argv[argc++] = buf + pos;
    pos += (int)n + 1;
    p += n;
  }
  argv[argc] = nullptr;
  return argc;
}

int MakeCodeWritable() {
  // Our mappers keep their per-call constants in records, never in code,
  // so nothing has to change.
  return 1;
}

void ShellDelete() {
  cWinShell* s = ShellGetInstance();
  delete s;
}

cWinShell* ShellCreate(const char*, ShellInstance instance) {
  int kind = plat_profile_get_int("WinShell", "ShellKind", 0, "qz.ini");
  // The first answer is the default here, so gshell.ini overrides qz.ini.
  kind = plat_profile_get_int("GenShell", "ShellKind", kind, "gshell.ini");
  if (kind == 0) {
    if (!LoadDirectDraw()) {
      plat_message_box("Cannot find DirectDraw.  Please verify ddraw.dll properly installed", nullptr, PLAT_MB_OK);
      return nullptr;
    }
  } else if (kind == 1) {
    if (!LoadWinG()) {
      plat_message_box("Cannot find WinG.  Please verify wing32.dll properly installed", nullptr, PLAT_MB_OK);
      return nullptr;
    }
  } else {
    plat_message_box("", nullptr, PLAT_MB_OK);
    return nullptr;
  }
  return new cWinShell(kind & 0xFF, instance);
}

int ShellRunGame(cWinShell*, const char* cmd_tail) {
  size_t len = strlen(cmd_tail ? cmd_tail : "");
  // One byte for the empty first word and one for the last terminator: "a bb" has 4 characters and
  // fills 6 bytes, 1 + 2 + 3.
  char* buf = (char*)malloc(len + 2);
  char* argv[SHELL_MAX_ARGS + 1];
  if (!buf) return 0;
  int argc = ShellSplitCommandTail(cmd_tail, buf, (int)len + 2, argv);
  int result = 0;
  if (MakeCodeWritable()) result = GameMain(argc, argv);
  // The words stay valid for the whole run; the game may keep them.
  return result;
}

int ShellWinMain(ShellInstance instance, ShellInstance, const char* cmd_tail, int) {
  if (gShellMemoryProbeSize) {
    // The block is only a test and is given back at once; a size of 0 skips it.
    void* block = gProbeAlloc(gShellMemoryProbeSize);
    if (!block) {
      plat_message_box(
          "There is not enough free memory to run. Please close any non-essential tasks, and verify "
          "Windows95 has sufficient disk space for virtual memory.",
          nullptr, PLAT_MB_OK);
      return 0;
    }
    free(block);
  }

  if (plat_profile_get_int("Velivar", "NoPerformanceReminder", 0, "qz.ini") == 0) {
    bool ticked = false;
    if (plat_reminder_dialog(kReminderCaption, kReminderText, kReminderCheck, &ticked) && ticked)
      plat_profile_write_string("Velivar", "NoPerformanceReminder", "1", "qz.ini");
  }

  cWinShell* shell = ShellCreate(cmd_tail, instance);
  if (!shell) return 0;
  // Registered before the game runs, so the shell is also deleted when the game leaves through
  // exit.
  atexit(ShellDelete);
  ShellRunGame(shell, cmd_tail);
  return 1;
}
