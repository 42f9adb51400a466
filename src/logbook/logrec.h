// The records of a pilot log: its 2,612-byte header and its 256-byte typed
// entries, each entry linked into the chain of its type; and the payloads
// of the entry types (flights, awards, experience, preferences, pilot data).
// Texts read from a file are always terminated in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prefs.h"
#include "rfile.h"

constexpr int LOG_TYPES = 256;
// Entry types.
enum : int {
  LOG_LESSON = 1,
  LOG_FREE_FLIGHT = 2,
  LOG_HOOP = 3,
  LOG_AWARD = 4,
  LOG_LAST_FLIGHT_TYPE = 127,  // 1..127 are flights
  LOG_EXPERIENCE = 128,
  LOG_PREFERENCES = 129,
  LOG_PILOT_DATA = 130,
  LOG_HELP_SEEN = 131,
  LOG_FREE = 255,  // the free chain
};
inline bool is_flight_type(int type) { return type >= 1 && type <= LOG_LAST_FLIGHT_TYPE; }

constexpr int LOG_NAME_SIZE = 40;
// A closed log's magic; an open one holds zeros there.
constexpr uint8_t LOG_MAGIC[4] = {0xDE, 0xAD, 0xBE, 0xEF};
constexpr uint32_t LOG_FORMAT = 0x00010000;

struct PilotLogHeader {
  char name[LOG_NAME_SIZE];     // the pilot's name
  int32_t first[LOG_TYPES];     // first entry of each type, -1 none
  uint16_t count[LOG_TYPES];    // entries of each type
  int32_t seconds[LOG_TYPES];   // flying seconds of each type
  int32_t current;              // the current flight, -1 none
  uint32_t format;              // LOG_FORMAT in a made log; not read
  uint8_t magic[4];
};

constexpr size_t LOG_ENTRY_SIZE = 256;
constexpr size_t LOG_PAYLOAD = LOG_ENTRY_SIZE - 9;

struct PilotLogEntry {
  uint8_t type;
  int32_t next;  // next entry of the type, -1 the end
  int32_t prev;  // previous entry of the type, -1 the first
  uint8_t data[LOG_PAYLOAD];  // entry bytes 9..255 as stored
};

template <>
struct RecordCodec<PilotLogHeader> {
  static constexpr size_t size = 2612;
  static void put(const PilotLogHeader& h, uint8_t* b);
  static void get(const uint8_t* b, PilotLogHeader& h);
};

template <>
struct RecordCodec<PilotLogEntry> {
  static constexpr size_t size = LOG_ENTRY_SIZE;
  static void put(const PilotLogEntry& e, uint8_t* b);
  static void get(const uint8_t* b, PilotLogEntry& e);
};

// A registration: five characters and a NUL.
struct AircraftID {
  char id[6];
};

// A flight entry (types 1..127): the entry's frame, then the flight.
struct FlightRecord {
  uint8_t type;
  int32_t next, prev;
  int32_t next_flight;  // of any flight type, in time order; -1 none
  int32_t prev_flight;
  int32_t start;        // calendar seconds since 1970
  int32_t duration;     // whole seconds of simulation time
  uint16_t aircraft;
  AircraftID registration;
  char comment[128];
  uint32_t reserved;
  uint16_t location;
  uint8_t specific[89];  // entry bytes 167..255, by type below

  // Lesson (type 1): the lesson number.
  uint16_t lesson() const;
  void set_lesson(uint16_t lesson);
  // Hoop run (type 3): the course number.
  int hoop_course() const;
  void set_hoop_course(int course);
  // Award (type 4): the award code and the flight that earned it.
  uint32_t award_code() const;
  void set_award_code(uint32_t code);
  int32_t award_flight() const;
  void set_award_flight(int32_t index);
};
FlightRecord flight_of(const PilotLogEntry& e);
PilotLogEntry entry_of(const FlightRecord& f);
// Single fields of a flight entry, the other bytes left as stored.
int32_t next_flight_of(const PilotLogEntry& e);
void set_next_flight(PilotLogEntry& e, int32_t index);
int32_t prev_flight_of(const PilotLogEntry& e);
void set_prev_flight(PilotLogEntry& e, int32_t index);
int32_t duration_of(const PilotLogEntry& e);
void set_duration(PilotLogEntry& e, int32_t seconds);

// Preferences (type 129): preference n at entry offset 9 + 2n; the other
// bytes of the entry are left as they are.
PreferencesLogEntry prefs_of(const PilotLogEntry& e);
void put_prefs(const PreferencesLogEntry& p, PilotLogEntry& e);

// Experience (type 128): one 16-bit value per lesson at 9 + 2n (lessons
// 0..122; others read 0 and are not stored).
constexpr int LOG_EXPERIENCE_LESSONS = int(LOG_PAYLOAD / 2);
uint16_t experience_of(const PilotLogEntry& e, int lesson);
void put_experience(PilotLogEntry& e, int lesson, uint16_t value);

// Pilot data (type 130): three lines of 40 bytes at 9, 49 and 89.
struct PilotData {
  char line[3][LOG_NAME_SIZE];
};
PilotData pilot_data_of(const PilotLogEntry& e);
void put_pilot_data(const PilotData& d, PilotLogEntry& e);

// A text field of n bytes into a terminated copy, and back.
void get_text(const uint8_t* b, char* out, size_t n);
void put_text(const char* s, uint8_t* b, size_t n);
