// Hangars: made on the first flight, grown to the location, a replacement
// after a crash, and registrations of the right form.
#include <sys/stat.h>

#include <filesystem>
#include <cstring>
#include <set>

#include "hangars.h"
#include "logtest.h"
#include "qzbytes.h"
#include "qzrand.h"

namespace {

namespace fs = std::filesystem;

class HangarFiles : public LogTest {
 protected:
  // Opens the file afresh and read-only on each call, so it shows what is on disk and, unlike a
  // lookup, cannot make the hangar it is asked for.
  static HangarRecord hangar(int location) {
    RecordFile<uint32_t, HangarRecord> f(&pelorDatapath, HANGAR_FILE, RF_READ_ONLY);
    HangarRecord h;
    EXPECT_TRUE(f.recread(h, location));
    return h;
  }
  // Tells a file replaced by another from one written in place, which keeps its inode; 0 stands
  // for a missing file.
  static ino_t inode() {
    struct stat st;
    return stat(HANGAR_FILE, &st) == 0 ? st.st_ino : 0;
  }
  // Three to five digits, then capital letters, five characters in all.
  static bool registration(const char* id) {
    // The two spans must cover all five characters: 123AB has 3 digits and 2 capitals, 12345 has 5
    // and none, and 12ABC fails with only 2 digits.
    const size_t digits = strspn(id, "0123456789");
    return strlen(id) == 5 && digits >= 3 && strspn(id + digits, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") == 5 - digits;
  }
};

TEST_F(HangarFiles, TheFirstFlightMakesHangarsUpToItsLocation) {
  PilotLog::create_initial_logfile();
  ASSERT_EQ(pilotlog_start_flight(2, 3, 4), 1);
  // Location 4 needs hangars 0 to 4: five records of 100 bytes after the 4-byte header, 504 in
  // all.
  EXPECT_EQ(size_of(HANGAR_FILE), 4 + 5 * 100);
  const std::vector<uint8_t> b = bytes_of(HANGAR_FILE);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  for (int l = 0; l < 5; l++) {
    const HangarRecord h = hangar(l);
    for (int a = 0; a < HANGAR_SLOTS; a++) {
      EXPECT_TRUE(registration(h.slot[a].id.id)) << l << " " << a << " " << h.slot[a].id.id;
      EXPECT_EQ(h.slot[a].bought, 0u);
    }
  }
  PilotLogEntry e;
  pilotlog_read_record(1, &e);
  // The flight carries the registration in slot 3 of hangar 4, which ties the second argument of
  // the start to the slot and the third to the hangar.
  EXPECT_STREQ(flight_of(e).registration.id, hangar(4).slot[3].id.id);
  EXPECT_FALSE(exists("logs/hangar.dat.tmp"));
}

TEST_F(HangarFiles, ALaterFlightAtAKnownLocationReusesItsAircraft) {
  AircraftID first, again;
  // This lookup makes hangars 0 to 4 before there is any log, so the flight from location 2 below
  // finds its hangar already there.
  EXPECT_TRUE(lookup_aircraft_id(4, 1, first));
  const std::vector<uint8_t> made = bytes_of(HANGAR_FILE);
  const ino_t file = inode();
  PilotLog::create_initial_logfile();
  pilotlog_start_flight(2, 1, 2);
  EXPECT_EQ(bytes_of(HANGAR_FILE), made);
  EXPECT_EQ(inode(), file);  // not even rewritten
  PilotLogEntry e;
  pilotlog_read_record(pilotlog_current_flight(), &e);
  EXPECT_STREQ(flight_of(e).registration.id, hangar(2).slot[1].id.id);
  EXPECT_TRUE(lookup_aircraft_id(4, 1, again));
  EXPECT_STREQ(again.id, first.id);
}

TEST_F(HangarFiles, GrowingKeepsTheHangarsThereAndReplacesTheFileWhole) {
  AircraftID id;
  lookup_aircraft_id(1, 0, id);
  const std::vector<uint8_t> two = bytes_of(HANGAR_FILE);
  const ino_t file = inode();
  // Grows the file from hangars 0 and 1 to hangars 0 to 6, so the first 204 bytes must come
  // through unchanged.
  lookup_aircraft_id(6, 0, id);
  EXPECT_EQ(size_of(HANGAR_FILE), 4 + 7 * 100);
  const std::vector<uint8_t> seven = bytes_of(HANGAR_FILE);
  EXPECT_EQ(std::vector<uint8_t>(seven.begin(), seven.begin() + long(two.size())), two);
  // A new inode shows that the grown file was written apart and then put in place of the old one.
  EXPECT_NE(inode(), file);
}

TEST_F(HangarFiles, ACrashBuysThatAircraftAlone) {
  PilotLog::create_initial_logfile();
  pilotlog_start_flight(2, 3, 4);
  const HangarRecord before = hangar(4);
  const std::vector<uint8_t> old_file = bytes_of(HANGAR_FILE);
  buy_new_plane(4, 3);
  const std::vector<uint8_t> new_file = bytes_of(HANGAR_FILE);
  ASSERT_EQ(new_file.size(), old_file.size());
  for (size_t i = 0; i < old_file.size(); i++) {
    // Hangar 4 starts at byte 404 and its slot 3 takes bytes 434 to 443; only these may change.
    if (i < 4 + 400 + 30 || i >= 4 + 400 + 40) {
      EXPECT_EQ(new_file[i], old_file[i]) << i;
    }
  }
  const HangarRecord after = hangar(4);
  EXPECT_EQ(crash_count, 1);
  EXPECT_STRNE(after.slot[3].id.id, before.slot[3].id.id);
  EXPECT_TRUE(registration(after.slot[3].id.id));
  EXPECT_EQ(after.slot[3].bought, 1u);
  for (int a = 0; a < HANGAR_SLOTS; a++) {
    if (a == 3) continue;
    EXPECT_STREQ(after.slot[a].id.id, before.slot[a].id.id) << a;
    EXPECT_EQ(after.slot[a].bought, 0u) << a;
  }
  // The next flight with the same aircraft and location must pick up the replacement's
  // registration from the file.
  const int next = pilotlog_start_flight(2, 3, 4);
  PilotLogEntry e;
  pilotlog_read_record(next, &e);
  EXPECT_STREQ(flight_of(e).registration.id, after.slot[3].id.id);
  // A second purchase adds to the slot's count and does not start it again, and the file keeps its
  // size.
  buy_new_plane(4, 3);
  EXPECT_EQ(hangar(4).slot[3].bought, 2u);
  EXPECT_EQ(crash_count, 2);
  EXPECT_EQ(size_of(HANGAR_FILE), 504);
}

TEST_F(HangarFiles, OnlyTheSlotsHaveAircraft) {
  AircraftID id;
  // Slots run from 0 to 9, so -1 and 10 are the nearest values outside; a refused lookup leaves an
  // empty registration.
  for (int a : {-1, 10, 200}) {
    EXPECT_FALSE(lookup_aircraft_id(0, a, id)) << a;
    EXPECT_STREQ(id.id, "");
  }
  EXPECT_FALSE(lookup_aircraft_id(-1, 0, id));
  EXPECT_FALSE(exists(HANGAR_FILE));
  // Slot 10 of hangar 0 would lie at byte 104, where hangar 1 begins, so it has to be refused. A
  // refused purchase neither counts as a crash nor makes the file.
  buy_new_plane(0, 10);
  buy_new_plane(-2, 0);
  EXPECT_EQ(crash_count, 0);
  EXPECT_FALSE(exists(HANGAR_FILE));
  check_and_create_hangars();
  // Creation alone writes just the header; hangars are added when a location is looked up.
  EXPECT_EQ(size_of(HANGAR_FILE), 4);
}

TEST_F(HangarFiles, RegistrationsHaveTheirPattern) {
  std::set<int> digits;
  // Fixed seeds keep the outcome repeatable, and 300 of them are enough for each of the three
  // digit counts to turn up.
  for (uint32_t seed = 1; seed <= 300; seed++) {
    qz_srand(seed);
    AircraftID id;
    // Filled with x, the buffer holds no zero byte beforehand, so the length of 5 also proves that
    // the terminator was written.
    memset(&id, 'x', sizeof id);
    randomize_aircraft_id(id);
    EXPECT_EQ(strlen(id.id), 5u);
    EXPECT_TRUE(registration(id.id)) << id.id;
    digits.insert(int(strspn(id.id, "0123456789")));
  }
  EXPECT_EQ(digits, (std::set<int>{3, 4, 5}));
}

TEST_F(HangarFiles, AFullDiskWhileGrowingLeavesTheFileAsItWas) {
  AircraftID id;
  lookup_aircraft_id(0, 0, id);
  const std::vector<uint8_t> one = bytes_of(HANGAR_FILE);
  which_lang = 4;
  EXPECT_EQ(fatal([&] {
              // The file has 104 bytes and ten hangars need 1004, so the growth runs into the
              // limit at 300. The limit is set inside the function so that it covers the lookup
              // alone.
              FileLimit limit(300);
              lookup_aircraft_id(9, 0, id);
            }),
            space_message[4]);
  // The old bytes survive because the failed growth never wrote over them.
  EXPECT_EQ(bytes_of(HANGAR_FILE), one);
}

}  // namespace
