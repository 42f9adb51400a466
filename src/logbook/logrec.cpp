/*
 * Converts log headers and entries between their fixed byte layout and structs, and reads or
 * changes the typed payloads inside an entry. Numbers are stored low byte first at fixed offsets,
 * so the layout does not depend on how the compiler pads the structs. A caller first gets a
 * PilotLogEntry through the codec, then views its payload with the function for its type; the
 * entry does not check that the two match.
 */
#include "logrec.h"

#include <cstring>

#include "qzbytes.h"

namespace {

// Header offsets.
constexpr size_t H_FIRST = 40, H_COUNT = 1064, H_SECONDS = 1576, H_CURRENT = 2600, H_FORMAT = 2604,
                 H_MAGIC = 2608;
// Flight offsets within the entry.
constexpr size_t F_NEXT = 9, F_PREV = 13, F_START = 17, F_DURATION = 21, F_AIRCRAFT = 25, F_REG = 27,
                 F_COMMENT = 33, F_RESERVED = 161, F_LOCATION = 165, F_SPECIFIC = 167;

// Entry offset at into the payload.
uint8_t* at(PilotLogEntry& e, size_t offset) { return e.data + (offset - 9); }
// Offsets count from the start of the stored entry, while data begins after its nine-byte frame:
// offset 33 is data + 24.
const uint8_t* at(const PilotLogEntry& e, size_t offset) { return e.data + (offset - 9); }

}  // namespace

// n must be at least 1. The last byte is overwritten by the terminator, so at most n - 1
// characters survive.
void get_text(const uint8_t* b, char* out, size_t n) {
  memcpy(out, b, n);
  out[n - 1] = 0;
}

// The rest of the field is zeroed, so a shorter text leaves nothing of a longer one behind. A text
// that fills all n bytes is stored without a terminator, which get_text allows for.
void put_text(const char* s, uint8_t* b, size_t n) {
  const size_t len = strnlen(s, n);
  memcpy(b, s, len);
  memset(b + len, 0, n - len);
}

void RecordCodec<PilotLogHeader>::put(const PilotLogHeader& h, uint8_t* b) {
  put_text(h.name, b, LOG_NAME_SIZE);
  // The three tables lie one after another in the file though they are filled together: type 2 has
  // its first entry at byte 48, its count at 1068 and its seconds at 1584.
  for (int t = 0; t < LOG_TYPES; t++) {
    PutLE32(b + H_FIRST + 4 * t, uint32_t(h.first[t]));
    PutLE16(b + H_COUNT + 2 * t, h.count[t]);
    PutLE32(b + H_SECONDS + 4 * t, uint32_t(h.seconds[t]));
  }
  PutLE32(b + H_CURRENT, uint32_t(h.current));
  PutLE32(b + H_FORMAT, h.format);
  memcpy(b + H_MAGIC, h.magic, 4);
}

void RecordCodec<PilotLogHeader>::get(const uint8_t* b, PilotLogHeader& h) {
  get_text(b, h.name, LOG_NAME_SIZE);
  for (int t = 0; t < LOG_TYPES; t++) {
    h.first[t] = GetLE32s(b + H_FIRST + 4 * t);
    h.count[t] = GetLE16(b + H_COUNT + 2 * t);
    h.seconds[t] = GetLE32s(b + H_SECONDS + 4 * t);
  }
  h.current = GetLE32s(b + H_CURRENT);
  h.format = GetLE32(b + H_FORMAT);
  memcpy(h.magic, b + H_MAGIC, 4);
}

// Type, next and prev take 1 + 4 + 4 bytes, which is why the payload starts at byte 9.
void RecordCodec<PilotLogEntry>::put(const PilotLogEntry& e, uint8_t* b) {
  b[0] = e.type;
  PutLE32(b + 1, uint32_t(e.next));
  PutLE32(b + 5, uint32_t(e.prev));
  memcpy(b + 9, e.data, LOG_PAYLOAD);
}

void RecordCodec<PilotLogEntry>::get(const uint8_t* b, PilotLogEntry& e) {
  e.type = b[0];
  e.next = GetLE32s(b + 1);
  e.prev = GetLE32s(b + 5);
  memcpy(e.data, b + 9, LOG_PAYLOAD);
}

FlightRecord flight_of(const PilotLogEntry& e) {
  FlightRecord f;
  f.type = e.type;
  f.next = e.next;
  f.prev = e.prev;
  f.next_flight = GetLE32s(at(e, F_NEXT));
  f.prev_flight = GetLE32s(at(e, F_PREV));
  f.start = GetLE32s(at(e, F_START));
  f.duration = GetLE32s(at(e, F_DURATION));
  f.aircraft = GetLE16(at(e, F_AIRCRAFT));
  get_text(at(e, F_REG), f.registration.id, sizeof f.registration.id);
  get_text(at(e, F_COMMENT), f.comment, sizeof f.comment);
  f.reserved = GetLE32(at(e, F_RESERVED));
  f.location = GetLE16(at(e, F_LOCATION));
  memcpy(f.specific, at(e, F_SPECIFIC), sizeof f.specific);
  return f;
}

// The fields cover bytes 9 to 255 without a gap, so e needs no clearing first.
PilotLogEntry entry_of(const FlightRecord& f) {
  PilotLogEntry e;
  e.type = f.type;
  e.next = f.next;
  e.prev = f.prev;
  PutLE32(at(e, F_NEXT), uint32_t(f.next_flight));
  PutLE32(at(e, F_PREV), uint32_t(f.prev_flight));
  PutLE32(at(e, F_START), uint32_t(f.start));
  PutLE32(at(e, F_DURATION), uint32_t(f.duration));
  PutLE16(at(e, F_AIRCRAFT), f.aircraft);
  put_text(f.registration.id, at(e, F_REG), sizeof f.registration.id);
  put_text(f.comment, at(e, F_COMMENT), sizeof f.comment);
  PutLE32(at(e, F_RESERVED), f.reserved);
  PutLE16(at(e, F_LOCATION), f.location);
  memcpy(at(e, F_SPECIFIC), f.specific, sizeof f.specific);
  return e;
}

// These accessors change a link or duration in place. Going through flight_of and entry_of instead
// would also rewrite the text fields, clearing whatever followed their terminators.
int32_t next_flight_of(const PilotLogEntry& e) { return GetLE32s(at(e, F_NEXT)); }
void set_next_flight(PilotLogEntry& e, int32_t index) { PutLE32(at(e, F_NEXT), uint32_t(index)); }
int32_t prev_flight_of(const PilotLogEntry& e) { return GetLE32s(at(e, F_PREV)); }
void set_prev_flight(PilotLogEntry& e, int32_t index) { PutLE32(at(e, F_PREV), uint32_t(index)); }
int32_t duration_of(const PilotLogEntry& e) { return GetLE32s(at(e, F_DURATION)); }
void set_duration(PilotLogEntry& e, int32_t seconds) { PutLE32(at(e, F_DURATION), uint32_t(seconds)); }

uint16_t FlightRecord::lesson() const { return GetLE16(specific); }
void FlightRecord::set_lesson(uint16_t lesson) { PutLE16(specific, lesson); }
// The course is split in two 16-bit parts with base 64: course 130 is stored as 2 and 2, and 2 *
// 64 + 2 gives 130 again. A course must not be negative.
int FlightRecord::hoop_course() const { return GetLE16(specific) * 64 + GetLE16(specific + 2); }
void FlightRecord::set_hoop_course(int course) {
  PutLE16(specific, uint16_t(course / 64));
  PutLE16(specific + 2, uint16_t(course % 64));
}
uint32_t FlightRecord::award_code() const { return GetLE32(specific); }
void FlightRecord::set_award_code(uint32_t code) { PutLE32(specific, code); }
// The flight's entry index follows the four-byte award code.
int32_t FlightRecord::award_flight() const { return GetLE32s(specific + 4); }
void FlightRecord::set_award_flight(int32_t index) { PutLE32(specific + 4, uint32_t(index)); }

PreferencesLogEntry prefs_of(const PilotLogEntry& e) {
  PreferencesLogEntry p;
  for (int n = 0; n < PREF_COUNT; n++) p.pref[n] = GetLE16(e.data + 2 * n);
  return p;
}

void put_prefs(const PreferencesLogEntry& p, PilotLogEntry& e) {
  for (int n = 0; n < PREF_COUNT; n++) PutLE16(e.data + 2 * n, p.pref[n]);
}

uint16_t experience_of(const PilotLogEntry& e, int lesson) {
  // 247 payload bytes hold 123 whole values; lesson 122 uses bytes 244 and 245, and the bound
  // keeps lesson 123 from running past the end.
  return lesson >= 0 && lesson < LOG_EXPERIENCE_LESSONS ? GetLE16(e.data + 2 * lesson) : 0;
}

void put_experience(PilotLogEntry& e, int lesson, uint16_t value) {
  if (lesson >= 0 && lesson < LOG_EXPERIENCE_LESSONS) PutLE16(e.data + 2 * lesson, value);
}

PilotData pilot_data_of(const PilotLogEntry& e) {
  PilotData d;
  for (int i = 0; i < 3; i++) get_text(e.data + LOG_NAME_SIZE * i, d.line[i], LOG_NAME_SIZE);
  return d;
}

void put_pilot_data(const PilotData& d, PilotLogEntry& e) {
  for (int i = 0; i < 3; i++) put_text(d.line[i], e.data + LOG_NAME_SIZE * i, LOG_NAME_SIZE);
}
