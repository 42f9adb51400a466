// The flight tape's records: an 18-byte header, then blocks of 4,008 bytes,
// each 50 slots of 80 bytes and two counters. Samples (RPosition) fill a
// block from slot 0 up, status events (RStatusChange) from slot 49 down;
// both are stored field by field, little-endian, in the slot's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "fixpp.h"
#include "rfile.h"
#include "tapepos.h"

constexpr int8_t TAPE_VERSION = 1;
constexpr int TAPE_SLOTS = 50;
constexpr size_t TAPE_SLOT_BYTES = 80;
constexpr size_t TAPE_BLOCK_BYTES = TAPE_SLOTS * TAPE_SLOT_BYTES + 8;
constexpr size_t TAPE_HEADER_BYTES = 18;
// The bytes of a slot an event fills; the rest keep what the block held.
constexpr size_t TAPE_STATUS_BYTES = 62;
// The places and aircraft a tape can name.
constexpr int TAPE_PLACES = 11;
constexpr int TAPE_PLANES = 5;
// Physics units of map repeat per data tile (two mirrored tiles of 768).
constexpr int TAPE_EXTENT_PER_TILE = 1536;

struct RecordingHeader {
  int8_t version = TAPE_VERSION;
  int32_t place = 0;
  int32_t plane = 0;
  int32_t extent_x = 0;  // physics units; written, never read back
  int32_t extent_y = 0;
  uint8_t zero = 0;
};

struct RecordingEntry {
  uint8_t slot[TAPE_SLOTS][TAPE_SLOT_BYTES];
  int32_t first_status;  // TAPE_SLOTS: no event
  int32_t last_sample;   // -1: no sample

  // No room for another sample or event.
  bool full() const { return last_sample + 1 >= first_status; }
  // Counters a reader may trust: -1 <= last sample < first status <= 50.
  bool valid() const { return last_sample >= -1 && last_sample < first_status && first_status <= TAPE_SLOTS; }
};

template <>
struct RecordCodec<RecordingHeader> {
  static constexpr size_t size = TAPE_HEADER_BYTES;
  static void put(const RecordingHeader& h, uint8_t* b);
  static void get(const uint8_t* b, RecordingHeader& h);
};

template <>
struct RecordCodec<RecordingEntry> {
  static constexpr size_t size = TAPE_BLOCK_BYTES;
  static void put(const RecordingEntry& e, uint8_t* b);
  static void get(const uint8_t* b, RecordingEntry& e);
};

using TapeFile = RecordFile<RecordingHeader, RecordingEntry>;

// A header a player may trust: version 1, place 0..10, plane 0..4.
bool tape_header_valid(const RecordingHeader& h);

// Event kinds.
enum : int8_t {
  RSC_STATE = 0,  // smoke or grid cell changed, or a block's first event
  RSC_VOICE = 1,
  RSC_CRASH = 2,
  RSC_VIEW = 3,  // view mode and camera model (lesson demonstrations)
  RSC_HEAD = 4,  // a look code (lesson demonstrations)
};

struct RStatusChange {
  Fixpoint time = Fixpoint::from_raw(0);
  int32_t cell_x = 0, cell_y = 0;  // the object's map repeat
  uint8_t smoke = 0;
  int8_t kind = RSC_STATE;
  uint8_t data[48] = {};  // slot bytes 14..61

  // Kind 1: the speech id (at 14); kind 3: the view mode (at 14, -1 none)
  // and the camera model type (at 22, -1 none); kind 4: the look code (at
  // 52).
  int32_t speech_id() const;
  void set_speech_id(int32_t id);
  int32_t view_mode() const;
  int32_t camera_model() const;
  void set_view(int32_t mode, int32_t model);
  int16_t look_code() const;
  void set_look_code(int16_t look);
};

// Slot bytes from and to the records: a sample's 80, an event's first 62.
void put_sample(const RPosition& p, uint8_t* slot);
void get_sample(const uint8_t* slot, RPosition& p);
void put_status(const RStatusChange& e, uint8_t* slot);
void get_status(const uint8_t* slot, RStatusChange& e);

// For the record file's debug dump.
std::ostream& operator<<(std::ostream& os, RecordingHeader& h);
std::ostream& operator<<(std::ostream& os, RecordingEntry& e);
