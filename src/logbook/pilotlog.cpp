/*
 * Keeps a pilot's log as linked chains of entries in one file: a chain for each type, and another
 * joining the flights in time order. Opening a log clears its magic and closing it writes the
 * magic back, so a log lacking it was not closed. The first PilotLog opened becomes the default,
 * which DefaultPilotLog and the pilotlog_ functions share, opening one themselves when there is
 * none. Play happens on a working copy; saving and switching pilots move whole files and must run
 * while no default log is open.
 */
#include "pilotlog.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <filesystem>
#include <vector>

#include "config.h"
#include "dbg.h"
#include "exitmsg.h"
#include "hangars.h"
#include "logfiles.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "prefs.h"

PilotLog* PilotLog::_default_log = nullptr;
std::string PilotLog::default_logfile;
// Shared by all PilotLog objects, so a flight may be started through one and ended through
// another.
GameTime PilotLog::start_time = 0;

namespace {

// With this clock a flight lasts 0 seconds, until sim_clock is given another.
GameTime no_sim_clock() { return 0; }

using BareLog = RecordFile<PilotLogHeader, PilotLogEntry>;
constexpr size_t HEADER_SIZE = BareLog::H;

// The string resource of the game's texts; item 16 + type is a flight
// type's default comment.
constexpr Id GAME_STRINGS = 556;

const char open_log_message[] = "Attempted to save an open log\n";
const char corrupt_message[] = "Logbook file is corrupt.  Deleting.\n";

// The working copy's name as found, made a full path.
std::string working_path(Datapath* dp) {
  char found[DATAPATH_NAME_MAX];
  const std::string name = DatapathFind(dp, WORKING_LOG, found, sizeof found) ? found : game_path(WORKING_LOG);
  std::error_code ec;
  // If no full path can be formed, the name goes on as found.
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  return ec ? name : full.string();
}

// The path is kept in a static string because the returned pointer must outlive this call: the
// base constructor receives it.
const char* open_name(Datapath* dp, const char* name) {
  if (name) return name;
  PilotLog::default_logfile = working_path(dp);
  return PilotLog::default_logfile.c_str();
}

// Whether the links of a closed log stay inside it: every chain from its
// first entry and the flights in time order from the current flight, none
// of them meeting an entry twice.
bool log_is_sound(BareLog& f) {
  if (f.length() < HEADER_SIZE) return false;
  const PilotLogHeader& h = f.header();
  // This also rejects a log that was open when the program stopped, as its magic is still zero.
  if (memcmp(h.magic, LOG_MAGIC, sizeof LOG_MAGIC) != 0) return false;
  const int n = f.entry_count();
  const auto in = [n](int32_t i) { return i == -1 || (i >= 0 && i < n); };
  if (!in(h.current)) return false;
  PilotLogEntry e;
  // One table serves every type's chain, so an entry linked into two chains fails just like a ring
  // within one.
  std::vector<uint8_t> seen(size_t(n), 0);
  for (int t = 0; t < LOG_TYPES; t++) {
    for (int32_t i = h.first[t]; i != -1; i = e.next) {
      if (!in(i) || seen[size_t(i)]) return false;
      seen[size_t(i)] = 1;
      if (!f.recread(e, i) || !in(e.prev) || !in(e.next)) return false;
      if (is_flight_type(e.type) && (!in(next_flight_of(e)) || !in(prev_flight_of(e)))) return false;
    }
  }
  // The first pass walks back from the current flight, the second forward. Each has its own table,
  // since both begin at the same entry.
  for (int way = 0; way < 2; way++) {
    std::vector<uint8_t> met(size_t(n), 0);
    for (int32_t i = h.current; i != -1; i = way ? next_flight_of(e) : prev_flight_of(e)) {
      if (!in(i) || met[size_t(i)]) return false;
      met[size_t(i)] = 1;
      if (!f.recread(e, i)) return false;
    }
  }
  return true;
}

// Moves a damaged log to an unused "logs/L%07d.bad" and ends the program,
// naming where it went.
void set_aside(const char* name) {
  char found[DATAPATH_NAME_MAX];
  const std::string from = DatapathFind(&pelorDatapath, name, found, sizeof found) ? found : game_path(name);
  make_logs_folder();
  // The timer picks where to start looking for an unused name, and the loop moves on from taken
  // ones. A timer of 12345678 starts at logs/L2345678.bad.
  const uint32_t ticks = sys_timer();
  std::string where = name;
  for (uint32_t k = 0; k < 10000; k++) {
    char bad[32];
    snprintf(bad, sizeof bad, "logs/L%07u.bad", (ticks + k) % 10000000u);
    if (log_file_exists(bad)) continue;
    if (rename_log_file(from.c_str(), bad)) where = bad;
    break;
  }
  ExitWithMessage(1, (std::string(corrupt_message) + where + "\n").c_str());
}

// A log of no entries but the default preferences, named "Pilot n", made
// under a temporary name that then replaces target.
bool write_fresh_log(const char* target, int n, Datapath* dp) {
  const std::string temp = temp_name_of(target);
  {
    // The log closes at the end of this block, which writes its magic; the file must be complete
    // in that way before it replaces target.
    PilotLogHeader h{};
    snprintf(h.name, sizeof h.name, "Pilot %d", n);
    PilotLog log(h, dp, temp.c_str());
    if (!log.ok()) return false;
    PilotLogEntry e{};
    PreferencesLogEntry p;
    pref_set_defaults(&p);
    put_prefs(p, e);
    log.make_record(LOG_PREFERENCES, e);
  }
  return replace_log_file(temp.c_str(), target);
}

// Renaming or copying the working file under an open log would work on a file with no magic.
// Callers must return when this answers true.
bool refuse_open_log() {
  if (!PilotLog::_default_log) return false;
  ExitWithMessage(1, open_log_message);
  return true;
}

// The preferences of the log in use.
class LogPrefStore : public PrefStore {
 public:
  bool read(PreferencesLogEntry& values) override {
    DefaultPilotLog log;
    PilotLogEntry e;
    // values is left alone unless the entry was read.
    const int i = log->first_record(LOG_PREFERENCES);
    if (i < 0 || !log->read_entry(e, i)) return false;
    values = prefs_of(e);
    return true;
  }
  void write(const PreferencesLogEntry& values) override {
    DefaultPilotLog log;
    PilotLogEntry e;
    const int i = log->first_record(LOG_PREFERENCES);
    if (i < 0 || !log->read_entry(e, i)) return;
    put_prefs(values, e);
    log->write_entry(e, i);
  }
};
// Has static lifetime because load_prefs hands out its address, which is used after that log is
// gone.
LogPrefStore log_prefs;

}  // namespace

GameTime (*PilotLog::sim_clock)() = no_sim_clock;

PilotLog::PilotLog(Datapath* dp, const char* name) : RecordFile(dp, open_name(dp, name)) {
  // A file shorter than a header is no log; reading it would grow it.
  if (ok() && length() < H) close();
  if (ok()) {
    // Written at once, so that a crash from here on leaves a mark that log_is_sound finds.
    memset(h().magic, 0, sizeof h().magic);
    update_header();
  }
  // Taken even when the file did not open, so users of the default log still have to expect
  // failure.
  if (!_default_log) _default_log = this;
}

PilotLog::PilotLog(const PilotLogHeader& initial, Datapath* dp, const char* name) : RecordFile(initial, dp, name) {
  if (ok()) {
    // The name, counts and seconds come from the caller's header; links, format and magic are set
    // here whatever it held.
    PilotLogHeader& hd = h();
    hd.current = -1;
    hd.format = LOG_FORMAT;
    memset(hd.magic, 0, sizeof hd.magic);
    for (int32_t& f : hd.first) f = -1;
    update_header();
  }
  if (!_default_log) _default_log = this;
}

PilotLog::~PilotLog() {
  if (_default_log == this) _default_log = nullptr;
  // The base class closes the file after this body, so the header can still be written here.
  if (ok()) {
    memcpy(h().magic, LOG_MAGIC, sizeof LOG_MAGIC);
    update_header();
  }
}

bool PilotLog::get(PilotLogEntry& e, int index) {
  if (valid_index(index)) return recread(e, index);
  // A cleared entry is handed back for a bad index, so the caller does not read leftovers.
  memset(&e, 0, sizeof e);
  return false;
}

void PilotLog::put(const PilotLogEntry& e, int index) {
  // An index equal to the entry count is let through and appends; make_record relies on this.
  // write_entry accepts existing entries only.
  if (index >= 0 && index <= entry_count()) recwrite(e, index);
}

bool PilotLog::read_entry(PilotLogEntry& e, int index) { return get(e, index); }

bool PilotLog::write_entry(const PilotLogEntry& e, int index) { return valid_index(index) && recwrite(e, index); }

int PilotLog::first_record(int type) {
  if (!ok() || type < 0 || type >= LOG_TYPES) return -1;
  return link(h().first[type]);
}

int PilotLog::next_record(int index) {
  PilotLogEntry e;
  return get(e, index) ? link(e.next) : -1;
}

int PilotLog::last_record(int type) {
  int last = -1;
  int i = first_record(type);
  // A chain cannot be longer than the number of entries, so the limit only matters for a ring.
  for (int steps = entry_count(); i != -1 && steps-- > 0; i = next_record(i)) last = i;
  return last;
}

// Places e in the first free entry, or at the end of the file, and links it in as the last of its
// type. The frame in e is filled in here; the payload is the caller's. Returns the index, or -1
// for a bad type or a log that is not open.
int PilotLog::make_record(int type, PilotLogEntry& e) {
  if (!ok() || type < 0 || type >= LOG_TYPES) return -1;
  PilotLogHeader& hd = h();
  const int n = entry_count();
  e.type = uint8_t(type);
  e.next = -1;
  int index = n;
  if (const int free = link(hd.first[LOG_FREE]); free != -1) {
    PilotLogEntry f;
    get(f, free);
    // Takes the head of the free chain: with 7 then 3 free, the new entry goes to 7 and 3 becomes
    // first.
    hd.first[LOG_FREE] = link(f.next);
    index = free;
  }
  int tail = link(hd.first[type]);
  if (tail == -1) {
    hd.first[type] = index;
    e.prev = -1;
  } else {
    PilotLogEntry t;
    get(t, tail);
    // Walks to the tail, treating a link that link() rejects as the end; the new index then
    // overwrites it.
    for (int steps = n; t.next != -1 && link(t.next) != -1 && steps-- > 0;) {
      tail = t.next;
      get(t, tail);
    }
    t.next = index;
    put(t, tail);
    e.prev = tail;
  }
  hd.count[type]++;
  write_header();
  put(e, index);
  return index;
}

int PilotLog::make_record(int type) {
  PilotLogEntry e{};
  return make_record(type, e);
}

// Unlinks an entry and puts it on the free chain. Other entries keep their indices, as the file
// does not shrink. Returns 0, or 4 for an index that is not in the log.
int PilotLog::delete_record(int index) {
  if (index == -1 || !valid_index(index)) return 4;
  PilotLogHeader& hd = h();
  PilotLogEntry e, other;
  get(e, index);
  if (is_flight_type(e.type)) {
    const int32_t next_flight = next_flight_of(e), prev_flight = prev_flight_of(e);
    // Joins the neighbours in time: with flights 4, 6 and 9, deleting 6 makes 9 point back to 4
    // and 4 forward to 9.
    if (get(other, next_flight)) {
      set_prev_flight(other, prev_flight);
      put(other, next_flight);
    }
    if (get(other, prev_flight)) {
      set_next_flight(other, next_flight);
      put(other, prev_flight);
    }
    // Takes back what end_flight added to the type's total. If this was the current flight, the
    // one before it in time takes over.
    hd.seconds[e.type] -= duration_of(e);
    if (index == hd.current) hd.current = prev_flight;
  }
  hd.count[e.type]--;
  // The type chain's neighbours are read afresh, since they may be the same entries whose flight
  // links were just changed.
  if (get(other, e.next)) {
    other.prev = e.prev;
    put(other, e.next);
  }
  if (get(other, e.prev)) {
    other.next = e.next;
    put(other, e.prev);
  }
  if (hd.first[e.type] == index) hd.first[e.type] = e.next;
  PilotLogEntry freed{};
  freed.type = LOG_FREE;
  freed.prev = -1;
  // Freed entries go to the front of the chain, so the latest one deleted is the first reused.
  freed.next = link(hd.first[LOG_FREE]);
  put(freed, index);
  if (get(other, freed.next)) {
    other.prev = index;
    put(other, freed.next);
  }
  hd.first[LOG_FREE] = index;
  write_header();
  return 0;
}

// Adds a flight after the current one and makes it current. Its duration stays 0 until end_flight.
int PilotLog::start_flight(int type, int aircraft, int location) {
  if (!is_flight_type(type) || !ok()) return -1;
  PilotLogHeader& hd = h();
  const int c = link(hd.current);
  FlightRecord f{};
  f.start = int32_t(time(nullptr));
  f.aircraft = uint16_t(aircraft);
  f.location = uint16_t(location);
  lookup_aircraft_id(location, aircraft, f.registration);
  // Lesson, free flight and hoop run take items 17, 18 and 19; other types start with an empty
  // comment.
  if (type <= LOG_HOOP) get_string(MKREF(GAME_STRINGS, unsigned(16 + type)), f.comment, sizeof f.comment);
  f.prev_flight = c;
  f.next_flight = -1;
  start_time = sim_clock();
  PilotLogEntry e = entry_of(f);
  const int index = make_record(type, e);
  if (index < 0) return -1;
  hd.current = index;
  PilotLogEntry previous;
  // Read only after make_record, which may have set this entry's type link; an earlier copy would
  // undo that when written back.
  if (get(previous, c)) {
    set_next_flight(previous, index);
    put(previous, c);
  }
  write_header();
  return index;
}

// The clock counts in 1/65536 seconds, so a difference of 163840 is 2.5 seconds and is stored as
// 2. Call it once for each start_flight, because the seconds are added to the type's total.
int PilotLog::end_flight() {
  const int c = current_flight();
  PilotLogEntry e;
  if (!get(e, c) || !is_flight_type(e.type)) return -1;
  // Whole seconds, rounded toward minus infinity.
  const int32_t seconds = int32_t((sim_clock() - start_time) >> 16);
  set_duration(e, seconds);
  put(e, c);
  h().seconds[e.type] += seconds;
  write_header();
  start_time = 0;
  return c;
}

bool PilotLog::read_current(FlightRecord& f) {
  PilotLogEntry e;
  // Without a current flight get clears e, so f comes back zeroed, its links included.
  const bool read = get(e, current_flight());
  f = flight_of(e);
  return read;
}

// Replaces the whole entry, links too, so f should come from read_current; a record built from
// nothing would cut the chains.
bool PilotLog::write_current(const FlightRecord& f) { return write_entry(entry_of(f), current_flight()); }

int PilotLog::current_flight() { return ok() ? link(h().current) : -1; }

void PilotLog::load_prefs() {
  if (!ok()) return;
  set_pref_store(&log_prefs);
  // A log without preferences gets an entry of defaults, so the store has one to write to later.
  if (first_record(LOG_PREFERENCES) == -1) {
    PilotLogEntry e{};
    PreferencesLogEntry p;
    pref_set_defaults(&p);
    put_prefs(p, e);
    make_record(LOG_PREFERENCES, e);
    use_prefs(&p);
  }
  int i = first_record(LOG_PREFERENCES);
  for (int steps = entry_count(); i != -1 && steps-- > 0; i = next_record(i)) {
    PilotLogEntry e;
    if (!get(e, i)) break;
    PreferencesLogEntry p = prefs_of(e);
    if (use_prefs(&p)) {
      put_prefs(p, e);
      put(e, i);
    }
  }
}

// Stem pilot and number 7 give logs/pilot007.log; stem trans names the file that holds the old log
// during a save.
std::string PilotLog::build_log_filename(const char* stem, int n) {
  char name[64];
  snprintf(name, sizeof name, "logs/%s%03d.log", stem, n);
  return name;
}

const char* PilotLog::log_filename(int n) {
  // The next call overwrites the name, so callers that need it longer copy it into a string.
  static std::string name;
  name = build_log_filename("pilot", n);
  return name.c_str();
}

std::string PilotLog::get_default_logfile() { return working_path(&pelorDatapath); }

// Gives the configured pilot number when it is in range. Otherwise pilot 0 is chosen and written
// to the configuration, so later calls find it there.
int PilotLog::get_default_lognum() {
  CfgValue v;
  if (CfgGetValue("logfile", CFG_INT, &v)) {
    if (v.num >= 0 && v.num < PILOT_NUMBERS) return v.num;
    DbgWarning("logfile %d is no pilot number; pilot 0 is used\n", int(v.num));
  }
  if (log_file_exists(log_filename(0))) check_for_corruption(log_filename(0));
  CfgSetValue("logfile", CFG_INT, CfgInt(0));
  return 0;
}

void PilotLog::check_for_corruption(const char* name) {
  bool sound = true;
  {
    // Opened as a plain record file and read-only, since opening it as a PilotLog would clear the
    // magic being checked. The block closes it before set_aside renames it. A file that does not
    // open is left alone.
    BareLog f(&pelorDatapath, name, RF_READ_ONLY);
    if (f.ok()) sound = log_is_sound(f);
  }
  if (!sound) set_aside(name);
}

// Moves the saved log to its transit name, the working copy to the saved name, then drops the
// transit file. Between these steps a whole log exists under one name or the other, and
// load_log_prefs restores a transit file left behind.
void PilotLog::save_current_log() {
  if (refuse_open_log() || !log_file_exists(WORKING_LOG)) return;
  check_for_corruption(WORKING_LOG);
  const int n = get_default_lognum();
  const std::string saved = log_filename(n), trans = build_log_filename("trans", n);
  // Flushed before it takes the saved log's place.
  if (!sync_log_file(WORKING_LOG)) {
    ExitWithMessage(1, pelor_space_message());
    return;
  }
  const bool kept = log_file_exists(saved.c_str()) && rename_log_file(saved.c_str(), trans.c_str());
  if (!rename_log_file(WORKING_LOG, saved.c_str())) {
    DbgWarning("Can't save %s\n", saved.c_str());
    // The old log goes back to its name when the new one could not take it.
    if (kept) rename_log_file(trans.c_str(), saved.c_str());
    return;
  }
  if (kept) delete_log_file(trans.c_str());
  // The rename used up the working copy, so it is made again for further flights.
  copy_log_file(saved.c_str(), WORKING_LOG);
}

bool PilotLog::load_log_prefs() {
  make_logs_folder();
  // Every interrupted save: the transit file is the last good log.
  std::vector<std::string> transits;
  std::error_code ec;
  // Names are collected first and renamed afterwards, so the folder does not change while it is
  // being listed.
  for (const auto& item : std::filesystem::directory_iterator(game_path(LOGS_FOLDER), ec)) {
    const std::string file = item.path().filename().string();
    // "trans" + three digits + ".log", in any case.
    if (file.size() == 12 && strncasecmp(file.c_str(), "trans", 5) == 0 && strcasecmp(file.c_str() + 8, ".log") == 0 &&
        strspn(file.c_str() + 5, "0123456789") >= 3)
      transits.push_back(file);
  }
  for (const std::string& file : transits) {
    // The three digits after trans are the pilot number: trans005.log restores pilot 5.
    const int i = std::stoi(file.substr(5, 3));
    const std::string from = std::string(LOGS_FOLDER) + "/" + file;
    delete_log_file(log_filename(i));
    rename_log_file(from.c_str(), log_filename(i));
  }
  const int n = get_default_lognum();
  const std::string saved = log_filename(n);
  // false tells the caller that this pilot has no saved log yet.
  if (!log_file_exists(saved.c_str())) return false;
  check_for_corruption(saved.c_str());
  // An existing working copy is kept, as it may hold flights not yet saved.
  if (!log_file_exists(WORKING_LOG)) copy_log_file(saved.c_str(), WORKING_LOG);
  DefaultPilotLog log;
  log->load_prefs();
  return true;
}

void PilotLog::set_default_lognum(int n) {
  if (n < 0 || n >= PILOT_NUMBERS) {
    DbgWarning("%d is no pilot number\n", n);
    return;
  }
  if (refuse_open_log()) return;
  // Must come before the new number is stored, because save_current_log asks the configuration
  // whose log it is saving.
  if (CfgKeyExists("logfile")) save_current_log();
  const std::string saved = log_filename(n);
  // A pilot without a saved log gets a fresh working copy, which the next save stores under this
  // number.
  const bool has = log_file_exists(saved.c_str());
  if (has) check_for_corruption(saved.c_str());
  CfgSetValue("logfile", CFG_INT, CfgInt(n));
  // The working copy is the new pilot's, so no flight of one pilot is
  // saved under another.
  if (has)
    copy_log_file(saved.c_str(), WORKING_LOG);
  else
    write_fresh_log(WORKING_LOG, n, &pelorDatapath);
}

// Returns true when the pilot had no saved log and creation was attempted; otherwise it just
// supplies a missing working copy.
bool PilotLog::create_initial_logfile() {
  const int n = get_default_lognum();
  const std::string saved = log_filename(n);
  if (!log_file_exists(saved.c_str())) {
    create_log_hook(1, &pelorDatapath);
    return true;
  }
  if (!log_file_exists(WORKING_LOG)) {
    check_for_corruption(saved.c_str());
    copy_log_file(saved.c_str(), WORKING_LOG);
  }
  return false;
}

void create_log_hook(int, Datapath* dp) {
  const int n = PilotLog::get_default_lognum();
  const std::string saved = PilotLog::log_filename(n);
  if (log_file_exists(saved.c_str()) || refuse_open_log()) return;
  make_logs_folder();
  // The saved log is made first and the working copy taken from it, so both start out equal.
  if (!write_fresh_log(saved.c_str(), n, dp) || !copy_log_file(saved.c_str(), WORKING_LOG)) return;
  DefaultPilotLog log;
  log->load_prefs();
}

// Returns the bytes copied with the terminator, so Pilot 3 gives 8, or 0 when the name does not
// fit whole or the log cannot be read.
int read_log_name(int n, char* buffer, int size) {
  if (n < 0 || n >= PILOT_NUMBERS || !buffer || size <= 0) return 0;
  BareLog f(&pelorDatapath, PilotLog::log_filename(n), RF_READ_ONLY);
  if (!f.ok() || f.length() < HEADER_SIZE) return 0;
  const char* name = f.header().name;
  const int length = int(strlen(name));
  if (length + 1 > size) return 0;
  memcpy(buffer, name, size_t(length) + 1);
  return length + 1;
}

DefaultPilotLog::DefaultPilotLog() {
  // The new log registers itself as the default, so further DefaultPilotLog objects made while
  // this one lives share it.
  if (!PilotLog::_default_log) temp_ = new PilotLog();
  log_ = temp_ ? temp_ : PilotLog::_default_log;
}

// temp_ is null when the log was borrowed, so this closes just a log opened here.
DefaultPilotLog::~DefaultPilotLog() noexcept(false) { delete temp_; }

namespace {
int wrapper_users = 0;
PilotLog* wrapper_log = nullptr;
}  // namespace

// Calls are counted and must be paired with pilotlog_close. The log opened here stays open until
// the last user leaves; one opened elsewhere is not closed by these functions.
PilotLog* pilotlog_open() {
  wrapper_users++;
  if (!PilotLog::_default_log) wrapper_log = new PilotLog();
  return PilotLog::_default_log;
}

void pilotlog_close() {
  if (wrapper_users > 0 && --wrapper_users == 0 && wrapper_log) {
    delete wrapper_log;
    wrapper_log = nullptr;
  }
}

// Between pilotlog_open and pilotlog_close this and the calls below use the log held open; with no
// default log, they open and close the file for the one call.
int pilotlog_current_flight() {
  DefaultPilotLog log;
  return log->current_flight();
}

bool pilotlog_read_record(int index, PilotLogEntry* buffer) {
  DefaultPilotLog log;
  return buffer && log->read_entry(*buffer, index);
}

bool pilotlog_write_record(int index, const PilotLogEntry* buffer) {
  DefaultPilotLog log;
  return buffer && log->write_entry(*buffer, index);
}

int pilotlog_first_record(int type) {
  DefaultPilotLog log;
  return log->first_record(type);
}

int pilotlog_last_record(int type) {
  DefaultPilotLog log;
  return log->last_record(type);
}

int pilotlog_start_flight(int type, int aircraft, int location) {
  DefaultPilotLog log;
  return log->start_flight(type, aircraft, location);
}

int pilotlog_end_flight() {
  DefaultPilotLog log;
  return log->end_flight();
}

PilotLogHeader* pilotlog_get_name() {
  // Does not open a log itself, since the pointer leads into the log object and would dangle once
  // a temporary one was closed.
  return PilotLog::_default_log ? &PilotLog::_default_log->header() : nullptr;
}
