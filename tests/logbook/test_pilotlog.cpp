// The pilot log: its stored layout, entries and chains, flights, the
// corruption check, and the file protocol of working copy, saved logs and
// transit files.
#include <filesystem>

#include "air.h"
#include "config.h"
#include "hangars.h"
#include "logfiles.h"
#include "logtest.h"
#include "pelorstr.h"
#include "qzbytes.h"

namespace {

namespace fs = std::filesystem;
// Sizes in bytes of the stored header and of one stored entry. Entry i starts at H + i * E, so
// entry 3 is at 2612 + 768 = 3380. The tests add field offsets to these when they patch or inspect
// a file.
constexpr long H = 2612, E = 256;

// Gives each test short ways to make logs, walk their chains and damage stored bytes. The link
// checks rest on indices, so a test must make its records in exactly the order its expected
// numbers assume.
class PilotLogs : public LogTest {
 protected:
  // A log of its own, open for the test.
  PilotLog* fresh(const char* name = "t.log") {
    // Zeroed links would name entry 0, so the constructor has to set the first entries and the
    // current flight to -1 itself. The caller owns the returned log, and deleting it is what marks
    // the file closed.
    PilotLogHeader h{};
    strcpy(h.name, "Tester");
    return new PilotLog(h, &pelorDatapath, name);
  }
  // The mark tells entries of one type apart after a read. data begins at stored byte 9, so
  // data[100] is byte 109 of the entry.
  static PilotLogEntry entry(uint8_t mark) {
    PilotLogEntry e{};
    e.data[100] = mark;
    return e;
  }
  // The chain of a type from its first entry (at most 50 steps).
  static std::vector<int> chain(PilotLog& log, int type) {
    std::vector<int> out;
    // The size limit makes a looping chain end with a wrong list that the comparison reports,
    // instead of hanging the test.
    for (int i = log.first_record(type); i != -1 && out.size() < 50; i = log.next_record(i)) out.push_back(i);
    return out;
  }
  static FlightRecord flight(PilotLog& log, int index) {
    PilotLogEntry e;
    EXPECT_TRUE(log.read_entry(e, index));
    return flight_of(e);
  }
  // Writes bytes over a stored file at offset.
  static void patch(const std::string& name, long offset, const std::vector<uint8_t>& b) {
    // The file is rewritten whole at its old length, so offset plus the patch must lie inside it.
    // The closing magic survives unless the patch covers it, which lets a damaged log still look
    // properly closed.
    std::vector<uint8_t> all = bytes_of(name);
    std::copy(b.begin(), b.end(), all.begin() + offset);
    put_bytes(name, all);
  }
  // Negative values keep their two's complement bits through the cast: -2 becomes FE FF FF FF.
  static std::vector<uint8_t> le32(int32_t v) {
    std::vector<uint8_t> b(4);
    PutLE32(b.data(), uint32_t(v));
    return b;
  }
};

// Pins the byte offsets of the file format. Moving a field here would make existing logs
// unreadable, even if writing and reading back still agreed with each other.
TEST_F(PilotLogs, StoredLayout) {
  PilotLogHeader h{};
  strcpy(h.name, "Ann");
  h.first[2] = 5;
  h.count[3] = 0x0102;
  h.seconds[4] = -2;
  h.current = 9;
  h.format = LOG_FORMAT;
  memcpy(h.magic, LOG_MAGIC, 4);
  uint8_t b[H];
  RecordCodec<PilotLogHeader>::put(h, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b)), "Ann");
  // Offsets are the start of the array plus index times element size: first[2] is at 40 + 2 * 4 =
  // 48, count[3] at 1064 + 3 * 2 = 1070 and seconds[4] at 1576 + 4 * 4 = 1592.
  EXPECT_EQ(GetLE32s(b + 40 + 8), 5);
  EXPECT_EQ(GetLE16(b + 1064 + 6), 0x0102);
  EXPECT_EQ(GetLE32s(b + 1576 + 16), -2);
  EXPECT_EQ(GetLE32s(b + 2600), 9);
  EXPECT_EQ(GetLE32(b + 2604), 0x00010000u);
  EXPECT_EQ(std::vector<uint8_t>(b + 2608, b + 2612), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));

  FlightRecord f{};
  f.type = 3;
  f.next = 0x01020304;
  f.prev = -1;
  f.next_flight = 7;
  f.prev_flight = 6;
  f.start = 1000;
  f.duration = 95;
  f.aircraft = 4;
  strcpy(f.registration.id, "123AB");
  strcpy(f.comment, "Hoops");
  f.location = 10;
  // The course number is stored as two 16-bit words at 167 and 169, both 2 for course 130, and
  // hoop_course must join them again.
  f.set_hoop_course(130);
  uint8_t e[E];
  RecordCodec<PilotLogEntry>::put(entry_of(f), e);
  EXPECT_EQ(e[0], 3);
  EXPECT_EQ(GetLE32(e + 1), 0x01020304u);
  EXPECT_EQ(GetLE32s(e + 5), -1);
  EXPECT_EQ(GetLE32s(e + 9), 7);
  EXPECT_EQ(GetLE32s(e + 13), 6);
  EXPECT_EQ(GetLE32s(e + 17), 1000);
  EXPECT_EQ(GetLE32s(e + 21), 95);
  EXPECT_EQ(GetLE16(e + 25), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e + 27)), "123AB");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e + 33)), "Hoops");
  EXPECT_EQ(GetLE16(e + 165), 10);
  EXPECT_EQ(GetLE16(e + 167), 2);
  EXPECT_EQ(GetLE16(e + 169), 2);
  PilotLogEntry back;
  RecordCodec<PilotLogEntry>::get(e, back);
  EXPECT_EQ(flight_of(back).hoop_course(), 130);

  FlightRecord award{};
  // Award code, lesson and hoop course all begin at stored byte 167, so what these bytes mean
  // depends on the kind of entry. The checks subtract 9 because data leaves out the type and the
  // two chain links.
  award.set_award_code(0x00010203);
  award.set_award_flight(12);
  const PilotLogEntry a = entry_of(award);
  EXPECT_EQ(GetLE32(a.data + 167 - 9), 0x00010203u);
  EXPECT_EQ(GetLE32s(a.data + 171 - 9), 12);
  FlightRecord lesson{};
  lesson.set_lesson(34);
  EXPECT_EQ(GetLE16(entry_of(lesson).data + 167 - 9), 34);
}

TEST_F(PilotLogs, TextsReadTerminated) {
  PilotLogEntry e;
  // With no zero byte anywhere, a reader that trusted the stored text would run into the next
  // field. Each text must be cut to its field size less one: 127 of 128 for the comment, 5 of 6
  // for the registration and 39 of 40 for a line or the header name.
  memset(&e, 'x', sizeof e);
  const FlightRecord f = flight_of(e);
  EXPECT_EQ(strlen(f.comment), 127u);
  EXPECT_EQ(strlen(f.registration.id), 5u);
  const PilotData d = pilot_data_of(e);
  for (const auto& line : d.line) EXPECT_EQ(strlen(line), 39u);
  uint8_t h[H];
  memset(h, 'y', sizeof h);
  PilotLogHeader header;
  RecordCodec<PilotLogHeader>::get(h, header);
  EXPECT_EQ(strlen(header.name), 39u);
}

TEST_F(PilotLogs, EntryPayloads) {
  PilotLogEntry e{};
  put_experience(e, 34, 0x1234);
  // Number 500 would land at 9 + 2 * 500 = 1009, far past the 256-byte entry. The write must be
  // dropped and the read must give 0.
  put_experience(e, 500, 1);
  EXPECT_EQ(GetLE16(e.data + 9 + 68 - 9), 0x1234);
  EXPECT_EQ(experience_of(e, 34), 0x1234);
  EXPECT_EQ(experience_of(e, 500), 0);
  PilotData d{};
  strcpy(d.line[0], "one");
  strcpy(d.line[1], "two");
  strcpy(d.line[2], "1.4.1970");
  put_pilot_data(d, e);
  // The lines are 40 bytes apart, so the third starts at 9 + 2 * 40 = 89.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.data + 89 - 9)), "1.4.1970");
  EXPECT_EQ(std::string(pilot_data_of(e).line[1]), "two");
  PreferencesLogEntry p;
  for (int n = 0; n < PREF_COUNT; n++) p.pref[n] = uint16_t(1000 + n);
  // Byte 83 follows directly on pref[36], which fills bytes 81 and 82. Storing the preferences
  // must leave what lies behind them in the entry alone.
  e.data[83 - 9] = 0x5A;
  put_prefs(p, e);
  EXPECT_EQ(GetLE16(e.data + 9 + 2 * 36 - 9), 1036);
  EXPECT_EQ(e.data[83 - 9], 0x5A);
  EXPECT_EQ(prefs_of(e).pref[17], 1017);
}

TEST_F(PilotLogs, ACreatedLogIsEmptyAndClosedOnDisk) {
  PilotLog* log = fresh();
  EXPECT_EQ(PilotLog::_default_log, log);
  EXPECT_EQ(size_of("t.log"), H);
  EXPECT_EQ(bytes_of("t.log")[2608], 0);  // open
  EXPECT_EQ(log->current_flight(), -1);
  for (int t = 0; t < LOG_TYPES; t++) EXPECT_EQ(log->first_record(t), -1);
  delete log;
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  const std::vector<uint8_t> b = bytes_of("t.log");
  // The range runs to the end of the file, so this also proves that nothing follows the header.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 2608, b.end()), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(GetLE32(b.data() + 2604), 0x00010000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "Tester");
  // Opening clears the magic at once.
  PilotLog again(&pelorDatapath, "t.log");
  EXPECT_EQ(bytes_of("t.log")[2608], 0);
}

// All types share one run of indices, while each type has its own chain. The record of type 128
// therefore takes index 1 and the chain of type 130 steps from 0 to 2.
TEST_F(PilotLogs, ChainsKeepCreationOrderAcrossTypes) {
  std::unique_ptr<PilotLog> log(fresh());
  PilotLogEntry e = entry(1);
  EXPECT_EQ(log->make_record(130, e), 0);
  EXPECT_EQ(log->make_record(128), 1);
  e = entry(2);
  EXPECT_EQ(log->make_record(130, e), 2);
  e = entry(3);
  EXPECT_EQ(log->make_record(130, e), 3);
  EXPECT_EQ(chain(*log, 130), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(chain(*log, 128), (std::vector<int>{1}));
  EXPECT_EQ(log->last_record(130), 3);
  EXPECT_EQ(log->last_record(5), -1);
  PilotLogEntry got;
  log->read_entry(got, 2);
  EXPECT_EQ(got.type, 130);
  EXPECT_EQ(got.prev, 0);
  EXPECT_EQ(got.next, 3);
  EXPECT_EQ(got.data[100], 2);
  EXPECT_EQ(log->header().count[130], 3);
  // Types run from 0 to 255. One outside that range has no slot in the header arrays, so it must
  // give -1 without touching them.
  EXPECT_EQ(log->first_record(256), -1);
  EXPECT_EQ(log->make_record(-1), -1);
}

// Deleted entries join a chain of their own type, LOG_FREE, and new records are taken from it
// before the file grows.
TEST_F(PilotLogs, AFreedIndexIsReusedWithoutGrowth) {
  std::unique_ptr<PilotLog> log(fresh());
  for (int i = 0; i < 4; i++) log->make_record(130);
  EXPECT_EQ(log->delete_record(1), 0);
  EXPECT_EQ(log->delete_record(2), 0);
  EXPECT_EQ(chain(*log, 130), (std::vector<int>{0, 3}));
  // The entry freed last goes to the front: deleting 1 and then 2 gives 2, 1. That is why entry 1
  // ends with prev 2 and next -1, and why the next record made gets index 2.
  EXPECT_EQ(chain(*log, LOG_FREE), (std::vector<int>{2, 1}));
  EXPECT_EQ(log->header().count[130], 2);
  PilotLogEntry freed;
  log->read_entry(freed, 1);
  EXPECT_EQ(freed.type, LOG_FREE);
  EXPECT_EQ(freed.prev, 2);
  EXPECT_EQ(freed.next, -1);
  const long size = long(log->length());
  EXPECT_EQ(log->make_record(131), 2);
  EXPECT_EQ(log->make_record(130), 1);
  EXPECT_EQ(log->first_record(LOG_FREE), -1);
  EXPECT_EQ(long(log->length()), size);
  // A reused index goes to the end of its new chain, so chains follow creation and not index
  // order.
  EXPECT_EQ(chain(*log, 130), (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(log->make_record(130), 4);
  EXPECT_EQ(long(log->length()), size + E);
  // A refused delete returns 4, a successful one 0. With entries 0 to 4 in the file, 5 is the
  // first index outside.
  EXPECT_EQ(log->delete_record(-1), 4);
  EXPECT_EQ(log->delete_record(5), 4);
  EXPECT_EQ(log->delete_record(-7), 4);
}

TEST_F(PilotLogs, AFlightLogsWholeSecondsOfSimulationTime) {
  std::unique_ptr<PilotLog> log(fresh());
  // A total already in place shows that the flight is added to it: 195.7 - 100 gives 95 whole
  // seconds, and 10 + 95 = 105.
  log->header().seconds[2] = 10;
  set_sim_seconds(100);
  const int i = log->start_flight(2, 1, 4);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(log->current_flight(), 0);
  set_sim_seconds(195.7);
  EXPECT_EQ(log->end_flight(), 0);
  EXPECT_EQ(flight(*log, 0).duration, 95);
  EXPECT_EQ(log->header().seconds[2], 105);
  EXPECT_EQ(PilotLog::start_time, 0);
  // The flight just ended stays current.
  FlightRecord f;
  EXPECT_TRUE(log->read_current(f));
  EXPECT_EQ(f.duration, 95);
  strcpy(f.comment, "Nice landing");
  EXPECT_TRUE(log->write_current(f));
  EXPECT_STREQ(flight(*log, 0).comment, "Nice landing");
}

TEST_F(PilotLogs, AFlightRecordsWhenWhereAndWhat) {
  ResPile pile;
  // The comment of a new flight comes from string 16 + type: 17 for type 1, 18 for type 2, 19 for
  // type 3. Type 4 has no such text and gets an empty comment.
  std::vector<std::string> game(20);
  game[17] = "Lesson";
  game[18] = "Free flight";
  game[19] = "Hoop course";
  ASSERT_GE(pile.strings(556, game).open("strings.res"), 0);
  std::unique_ptr<PilotLog> log(fresh());
  // The clock is read before and after the start because the stored time can fall in either
  // second.
  const time_t before = time(nullptr);
  log->start_flight(2, 3, 4);
  const FlightRecord f = flight(*log, 0);
  EXPECT_EQ(f.type, 2);
  EXPECT_EQ(f.aircraft, 3);
  EXPECT_EQ(f.location, 4);
  EXPECT_GE(f.start, int32_t(before));
  EXPECT_LE(f.start, int32_t(time(nullptr)));
  EXPECT_STREQ(f.comment, "Free flight");
  AircraftID id;
  // Location 4 goes first here and aircraft 3 second, the reverse of their order in start_flight.
  lookup_aircraft_id(4, 3, id);
  EXPECT_STREQ(f.registration.id, id.id);
  EXPECT_EQ(f.prev_flight, -1);
  EXPECT_EQ(f.next_flight, -1);
  log->start_flight(1, 1, 4);
  EXPECT_STREQ(flight(*log, 1).comment, "Lesson");
  log->start_flight(3, 1, 4);
  EXPECT_STREQ(flight(*log, 2).comment, "Hoop course");
  log->start_flight(4, 1, 4);
  EXPECT_STREQ(flight(*log, 3).comment, "");
}

// Flights carry a second pair of links beside their type chain. It joins flights of all types in
// the order they were started and passes over other entries, such as the one of type 129 at index
// 1.
TEST_F(PilotLogs, FlightsLinkBothWaysWhateverTheirTypes) {
  std::unique_ptr<PilotLog> log(fresh());
  EXPECT_EQ(log->start_flight(1, 0, 0), 0);
  log->end_flight();
  log->make_record(129);
  EXPECT_EQ(log->start_flight(3, 0, 0), 2);
  // The flight at index 2 has not been ended. Linking happens at the start of a flight, so it does
  // not wait for end_flight.
  EXPECT_EQ(log->start_flight(2, 0, 0), 3);
  EXPECT_EQ(flight(*log, 0).next_flight, 2);
  EXPECT_EQ(flight(*log, 2).prev_flight, 0);
  EXPECT_EQ(flight(*log, 2).next_flight, 3);
  EXPECT_EQ(flight(*log, 3).prev_flight, 2);
  EXPECT_EQ(flight(*log, 3).next_flight, -1);
  EXPECT_EQ(log->current_flight(), 3);
}

// Flight 0 lasts 30 seconds and flight 1 lasts 50 - 30 = 20. Flight 2 is started but not ended, so
// it adds nothing to the total of 50.
TEST_F(PilotLogs, DeletingTheCurrentFlightMakesThePreviousCurrent) {
  std::unique_ptr<PilotLog> log(fresh());
  set_sim_seconds(0);
  log->start_flight(2, 0, 0);
  set_sim_seconds(30);
  log->end_flight();
  log->start_flight(2, 0, 0);
  set_sim_seconds(50);
  log->end_flight();
  log->start_flight(2, 0, 0);
  EXPECT_EQ(log->header().seconds[2], 50);
  // Deleting a flight takes its duration off the total of its type, 50 - 20 = 30, and joins its
  // two neighbours. The current flight changes only when it is the one deleted.
  EXPECT_EQ(log->delete_record(1), 0);
  EXPECT_EQ(log->header().seconds[2], 30);
  EXPECT_EQ(flight(*log, 0).next_flight, 2);
  EXPECT_EQ(flight(*log, 2).prev_flight, 0);
  EXPECT_EQ(log->current_flight(), 2);
  EXPECT_EQ(log->delete_record(2), 0);
  EXPECT_EQ(log->current_flight(), 0);
  EXPECT_EQ(flight(*log, 0).next_flight, -1);
  EXPECT_EQ(log->delete_record(0), 0);
  EXPECT_EQ(log->current_flight(), -1);
  // With no flight left, ending, reading and writing the current flight must all refuse, since
  // there is no entry to work on.
  EXPECT_EQ(log->end_flight(), -1);
  FlightRecord f;
  EXPECT_FALSE(log->read_current(f));
  EXPECT_FALSE(log->write_current(f));
  EXPECT_EQ(chain(*log, 2), std::vector<int>{});
}

TEST_F(PilotLogs, OnlyFlightTypesStartAFlight) {
  std::unique_ptr<PilotLog> log(fresh());
  // Flight types are 1 to 127. A refused type must not leave an entry behind, which the unchanged
  // length shows, and 127 below tests the upper bound.
  for (int type : {0, 128, 129, 255, -1, 300}) EXPECT_EQ(log->start_flight(type, 0, 0), -1) << type;
  EXPECT_EQ(log->length(), uint32_t(H));
  EXPECT_EQ(log->start_flight(127, 0, 0), 0);
  EXPECT_EQ(log->start_flight(5, 0, 0), 1);
}

// The object opens the working copy only if no log is open, and closes only what it opened. An
// already open log is borrowed and must outlive it, or the owner's later delete would act on a
// dead pointer.
TEST_F(PilotLogs, DefaultPilotLogUsesTheOpenLogOrTheWorkingCopy) {
  make_log(WORKING_LOG, "Ann", 2);
  {
    DefaultPilotLog log;
    EXPECT_NE(log.get(), nullptr);
    EXPECT_EQ(PilotLog::_default_log, log.get());
    EXPECT_EQ(log->current_flight(), 2);
    EXPECT_EQ(bytes_of(WORKING_LOG)[2608], 0);
    // The path is kept in absolute form, so it does not depend on the current directory.
    EXPECT_EQ(PilotLog::default_logfile, fs::absolute(WORKING_LOG).string());
  }
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  EXPECT_EQ(bytes_of(WORKING_LOG)[2608], 0xDE);
  PilotLog* open = new PilotLog();
  {
    DefaultPilotLog log;
    EXPECT_EQ(log.get(), open);
  }
  EXPECT_EQ(PilotLog::_default_log, open);
  delete open;
}

TEST_F(PilotLogs, WrappersWorkOnTheLogInUse) {
  // This gives the preferences at index 0 and three flights at 1 to 3, so the next flight gets
  // index 4.
  make_log(WORKING_LOG, "Ann", 3);
  // The name is a pointer into an open log, so this call gives null when none is open. The calls
  // below open the working copy just for their own duration.
  EXPECT_EQ(pilotlog_get_name(), nullptr);
  EXPECT_EQ(pilotlog_current_flight(), 3);
  EXPECT_EQ(pilotlog_first_record(LOG_PREFERENCES), 0);
  EXPECT_EQ(pilotlog_last_record(1), 1);
  PilotLog* log = pilotlog_open();
  ASSERT_NE(log, nullptr);
  // A second open hands out the same log and needs its own close. The first pilotlog_close
  // therefore leaves the log open and the second one closes it.
  EXPECT_EQ(pilotlog_open(), log);
  EXPECT_STREQ(pilotlog_get_name()->name, "Ann");
  const int i = pilotlog_start_flight(2, 0, 0);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(pilotlog_end_flight(), 4);
  PilotLogEntry e;
  EXPECT_TRUE(pilotlog_read_record(i, &e));
  e.data[100] = 7;
  EXPECT_TRUE(pilotlog_write_record(i, &e));
  EXPECT_FALSE(pilotlog_read_record(5, &e));
  EXPECT_FALSE(pilotlog_write_record(5, &e));
  pilotlog_close();
  EXPECT_EQ(PilotLog::_default_log, log);
  pilotlog_close();
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  EXPECT_EQ(size_of(WORKING_LOG), H + 5 * E);
  // The changed byte of entry 4 is at 2612 + 4 * 256 + 9 + 100 = 3745, so the write reached the
  // file and not just memory.
  EXPECT_EQ(bytes_of(WORKING_LOG)[H + 4 * E + 9 + 100], 7);
}

// A working copy that is not there leaves nothing written anywhere.
TEST_F(PilotLogs, WithoutAWorkingCopyEveryCallRefuses) {
  // The directory exists, so a call that tried to create the working copy would succeed and be
  // noticed.
  fs::create_directories("logs");
  EXPECT_EQ(pilotlog_start_flight(2, 0, 0), -1);
  EXPECT_EQ(pilotlog_current_flight(), -1);
  PilotLogEntry e{};
  EXPECT_FALSE(pilotlog_write_record(0, &e));
  EXPECT_FALSE(exists(WORKING_LOG));
  // A file shorter than the 2612-byte header is no log. It must be refused and must not be filled
  // up to the full size.
  put_bytes(WORKING_LOG, std::vector<uint8_t>(100, 0));
  EXPECT_EQ(pilotlog_start_flight(2, 0, 0), -1);
  EXPECT_EQ(size_of(WORKING_LOG), 100);
}

// Opening a log does not check its links, so each walk has to bear links that loop or point
// outside the file.
TEST_F(PilotLogs, DamagedLinksNeitherGrowTheFileNorHangWalks) {
  make_log("t.log", "Ann", 0);
  {
    PilotLog log(&pelorDatapath, "t.log");
    for (int i = 0; i < 3; i++) log.make_record(130);
    log.make_record(131);
  }
  // 130: 1 -> 2 -> 3 -> 2 (a cycle); 131: its entry's next far outside.
  patch("t.log", H + 3 * E + 1, le32(2));
  // Entry 0 holds the preferences, entries 1 to 3 have type 130 and entry 4 has type 131. The
  // patch after this one sets the current flight, at header byte 2600, outside as well.
  patch("t.log", H + 4 * E + 1, le32(100000));
  patch("t.log", 2600, le32(100000));
  const long size = size_of("t.log");
  {
    PilotLog log(&pelorDatapath, "t.log");
    // A link outside the file counts as the end of the chain, so entry 4 is still the last of its
    // type and the new record 5 is joined to it.
    EXPECT_EQ(chain(log, 131), std::vector<int>{4});
    EXPECT_EQ(log.last_record(131), 4);
    // Which entry of the loop comes back is left open. What counts is that the walk ends and finds
    // one.
    EXPECT_NE(log.last_record(130), -1);
    EXPECT_EQ(log.current_flight(), -1);
    EXPECT_EQ(log.end_flight(), -1);
    const int made = log.make_record(131);
    EXPECT_EQ(made, 5);
    EXPECT_EQ(chain(log, 131), (std::vector<int>{4, 5}));
    EXPECT_EQ(log.make_record(130), 6);
    PilotLogEntry e;
    EXPECT_FALSE(log.read_entry(e, 100000));
    EXPECT_EQ(log.delete_record(100000), 4);
  }
  // Only the two new records may add to the file. A single write through the link to 100000 would
  // stretch it to more than 25 million bytes.
  EXPECT_EQ(size_of("t.log"), size + 2 * E);
}

TEST_F(PilotLogs, TheCheckPassesASoundLog) {
  make_log("logs/pilot000.log", "Ann", 4);
  {
    PilotLog log(&pelorDatapath, "logs/pilot000.log");
    // The deletion leaves a free entry and rejoined flights, which the check must accept as sound.
    log.delete_record(2);
  }
  const std::vector<uint8_t> before = bytes_of("logs/pilot000.log");
  EXPECT_EQ(fatal([] { PilotLog::check_for_corruption("logs/pilot000.log"); }), "");
  // Equal bytes include the closing magic, so the check must not mark the log as open. A log that
  // does not exist, tried next, passes too.
  EXPECT_EQ(bytes_of("logs/pilot000.log"), before);
  EXPECT_EQ(fatal([] { PilotLog::check_for_corruption("logs/pilot001.log"); }), "");
}

TEST_F(PilotLogs, ALogLeftOpenIsSetAsideUnderAnUnusedName) {
  TestClock clock;
  // The name for the set-aside file is built from the clock. Number 1234 is already taken by the
  // file put there below, so the check must go on to 1235 and not overwrite it.
  clock.set_ticks(1234);
  make_log("logs/pilot000.log", "Ann", 1);
  patch("logs/pilot000.log", 2608, {0, 0, 0, 0});
  const std::vector<uint8_t> kept = bytes_of("logs/pilot000.log");
  put_bytes("logs/L0001234.bad", {1, 2, 3});
  const std::string message = fatal([] { PilotLog::check_for_corruption("logs/pilot000.log"); });
  EXPECT_EQ(message, "Logbook file is corrupt.  Deleting.\nlogs/L0001235.bad\n");
  // The first line of the message is 36 characters with its line break. The rest is the new name:
  // 5 for the directory, L, seven digits, .bad and a line break, 18 in all.
  const std::string name = message.substr(36);
  EXPECT_EQ(name.size(), 18u);
  EXPECT_EQ(name.substr(0, 6), "logs/L");
  EXPECT_EQ(strspn(name.c_str() + 6, "0123456789"), 7u);
  EXPECT_EQ(name.substr(13), ".bad\n");
  EXPECT_FALSE(exists("logs/pilot000.log"));
  EXPECT_EQ(bytes_of("logs/L0001235.bad"), kept);
  EXPECT_EQ(bytes_of("logs/L0001234.bad"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PilotLogs, TheCheckFindsDamagedLinks) {
  // Each case damages one place in a log with entries 0 to 2, so index 3 is the first outside.
  // Offset -1 replaces the file by 2000 bytes, less than a header. The offsets inside an entry are
  // 1 for next, 5 for prev, 9 for next_flight and 13 for prev_flight.
  struct Case {
    const char* what;
    long offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a short file", -1, {}},
      {"a first entry outside", 40 + 4 * 129, le32(3)},
      {"a negative first entry", 40 + 4 * 1, le32(-2)},
      {"the current flight outside", 2600, le32(7)},
      {"a chain that loops", H + 2 * E + 1, le32(2)},
      {"a chain into another", H + 2 * E + 1, le32(1)},
      {"a previous link outside", H + 1 * E + 5, le32(9)},
      {"a flight's next flight outside", H + 1 * E + 9, le32(500)},
      {"flights in a circle", H + 1 * E + 13, le32(2)},
      {"an entry in two chains", H + 1 * E + 1, le32(0)},
  };
  for (const Case& c : cases) {
    // The check moves the damaged file away, so each case needs a new log.
    make_log("logs/pilot003.log", "Ann", 2);
    if (c.offset < 0) {
      put_bytes("logs/pilot003.log", std::vector<uint8_t>(2000, 0));
    } else {
      patch("logs/pilot003.log", c.offset, c.bytes);
    }
    const long size = size_of("logs/pilot003.log");
    EXPECT_EQ(fatal([] { PilotLog::check_for_corruption("logs/pilot003.log"); }).substr(0, 36),
              "Logbook file is corrupt.  Deleting.\n")
        << c.what;
    EXPECT_FALSE(exists("logs/pilot003.log")) << c.what;
    for (const auto& f : fs::directory_iterator("logs"))
      if (f.path().extension() == ".bad") {
        // The set-aside file keeps its full length, so nothing of the damaged log is thrown away.
        // It is then removed, so the next case finds only its own.
        EXPECT_EQ(long(fs::file_size(f.path())), size) << c.what;
        fs::remove(f.path());
      }
  }
}

TEST_F(PilotLogs, TheCurrentPilotComesFromTheConfiguration) {
  // -1 means no pilot has been chosen. Asking for the default number then stores 0, which is why
  // logfile() changes after the call.
  EXPECT_EQ(logfile(), -1);
  EXPECT_EQ(PilotLog::get_default_lognum(), 0);
  EXPECT_EQ(logfile(), 0);
  CfgSetValue("logfile", CFG_INT, CfgInt(12));
  EXPECT_EQ(PilotLog::get_default_lognum(), 12);
  // Pilot numbers are 0 to 999, what the three digits of a file name can hold. Others fall back to
  // 0, and that 0 is stored in place of the bad value.
  for (int bad : {1000, -1, 99999}) {
    CfgSetValue("logfile", CFG_INT, CfgInt(bad));
    EXPECT_EQ(PilotLog::get_default_lognum(), 0) << bad;
    EXPECT_EQ(logfile(), 0);
  }
  EXPECT_TRUE(reported("WARNING: logfile 1000 is no pilot number"));
  EXPECT_STREQ(PilotLog::log_filename(5), "logs/pilot005.log");
  EXPECT_EQ(PilotLog::build_log_filename("trans", 30), "logs/trans030.log");
}

TEST_F(PilotLogs, WithoutLogfilePilotZerosLogIsChecked) {
  make_log("logs/pilot000.log", "Ann", 0);
  // The magic here is neither the closed value nor zero. Whatever differs from the closed value
  // counts as damage.
  patch("logs/pilot000.log", 2608, {1, 2, 3, 4});
  EXPECT_NE(fatal([] { PilotLog::get_default_lognum(); }), "");
  EXPECT_FALSE(exists("logs/pilot000.log"));
}

TEST_F(PilotLogs, ReadingANameLeavesTheSavedLogAlone) {
  make_log("logs/pilot004.log", "Bernadette", 1);
  // Opening the file as a PilotLog would clear and rewrite its magic, so the name has to be read
  // without that. Bytes and time stamp together show that nothing was written.
  const auto stamp = fs::last_write_time("logs/pilot004.log");
  const std::vector<uint8_t> before = bytes_of("logs/pilot004.log");
  char name[40];
  EXPECT_EQ(read_log_name(4, name, sizeof name), 11);
  EXPECT_STREQ(name, "Bernadette");
  // The result counts the terminator: ten letters give 11. A buffer of 10 is refused with 0
  // instead of getting a shortened name, while 11 is just enough.
  EXPECT_EQ(read_log_name(4, name, 10), 0);
  EXPECT_EQ(read_log_name(4, name, 11), 11);
  EXPECT_EQ(read_log_name(5, name, sizeof name), 0);
  EXPECT_EQ(read_log_name(-1, name, sizeof name), 0);
  EXPECT_EQ(bytes_of("logs/pilot004.log"), before);
  EXPECT_EQ(fs::last_write_time("logs/pilot004.log"), stamp);
  // With no terminator in the 40 stored bytes, the name is cut to 39 characters and the result is
  // 40.
  patch("logs/pilot004.log", 0, std::vector<uint8_t>(40, 'z'));
  EXPECT_EQ(read_log_name(4, name, sizeof name), 40);
  EXPECT_EQ(std::string(name), std::string(39, 'z'));
  put_bytes("logs/pilot006.log", {1, 2});
  EXPECT_EQ(read_log_name(6, name, sizeof name), 0);
  EXPECT_EQ(size_of("logs/pilot006.log"), 2);
}

TEST_F(PilotLogs, TheFirstFlightMakesTheLogs) {
  EXPECT_TRUE(PilotLog::create_initial_logfile());
  EXPECT_TRUE(fs::is_directory("logs"));
  for (const char* name : {"logs/pilot000.log", WORKING_LOG}) {
    ASSERT_TRUE(exists(name)) << name;
    // The log closes at the end of each round, which puts the magic back. The comparison of the
    // two files after the loop depends on that.
    PilotLog log(&pelorDatapath, name);
    EXPECT_STREQ(log.header().name, "Pilot 0");
    EXPECT_EQ(log.entry_count(), 1);
    PilotLogEntry e;
    ASSERT_TRUE(log.read_entry(e, log.first_record(LOG_PREFERENCES)));
    for (int n = 0; n < PREF_COUNT; n++) EXPECT_EQ(prefs_of(e).pref[n], pref_funcs[n].def) << n;
  }
  EXPECT_EQ(bytes_of("logs/pilot000.log"), bytes_of(WORKING_LOG));
  EXPECT_TRUE(prefs_loaded());
  EXPECT_EQ(get_pref(Pref::location), 3);
  // The result is true only when a saved log was made, so a second call returns false. No .tmp
  // file may remain from either call.
  EXPECT_FALSE(PilotLog::create_initial_logfile());
  EXPECT_FALSE(exists("logs/pilot000.log.tmp"));
  EXPECT_FALSE(exists("logs/pilotcur.log.tmp"));
}

TEST_F(PilotLogs, AMissingWorkingCopyIsCopiedAgain) {
  make_log("logs/pilot002.log", "Ann", 3);
  CfgSetValue("logfile", CFG_INT, CfgInt(2));
  // The saved log exists, so the result is false, yet the missing working copy is still made from
  // it. load_log_prefs restores it in the same way below.
  EXPECT_FALSE(PilotLog::create_initial_logfile());
  EXPECT_EQ(bytes_of(WORKING_LOG), bytes_of("logs/pilot002.log"));
  fs::remove(WORKING_LOG);
  EXPECT_TRUE(PilotLog::load_log_prefs());
  EXPECT_EQ(pilotlog_current_flight(), 3);
}

TEST_F(PilotLogs, StartUpAppliesTheSavedPilotsPreferences) {
  EXPECT_FALSE(PilotLog::load_log_prefs());
  EXPECT_FALSE(prefs_loaded());
  make_log("logs/pilot000.log", "Ann", 0);
  {
    PilotLog log(&pelorDatapath, "logs/pilot000.log");
    PilotLogEntry e;
    log.read_entry(e, 0);
    PreferencesLogEntry p = prefs_of(e);
    p.pref[Pref::location] = 7;
    put_prefs(p, e);
    log.write_entry(e, 0);
  }
  copy_log_file("logs/pilot000.log", WORKING_LOG);
  EXPECT_TRUE(PilotLog::load_log_prefs());
  EXPECT_EQ(get_pref(Pref::location), 7);
  // Once preferences are loaded, a change also goes to the working copy on disk. Reopening the
  // file must therefore show 9.
  set_pref_func(Pref::location, 9, false);
  PilotLog log(&pelorDatapath, WORKING_LOG);
  PilotLogEntry e;
  log.read_entry(e, 0);
  EXPECT_EQ(prefs_of(e).pref[Pref::location], 9);
}

TEST_F(PilotLogs, LoadPrefsMakesAMissingEntryAndWritesBackAReset) {
  make_log(WORKING_LOG, "Ann", 1);
  {
    PilotLog log(&pelorDatapath, WORKING_LOG);
    log.delete_record(log.first_record(LOG_PREFERENCES));
    log.load_prefs();
    EXPECT_EQ(log.header().count[LOG_PREFERENCES], 1);
    PilotLogEntry e;
    log.read_entry(e, log.first_record(LOG_PREFERENCES));
    EXPECT_EQ(prefs_of(e).pref[Pref::version], PREF_VERSION);
  }
  // Drops the preferences held in memory, so the second part depends only on what the file holds.
  prefs_forget();
  {
    PilotLog log(&pelorDatapath, WORKING_LOG);
    PilotLogEntry e;
    const int i = log.first_record(LOG_PREFERENCES);
    log.read_entry(e, i);
    PreferencesLogEntry p = prefs_of(e);
    for (uint16_t& v : p.pref) v = 77;
    // An unknown version makes all stored values void: the 77s are replaced by defaults both in
    // memory and in the entry. Byte data[200] lies past the preferences and must survive the
    // write.
    p.pref[Pref::version] = 99;
    put_prefs(p, e);
    e.data[200] = 0x42;
    log.write_entry(e, i);
    log.load_prefs();
    EXPECT_EQ(get_pref(Pref::location), 3);
    log.read_entry(e, i);
    for (int n = 0; n < PREF_COUNT; n++) EXPECT_EQ(prefs_of(e).pref[n], pref_funcs[n].def) << n;
    EXPECT_EQ(e.data[200], 0x42);
  }
}

// A value out of range is replaced only where it is used. The stored number stays, so setting one
// preference must not rewrite the others.
TEST_F(PilotLogs, OutOfRangeStoredPreferencesActAsDefaultsAndStay) {
  make_log("logs/pilot000.log", "Ann", 0);
  // The preferences are entry 0, so preference n is at H + 9 + 2 * n.
  patch("logs/pilot000.log", H + 9 + 2 * Pref::wind_direction, {50, 0});
  patch("logs/pilot000.log", H + 9 + 2 * Pref::master_volume, {0xFF, 0xFF});
  EXPECT_TRUE(PilotLog::load_log_prefs());
  set_pref_func(Pref::wind_strength, 0, true);
  // The default direction: the air moves north.
  EXPECT_EQ(global_wind[0].raw(), 0);
  // 20 * 0.447 is 8.94, all of it in the second component because the first is 0.
  EXPECT_NEAR(global_wind[1].to_double(), 20 * 0.447, 0.01);
  EXPECT_EQ(get_pref(Pref::wind_direction), 50);
  const std::vector<uint8_t> b = bytes_of(WORKING_LOG);
  EXPECT_EQ(GetLE16(b.data() + H + 9 + 2 * Pref::wind_direction), 50);
  EXPECT_EQ(GetLE16(b.data() + H + 9 + 2 * Pref::master_volume), 0xFFFF);
  EXPECT_EQ(GetLE16(b.data() + H + 9 + 2 * Pref::wind_strength), 0);
}

// A transit file means that a save did not finish, so its content goes back under the pilot's
// name. It wins even over an existing saved log, as for pilot 5.
TEST_F(PilotLogs, InterruptedSavesRollBack) {
  make_log("logs/pilot005.log", "New five", 3);
  make_log("logs/trans005.log", "Old five", 1);
  make_log("logs/trans030.log", "Thirty", 2);
  // The name matches in capitals too. trans5.log lacks the three digits, so it is no transit file
  // and is left alone.
  make_log("logs/TRANS031.LOG", "Thirty-one", 2);
  put_bytes("logs/trans5.log", {1});
  const std::vector<uint8_t> five = bytes_of("logs/trans005.log");
  const std::vector<uint8_t> thirty = bytes_of("logs/trans030.log");
  PilotLog::load_log_prefs();
  EXPECT_EQ(bytes_of("logs/pilot005.log"), five);
  EXPECT_EQ(bytes_of("logs/pilot030.log"), thirty);
  EXPECT_TRUE(exists("logs/pilot031.log"));
  EXPECT_FALSE(exists("logs/trans005.log"));
  EXPECT_FALSE(exists("logs/trans030.log"));
  EXPECT_FALSE(exists("logs/TRANS031.LOG"));
  EXPECT_TRUE(exists("logs/trans5.log"));
}

TEST_F(PilotLogs, SavingReplacesTheSavedLogAndCopiesItBack) {
  PilotLog::create_initial_logfile();
  set_sim_seconds(0);
  pilotlog_start_flight(2, 1, 0);
  set_sim_seconds(60);
  pilotlog_end_flight();
  const std::vector<uint8_t> flown = bytes_of(WORKING_LOG);
  // Moves the working copy into the saved log's place and then copies it back, so both end equal.
  // The transit and .tmp files exist only on the way.
  PilotLog::save_current_log();
  EXPECT_EQ(bytes_of("logs/pilot000.log"), flown);
  EXPECT_EQ(bytes_of(WORKING_LOG), flown);
  EXPECT_FALSE(exists("logs/trans000.log"));
  EXPECT_FALSE(exists("logs/pilotcur.log.tmp"));
  // No working copy: nothing to save.
  fs::remove(WORKING_LOG);
  PilotLog::save_current_log();
  EXPECT_EQ(bytes_of("logs/pilot000.log"), flown);
}

TEST_F(PilotLogs, SavingWithALogOpenEndsTheProgram) {
  PilotLog::create_initial_logfile();
  PilotLog* open = new PilotLog();
  // An open log has a cleared magic on disk, so saving it would store a file that counts as
  // damaged. Both calls must stop before they change a file or the pilot number.
  EXPECT_EQ(fatal([] { PilotLog::save_current_log(); }), "Attempted to save an open log\n");
  EXPECT_EQ(fatal([] { PilotLog::set_default_lognum(3); }), "Attempted to save an open log\n");
  delete open;
  EXPECT_EQ(logfile(), 0);
}

TEST_F(PilotLogs, ADamagedWorkingCopyIsSetAsideAtTheSave) {
  PilotLog::create_initial_logfile();
  const std::vector<uint8_t> saved = bytes_of("logs/pilot000.log");
  patch(WORKING_LOG, 2608, {0, 0, 0, 0});
  // The working copy is checked before the saved log is touched, so the damage cannot spread to
  // it.
  EXPECT_NE(fatal([] { PilotLog::save_current_log(); }), "");
  EXPECT_EQ(bytes_of("logs/pilot000.log"), saved);
  EXPECT_FALSE(exists(WORKING_LOG));
  // The next start goes on from the saved log.
  EXPECT_TRUE(PilotLog::load_log_prefs());
  EXPECT_EQ(bytes_of(WORKING_LOG), saved);
}

TEST_F(PilotLogs, ADamagedSavedLogIsSetAsideAndTheNextStartMakesAFreshOne) {
  make_log("logs/pilot000.log", "Ann", 5);
  patch("logs/pilot000.log", 2608, {0, 0, 0, 0});
  EXPECT_NE(fatal([] { PilotLog::load_log_prefs(); }), "");
  EXPECT_FALSE(exists("logs/pilot000.log"));
  prefs_forget();
  // With the damaged log set aside there is nothing to load, so this returns false. The log made
  // next is empty and has no current flight.
  EXPECT_FALSE(PilotLog::load_log_prefs());
  EXPECT_TRUE(PilotLog::create_initial_logfile());
  char name[40];
  EXPECT_GT(read_log_name(0, name, sizeof name), 0);
  EXPECT_STREQ(name, "Pilot 0");
  EXPECT_EQ(pilotlog_current_flight(), -1);
}

// What the disk holds after each step of a save, and the start after it.
TEST_F(PilotLogs, ASaveStoppedAfterAnyStepRecoversAGoodLog) {
  const char* saved = "logs/pilot000.log";
  const char* trans = "logs/trans000.log";
  // The steps add up: step 2 has done both renames, for instance. Step 0 is the state before the
  // save.
  for (int step = 0; step < 5; step++) {
    fs::remove_all("logs");
    prefs_forget();
    make_log(saved, "Old", 1);
    make_log(WORKING_LOG, "New", 2);
    const std::vector<uint8_t> old_log = bytes_of(saved), new_log = bytes_of(WORKING_LOG);
    // Each step as the save makes it.
    if (step >= 1) fs::rename(saved, trans);
    if (step >= 2) fs::rename(WORKING_LOG, saved);
    if (step >= 3) fs::remove(trans);
    // The new log is 2612 + 3 * 256 = 3380 bytes, so 3000 bytes are a copy cut off inside entry 1.
    // The start must not take it for the working copy.
    if (step >= 4) put_bytes("logs/pilotcur.log.tmp", std::vector<uint8_t>(new_log.begin(), new_log.begin() + 3000));
    EXPECT_TRUE(PilotLog::load_log_prefs()) << step;
    const std::vector<uint8_t> now = bytes_of(saved);
    EXPECT_TRUE(now == old_log || now == new_log) << step;
    // Removing the transit file is what completes the save. While it exists the start goes back to
    // the old log, and once it is gone the new one counts.
    EXPECT_EQ(now, step < 3 ? old_log : new_log) << step;
    EXPECT_FALSE(exists(trans)) << step;
    ASSERT_TRUE(exists(WORKING_LOG)) << step;
    // At steps 0 and 1 the working copy has not been moved yet, so it still holds the new flights.
    // From step 2 on it is gone and is copied from the recovered saved log.
    EXPECT_EQ(bytes_of(WORKING_LOG), step == 0 || step == 1 ? new_log : now) << step;
    EXPECT_EQ(fatal([&] { PilotLog::check_for_corruption(WORKING_LOG); }), "") << step;
  }
}

TEST_F(PilotLogs, AFullDiskDuringTheSaveLeavesTheSavedLogWhole) {
  make_log("logs/pilot000.log", "Ann", 1);
  make_log(WORKING_LOG, "Ann", 40);
  const std::vector<uint8_t> flown = bytes_of(WORKING_LOG);
  which_lang = 2;
  const std::string message = fatal([] {
    // The limit is 2612 + 20 * 256 = 7732 bytes, while the log with 41 entries needs 13108. The
    // renames write no data and succeed, so only the copy back fails.
    FileLimit limit(H + 20 * E);
    PilotLog::save_current_log();
  });
  EXPECT_EQ(message, space_message[2]);
  // The flown log has already taken the saved log's place, so no flight is lost. The half-written
  // copy is removed, and the next start makes a whole one.
  EXPECT_EQ(bytes_of("logs/pilot000.log"), flown);
  EXPECT_FALSE(exists(WORKING_LOG));
  EXPECT_FALSE(exists("logs/pilotcur.log.tmp"));
  EXPECT_TRUE(PilotLog::load_log_prefs());
  EXPECT_EQ(bytes_of(WORKING_LOG), flown);
}

TEST_F(PilotLogs, TwoPilotsStayApart) {
  PilotLog::create_initial_logfile();
  pilotlog_start_flight(2, 0, 1);
  pilotlog_end_flight();
  PilotLog::save_current_log();

  // The change of pilot takes the old working copy away. Pilot 1 has no log yet, so nothing
  // replaces it until create_initial_logfile runs.
  PilotLog::set_default_lognum(1);
  EXPECT_EQ(logfile(), 1);
  EXPECT_FALSE(exists("logs/pilot001.log"));
  EXPECT_EQ(pilotlog_current_flight(), -1);
  EXPECT_TRUE(PilotLog::create_initial_logfile());
  pilotlog_start_flight(2, 4, 2);
  pilotlog_end_flight();
  pilotlog_start_flight(2, 4, 2);
  pilotlog_end_flight();
  PilotLog::save_current_log();

  PilotLog::set_default_lognum(0);
  EXPECT_EQ(bytes_of(WORKING_LOG), bytes_of("logs/pilot000.log"));
  pilotlog_start_flight(1, 1, 1);
  pilotlog_end_flight();
  // This flight was not saved by hand. Changing the pilot saves the working copy first, which is
  // why pilot 0 ends with two flights.
  PilotLog::set_default_lognum(1);
  EXPECT_EQ(bytes_of(WORKING_LOG), bytes_of("logs/pilot001.log"));

  struct Want {
    const char* file;
    const char* name;
    int flights;
    int location;
  } wants[] = {{"logs/pilot000.log", "Pilot 0", 2, 1}, {"logs/pilot001.log", "Pilot 1", 2, 2}};
  for (const Want& w : wants) {
    PilotLog log(&pelorDatapath, w.file);
    EXPECT_STREQ(log.header().name, w.name);
    int flights = 0;
    // Follows prev_flight from the newest flight, so types 1 and 2 are both counted. Pilot 0 flew
    // only at location 1 and pilot 1 only at 2, so a flight in the wrong log would show.
    for (int i = log.current_flight(); i != -1; i = flight(log, i).prev_flight) {
      EXPECT_EQ(flight(log, i).location, w.location) << w.file;
      flights++;
    }
    EXPECT_EQ(flights, w.flights) << w.file;
  }
  // 1000 is no pilot number, so the call leaves pilot 1 chosen. A bad number in the configuration
  // falls back to 0 instead.
  PilotLog::set_default_lognum(1000);
  EXPECT_EQ(logfile(), 1);
}

TEST_F(PilotLogs, TheShelfsHookMakesTheChosenPilotsLog) {
  CfgSetValue("logfile", CFG_INT, CfgInt(7));
  // The number comes from the configuration and not from the first argument: 0 is passed, yet
  // pilot 7 gets the log.
  create_log_hook(0, &pelorDatapath);
  char name[40];
  EXPECT_GT(read_log_name(7, name, sizeof name), 0);
  EXPECT_STREQ(name, "Pilot 7");
  EXPECT_TRUE(prefs_loaded());
  // An existing log is left alone.
  const std::vector<uint8_t> made = bytes_of("logs/pilot007.log");
  create_log_hook(1, &pelorDatapath);
  EXPECT_EQ(bytes_of("logs/pilot007.log"), made);
}

}  // namespace
