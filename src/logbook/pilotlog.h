// The pilot log: one pilot's logbook, a record file of typed entries in one
// chain per type (flights, awards, experience, preferences, pilot data,
// help pages seen, free entries).
//
// The game works only on the working copy "logs/pilotcur.log". A pilot's
// saved log "logs/pilotNNN.log" is replaced by renames after every flight
// and when the game is left, the old one kept as "logs/transNNN.log" until
// the new one is in place (start-up rolls an interrupted save back), and
// the new working copy is written under a temporary name first. While a log
// object is open its magic is zero on disk, so a log left open by a crash
// is recognised; a damaged log is set aside as "logs/LNNNNNNN.bad" with a
// message, and the next start makes a fresh one.
//
// Indices read from a file are trusted only below the entry count, and
// chain walks end after as many steps as there are entries, so a damaged
// log never grows the file, hangs or reads out of bounds.
#pragma once

#include <cstdint>
#include <string>

#include "datapath.h"
#include "logrec.h"
#include "pelorglob.h"
#include "pelortimer.h"
#include "rfile.h"

constexpr const char* WORKING_LOG = "logs/pilotcur.log";
// Pilot numbers that name files.
constexpr int PILOT_NUMBERS = 1000;

class PilotLog : public RecordFile<PilotLogHeader, PilotLogEntry> {
 public:
  // Opens a log read-write; with no name the working copy. A file shorter
  // than a header is refused (not ok).
  explicit PilotLog(Datapath* dp = &pelorDatapath, const char* name = nullptr);
  // Creates (or truncates) a log with the header's name and no entries.
  PilotLog(const PilotLogHeader& initial, Datapath* dp, const char* name);
  // Closes the log, its magic restored.
  ~PilotLog() override;

  int first_record(int type);
  // The entry after index in its type's chain, -1 at the end (or where the
  // chain leaves the file).
  int next_record(int index);
  // The last entry of the type, -1 when none.
  int last_record(int type);
  // Appends e as an entry of the type (reusing a free entry first); the
  // index, -1 when it cannot.
  int make_record(int type, PilotLogEntry& e);
  int make_record(int type);
  // 0, or 4 for an index outside the entries.
  int delete_record(int index);
  // A new flight of type 1..127 (-1 for other types), linked after the
  // current one, which it becomes.
  int start_flight(int type, int aircraft, int location);
  // The duration into the current flight; its index, -1 without one.
  int end_flight();
  bool read_current(FlightRecord& f);
  bool write_current(const FlightRecord& f);
  int current_flight();
  // Entry index to or from the file, for indices below the entry count only.
  bool read_entry(PilotLogEntry& e, int index);
  bool write_entry(const PilotLogEntry& e, int index);
  bool valid_index(int index) const { return index >= 0 && index < entry_count(); }

  // Applies the log's preferences, making a default entry first when it has
  // none; an entry reset to the defaults is written back.
  void load_prefs();

  // The log in use, or null.
  static PilotLog* _default_log;
  // The full path of the working copy, set when one is opened.
  static std::string default_logfile;
  // The simulation clock at the start of the current flight.
  static GameTime start_time;
  // The simulation clock (16.16 seconds) the flights are timed by. The
  // flight loop keeps it; until it says otherwise, 0.
  static GameTime (*sim_clock)();

  // The current pilot number: the configuration's logfile (0 when it is
  // missing or refused, and logfile then set to 0).
  static int get_default_lognum();
  // Saves the working copy under the current number, then makes n current
  // with its saved log (or a fresh one) as the working copy.
  static void set_default_lognum(int n);
  static std::string get_default_logfile();
  // True when the current pilot had no saved log (one is made now).
  static bool create_initial_logfile();
  // Start-up: rolls back interrupted saves; true when the current pilot's
  // saved log exists and its preferences were applied.
  static bool load_log_prefs();
  // Sets a damaged log aside and ends the program; nothing for a sound one
  // or a missing one.
  static void check_for_corruption(const char* name);
  // "logs/pilotNNN.log".
  static const char* log_filename(int n);
  static std::string build_log_filename(const char* stem, int n);
  // The working copy replaces the current pilot's saved log.
  static void save_current_log();
  static void remove_temp_log() {}

 private:
  PilotLogHeader& h() { return header(); }
  // Reads index when it is an entry; an index outside reads a zero entry.
  bool get(PilotLogEntry& e, int index);
  void put(const PilotLogEntry& e, int index);
  int link(int index) const { return valid_index(index) ? index : -1; }
};

// Scope holder: the log in use, or a log on the working copy made for the
// scope when none is open.
class DefaultPilotLog {
 public:
  DefaultPilotLog();
  ~DefaultPilotLog() noexcept(false);
  DefaultPilotLog(const DefaultPilotLog&) = delete;
  DefaultPilotLog& operator=(const DefaultPilotLog&) = delete;
  PilotLog* operator->() const { return log_; }
  PilotLog& operator*() const { return *log_; }
  PilotLog* get() const { return log_; }

 private:
  PilotLog* temp_ = nullptr;
  PilotLog* log_ = nullptr;
};

// Makes the current pilot's log when it has no saved one: "Pilot N" with
// the default preferences, as saved log and working copy, its preferences
// applied. The shelf calls it with 0, the flight's start with 1.
void create_log_hook(int kind, Datapath* dp);
// Pilot n's name, read without opening the log for writing: its length + 1,
// 0 when there is no saved log or the name does not fit.
int read_log_name(int n, char* buffer, int size);

// The same on the log in use, or on the working copy for the call.
PilotLog* pilotlog_open();
void pilotlog_close();
int pilotlog_current_flight();
bool pilotlog_read_record(int index, PilotLogEntry* buffer);
bool pilotlog_write_record(int index, const PilotLogEntry* buffer);
int pilotlog_first_record(int type);
int pilotlog_last_record(int type);
int pilotlog_start_flight(int type, int aircraft, int location);
int pilotlog_end_flight();
// The header of the log in use (its first field the pilot's name), or null.
PilotLogHeader* pilotlog_get_name();
