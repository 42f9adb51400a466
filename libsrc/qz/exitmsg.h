// The message shown once the program has ended, and the exit path to it.
#pragma once

// Stores (a copy of, cut to 4,095 characters) the text shown at exit; null
// or empty: nothing shown.
void SetExitMessage(const char* text);
// Stores the text and ends the program through exit() with the code
// (the exit handlers run). Returns only when a test exit hook returned.
void ExitWithMessage(int exit_code, const char* text);
// The stored text (may be null).
const char* GetExitMessage();

// At exit a non-empty message always goes to stderr, then to the message-box
// routine if the platform installed one (null removes it).
typedef void (*ExitMessageBoxRoutine)(const char* text);
void SetExitMessageBox(ExitMessageBoxRoutine r);

// For tests: when set, ExitWithMessage calls this instead of exit() and the
// at-exit routine is not involved. Installing (or removing) a hook also clears
// the fatal-error "exiting" state so each test starts afresh.
typedef void (*ExitHook)(int exit_code);
void SetExitHook(ExitHook hook);
