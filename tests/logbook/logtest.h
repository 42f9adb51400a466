// Fixtures of the logbook's tests: a scratch game folder with the
// configuration started, the game's services installed, preferences not
// yet loaded, a simulation clock the test sets and logs built in code.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gametest.h"
#include "pilotlog.h"

class LogTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The simulation clock start_flight and end_flight read, in seconds.
  static void set_sim_seconds(double s);
  // Runs fn, which should end the program; its message, or "" when it did
  // not. A fatal error left unhandled fails the test.
  std::string fatal(const std::function<void()>& fn) { return fatal_message(fn); }

  static std::vector<uint8_t> bytes_of(const std::string& name);
  static void put_bytes(const std::string& name, const std::vector<uint8_t>& b);
  static long size_of(const std::string& name);
  static bool exists(const std::string& name);
  // The configuration's logfile, -1 when missing.
  static int logfile();
  // A closed log with the given number of free flights (types cycling 1..3)
  // and a preferences entry, as the game makes them; its name in the header.
  static void make_log(const char* name, const char* pilot, int flights, int location = 0);
};

// The file size limit lowered for the scope (writes past it fail).
class FileLimit {
 public:
  explicit FileLimit(long bytes);
  ~FileLimit();
  FileLimit(const FileLimit&) = delete;
  FileLimit& operator=(const FileLimit&) = delete;

 private:
  rlimit was_;
  void (*old_signal_)(int);
};
