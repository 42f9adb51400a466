/*
 * Builds the state that each logbook test starts from and takes it down again, with GameTest set
 * up first and torn down last. PilotLog reads its time from a variable here, so flight times
 * depend on the test and not on the real clock. The file helpers work on raw bytes through the
 * standard library, apart from the game's own file code, while make_log writes its log through
 * PilotLog itself.
 */
#include "logtest.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config.h"
#include "gameserv.h"
#include "hangars.h"
#include "physserv.h"
#include "loopserv.h"
#include "prefs.h"
#include "qzrand.h"

namespace {
GameTime sim_now = 0;
GameTime test_sim_clock() { return sim_now; }
}  // namespace

void LogTest::SetUp() {
  GameTest::SetUp();
  CfgStartup();
  install_game_services();
  prefs_forget();
  PilotLog::sim_clock = test_sim_clock;
  PilotLog::start_time = 0;
  sim_now = 0;
  crash_count = 0;
  // A fixed seed makes the draws repeat from run to run.
  qz_srand(1);
}

void LogTest::TearDown() {
  // A test that leaves the default log open fails here; the pointer is then cleared so that the
  // next test does not inherit it.
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  PilotLog::_default_log = nullptr;
  prefs_forget();
  set_loop_services(nullptr);
  set_physics_services(nullptr);
  CfgShutdown();
  GameTest::TearDown();
}

// The clock counts 1/65536 seconds: 1.5 becomes 98304.
void LogTest::set_sim_seconds(double s) { sim_now = GameTime(s * 65536); }

std::vector<uint8_t> LogTest::bytes_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void LogTest::put_bytes(const std::string& name, const std::vector<uint8_t>& b) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

long LogTest::size_of(const std::string& name) {
  // With an error code the call does not throw, so a missing file gives -1 and stays distinct from
  // an empty one, 0.
  std::error_code ec;
  const auto n = std::filesystem::file_size(name, ec);
  return ec ? -1 : long(n);
}

bool LogTest::exists(const std::string& name) { return std::filesystem::exists(name); }

int LogTest::logfile() {
  CfgValue v;
  return CfgGetValue("logfile", CFG_INT, &v) ? v.num : -1;
}

void LogTest::make_log(const char* name, const char* pilot, int flights, int location) {
  std::filesystem::create_directories("logs");
  PilotLogHeader h{};
  snprintf(h.name, sizeof h.name, "%s", pilot);
  PilotLog log(h, &pelorDatapath, name);
  PilotLogEntry e{};
  PreferencesLogEntry p;
  pref_set_defaults(&p);
  put_prefs(p, e);
  log.make_record(LOG_PREFERENCES, e);
  for (int i = 0; i < flights; i++) {
    // Four flights get the pairs (1,0), (2,1), (3,2) and (1,3) for the first two arguments.
    log.start_flight(1 + i % 3, i % 5, location);
    log.end_flight();
  }
}

FileLimit::FileLimit(long bytes) {
  getrlimit(RLIMIT_FSIZE, &was_);
  // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, the write
  // fails with an error instead.
  old_signal_ = signal(SIGXFSZ, SIG_IGN);
  rlimit small = was_;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again.
  small.rlim_cur = rlim_t(bytes);
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileLimit::~FileLimit() {
  // The limit goes back first, so no write can meet the low limit with the old signal action in
  // force.
  setrlimit(RLIMIT_FSIZE, &was_);
  signal(SIGXFSZ, old_signal_);
}
