// Hangars: one per location, each holding one aircraft of every type with
// its registration and the count of replacements bought after crashes, in
// "logs/hangar.dat", shared by all pilots. The file grows by a hangar for
// every location first flown from; every change is written to a copy that
// replaces the file whole.
#pragma once

#include <cstdint>

#include "logrec.h"
#include "rfile.h"

constexpr const char* HANGAR_FILE = "logs/hangar.dat";
constexpr int HANGAR_SLOTS = 10;  // slot a is aircraft type a; 5..9 unused

struct HangarSlot {
  AircraftID id;
  uint32_t bought;  // replacements bought
};

struct HangarRecord {
  HangarSlot slot[HANGAR_SLOTS];
};

template <>
struct RecordCodec<HangarRecord> {
  static constexpr size_t size = 100;
  static void put(const HangarRecord& h, uint8_t* b);
  static void get(const uint8_t* b, HangarRecord& h);
};

// The file's header: the bytes DE AD BE EF (never checked).
constexpr uint32_t HANGAR_HEADER = 0xEFBEADDE;

// The hangar file opened read-write.
class Hangars : public RecordFile<uint32_t, HangarRecord> {
 public:
  Hangars();
  ~Hangars() override;
};

// Aircraft bought in this run.
extern int32_t crash_count;

// A new registration: three to five digits, then capital letters to five
// characters.
void randomize_aircraft_id(AircraftID& id);
// Makes the file with its header only, when it is missing.
void check_and_create_hangars();
// The registration of aircraft type `aircraft` at the location, adding the
// hangars up to the location first; false (an empty registration) for an
// aircraft outside the slots or a negative location.
bool lookup_aircraft_id(int location, int aircraft, AircraftID& id);
// After a crash: a new registration for that aircraft, its count up by one.
void buy_new_plane(int location, int aircraft);
