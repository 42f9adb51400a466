// Opens damaged pilot logs as the working copy: either the input itself, or
// a log made here with the input's (2-byte position, value) pairs written
// over it. Each is opened as start-up opens the working copy, its chains
// and flights walked and its preferences applied; then the corruption check
// takes it (a refusal sets it aside, caught here). Nothing may fault or
// hang, and the file never grows, but for the one preferences entry that
// applying makes when the log has none.
// links: logbook
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "config.h"
#include "exitmsg.h"
#include "fuzzfile.h"
#include "pilotlog.h"
#include "prefs.h"
#include "res.h"

namespace {

std::vector<uint8_t> base;

long size_of(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? long(st.st_size) : -1;
}

void put(const std::vector<uint8_t>& b) {
  FILE* f = fopen(WORKING_LOG, "wb");
  if (!f || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) abort();
}

// A log with every kind of entry, a free chain and flights of four types.
void make_base() {
  char dir[] = "/tmp/fuzzlogXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !std::filesystem::create_directory("logs")) abort();
  ResStartup();
  CfgStartup();
  {
    PilotLogHeader h{};
    snprintf(h.name, sizeof h.name, "Fuzz");
    PilotLog log(h, &pelorDatapath, WORKING_LOG);
    PilotLogEntry e{};
    PreferencesLogEntry p;
    pref_set_defaults(&p);
    put_prefs(p, e);
    log.make_record(LOG_PREFERENCES, e);
    for (int i = 0; i < 8; i++) {
      log.start_flight(1 + i % 4, i % 5, i % 11);
      log.end_flight();
    }
    log.make_record(LOG_EXPERIENCE);
    log.make_record(LOG_PILOT_DATA);
    log.make_record(LOG_HELP_SEEN);
    log.delete_record(3);
    log.delete_record(6);
  }
  const long n = size_of(WORKING_LOG);
  base.resize(size_t(n));
  FILE* f = fopen(WORKING_LOG, "rb");
  if (!f || fread(base.data(), 1, base.size(), f) != base.size()) abort();
  fclose(f);
}

void walk(PilotLog& log) {
  const int n = log.entry_count();
  PilotLogEntry e;
  for (int t = 0; t < LOG_TYPES; t++) {
    int steps = 0;
    for (int i = log.first_record(t); i != -1; i = log.next_record(i)) {
      if (++steps > n) abort();  // a chain longer than the log
      log.read_entry(e, i);
    }
    log.last_record(t);
  }
  for (int way = 0; way < 2; way++) {
    int steps = 0;
    for (int i = log.current_flight(); i != -1 && steps++ <= n;) {
      if (!log.read_entry(e, i)) break;
      const FlightRecord f = flight_of(e);
      i = way ? f.next_flight : f.prev_flight;
    }
  }
  FlightRecord f;
  log.read_current(f);
}

void clear_set_aside() {
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator("logs", ec))
    if (item.path().extension() == ".bad") std::filesystem::remove(item.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (base.empty()) make_base();
  if (size < 1) return 0;
  const std::vector<uint8_t> file = input_file(data, size, base, 2);
  put(file);
  const long before = size_of(WORKING_LOG);

  SetExitHook(throw_fatal);
  prefs_forget();
  try {
    PilotLog log;
    walk(log);
    if (size_of(WORKING_LOG) != before) abort();
    const bool had_prefs = log.first_record(LOG_PREFERENCES) != -1;
    // Where a preferences entry appended would end.
    const long appended = 2612 + (long(log.entry_count()) + 1) * 256;
    log.load_prefs();
    walk(log);
    const long after = size_of(WORKING_LOG);
    if (after != before && (had_prefs || after != appended)) abort();
  } catch (const Fatal&) {
    abort();  // nothing here ends the program
  }

  put(file);
  try {
    PilotLog::check_for_corruption(WORKING_LOG);
    if (size_of(WORKING_LOG) != before) abort();
  } catch (const Fatal&) {
    if (size_of(WORKING_LOG) >= 0) abort();  // set aside, not left in place
  }
  clear_set_aside();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  prefs_forget();
  return 0;
}
