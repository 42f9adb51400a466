// Command-line words of the engine's tools; the running game uses only the
// fatal-error routine.
#pragma once

class Args {
 public:
  // Reports the text (shown as it stands, never read as a format) as a fatal
  // error with exit code 1. Returns only while the program is already ending
  // (or under a test exit hook).
  static void error(const char* message);
};
