#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exitmsg.h"

void DbgClearExiting();

namespace {
const char* exit_message = nullptr;
bool registered = false;
ExitMessageBoxRoutine box_routine = nullptr;
ExitHook exit_hook = nullptr;

void show_exit_message() {
  const char* m = exit_message;
  if (!m || !*m) return;
  fputs(m, stderr);
  if (m[strlen(m) - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
  if (box_routine) box_routine(m);
}

// The text is kept in a copy of our own: callers may hand in a buffer that
// is gone by the time the program ends.
char message_copy[4096];

void store(const char* text) {
  if (text && text != message_copy) {
    snprintf(message_copy, sizeof message_copy, "%s", text);
    text = message_copy;
  }
  exit_message = text;
  if (!registered) {
    registered = true;
    atexit(show_exit_message);
  }
}
}  // namespace

void SetExitMessage(const char* text) { store(text); }

void ExitWithMessage(int exit_code, const char* text) {
  store(text);
  if (exit_hook) {
    exit_hook(exit_code);
    return;
  }
  exit(exit_code);
}

const char* GetExitMessage() { return exit_message; }
void SetExitMessageBox(ExitMessageBoxRoutine r) { box_routine = r; }

void SetExitHook(ExitHook hook) {
  exit_hook = hook;
  DbgClearExiting();
}
